#include "HeaderBlock.h"

#include "MailText.h"

#include <algorithm>

namespace {

// A hostile or broken message must not make the header block grow without
// end: the header part of real mail stays far below both limits.
constexpr qsizetype kMaxHeaderLines = 10000;
constexpr qsizetype kMaxHeaderBytes = 1024 * 1024;

bool isContinuation(const QString &line)
{
    return line.startsWith(u' ') || line.startsWith(u'\t');
}

// The name asked for may carry its colon ("To:", as rule tables write it).
QStringView bareName(QStringView name)
{
    name = name.trimmed();
    if (name.endsWith(u':'))
        name.chop(1);
    return name.trimmed();
}

// The index of the colon when the line is a header of that name, else -1.
qsizetype headerColon(const QString &line, QStringView name)
{
    if (isContinuation(line))
        return -1;
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0 || QStringView(line).left(colon).trimmed().compare(name, Qt::CaseInsensitive) != 0)
        return -1;
    return colon;
}

} // namespace

HeaderBlock HeaderBlock::fromMessage(const QByteArray &message)
{
    QStringList lines;
    qsizetype pos = 0;
    const qsizetype end = std::min(message.size(), kMaxHeaderBytes);
    while (pos < end && lines.size() < kMaxHeaderLines) {
        qsizetype eol = message.indexOf('\n', pos);
        if (eol < 0 || eol > end)
            eol = end;
        QByteArrayView line(message.constData() + pos, eol - pos);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            break;
        lines << MailText::fromBytes(line.toByteArray());
        pos = eol + 1;
    }
    return HeaderBlock(lines);
}

QString HeaderBlock::rawValue(QStringView name) const
{
    const QStringView wanted = bareName(name);
    if (wanted.isEmpty())
        return {};
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString &line = m_lines.at(i);
        const qsizetype colon = headerColon(line, wanted);
        if (colon < 0)
            continue;
        QString value = line.mid(colon + 1).trimmed();
        for (qsizetype j = i + 1; j < m_lines.size() && isContinuation(m_lines.at(j)); ++j) {
            const QString part = m_lines.at(j).trimmed();
            if (part.isEmpty())
                continue;
            if (!value.isEmpty())
                value += u' ';
            value += part;
        }
        return value;
    }
    return {};
}

QString HeaderBlock::value(QStringView name) const
{
    return MailText::decodeWords(rawValue(name)).trimmed();
}

bool HeaderBlock::has(QStringView name) const
{
    const QStringView wanted = bareName(name);
    if (wanted.isEmpty())
        return false;
    return std::any_of(m_lines.begin(), m_lines.end(),
                       [wanted](const QString &line) { return headerColon(line, wanted) >= 0; });
}
