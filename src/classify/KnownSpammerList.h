#pragma once

#include <QObject>
#include <QStringList>

#include <vector>

// The known-spammer list "known.lst": e-mail addresses and domains, held
// sorted without regard to case (duplicates allowed) and searched by binary
// search on the first 80 characters of each entry.
class KnownSpammerList : public QObject
{
    Q_OBJECT
public:
    static constexpr int KeyLength = 80;
    static QString fileName() { return QStringLiteral("known.lst"); }

    struct Match
    {
        bool found = false;
        QString kind;  // "E-mail" or "Domain"
        QString value; // the address, or the part after its first "@"
    };

    explicit KnownSpammerList(QObject *parent = nullptr) : QObject(parent) {}

    // Clears the list and adds every line of the file when it exists. False
    // when the file is missing or cannot be read; the list is then empty.
    bool LoadUpKnownList(const QString &path);
    void setEntries(const QStringList &entries);
    // The entries in sorted order.
    QStringList entries() const;
    int count() const { return int(m_entries.size()); }

    // The whole address, else the part after its first "@".
    Match isInKnownList(const QString &address) const;
    bool contains(const QString &key) const;

    // Rebuilds the list from the lines of the list editor: a line equal to the
    // one before it apart from letter case is dropped (so are empty lines after
    // the first), and so is a line whose part before the first "@" is only
    // digits and underscores, or nothing.
    void rebuildFromLines(const QStringList &lines);
    // The first line of the list editor that is neither an e-mail address nor
    // a domain name (a word, a sentence, a name with spaces); empty when every
    // line is one, or blank.
    static QString firstNonEntry(const QStringList &lines);
    // Writes the sorted list when the file exists; a missing file stays missing.
    // False when the file exists and cannot be written (the old file stays).
    bool saveIfPresent(const QString &path) const;

Q_SIGNALS:
    void changed();

private:
    struct Entry
    {
        QString key; // case-folded first 80 characters
        QString text;
    };
    static QString keyOf(const QString &text);
    std::vector<Entry> m_entries;
};
