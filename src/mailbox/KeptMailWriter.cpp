/*
 * Runs KeptMail::keep batches on a pool of one thread and hands each result back through the event
 * loop. A token from each call ties the result to its `done`, held in m_waiting on the owning
 * thread, while finished results wait in m_ready under the mutex. settle() waits for the pool and
 * drops every pending callback.
 */
#include "KeptMailWriter.h"

#include <QElapsedTimer>
#include <QMutexLocker>

KeptMailWriter::KeptMailWriter(KeptMail &kept, QObject *parent) : QObject(parent), m_kept(kept)
{
    // One batch at a time: the copies that arrive meanwhile make the next,
    // larger batch, and take one sync between them.
    m_pool.setMaxThreadCount(1);
    // An idle worker thread ends after 30 seconds and is started again by the next batch.
    m_pool.setExpiryTimeout(30 * 1000);
}

KeptMailWriter::~KeptMailWriter()
{
    m_pool.waitForDone();
}

void KeptMailWriter::keep(QList<KeptCopy> copies, Done done)
{
    const quint64 token = ++m_nextToken;
    m_waiting.insert(token, std::move(done));
    m_pool.start([this, token, copies = std::move(copies)]() mutable {
        QElapsedTimer busy;
        busy.start();
        Result result{token, std::move(copies), {}};
        result.problems = m_kept.keep(result.copies);
        m_busyNs += busy.nsecsElapsed();
        {
            const QMutexLocker lock(&m_mutex);
            m_ready.append(std::move(result));
        }
        // Queued, so deliver() runs on this object's thread.
        QMetaObject::invokeMethod(this, &KeptMailWriter::deliver, Qt::QueuedConnection);
    });
}

void KeptMailWriter::deliver()
{
    // One at a time: a `done` may settle() the rest.
    for (;;) {
        Result r;
        {
            const QMutexLocker lock(&m_mutex);
            if (m_ready.isEmpty())
                return;
            r = m_ready.takeFirst();
        }
        // settle() dropped it meanwhile.
        if (const Done done = m_waiting.take(r.token))
            done(r.copies, r.problems);
    }
}

QList<qint64> KeptMailWriter::settle()
{
    m_pool.waitForDone();
    QList<Result> ready;
    {
        const QMutexLocker lock(&m_mutex);
        ready = std::exchange(m_ready, {});
    }
    QList<qint64> ids;
    for (const Result &r : std::as_const(ready)) {
        // A result whose `done` has already run is not counted again.
        if (!m_waiting.remove(r.token))
            continue;
        for (qsizetype k = 0; k < r.copies.size(); ++k)
            if (k < r.problems.size() && r.problems[k].isEmpty())
                ids << r.copies[k].entry.id;
    }
    m_waiting.clear();
    return ids;
}
