#pragma once

#include <QList>
#include <QString>

#include <optional>

// A sectioned initialisation file ("[Section]" lines, then "Key=Value" lines)
// held in memory in file order. Section and key names match without regard to
// case; a write keeps every section, key and comment it does not touch.
class IniFile
{
public:
    enum class LoadResult { Ok, Missing, CannotOpen };
    LoadResult load(const QString &path);
    bool save(const QString &path) const;

    std::optional<QString> value(const QString &section, const QString &key) const;
    void setValue(const QString &section, const QString &key, const QString &value);

private:
    struct Line
    {
        QString text;    // the whole line as read, for lines that are not keys
        QString section; // the section the line belongs to
        QString key;     // empty for section lines, comments and blank lines
        QString value;
    };
    QList<Line> m_lines;
};
