#pragma once

#include <QByteArray>
#include <QList>

#include <functional>

// The answer to one command. A negative reply carries no data.
struct Pop3Reply
{
    bool ok = false;
    QByteArray status;       // the status line after "+OK"/"-ERR" and one blank, without line end
    QList<QByteArray> lines; // Lines and Header replies: dot-unstuffed lines without line ends
    QByteArray data;         // Raw replies: dot-unstuffed, line ends as received, no final "."
    bool truncated = false;  // Header replies: lines past the kept size were dropped
};

// One command waiting to be sent or answered.
struct Pop3Command
{
    enum Kind {
        Single, // one status line
        Lines,  // multi-line, every line kept (at most `limit` lines of 64 KiB)
        Header, // multi-line; the lines up to the first empty one kept up to `limit` bytes,
                // the rest read and dropped
        Raw,    // multi-line, kept as bytes up to `limit`
    };

    QByteArray line; // without line end; empty for the greeting, which is read but not sent
    Kind kind = Single;
    // Nothing else is sent while this command waits for its answer (STLS,
    // and commands whose events must not run ahead of their data).
    bool exclusive = false;
    qint64 limit = 0;
    // When set, the limit is taken from here as the reply arrives (a list
    // sent before the STAT reply is bounded by the count STAT gives).
    std::function<qint64()> limitNow;
    QString tooLong; // the failure when the reply passes its limit
    std::function<void()> onSend;
    std::function<void(const Pop3Reply &)> onReply;
};
