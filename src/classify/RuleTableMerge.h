#pragma once

#include <QHash>
#include <QList>
#include <QStringList>

// Puts one program's changes to a rule table onto the table another program
// saved meanwhile, row by row: the rows this program removed go, the rows it
// added come in after the row they followed, and its hit counts are added
// onto the file's. Rows are told apart by every cell but the hit count.
namespace RuleTableMerge {

// base: the keys of the rows as last read or saved; mine: the rows now in
// memory; theirs: the rows on disk now.
QList<QStringList> merge(const QStringList &baseKeys, const QList<QStringList> &mine,
                         const QList<QStringList> &theirs, int hitsColumn);

// Adds counted hits onto the first row of each key; the hits of a rule no
// longer there are dropped with it.
void addHits(QList<QStringList> &rows, int hitsColumn, const QHash<QString, qint64> &hits);

QStringList keys(const QList<QStringList> &rows, int hitsColumn);

} // namespace RuleTableMerge
