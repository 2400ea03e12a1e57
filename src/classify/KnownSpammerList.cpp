/*
 * Keeps the entries sorted by a case-folded 80-character key, so contains can use a binary search.
 * LoadUpKnownList and rebuildFromLines both refill the list through setEntries, which emits
 * changed. The editor checks its lines with firstNonEntry, and saveIfPresent writes the sorted
 * text back under the shared-files lock.
 */
#include "KnownSpammerList.h"

#include "TextFile.h"
#include "core/FileLock.h"

#include <QFileInfo>

#include <algorithm>

QString KnownSpammerList::keyOf(const QString &text)
{
    return text.left(KeyLength).toCaseFolded();
}

bool KnownSpammerList::LoadUpKnownList(const QString &path)
{
    QStringList lines;
    const bool ok = TextFile::readLines(path, lines) == TextFile::ReadStatus::Ok;
    // Runs whatever the read status, so the old entries are replaced and changed is emitted even
    // when the read fails.
    setEntries(lines);
    return ok;
}

void KnownSpammerList::setEntries(const QStringList &entries)
{
    m_entries.clear();
    m_entries.reserve(entries.size());
    for (const QString &text : entries) {
        // An empty entry would match every message that has no sender address.
        if (!text.trimmed().isEmpty())
            m_entries.push_back({keyOf(text), text});
    }
    // A list this program saved is in order already.
    const auto byKey = [](const Entry &a, const Entry &b) { return a.key < b.key; };
    if (!std::is_sorted(m_entries.begin(), m_entries.end(), byKey))
        std::stable_sort(m_entries.begin(), m_entries.end(), byKey);
    Q_EMIT changed();
}

QStringList KnownSpammerList::entries() const
{
    QStringList out;
    out.reserve(qsizetype(m_entries.size()));
    for (const Entry &e : m_entries)
        out << e.text;
    return out;
}

bool KnownSpammerList::contains(const QString &key) const
{
    // Only the entry is cut to 80 characters; a longer key equals none.
    const QString folded = key.toCaseFolded();
    // An empty list gives high = -1, and the search returns false at once.
    qsizetype low = 0, high = qsizetype(m_entries.size()) - 1;
    while (low <= high) {
        const qsizetype middle = (low + high) / 2;
        const int c = QString::compare(folded, m_entries[size_t(middle)].key);
        if (c == 0)
            return true;
        if (c < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return false;
}

KnownSpammerList::Match KnownSpammerList::isInKnownList(const QString &address) const
{
    if (contains(address))
        return {true, QStringLiteral("E-mail"), address};
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        // Only the exact text after the first "@" is tried: "a.spam.example" does not match an
        // entry "spam.example".
        const QString domain = address.mid(at + 1);
        return {contains(domain), QStringLiteral("Domain"), domain};
    }
    // With no "@" and no whole match, the default Match has found false and an empty kind.
    return {};
}

void KnownSpammerList::rebuildFromLines(const QStringList &lines)
{
    QStringList kept;
    QString previous;
    for (const QString &line : lines) {
        const QString upper = line.toUpper();
        // previous starts empty, so a first line that is empty also counts as repeated. It is
        // updated even for dropped lines, so only runs of adjacent lines collapse. Blank lines
        // that pass here are then dropped by setEntries.
        const bool repeated = upper == previous;
        previous = upper;
        if (repeated)
            continue;
        const qsizetype at = line.indexOf(QLatin1Char('@'));
        if (at >= 0) {
            const QStringView local = QStringView(line).left(at);
            // all_of is true on an empty range, so a line starting with "@" is dropped too.
            if (std::all_of(local.begin(), local.end(),
                            [](QChar c) { return (c >= u'0' && c <= u'9') || c == u'_'; }))
                continue;
        }
        kept << line;
    }
    setEntries(kept);
}

QString KnownSpammerList::firstNonEntry(const QStringList &lines)
{
    const auto isDomain = [](QStringView text) {
        if (!text.contains(u'.') || text.startsWith(u'.') || text.endsWith(u'.') || text.contains(u".."))
            return false;
        return std::all_of(text.begin(), text.end(),
                           [](QChar c) { return c.isLetterOrNumber() || c == u'-' || c == u'.'; });
    };
    for (const QString &line : lines) {
        const QString text = line.trimmed();
        if (text.isEmpty())
            continue;
        const bool spaced = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
        const qsizetype at = text.lastIndexOf(u'@');
        // Whole addresses keep whatever their local part holds; what follows
        // the "@", or a line without one, must be a domain name.
        if (spaced || !isDomain(QStringView(text).mid(at + 1)))
            return line;
    }
    return {};
}

bool KnownSpammerList::saveIfPresent(const QString &path) const
{
    // A missing file counts as success and is not created.
    if (!QFileInfo::exists(path))
        return true;
    const FileLock lock(FileLock::sharedFilesLock(QFileInfo(path).absolutePath()), FileLock::Mode::Wait);
    return TextFile::writeLines(path, entries());
}
