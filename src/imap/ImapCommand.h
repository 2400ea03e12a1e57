#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One command as the client writes it: "tag NAME arg arg ...". Strings go
// quoted when that is safe and as literals when they hold a line break, NUL
// or 8-bit bytes, so a folder name or a password can never end the line
// early or be misread. A literal "{n}" makes the client wait for the
// server's "+" before the literal's bytes: parts() is split there.
//   ImapCommand c("a3", "LOGIN"); c.string(user).string(password);
//   parts(): {"a3 LOGIN \"bob\" {6}\r\n", "pässw\r\n"}  (the second after "+")
class ImapCommand
{
public:
    ImapCommand(QByteArray tag, QByteArrayView name);

    // Bytes sent as they are: numbers, sequence sets, "(FLAGS UID)", "\\Deleted".
    // Only for bytes the program makes itself; anything from the user or a
    // server goes through string() or mailbox().
    ImapCommand &atom(QByteArrayView bytes);
    ImapCommand &string(QByteArrayView value);
    // Always as a literal, whatever the bytes: a message to APPEND.
    ImapCommand &literal(QByteArrayView value);
    // A folder name: modified UTF-7, then as string().
    ImapCommand &mailbox(const QString &name);
    // Literals up to this many bytes go as "{n+}" without waiting for the
    // server (LITERAL+ allows any size, LITERAL- 4096); 0, the default,
    // waits for every literal.
    void setNonSynchronizingLimit(qint64 bytes) { m_nonSyncLimit = bytes; }

    const QByteArray &tag() const { return m_tag; }
    // The first part is written at once, each further one after a
    // continuation response; the last ends with CRLF.
    QList<QByteArray> parts() const;

    // Whether value may be sent as a quoted string, and how.
    static bool fitsQuoted(QByteArrayView value);
    static QByteArray quoted(QByteArrayView value);

private:
    QByteArray m_tag;
    QList<QByteArray> m_parts;
    qint64 m_nonSyncLimit = 0;
};
