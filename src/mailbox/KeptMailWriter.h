#pragma once

#include "KeptMail.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <functional>

// Keeps batches of copies on a worker thread of its own, one batch after the
// other, so that the thread that asked goes on reading the server while the
// disk works. Each batch's result comes back on this object's thread.
class KeptMailWriter : public QObject
{
    Q_OBJECT
public:
    // Gets the batch with the ids set, and one text per copy as
    // KeptMail::keep gives them.
    using Done = std::function<void(const QList<KeptCopy> &copies, const QStringList &problems)>;

    explicit KeptMailWriter(KeptMail &kept, QObject *parent = nullptr);
    // Waits for the batch being written.
    ~KeptMailWriter() override;

    // Keeps `copies`; `done` follows from the event loop, never from within.
    void keep(QList<KeptCopy> copies, Done done);

    // Waits for every batch under way and drops their `done`: the ids of the
    // copies they kept all the same, which nobody has heard of yet.
    QList<qint64> settle();

    // The time the worker spent keeping, all batches together.
    qint64 busyNs() const { return m_busyNs.load(); }

private:
    struct Result
    {
        quint64 token = 0;
        QList<KeptCopy> copies;
        QStringList problems;
    };
    void deliver();

    KeptMail &m_kept;
    QThreadPool m_pool;
    quint64 m_nextToken = 0;
    QHash<quint64, Done> m_waiting; // this thread's only
    QMutex m_mutex;
    QList<Result> m_ready; // under m_mutex
    std::atomic<qint64> m_busyNs{0};
};
