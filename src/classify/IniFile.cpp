/*
 * Holds a sectioned key file as line records in file order. load tags each line with its section
 * and, when it is not a ";" comment and has an "=" after its first character, a trimmed key and
 * value. value and setValue search those records, and save writes keyed lines back as key=value
 * and all other lines as they were read.
 */
#include "IniFile.h"

#include "TextFile.h"

IniFile::LoadResult IniFile::load(const QString &path)
{
    // Cleared first, so a missing or unreadable file leaves an empty list.
    m_lines.clear();
    QStringList lines;
    const TextFile::ReadStatus status = TextFile::readLines(path, lines);
    if (status == TextFile::ReadStatus::Missing)
        return LoadResult::Missing;
    if (status == TextFile::ReadStatus::CannotOpen)
        return LoadResult::CannotOpen;
    QString section;
    for (const QString &text : lines) {
        const QString trimmed = text.trimmed();
        Line line{text, section, {}, {}};
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            section = trimmed.mid(1, trimmed.size() - 2).trimmed();
            line.section = section;
        } else if (!trimmed.startsWith(QLatin1Char(';'))) {
            const qsizetype eq = text.indexOf(QLatin1Char('='));
            // eq > 0 keeps a line such as "=value" as plain text with no key.
            if (eq > 0) {
                line.key = text.left(eq).trimmed();
                line.value = text.mid(eq + 1).trimmed();
            }
        }
        m_lines << line;
    }
    return LoadResult::Ok;
}

bool IniFile::save(const QString &path) const
{
    QStringList lines;
    for (const Line &line : m_lines)
        lines << (line.key.isEmpty() ? line.text : line.key + QLatin1Char('=') + line.value);
    return TextFile::writeLines(path, lines);
}

std::optional<QString> IniFile::value(const QString &section, const QString &key) const
{
    for (const Line &line : m_lines) {
        // With duplicate keys, the first in file order wins.
        if (!line.key.isEmpty() && line.section.compare(section, Qt::CaseInsensitive) == 0 &&
            line.key.compare(key, Qt::CaseInsensitive) == 0)
            return line.value;
    }
    return std::nullopt;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    qsizetype lastOfSection = -1;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        Line &line = m_lines[i];
        if (line.section.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        if (!line.key.isEmpty() && line.key.compare(key, Qt::CaseInsensitive) == 0) {
            line.value = value;
            return;
        }
        // Blank lines do not advance lastOfSection, so a new key goes after the section's last
        // content. For "[A]", "x=1", "", "[B]", setting y in A inserts it at index 2, before the
        // blank line.
        if (!line.text.trimmed().isEmpty() || line.key.size())
            lastOfSection = i;
    }
    Line added{{}, section, key, value};
    if (lastOfSection < 0) {
        if (!m_lines.isEmpty() && !m_lines.last().text.trimmed().isEmpty())
            m_lines << Line{QString(), m_lines.last().section, {}, {}};
        m_lines << Line{QLatin1Char('[') + section + QLatin1Char(']'), section, {}, {}};
        m_lines << added;
    } else {
        m_lines.insert(lastOfSection + 1, added);
    }
}
