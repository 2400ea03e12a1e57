#include "HeaderBlock.h"

#include "MailText.h"
#include "core/Text.h"

#include <algorithm>

namespace {

// A hostile or broken message must not make the header block grow without
// end: the header part of real mail stays far below both limits.
constexpr qsizetype kMaxHeaderLines = 10000;
constexpr qsizetype kMaxHeaderBytes = 1024 * 1024;

template <typename View> bool isContinuation(View line)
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
template <typename View> qsizetype headerColon(View line, QStringView name)
{
    if (isContinuation(line))
        return -1;
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0 || line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) != 0)
        return -1;
    return colon;
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

HeaderBlock::HeaderBlock(const QStringList &lines)
{
    auto data = std::make_shared<Data>();
    const bool ascii = std::all_of(lines.begin(), lines.end(), [](const QString &l) { return isAscii(l); });
    for (const QString &line : lines) {
        if (ascii)
            data->narrow += line.toLatin1();
        else
            data->wide += line;
        data->ends.push_back(quint32(ascii ? data->narrow.size() : data->wide.size()));
    }
    d = std::move(data);
}

HeaderBlock HeaderBlock::fromMessage(const QByteArray &message)
{
    // The lines' bounds in the bytes first, then the text.
    std::vector<std::pair<qsizetype, qsizetype>> bounds;
    qsizetype pos = 0;
    qsizetype bytes = 0;
    const qsizetype end = std::min(message.size(), kMaxHeaderBytes);
    while (pos < end && qsizetype(bounds.size()) < kMaxHeaderLines) {
        qsizetype eol = message.indexOf('\n', pos);
        if (eol < 0 || eol > end)
            eol = end;
        qsizetype lineEnd = eol;
        if (lineEnd > pos && message.at(lineEnd - 1) == '\r')
            --lineEnd;
        if (lineEnd == pos)
            break;
        bounds.emplace_back(pos, lineEnd);
        bytes += lineEnd - pos;
        pos = eol + 1;
    }
    if (bounds.empty())
        return {};

    auto data = std::make_shared<Data>();
    data->ends.reserve(bounds.size());
    if (Text::isAscii(QByteArrayView(message.constData(), bounds.back().second))) {
        data->narrow.reserve(bytes);
        for (const auto &[from, to] : bounds) {
            data->narrow.append(message.constData() + from, to - from);
            data->ends.push_back(quint32(data->narrow.size()));
        }
    } else {
        // Each line decoded on its own: one may be UTF-8 and the next not.
        data->wide.reserve(bytes);
        for (const auto &[from, to] : bounds) {
            data->wide += MailText::fromBytes(message.mid(from, to - from));
            data->ends.push_back(quint32(data->wide.size()));
        }
        data->wide.squeeze();
    }
    return HeaderBlock(std::shared_ptr<const Data>(std::move(data)));
}

HeaderBlock HeaderBlock::fromRawLines(const QList<QByteArray> &lines)
{
    if (lines.isEmpty())
        return {};
    auto data = std::make_shared<Data>();
    const bool ascii =
        std::all_of(lines.begin(), lines.end(), [](const QByteArray &l) { return Text::isAscii(l); });
    data->ends.reserve(size_t(lines.size()));
    for (const QByteArray &line : lines) {
        if (ascii)
            data->narrow += line;
        else
            data->wide += MailText::fromBytes(line);
        data->ends.push_back(quint32(ascii ? data->narrow.size() : data->wide.size()));
    }
    return HeaderBlock(std::shared_ptr<const Data>(std::move(data)));
}

QStringList HeaderBlock::lines() const
{
    QStringList out;
    out.reserve(lineCount());
    QString buffer;
    for (qsizetype i = 0; i < lineCount(); ++i)
        out << line(i, buffer).toString();
    return out;
}

qsizetype HeaderBlock::find(QStringView name) const
{
    const QStringView wanted = bareName(name);
    if (wanted.isEmpty())
        return -1;
    // Most lines are passed over by their first character: a continuation
    // line, or one that begins with another letter than the name (compared
    // as ASCII, where both are; a line beginning with another blank is
    // looked at in full).
    const char16_t first = wanted.front().unicode();
    const auto lower = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; };
    for (qsizetype i = 0; i < lineCount(); ++i) {
        const auto [start, size] = bounds(i);
        if (size == 0)
            continue;
        const char16_t c = d->narrow.isEmpty() ? d->wide.at(start).unicode()
                                               : char16_t(static_cast<unsigned char>(d->narrow.at(start)));
        if (c == u' ' || c == u'\t' ||
            (c < 0x80 && first < 0x80 && lower(c) != lower(first) && !QChar::isSpace(c)))
            continue;
        const qsizetype colon = d->narrow.isEmpty()
                                    ? headerColon(QStringView(d->wide).mid(start, size), wanted)
                                    : headerColon(QLatin1String(d->narrow.constData() + start, size), wanted);
        if (colon >= 0)
            return i;
    }
    return -1;
}

QString HeaderBlock::rawValue(QStringView name) const
{
    const qsizetype i = find(name);
    if (i < 0)
        return {};
    QString buffer;
    const QStringView first = line(i, buffer);
    QString value = first.mid(first.indexOf(u':') + 1).trimmed().toString();
    for (qsizetype j = i + 1; j < lineCount(); ++j) {
        const QStringView part = line(j, buffer);
        if (!isContinuation(part))
            break;
        if (part.trimmed().isEmpty())
            continue;
        if (!value.isEmpty())
            value += u' ';
        value += part.trimmed();
    }
    return value;
}

QString HeaderBlock::value(QStringView name) const
{
    return MailText::decodeWords(rawValue(name)).trimmed();
}

bool HeaderBlock::has(QStringView name) const
{
    return find(name) >= 0;
}
