#pragma once

#include "pop3/Pop3Keeper.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class ActivityLog;
class GeneralOptions;
class KeptMail;
class KeptMailWriter;
class MessageList;
class Messages;
class Pop3Port;

// The copies one deletion run keeps of the messages it deletes: each copy is
// made before its message's DELE, a message without a copy stays on the
// server and is reported, and the copies of a run the server never
// committed are taken back. The copies are written on a worker thread, so the
// client reads on while the disk works.
class DeletionCopies
{
public:
    struct Parts
    {
        KeptMail *kept; // none: nothing is kept
        const MessageList &list;
        Pop3Port &pop3;
        ActivityLog &log;
        Messages &messages;
        const GeneralOptions &options;
    };

    explicit DeletionCopies(const Parts &parts);
    ~DeletionCopies();

    // A new run: installs the keeper in the client when keeping is on.
    void start(int mailbox);
    // QUIT is leaving: the server may remove the messages from now on, so
    // their copies stay whatever happens next.
    void quitSent() { m_quitSent = true; }
    // The client made no copy of row i, so it did not delete it.
    void notKept(int i, const QString &reason) { m_notKept.append({i, reason}); }

    // The run ended without QUIT: nothing was removed on the server.
    void runFailed();
    // The run was committed: the copies stay; what was left is reported.
    void runCommitted();

private:
    void keep(const QList<Pop3Copy> &copies, const Pop3KeptDone &done);
    void settle();
    void recordOrigins();
    void reportNotKept();
    void purge();

    Parts m_p;
    std::unique_ptr<KeptMailWriter> m_writer; // the copies are written off this thread
    int m_mailbox = 0;
    QList<qint64> m_keptIds;
    QHash<qint64, int> m_keptItems; // id of a copy: its row

    QList<QPair<int, QString>> m_notKept; // row, reason
    bool m_quitSent = false;
};
