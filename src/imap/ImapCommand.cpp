/*
 * Builds one IMAP command line piece by piece. The constructor starts the first part with the tag
 * and name, each argument is appended to the last part, and a literal that must wait for the
 * server's "+" closes its part after the "{n}" header so its bytes open a new one. parts() works
 * on a copy and only adds the final CRLF there, so it can be called more than once.
 */
#include "ImapCommand.h"

#include "ImapUtf7.h"

namespace {

// Longer values go as literals: a quoted string the server must unescape
// byte by byte gains nothing past this size.
constexpr qsizetype MaxQuoted = 1024;

} // namespace

ImapCommand::ImapCommand(QByteArray tag, QByteArrayView name) : m_tag(std::move(tag))
{
    m_parts.append(m_tag + ' ' + name.toByteArray());
}

ImapCommand &ImapCommand::atom(QByteArrayView bytes)
{
    m_parts.back() += ' ';
    m_parts.back() += bytes;
    return *this;
}

ImapCommand &ImapCommand::string(QByteArrayView value)
{
    if (!fitsQuoted(value))
        return literal(value);
    m_parts.back() += ' ';
    m_parts.back() += quoted(value);
    return *this;
}

ImapCommand &ImapCommand::literal(QByteArrayView value)
{
    m_parts.back() += ' ';
    // With the default limit of 0, a 6-byte value ends its part with "{6}\r\n" and its bytes start
    // the next part. With a limit of 4096 it goes as "{6+}\r\n" with the bytes right behind it in
    // the same part.
    const bool wait = value.size() > m_nonSyncLimit;
    m_parts.back() += '{' + QByteArray::number(value.size()) + (wait ? "}\r\n" : "+}\r\n");
    if (wait)
        m_parts.append(QByteArray());
    m_parts.back() += value;
    return *this;
}

ImapCommand &ImapCommand::mailbox(const QString &name)
{
    return string(ImapUtf7::encode(name));
}

QList<QByteArray> ImapCommand::parts() const
{
    QList<QByteArray> parts = m_parts;
    parts.back() += "\r\n";
    return parts;
}

bool ImapCommand::fitsQuoted(QByteArrayView value)
{
    if (value.size() > MaxQuoted)
        return false;
    for (char c : value) {
        const auto u = uchar(c);
        // NUL, CR, LF and 8-bit bytes cannot travel inside a quoted string, so any one of them
        // sends the whole value as a literal.
        if (u == 0 || u == '\r' || u == '\n' || u >= 0x80)
            return false;
    }
    return true;
}

QByteArray ImapCommand::quoted(QByteArrayView value)
{
    QByteArray out;
    out.reserve(value.size() + 2);
    out += '"';
    for (char c : value) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}
