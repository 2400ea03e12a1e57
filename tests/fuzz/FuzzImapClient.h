#pragma once

#include "FuzzPop3Socket.h"
#include "pop3/Pop3Keeper.h"

#include <QByteArray>
#include <QSet>

class ImapClient;

// The IMAP client against a server made of fuzz bytes (FuzzPop3Feed): a
// listing, then a run that retrieves and moves what the listing flagged,
// then a goodbye. Each waits on the event loop for its one end; as the server
// hangs up when its bytes run out, every wait ends without a time-out. Along
// the way the client's promises are checked, each failure an abort:
//  - nothing leaves the folder (UID MOVE, COPY, STORE, EXPUNGE) that was
//    not flagged for it and whose copy the keeper did not keep;
//  - a plain EXPUNGE is never sent;
//  - no password goes out in the clear when TLS is required, or once the
//    server was met with STARTTLS;
//  - messages are handed over only when flagged for it;
//  - every operation ends once.
class FuzzImapClient
{
public:
    // Bits of options: 1 port 143 (STARTTLS when offered) instead of TLS on
    // 993, 2 TLS required, 4 keep the session after the listing, 8 delete for
    // good, 16 the Junk folder named "Spam" (else found by LIST), 32 cancel at
    // the first message retrieved or deleted, 64 the keeper answers later from
    // the event loop, 128 it refuses every second copy of a batch.
    FuzzImapClient(quint8 options, QByteArrayView server);
    // The server's side as one stream, without the cuts between pieces.
    QByteArray wire() const { return m_feed.joined(); }
    void run();

private:
    void onWrite(QByteArrayView data, bool encrypted);
    void checkCommand(QByteArrayView line, bool encrypted);
    void keep(ImapClient &client, const QList<Pop3Copy> &copies, const Pop3KeptDone &done);

    quint8 m_options;
    FuzzPop3Feed m_feed;
    QSet<int> m_retrieve;
    QSet<int> m_remove;
    QSet<quint32> m_kept; // UIDs whose copies the keeper kept
    // What the client writes, read as commands: the line so far, and the
    // literal bytes still to pass over.
    QByteArray m_line;
    qint64 m_literalLeft = 0;
    bool m_tlsSeen = false;
};
