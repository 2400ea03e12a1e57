// Placeholder until the header parsing lands: simple unfolding, no decoding.
#include "HeaderBlock.h"

#include "MailText.h"

HeaderBlock HeaderBlock::fromMessage(const QByteArray &message)
{
    QStringList lines;
    for (QByteArray line : message.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            break;
        lines << MailText::fromBytes(line);
    }
    return HeaderBlock(lines);
}

QString HeaderBlock::rawValue(QStringView name) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString &l = m_lines.at(i);
        const int colon = int(l.indexOf(QLatin1Char(':')));
        if (colon < 0 || QStringView(l).left(colon).trimmed().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        QString v = l.mid(colon + 1);
        for (int j = i + 1; j < m_lines.size() && (m_lines[j].startsWith(' ') || m_lines[j].startsWith('\t')); ++j)
            v += QLatin1Char(' ') + m_lines[j].trimmed();
        return v.trimmed();
    }
    return {};
}

QString HeaderBlock::value(QStringView name) const { return MailText::decodeWords(rawValue(name)); }

bool HeaderBlock::has(QStringView name) const
{
    for (const QString &l : m_lines) {
        const int colon = int(l.indexOf(QLatin1Char(':')));
        if (colon >= 0 && QStringView(l).left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
