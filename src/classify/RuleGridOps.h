#pragma once

#include "TRuleTable.h"

#include <QList>
#include <QString>

// What the settings dialog does to whole rows of a rule table, and which cells
// it lets the user touch: kept out of the widgets so the rules are testable.
namespace RuleGridOps {

// Cells the user may edit in place: the matches text and the hit count.
bool canEditCell(TRuleTable::Kind kind, int column);
// Columns a heading click sorts by.
bool canSort(TRuleTable::Kind kind, int column);
// The matches column, drawn bold or blue.
int emphasisColumn(TRuleTable::Kind kind);
// The column sorted by at load (nothing is sorted then), ascending.
int initialSortColumn(TRuleTable::Kind kind);
// The title a printed table carries.
QString printTitle(TRuleTable::Kind kind);
// The settings store section that keeps the column widths.
QString widthSection(TRuleTable::Kind kind);

// A hit count typed in place: decimal digits only, at most 2147483647.
bool isValidHits(const QString &text);
// Whether an in-place edit of a cell may take this text (a hit count must
// be one); refused silently.
bool acceptsCellText(TRuleTable::Kind kind, int column, const QString &text);
// The rule editors' text for a blank entry when putting `text` into the cell
// would leave the row with an operator that takes a pattern and an empty
// Matches cell, else empty. Such a rule would match every text ("Starts
// with" nothing) or none; a white-list row would accept every message. Rows
// whose operator tests the text's form ("Is blank") need no pattern.
QString blankPatternRefusal(const TRuleTable &table, int row, int column, const QString &text);

enum class Emphasis { None, Bold, Blue };
// Bold for a deleting rule's matches cell (every white-list row), blue for a
// rule that only marks with the question mark.
Emphasis emphasis(const TRuleTable &table, int row, int column);

// Removes every rule row equal in every cell to the row directly above it,
// from the bottom up. Returns the number removed.
int DeleteDupsFromGrid(TRuleTable &table);

// Moves rule row `row` up (delta -1) or down (+1) when there is room; returns
// the row the rule is on afterwards.
int moveRule(TRuleTable &table, int row, int delta);

// Sorts the rule rows by `column`: the hit count as a number, other columns
// as text without regard to case; equal rows by the following columns in
// turn. Rows keep their pictures.
void sortRules(TRuleTable &table, int column, bool ascending);

// The sort a heading click asks for. A click on the current column reverses
// it, any other column sorts ascending; a table with fewer than two rules or
// a column that does not sort is left alone (returns false).
class SortState
{
public:
    explicit SortState(TRuleTable::Kind kind) : m_column(initialSortColumn(kind)) {}
    bool headingClicked(TRuleTable &table, int column);
    int column() const { return m_column; }
    bool ascending() const { return m_ascending; }

private:
    int m_column;
    bool m_ascending = true;
};

// The row a new rule from an editor goes to: row 1 of a table holding only
// its empty rule row, otherwise a new row inserted at `current` (which moves
// the rule there down). Without a current rule row the rule goes first.
int rowForNewRule(TRuleTable &table, int current);

// Delete: a table with one rule row keeps it, emptied; otherwise the row goes.
void deleteRule(TRuleTable &table, int row);

} // namespace RuleGridOps
