#pragma once

#include <QList>
#include <QString>

#include <utility>

// The "[group]" and "key=value" text that desktop entries and the settings
// files of other mail programs share, read in file order. Unreadable or
// missing files read as empty: another program's settings are only ever a
// hint.
class KeyFile
{
public:
    struct Group
    {
        QString name;
        QList<std::pair<QString, QString>> entries;
        // The first value of the key; empty when it is missing.
        QString value(const QString &key) const;
    };

    static KeyFile read(const QString &path);
    static KeyFile parse(const QByteArray &bytes);

    const QList<Group> &groups() const { return m_groups; }
    // The first group of that name; nullptr when there is none.
    const Group *group(const QString &name) const;
    QString value(const QString &group, const QString &key) const;

    // A value with the escapes of desktop entries undone: \s, \n, \t, \r, \\.
    static QString unescaped(const QString &value);

private:
    QList<Group> m_groups;
};
