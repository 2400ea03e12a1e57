/*
 * Builds rule rows for the rule tables from message data and pasted text, as cell lists in each
 * table's column order. The rows are appended or inserted at the top, and CheckGridAdv is then
 * called on the new row. Message text goes through cellText first so that each cell stays on one
 * line. Imports skip lines that already stand as rules, compared by operator and case-folded text.
 */
#include "RuleMaker.h"

#include "MatchText.h"
#include "TRuleTable.h"

#include <QSet>

#include <functional>

namespace RuleMaker {

namespace {

// Cell values shared by every row built below.
const QString Yes = QStringLiteral("Yes");
const QString No = QStringLiteral("No");
const QString Zero = QStringLiteral("0");

// Removes leading and trailing blanks and control characters.
QString trimControls(const QString &text)
{
    // Every character at or below U+0020 counts as trimmable, so tabs, CR, LF and other control
    // codes go as well as spaces; a line of only such characters becomes empty.
    qsizetype begin = 0, end = text.size();
    while (begin < end && text.at(begin).unicode() <= ' ')
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= ' ')
        --end;
    return text.mid(begin, end - begin);
}

int addSenderRule(TRuleTable &from, const QString &condition, const QString &pattern)
{
    // The sender row's cells in column order, the new rule starting at "0"; the appended row's
    // index is returned and checked.
    const int row =
        from.appendRule({QString(), QStringLiteral("Domain name"), condition, pattern, Yes, Zero});
    from.CheckGridAdv(row, true);
    return row;
}

} // namespace

QString cellText(const QString &text)
{
    QString out = text;
    // The characters are replaced in place, so the length is kept: "a\r\nb" becomes "a  b" with
    // two spaces.
    for (QChar &c : out) {
        if (c == u'\r' || c == u'\n' || c == u'\t')
            c = u' ';
    }
    return out;
}

QString countryEnding(const QString &address)
{
    const qsizetype dot = address.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < address.size() - 3)
        return {};
    return address.mid(dot);
}

int AddtoExceptions(TRuleTable &except, const QStringList &senders)
{
    int added = 0;
    for (const QString &sender : senders) {
        if (MatchText::isBlank(sender))
            continue;
        // White-list rows take seven cells; the returned count is of rows added, so blank senders
        // are not counted.
        except.appendRule({QStringLiteral("E-mail address"), QStringLiteral("Equals"), cellText(sender), No,
                           Zero, QString(), QStringLiteral("3")});
        ++added;
    }
    return added;
}

int addDomainRules(TRuleTable &from, const QStringList &senders)
{
    int added = 0;
    for (const QString &sender : senders) {
        if (MatchText::isBlank(sender))
            continue;
        addSenderRule(from, QStringLiteral("Equals"), cellText(MatchText::shortDomain(sender)));
        ++added;
    }
    return added;
}

int addCountryRules(TRuleTable &from, const QStringList &senders)
{
    int added = 0;
    for (const QString &sender : senders) {
        const QString ending = countryEnding(sender);
        if (ending.isEmpty())
            continue;
        addSenderRule(from, QStringLiteral("Ends with"), cellText(ending));
        ++added;
    }
    return added;
}

QList<DeletionRow> deletionRows(const QList<DeletionRow> &selected)
{
    QList<DeletionRow> rows;
    for (const DeletionRow &row : selected) {
        // Collection stops at 249 rows; later selected messages get no row.
        if (rows.size() == 249)
            break;
        // Only the subject loses reply prefixes; sender and real name pass through unchanged.
        rows << DeletionRow{MatchText::stripReplyPrefixes(row.subject), row.sender, row.realName};
    }
    return rows;
}

void addToList(TRuleTable &subject, TRuleTable &from, const DeletionRow &row, const DeletionChoice &choice)
{
    // Each rule goes in at the top and is checked at row 1 straight away, so in the from table the
    // real-name rule, inserted last, ends up above the address rule.
    if (choice.subjects && !MatchText::isBlank(row.subject)) {
        subject.insertRuleAtTop(
            {QString(), QStringLiteral("Contains"), cellText(row.subject), Yes, Yes, QStringLiteral("1")});
        subject.CheckGridAdv(1, true);
    }
    if (choice.senders && !MatchText::isBlank(row.sender)) {
        from.insertRuleAtTop({QString(), QStringLiteral("E-mail address"), QStringLiteral("Equals"),
                              cellText(row.sender), Yes, QStringLiteral("1")});
        from.CheckGridAdv(1, true);
    }
    if (choice.names && !MatchText::isBlank(row.realName)) {
        from.insertRuleAtTop({QString(), QStringLiteral("Real name"), QStringLiteral("Equals"),
                              cellText(row.realName), Yes, QStringLiteral("1")});
        from.CheckGridAdv(1, true);
    }
}

void addDeletionRows(TRuleTable &subject, TRuleTable &from, const QList<DeletionRow> &rows,
                     const DeletionChoice &choice)
{
    for (const DeletionRow &row : rows) {
        // A row with an empty subject is skipped whole, even when its sender or name would make
        // rules. The test is isEmpty, not isBlank, so for a blank but non-empty subject addToList
        // skips only the subject rule.
        if (!row.subject.isEmpty())
            addToList(subject, from, row, choice);
    }
}

QStringList cleanImportLines(const QStringList &lines)
{
    QStringList kept;
    QString previous;
    for (const QString &line : lines) {
        // Only consecutive repeats go, compared exactly with letter case: "a","a","b","a" keeps
        // "a","b","a".
        if (line != previous)
            kept << line;
        previous = line;
    }
    return kept;
}

namespace {

// Appends a rule per imported line, leaving out a line that repeats a rule of
// the table (the same operator and text, letter case aside) or an earlier line.
int importRules(TRuleTable &table, const QStringList &lines, int operatorColumn, int textColumn,
                const std::function<QStringList(const QString &)> &rule)
{
    // The U+001F separator keeps operator "ab" with text "c" from colliding with operator "a" with
    // text "bc".
    const auto key = [](const QString &op, const QString &text) -> QString {
        return op + u'\x1f' + text.toCaseFolded();
    };
    QSet<QString> present;
    // The table's existing rules, from row 1 on, seed the set so that an import cannot repeat
    // them.
    for (int row = 1; row < table.rows(); ++row)
        present.insert(key(table.cell(row, operatorColumn), table.cell(row, textColumn)));
    int added = 0;
    for (const QString &line : lines) {
        const QString text = trimControls(line);
        // Two separate tests: a line of only control characters may not count as blank, but it
        // trims to empty and is skipped here.
        if (MatchText::isBlank(line) || text.isEmpty())
            continue;
        const QStringList cells = rule(text);
        // The key uses the trimmed text, the same text the rule builders put in textColumn.
        const QString k = key(cells.at(operatorColumn), text);
        if (present.contains(k))
            continue;
        // Recording the key also drops a later repeat within the same import.
        present.insert(k);
        const int row = table.appendRule(cells);
        table.CheckGridAdv(row, true);
        ++added;
    }
    return added;
}

} // namespace

int importSubjects(TRuleTable &subject, const QStringList &lines)
{
    // Columns 1 and 2 of this row are the operator and the text that importRules keys on.
    return importRules(subject, lines, 1, 2, [](const QString &text) {
        return QStringList{QString(), QStringLiteral("Contains (whole word)"), text, No, Yes, Zero};
    });
}

int importExceptions(TRuleTable &except, const QStringList &lines)
{
    // Here too "Equals" sits in column 1 and the text in column 2, matching the key columns.
    return importRules(except, lines, 1, 2, [](const QString &text) {
        return QStringList{QStringLiteral("E-mail address"),
                           QStringLiteral("Equals"),
                           text,
                           No,
                           Zero,
                           QString(),
                           QStringLiteral("3")};
    });
}

} // namespace RuleMaker
