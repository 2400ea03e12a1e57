#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The header block of one message as the server sent it: one item per text
// line, folded continuation lines as lines of their own, without the empty
// line that ends the header. Lines stay exactly as received; values looked up
// by name are unfolded and decoded.
class HeaderBlock
{
public:
    HeaderBlock() = default;
    explicit HeaderBlock(QStringList lines) : m_lines(std::move(lines)) {}

    // The header of a whole message (or of a header-only reply): lines up to
    // the first empty line, CRLF or bare LF, bytes read by MailText::fromBytes
    // line by line. At most 10,000 lines and 1 MiB are kept, so a hostile
    // message cannot grow the block without end.
    static HeaderBlock fromMessage(const QByteArray &message);

    const QStringList &lines() const { return m_lines; }
    bool isEmpty() const { return m_lines.isEmpty(); }

    // The first header of that name (whole name, any case, up to the colon),
    // continuation lines joined by a space, RFC 2047 words decoded, blanks
    // around it trimmed; empty when absent. Never cut to a length. The name
    // may be given with its colon ("To:", as rule tables write it).
    QString value(QStringView name) const;
    // The same without decoding the encoded words.
    QString rawValue(QStringView name) const;
    bool has(QStringView name) const;

private:
    QStringList m_lines;
};
