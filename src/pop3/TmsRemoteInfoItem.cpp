/*
 * Builds a listing item from the server's size, raw header lines, unique id and truncation mark,
 * and turns the raw lines into text one at a time.
 */
#include "TmsRemoteInfoItem.h"

#include "mail/MailText.h"

TmsRemoteInfoItem::TmsRemoteInfoItem(qint64 size, QList<QByteArray> rawLines, QByteArray uidl, bool truncated)
    : m_size(size), m_rawLines(std::move(rawLines)), m_uidl(std::move(uidl)), m_truncated(truncated)
{}

QStringList TmsRemoteInfoItem::lines() const
{
    QStringList out;
    out.reserve(m_rawLines.size());
    for (const QByteArray &line : m_rawLines)
        out << MailText::fromBytes(line);
    return out;
}
