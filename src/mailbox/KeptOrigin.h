#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// Where a kept IMAP message was and went, so it can be put back as it was:
// the folder it left, the Junk folder it was moved to (empty when it was
// deleted for good), what the move answered of it there (COPYUID; 0 when the
// server did not say), and its flags, INTERNALDATE and Message-ID in the
// folder. A POP3 message has none of it: POP3 has no folder to go back to.
struct KeptOrigin
{
    QString folder; // UTF-8, e.g. "INBOX"
    QString junk;
    quint32 junkUidValidity = 0;
    quint32 junkUid = 0;
    QList<QByteArray> flags;
    QDateTime internalDate;
    QByteArray messageId; // "<abc@example.org>"; may be empty

    bool operator==(const KeptOrigin &) const = default;
};
