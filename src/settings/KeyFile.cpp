/*
 * Parses group and key=value text into groups kept in file order, with lookups that return the
 * first match of a name. read caps the file at 16 MiB and hands the bytes to parse. Value escapes
 * stay in place until a caller asks for unescaped.
 */
#include "KeyFile.h"

#include "core/Text.h"

#include <QFile>

QString KeyFile::Group::value(const QString &key) const
{
    for (const auto &[k, v] : entries)
        if (k == key)
            return v;
    return {};
}

KeyFile KeyFile::read(const QString &path)
{
    QFile file(path);
    // Settings files are small; a huge file is not one of them.
    constexpr qint64 Limit = 16 * 1024 * 1024;
    // A file that cannot be opened, or is larger than the limit, reads as empty, just like a
    // missing one.
    if (!file.open(QIODevice::ReadOnly) || file.size() > Limit)
        return {};
    return parse(file.read(Limit));
}

KeyFile KeyFile::parse(const QByteArray &bytes)
{
    KeyFile out;
    const QString text = Text::decode(bytes);
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        // Trimming also drops the carriage return at the end of CRLF lines.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            out.m_groups.append({line.mid(1, line.size() - 2).toString(), {}});
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines with no key before "=", and key lines before the first group header, are dropped.
        // The value keeps any later "=", so "Exec=a=b" gives "a=b".
        if (eq <= 0 || out.m_groups.isEmpty())
            continue;
        out.m_groups.last().entries.append(
            {line.left(eq).trimmed().toString(), line.mid(eq + 1).trimmed().toString()});
    }
    return out;
}

const KeyFile::Group *KeyFile::group(const QString &name) const
{
    for (const Group &g : m_groups)
        if (g.name == name)
            return &g;
    return nullptr;
}

QString KeyFile::value(const QString &group, const QString &key) const
{
    const Group *g = this->group(group);
    return g ? g->value(key) : QString();
}

QString KeyFile::unescaped(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        switch (value.at(++i).unicode()) {
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case '\\':
            out += QLatin1Char('\\');
            break;
        // For example "\$" stays "\$" for the Exec quoting rules to undo later. A lone backslash
        // at the very end is kept as it is.
        default: // not an escape of the value level: kept for the next reader
            out += c;
            out += value.at(i);
        }
    }
    return out;
}
