/*
 * Qt Test cases that pin down how rule grids behave, driving RuleGridOps free functions and the
 * TRuleTable model with small tables built in code. Row 0 is never a rule row, so helpers read
 * rules from row 1 onward; in Subject rows, column 2 holds the pattern ("Matches"), column 4 the
 * Del cell and column 5 the hit count. The cases cover which cell text, columns and blank patterns
 * are accepted, sorting by heading clicks, and removing, moving and inserting rows. They also
 * check that hit counts change at once but signal the model's views only once, after control
 * returns to the event loop.
 */
#include "classify/RuleForms.h"
#include "classify/RuleGridOps.h"

#include <QSignalSpy>
#include <QTest>

using RuleGridOps::SortState;

namespace {

// A subject table from rows of "Matches|Hits" (Del? "Yes" everywhere).
void fillSubject(TRuleTable &table, const QStringList &rows)
{
    // Clearing first lets one test refill the same table several times, with each call replacing
    // the rules rather than adding to them.
    table.clearRules();
    for (const QString &row : rows) {
        const QStringList parts = row.split(QLatin1Char('|'));
        // A row without '|' keeps the whole text as the pattern and gets hits "0": "a" becomes
        // {"", "Contains", "a", "No", "Yes", "0"}.
        table.appendRule({QString(), QStringLiteral("Contains"), parts.value(0), QStringLiteral("No"),
                          QStringLiteral("Yes"), parts.value(1, QStringLiteral("0"))});
    }
}

// Collects one column from every rule row, top to bottom, so a test can check rule order as a
// plain list.
QStringList column(const TRuleTable &table, int col)
{
    QStringList out;
    for (int r = 1; r < table.rows(); ++r)
        out << table.cell(r, col);
    return out;
}

} // namespace

// QTest runs each private slot as a test; a slot ending in _data supplies the rows for the slot of
// the same name.
class TestRuleGrid : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void hitsValidation_data();
    void hitsValidation();
    void editableCellsPerTable_data();
    void editableCellsPerTable();
    void blankPatternIsRefused_data();
    void blankPatternIsRefused();
    void headingClicks_data();
    void headingClicks();
    void sortTiesFollowTheNextColumns();
    void sortCarriesPictures();
    void adjacentDuplicatesOnly();
    void moveUpAndDown();
    void newRuleRowAndDelete();
    void emphasisFollowsDelCell();
    void hitCountsReadAtOnceAndWrittenOnceWhenIdle();
};

// Accepted hit counts are unsigned ASCII digit strings that fit a signed 32-bit int: signs,
// blanks, separators and empty text are refused.
void TestRuleGrid::hitsValidation_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("12") << "12" << true;
    QTest::newRow("zero") << "0" << true;
    QTest::newRow("max") << "2147483647" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("minus") << "-1" << false;
    QTest::newRow("plus") << "+5" << false;
    QTest::newRow("blank") << " 5" << false;
    QTest::newRow("underscore") << "1_2" << false;
    // One above the largest accepted value, so the digit count alone does not decide; the numeric
    // range is checked too.
    QTest::newRow("too large") << "2147483648" << false;
    QTest::newRow("eleven digits") << "99999999999" << false;
    // A digit outside ASCII, which must be refused even though Unicode treats it as a digit.
    QTest::newRow("arabic-indic digit") << QString(QChar(0x0663)) << false;
}

// The hit count sits in column 5 of a Subject table but in column 4 of an Except table, and both
// must give the same verdict as isValidHits.
void TestRuleGrid::hitsValidation()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(RuleGridOps::isValidHits(text), valid);
    QCOMPARE(RuleGridOps::acceptsCellText(TRuleTable::Subject, 5, text), valid);
    QCOMPARE(RuleGridOps::acceptsCellText(TRuleTable::Except, 4, text), valid);
}

// Editable and sortable columns are not the same set: a Header table sorts on column 2 without
// editing it, and an Except table also sorts on column 0.
void TestRuleGrid::editableCellsPerTable_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<int>>("editable");
    QTest::addColumn<QList<int>>("sortable");
    QTest::newRow("subject") << int(TRuleTable::Subject) << QList<int>{2, 5} << QList<int>{2, 5};
    QTest::newRow("header") << int(TRuleTable::Header) << QList<int>{5} << QList<int>{2, 5};
    QTest::newRow("sender") << int(TRuleTable::From) << QList<int>{3, 5} << QList<int>{3, 5};
    QTest::newRow("white list") << int(TRuleTable::Except) << QList<int>{2, 4} << QList<int>{0, 2, 4};
}

void TestRuleGrid::editableCellsPerTable()
{
    QFETCH(int, kind);
    QFETCH(QList<int>, editable);
    QFETCH(QList<int>, sortable);
    // Columns 0 to 6 include the Except table's hidden seventh cell, which must be neither
    // editable nor sortable.
    for (int c = 0; c < 7; ++c) {
        QCOMPARE(RuleGridOps::canEditCell(TRuleTable::Kind(kind), c), editable.contains(c));
        QCOMPARE(RuleGridOps::canSort(TRuleTable::Kind(kind), c), sortable.contains(c));
    }
}

// An empty expected refusal means the edit is allowed; otherwise the message is chosen from
// RuleForms::BlankText by table kind and by what the row holds.
void TestRuleGrid::blankPatternIsRefused_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal");
    namespace B = RuleForms::BlankText;
    // "Starts with" needs a pattern, while "Is blank" needs none, so a blank pattern under it is
    // allowed.
    const QStringList startsWith{"", "Starts with", "Win", "No", "Yes", "0"};
    const QStringList isBlank{"", "Is blank", "", "", "Yes", "0"};
    QTest::newRow("subject Matches cleared")
        << int(TRuleTable::Subject) << startsWith << 2 << "" << B::Subject;
    // Text made only of spaces and a carriage return counts as blank.
    QTest::newRow("subject Matches blank")
        << int(TRuleTable::Subject) << startsWith << 2 << "  \r" << B::Subject;
    QTest::newRow("subject Matches typed") << int(TRuleTable::Subject) << startsWith << 2 << "x"
                                           << "";
    QTest::newRow("subject form operator needs none") << int(TRuleTable::Subject) << isBlank << 2 << ""
                                                      << "";
    // The check also judges a new operator against the pattern already in the row, so switching to
    // an operator that needs a pattern is refused while column 2 is empty.
    QTest::newRow("subject operator changed to a pattern one")
        << int(TRuleTable::Subject) << isBlank << 1 << "Ends with" << B::Subject;
    // A row with no operator is not judged at all.
    QTest::newRow("subject row without What")
        << int(TRuleTable::Subject) << QStringList{"", "", "x"} << 2 << ""
        << "";
    // Only pattern and operator edits are judged; typing a hit count into a loaded rule that
    // already lacks a pattern goes through.
    QTest::newRow("loaded rule without pattern keeps taking hits")
        << int(TRuleTable::Subject) << QStringList{"", "Contains", "", "No", "Yes", "0"} << 5 << "3"
        << "";
    // In a sender (From) table, the operator is in column 2 and the pattern in column 3, and the
    // refusal has its own text.
    QTest::newRow("sender Matches cleared")
        << int(TRuleTable::From) << QStringList{"", "Domain name", "Ends with", ".xx", "Yes", "0"} << 3 << ""
        << B::Sender;
    QTest::newRow("sender form operator")
        << int(TRuleTable::From) << QStringList{"", "E-mail address", "All numeric", "", "Yes", "0"} << 3
        << ""
        << "";
    QTest::newRow("header operator row")
        << int(TRuleTable::Header) << QStringList{"", "Contains", "X-1", "No", "Yes", "0"} << 2 << ""
        << B::Header;
    // In a Header table, the message depends on column 1: this row gets B::To, while other header
    // rows get B::Header.
    QTest::newRow("header To row") << int(TRuleTable::Header)
                                   << QStringList{"", "To does not contain", "me - MailBox #1", "No", "Yes",
                                                  "0"}
                                   << 2 << "" << B::To;
    QTest::newRow("header Sender row")
        << int(TRuleTable::Header) << QStringList{"", "Sender", "equals To field", "No", "Yes", "0"} << 2
        << "" << B::Header;
    // In an Except table, the row's first column picks the message: address, domain or header
    // line.
    QTest::newRow("white-list address")
        << int(TRuleTable::Except) << QStringList{"E-mail address", "Equals", "a@b.c", "No", "0"} << 2 << ""
        << B::Email;
    QTest::newRow("white-list domain")
        << int(TRuleTable::Except) << QStringList{"Domain name", "Equals", "b.c", "No", "0"} << 2 << ""
        << B::Domain;
    QTest::newRow("white-list header line")
        << int(TRuleTable::Except) << QStringList{"Subject:", "Starts with", "[list]", "No", "0"} << 2 << ""
        << B::Line;
    QTest::newRow("white-list row without What or operator")
        << int(TRuleTable::Except) << QStringList{"", "", "x"} << 2 << ""
        << "";
}

// The proposed text is passed to the check and never written, so the row must read back unchanged
// afterwards.
void TestRuleGrid::blankPatternIsRefused()
{
    QFETCH(int, kind);
    QFETCH(QStringList, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    TRuleTable table{TRuleTable::Kind(kind)};
    for (int c = 0; c < row.size(); ++c)
        table.setCell(1, c, row.at(c));
    QTEST(RuleGridOps::blankPatternRefusal(table, 1, column, text), "refusal");
    // Only the cells the case set are compared, because the table may have more columns than the
    // short test rows.
    QCOMPARE(table.rowCells(1).mid(0, row.size()), row); // the check changes nothing
}

// Matches sorts descending on its first click and ascending on its second, ignoring case; Hits
// starts ascending and compares numbers, not text.
void TestRuleGrid::headingClicks_data()
{
    QTest::addColumn<QStringList>("rules");
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QStringList>("matches");
    const QStringList three{"b|9", "A|10", "c|2"};
    QTest::newRow("single rule does not sort") << QStringList{"x|1"} << QList<int>{2} << QStringList{"x"};
    QTest::newRow("first Matches click sorts descending")
        << three << QList<int>{2} << QStringList{"c", "b", "A"};
    QTest::newRow("second Matches click ascending, case ignored")
        << three << QList<int>{2, 2} << QStringList{"A", "b", "c"};
    // Numeric order gives c (2), b (9), A (10), whereas a text comparison would put "10" before
    // "2".
    QTest::newRow("first Hits click ascending, 9 before 10")
        << three << QList<int>{5} << QStringList{"c", "b", "A"};
    QTest::newRow("Hits twice descending") << three << QList<int>{5, 5} << QStringList{"A", "b", "c"};
    // Column 1 is not sortable in a Subject table, so clicking it leaves the fill order as it was.
    QTest::newRow("unsortable column does nothing") << three << QList<int>{1} << QStringList{"b", "A", "c"};
}

void TestRuleGrid::headingClicks()
{
    QFETCH(QStringList, rules);
    QFETCH(QList<int>, clicks);
    QFETCH(QStringList, matches);
    TRuleTable table(TRuleTable::Subject);
    fillSubject(table, rules);
    // The direction for each column is kept in this object between clicks, so both clicks of a
    // case must reach the same SortState.
    SortState state(table.kind());
    for (const int c : clicks)
        state.headingClicked(table, c);
    QCOMPARE(column(table, 2), matches);
}

// Ignoring case, "same" and "SAME" tie on column 2; the expected result puts their hits in order 9
// then 10.
void TestRuleGrid::sortTiesFollowTheNextColumns()
{
    TRuleTable table(TRuleTable::Subject);
    fillSubject(table, {"same|10", "SAME|9", "other|1"});
    // Passing true sorts ascending, as "other" coming before "same" shows.
    RuleGridOps::sortRules(table, 2, true);
    QCOMPARE(column(table, 2), (QStringList{"other", "SAME", "same"}));
    QCOMPARE(column(table, 5), (QStringList{"1", "9", "10"}));
}

// Whatever pictures CheckGridAdv gives the two rows, sorting must move each one with its row: "b"
// goes from row 1 to row 2 and keeps picture 1.
void TestRuleGrid::sortCarriesPictures()
{
    TRuleTable table(TRuleTable::Subject);
    fillSubject(table, {"b|1", "a|2"});
    table.setCell(1, 4, QStringLiteral("No"));
    table.CheckGridAdv(1, false);
    table.CheckGridAdv(2, true);
    RuleGridOps::sortRules(table, 2, true);
    QCOMPARE(table.cell(2, 2), QStringLiteral("b"));
    QCOMPARE(table.picture(2), 1);
    QCOMPARE(table.picture(1), 0);
}

// Only directly neighbouring rows that are equal in every cell, case included, collapse: one
// "dup|1" and two "dup|2" go, which makes 3. The "dup|1" after "x" and the "Dup" row both stay.
void TestRuleGrid::adjacentDuplicatesOnly()
{
    TRuleTable table(TRuleTable::Subject);
    fillSubject(table, {"dup|1", "dup|1", "x|0", "dup|1", "Dup|1", "dup|2", "dup|2", "dup|2"});
    QCOMPARE(RuleGridOps::DeleteDupsFromGrid(table), 3);
    QCOMPARE(column(table, 2), (QStringList{"dup", "x", "dup", "Dup", "dup"}));
    QCOMPARE(column(table, 5), (QStringList{"1", "0", "1", "1", "2"}));

    TRuleTable except(TRuleTable::Except);
    except.appendRule({"E-mail address", "Equals", "a@b", "No", "0", {}, "3"});
    except.appendRule({"E-mail address", "Equals", "a@b", "No", "0", {}, "7"});
    // The two white-list rows differ only in the hidden seventh cell, and that difference is
    // enough to keep both.
    QCOMPARE(RuleGridOps::DeleteDupsFromGrid(except), 0); // the hidden picture index counts
}

// moveRule returns the row where the rule ends up; moving the first rule up or the last one down
// leaves it in place and returns its current row.
void TestRuleGrid::moveUpAndDown()
{
    TRuleTable table(TRuleTable::Subject);
    fillSubject(table, {"a", "b", "c"});
    QCOMPARE(RuleGridOps::moveRule(table, 1, -1), 1);
    QCOMPARE(RuleGridOps::moveRule(table, 3, +1), 3);
    QCOMPARE(column(table, 2), (QStringList{"a", "b", "c"}));
    QCOMPARE(RuleGridOps::moveRule(table, 3, -1), 2);
    QCOMPARE(column(table, 2), (QStringList{"a", "c", "b"}));
    QCOMPARE(RuleGridOps::moveRule(table, 1, +1), 2);
    QCOMPARE(column(table, 2), (QStringList{"c", "a", "b"}));
}

// rowForNewRule inserts an empty row at the current rule row and returns it, pushing later rules
// down; with no current row (-1) it inserts at row 1.
void TestRuleGrid::newRuleRowAndDelete()
{
    TRuleTable table(TRuleTable::Subject);
    // An empty table gets its first rule row, which makes rows() 2 once the row-0 heading is
    // counted.
    QCOMPARE(RuleGridOps::rowForNewRule(table, 1), 1);
    QCOMPARE(table.rows(), 2);
    fillSubject(table, {"1", "2", "3", "4", "5"});
    QCOMPARE(RuleGridOps::rowForNewRule(table, 3), 3);
    QCOMPARE(column(table, 2), (QStringList{"1", "2", "", "3", "4", "5"}));
    QCOMPARE(RuleGridOps::rowForNewRule(table, -1), 1); // no current rule row
    QCOMPARE(table.cell(2, 2), QStringLiteral("1"));

    fillSubject(table, {"only"});
    // Deleting the last rule leaves a single empty rule row with picture -1 instead of a table
    // without rule rows.
    RuleGridOps::deleteRule(table, 1);
    QCOMPARE(table.rows(), 2);
    QVERIFY(table.isEmptyRuleRow(1));
    QCOMPARE(table.picture(1), -1);
    fillSubject(table, {"a", "b"});
    RuleGridOps::deleteRule(table, 1);
    QCOMPARE(column(table, 2), QStringList{"b"});
}

// A From table's pattern (column 3) is Bold when the row's Del cell says "Yes" and Blue when it
// says "No"; other columns get no emphasis.
void TestRuleGrid::emphasisFollowsDelCell()
{
    TRuleTable table(TRuleTable::From);
    table.appendRule({{}, "Domain name", "Equals", "x.com", "Yes", "0"});
    table.appendRule({{}, "Domain name", "Equals", "y.com", "No", "0"});
    QCOMPARE(RuleGridOps::emphasis(table, 1, 3), RuleGridOps::Emphasis::Bold);
    QCOMPARE(RuleGridOps::emphasis(table, 2, 3), RuleGridOps::Emphasis::Blue);
    QCOMPARE(RuleGridOps::emphasis(table, 1, 2), RuleGridOps::Emphasis::None);
    TRuleTable except(TRuleTable::Except);
    except.appendRule({"E-mail address", "Equals", "a@b", "No", "0", {}, "3"});
    // The white-list row is Bold on its pattern column 2, although its column 3 says "No".
    QCOMPARE(RuleGridOps::emphasis(except, 1, 2), RuleGridOps::Emphasis::Bold);
}

// BumpUpGrid adds one to a row's count and addHits adds n. Row 1 becomes 5+1+1 = 7, and the text
// "many" is counted from 0, which gives 2.
void TestRuleGrid::hitCountsReadAtOnceAndWrittenOnceWhenIdle()
{
    TRuleTable table(TRuleTable::Subject);
    fillSubject(table, {"a|5", "b|many", "c|0"});
    QSignalSpy changed(&table, &QAbstractItemModel::dataChanged);
    table.BumpUpGrid(1);
    table.addHits(2, 2);
    table.BumpUpGrid(1);
    // Counted at once, a count that is not a number starting from 0; no
    // signal per hit.
    QCOMPARE(column(table, 5), QStringList({"7", "2", "0"}));
    // rowCells must already show the counted value, not only cell().
    QCOMPARE(table.rowCells(2).at(5), QStringLiteral("2"));
    QCOMPARE(changed.count(), 0);
    // One signal for the column once control returns to the event loop.
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(column(table, 5), QStringList({"7", "2", "0"}));

    // A row inserted above counted rows moves their counts with them.
    table.BumpUpGrid(2);
    // Row 2 reaches 3 before the insert; the new empty row 1 then shifts the counts to rows 2 to
    // 4.
    table.insertRuleRow(1);
    QCOMPARE(column(table, 5), QStringList({"", "7", "3", "0"}));
    // An edit of the count itself replaces what was counted.
    table.BumpUpGrid(4);
    table.setCell(4, 5, QStringLiteral("10"));
    // Row 4 holds "c": one bump makes 1, the edit replaces that with 10, and the next bump adds to
    // the edited value, giving 11.
    table.BumpUpGrid(4);
    QCOMPARE(table.cell(4, 5), QStringLiteral("11"));
}

// The suite runs without a GUI application, and the moc include is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestRuleGrid)
#include "tst_rule_grid.moc"
