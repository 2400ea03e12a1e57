#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// A message the user wants back where it was before it was moved to Junk
// (or deleted): where it goes, where it went, and the copy kept of it, so it
// can come back even when the server no longer has it.
struct ImapPutBack
{
    QString folder; // where it goes back (UTF-8), e.g. "INBOX"
    QString junk;   // where it was moved to (UTF-8)
    // What COPYUID (or MOVE's answer) said of it in `junk`; 0 = unknown.
    quint32 junkUidValidity = 0, junkUid = 0;
    QByteArray messageId;    // its Message-ID header value, e.g. "<abc@example.org>"; may be empty
    QByteArray message;      // the kept copy, exact bytes (CRLF as fetched)
    QList<QByteArray> flags; // its flags before the move (\Seen etc.)
    QDateTime internalDate;  // its INTERNALDATE before the move
};

// How the last put-back went: the server's message moved back from Junk, or
// the kept copy appended.
enum class PutBackWay { None, Moved, Appended };
