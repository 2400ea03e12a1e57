/*
 * Turns LIST and UIDL replies into maps keyed by message number, and builds the LIST, UIDL and TOP
 * commands. Each command carries the text the user sees when its reply is too long.
 */
#include "Pop3Replies.h"

#include "mail/MailText.h"

namespace Pop3Replies {

QHash<int, QByteArray> numbered(const QList<QByteArray> &lines)
{
    QHash<int, QByteArray> out;
    for (const QByteArray &line : lines) {
        // simplified() trims the line and collapses runs of spaces, so "2  abc " splits into "2"
        // and "abc"; a line that holds only a number is skipped.
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() < 2)
            continue;
        bool ok = false;
        const int n = words.at(0).toInt(&ok);
        // Numbers that do not parse, or are zero or negative, are dropped; a repeated number keeps
        // the value of its last line.
        if (ok && n > 0)
            out.insert(n, words.at(1));
    }
    return out;
}

QString text(const Pop3Reply &reply)
{
    return MailText::fromBytes(reply.status);
}

Pop3Command perMessageList(const QByteArray &line)
{
    Pop3Command list;
    list.line = line;
    list.kind = Pop3Command::Lines;
    list.tooLong = line == "UIDL" ? QStringLiteral("The server's list of message ids is too long")
                                  : QStringLiteral("The server's message list is too long");
    return list;
}

Pop3Command topCommand(int i, int bodyLines, qint64 limit)
{
    Pop3Command top;
    // The server counts from 1, so index 4 with 0 body lines becomes "TOP 5 0".
    top.line = "TOP " + QByteArray::number(i + 1) + ' ' + QByteArray::number(bodyLines);
    top.kind = Pop3Command::Header;
    top.limit = limit;
    top.tooLong = QStringLiteral("The server's reply for message %1 is too long").arg(i + 1);
    return top;
}

} // namespace Pop3Replies
