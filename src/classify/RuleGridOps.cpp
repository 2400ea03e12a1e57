/*
 * Grid-level rules for the four rule tables: which cells may be edited or sorted, which column is
 * emphasised, print titles and width section names, checks on hit counts and blank patterns, and
 * row operations. Rules live in rows 1 to rows() - 1; row 0 is never treated as a rule. Moving and
 * sorting build a new row order and rewrite rows in place through reorder, carrying cells and
 * pictures together. SortState remembers the last sorted column so a second click on it reverses
 * the order.
 */
#include "RuleGridOps.h"

#include "MatchText.h"
#include "RuleForms.h"

#include <algorithm>
#include <limits>

namespace RuleGridOps {

namespace {

using Kind = TRuleTable::Kind;

qlonglong hitsValue(const QString &text)
{
    bool ok = false;
    // A hit count that does not parse sorts as 0.
    const qlonglong value = text.toLongLong(&ok);
    return ok ? value : 0;
}

} // namespace

bool canEditCell(Kind kind, int column)
{
    switch (kind) {
    case Kind::Subject:
        return column == 2 || column == 5;
    case Kind::Header:
        return column == 5;
    case Kind::From:
        return column == 3 || column == 5;
    case Kind::Except:
        break;
    }
    // The white list allows edits of its text (2) and hit count (4).
    return column == 2 || column == 4;
}

bool canSort(Kind kind, int column)
{
    switch (kind) {
    case Kind::Subject:
    case Kind::Header:
        return column == 2 || column == 5;
    case Kind::From:
        return column == 3 || column == 5;
    case Kind::Except:
        break;
    }
    return column == 0 || column == 2 || column == 4;
}

int emphasisColumn(Kind kind)
{
    // The Matches column: 3 for sender rows, whose column 1 holds the what, and 2 elsewhere.
    return kind == Kind::From ? 3 : 2;
}

int initialSortColumn(Kind kind)
{
    return emphasisColumn(kind);
}

QString printTitle(Kind kind)
{
    switch (kind) {
    case Kind::Subject:
        return QStringLiteral("Vexilo - Subject Line Settings");
    case Kind::Header:
        return QStringLiteral("Vexilo - Email Header Settings");
    case Kind::From:
        return QStringLiteral("Vexilo - Sender Settings");
    case Kind::Except:
        break;
    }
    return QStringLiteral("Vexilo - List of Exceptions ");
}

QString widthSection(Kind kind)
{
    switch (kind) {
    case Kind::Subject:
        return QStringLiteral("Subject");
    case Kind::Header:
        return QStringLiteral("Headers");
    case Kind::From:
        return QStringLiteral("Sender");
    case Kind::Except:
        break;
    }
    return QStringLiteral("Exceptions");
}

bool isValidHits(const QString &text)
{
    // At most ten ASCII digits whose value fits in qint32: "2147483647" passes, "2147483648", "",
    // "-1" and "1 " fail; ten digits always fit in a qlonglong.
    if (text.isEmpty() || text.size() > 10)
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return text.toLongLong() <= std::numeric_limits<qint32>::max();
}

bool acceptsCellText(Kind kind, int column, const QString &text)
{
    // The hit count is column 4 on the white list and column 5 elsewhere; other cells take any
    // text.
    if (column == (kind == Kind::Except ? 4 : 5))
        return isValidHits(text);
    return true;
}

QString blankPatternRefusal(const TRuleTable &table, int row, int column, const QString &text)
{
    using namespace RuleForms;
    // Only an edit of the Matches cell or of what decides whether the row
    // needs one is refused: a loaded rule without its pattern keeps taking
    // edits of its other cells.
    const int matches = emphasisColumn(table.kind());
    // The columns checked are 1 to 2 for subject and header, 2 to 3 for sender, and 0 to 2 for the
    // white list.
    const int first = table.kind() == Kind::Except ? 0 : matches - 1;
    if (column < first || column > matches)
        return {};
    // The edit is applied to a copy of the row so the check sees the row as it would be
    // afterwards.
    QStringList cells = table.rowCells(row);
    cells[column] = text;
    const auto takesPattern = [](const QString &label) {
        return MatchText::needsPattern(MatchText::opFromLabel(label));
    };
    // The subject and sender editors refuse a blank text, the header and
    // white-list editors an empty one.
    switch (table.kind()) {
    case Kind::Subject:
        return takesPattern(cells.at(1)) && MatchText::isBlank(cells.at(2)) ? BlankText::Subject : QString();
    case Kind::From:
        return takesPattern(cells.at(2)) && MatchText::isBlank(cells.at(3)) ? BlankText::Sender : QString();
    case Kind::Header:
        if (!cells.at(2).isEmpty())
            return {};
        if (cells.at(1) == u"To does not contain")
            return BlankText::To;
        // The "Sender" rows (Reply-to and To-field checks) also need a Matches text.
        return cells.at(1) == u"Sender" || takesPattern(cells.at(1)) ? BlankText::Header : QString();
    case Kind::Except:
        break;
    }
    const QString &what = cells.at(0);
    // A row with text passes, and so does one with no header name whose operator takes no pattern.
    if (!cells.at(2).isEmpty() || (what.isEmpty() && !takesPattern(cells.at(1))))
        return {};
    if (what == u"E-mail address")
        return BlankText::Email;
    if (what == u"Domain name")
        return BlankText::Domain;
    return BlankText::Line;
}

Emphasis emphasis(const TRuleTable &table, int row, int column)
{
    if (row < 1 || row >= table.rows() || column != emphasisColumn(table.kind()))
        return Emphasis::None;
    if (table.kind() == Kind::Except)
        return Emphasis::Bold;
    // Column 4 "Yes" rows are bold, all others blue; white-list rows are always bold.
    return table.cell(row, 4) == u"Yes" ? Emphasis::Bold : Emphasis::Blue;
}

int DeleteDupsFromGrid(TRuleTable &table)
{
    int removed = 0;
    // Walking backwards keeps rows not yet visited in place after a removal; only adjacent
    // identical rows are compared, so three identical neighbours lose two and row 1 is never
    // removed.
    for (int r = table.rows() - 1; r >= 2; --r) {
        if (table.rowCells(r) == table.rowCells(r - 1)) {
            table.removeRuleRow(r);
            ++removed;
        }
    }
    return removed;
}

namespace {

// Writes rows in a new order: cells and pictures travel together.
void reorder(TRuleTable &table, const QList<int> &order)
{
    // Every row is copied before any is written, since writing row i would overwrite a source row
    // still to be read.
    QList<QStringList> cells;
    QList<int> pictures;
    for (const int r : order) {
        cells << table.rowCells(r);
        pictures << table.picture(r);
    }
    for (int i = 0; i < order.size(); ++i) {
        const int row = i + 1;
        for (int c = 0; c < table.cols(); ++c)
            table.setCell(row, c, cells.at(i).value(c));
        table.setPicture(row, pictures.at(i));
    }
}

} // namespace

int moveRule(TRuleTable &table, int row, int delta)
{
    const int target = row + delta;
    // A row or target outside the rules, or a zero delta, leaves the table unchanged.
    if (row < 1 || row >= table.rows() || target < 1 || target >= table.rows() || delta == 0)
        return row;
    QList<int> order;
    for (int r = 1; r < table.rows(); ++r)
        order << r;
    // Row 2 with delta -1 moves index 1 to 0, giving [2, 1, 3, ...], so row 2's rule lands in row
    // 1 and 1 is returned.
    order.move(row - 1, target - 1);
    reorder(table, order);
    return target;
}

void sortRules(TRuleTable &table, int column, bool ascending)
{
    const int hits = table.hitsColumn();
    auto compareCell = [&](int a, int b, int c) {
        // Hit counts compare as numbers, so 9 sorts before 10.
        if (c == hits) {
            const qlonglong x = hitsValue(table.cell(a, c)), y = hitsValue(table.cell(b, c));
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        return QString::compare(table.cell(a, c), table.cell(b, c), Qt::CaseInsensitive);
    };
    QList<int> order;
    for (int r = 1; r < table.rows(); ++r)
        order << r;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        // Ties on the sort column fall to the columns to its right; columns to its left are never
        // used, and stable_sort keeps fully equal rows in their old order.
        for (int c = column; c < table.cols(); ++c) {
            const int result = compareCell(a, b, c);
            if (result != 0)
                return ascending ? result < 0 : result > 0;
        }
        return false;
    });
    reorder(table, order);
}

bool SortState::headingClicked(TRuleTable &table, int column)
{
    // With fewer than two rules there is nothing to sort and the sort state stays as it was.
    if (table.rows() < 3 || !canSort(table.kind(), column))
        return false;
    if (column == m_column) {
        m_ascending = !m_ascending;
    } else {
        m_column = column;
        m_ascending = true;
    }
    sortRules(table, m_column, m_ascending);
    return true;
}

int rowForNewRule(TRuleTable &table, int current)
{
    // A table holding one rule row with an empty operator cell reuses that row instead of adding
    // one.
    if (table.rows() == 2 && table.cell(1, 1).isEmpty())
        return 1;
    // A current row outside the rules inserts at row 1.
    const int row = (current >= 1 && current < table.rows()) ? current : 1;
    table.insertRuleRow(row);
    return row;
}

void deleteRule(TRuleTable &table, int row)
{
    // With only one rule row the table is cleared rather than left without rows.
    if (table.rows() < 3)
        table.clearRules();
    else
        table.removeRuleRow(row);
}

} // namespace RuleGridOps
