/*
 * Merges rule rows three ways, keyed by TRuleTable::ruleKey. Comparing each key's count in the
 * base with its count in memory tells how many copies this program removed, and that many are
 * taken off the disk rows. Rows beyond the base count are new, and each is inserted after the last
 * known row that preceded it. addHits then adds counted hits onto the merged rows. baseKeys must
 * come from keys() with the same hitsColumn as merge, or no key would compare equal.
 */
#include "RuleTableMerge.h"

#include "TRuleTable.h"

namespace RuleTableMerge {

namespace {

bool isEmptyRow(const QStringList &cells)
{
    for (const QString &c : cells)
        if (!c.isEmpty())
            return false;
    return true;
}

qsizetype indexOfKey(const QList<QStringList> &rows, const QString &key, int hitsColumn)
{
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (TRuleTable::ruleKey(rows.at(i), hitsColumn) == key)
            return i;
    return -1;
}

} // namespace

QStringList keys(const QList<QStringList> &rows, int hitsColumn)
{
    QStringList out;
    out.reserve(rows.size());
    for (const QStringList &cells : rows)
        out << TRuleTable::ruleKey(cells, hitsColumn);
    return out;
}

QList<QStringList> merge(const QStringList &baseKeys, const QList<QStringList> &mine,
                         const QList<QStringList> &theirs, int hitsColumn)
{
    // A key may stand on several rows: rows are counted, not only named.
    QHash<QString, int> inBase, inMine;
    for (const QString &k : baseKeys)
        ++inBase[k];
    const QStringList mineKeys = keys(mine, hitsColumn);
    for (const QString &k : mineKeys)
        ++inMine[k];

    QList<QStringList> result = theirs;
    // The rows this program removed (or changed: a changed row is removed
    // and added).
    QHash<QString, int> removed;
    for (auto it = inBase.cbegin(); it != inBase.cend(); ++it)
        if (const int gone = it.value() - inMine.value(it.key()); gone > 0)
            removed.insert(it.key(), gone);
    if (!removed.isEmpty()) {
        for (qsizetype i = 0; i < result.size();) {
            const QString k = TRuleTable::ruleKey(result.at(i), hitsColumn);
            auto it = removed.find(k);
            // Copies are taken from the top of theirs, up to the count; if theirs holds fewer
            // copies, all of them go.
            if (it != removed.end() && it.value() > 0) {
                --it.value();
                result.removeAt(i);
            } else {
                ++i;
            }
        }
    }

    // The rows this program added, each after the row it follows here.
    QHash<QString, int> seen;
    qsizetype at = 0;
    for (qsizetype i = 0; i < mine.size(); ++i) {
        const QString &k = mineKeys.at(i);
        // The first inBase.value(k) copies in mine are old rows: each moves the insertion point
        // just past the first row in result with that key, so new rows follow their predecessor.
        // If that row is gone from result, the point stays where it was.
        if (seen[k]++ < inBase.value(k)) {
            if (const qsizetype there = indexOfKey(result, k, hitsColumn); there >= 0)
                at = there + 1;
            continue;
        }
        // An empty row added in memory is not carried onto the disk rows.
        if (isEmptyRow(mine.at(i)))
            continue;
        // Post-increment keeps a run of new rows in their in-memory order.
        result.insert(at++, mine.at(i));
    }
    return result;
}

void addHits(QList<QStringList> &rows, int hitsColumn, const QHash<QString, qint64> &hits)
{
    if (hits.isEmpty())
        return;
    QHash<QString, qint64> left = hits;
    for (QStringList &cells : rows) {
        if (left.isEmpty())
            break;
        const auto it = left.find(TRuleTable::ruleKey(cells, hitsColumn));
        if (it == left.end())
            continue;
        // Short rows are padded with empty cells so that the hit column exists.
        if (cells.size() <= hitsColumn)
            cells.resize(hitsColumn + 1);
        bool ok = false;
        // A hit cell that is not a number counts as 0: "abc" plus 5 hits gives "5".
        const qint64 now = cells.at(hitsColumn).trimmed().toLongLong(&ok);
        cells[hitsColumn] = QString::number((ok ? now : 0) + it.value());
        // Erasing the key gives the hits to the first row of that key only; the loop ends early
        // once every key has been applied.
        left.erase(it);
    }
}

} // namespace RuleTableMerge
