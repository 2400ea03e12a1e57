#pragma once

#include <QList>
#include <QStringList>

class TRuleTable;

// Rules made from listed messages and from pasted lists. Each operation only
// adds rows; saving the settings and marking the list again are the caller's
// next steps.
namespace RuleMaker {

// Text from a message made fit for a rule cell: CR, LF and tab become spaces.
QString cellText(const QString &text);

// The country ending of an address: its rightmost full stop among the last
// three characters and what follows; empty when there is none.
QString countryEnding(const QString &address);

// White-list rows "E-mail address" / "Equals" / address for each sender. A
// blank address adds nothing: its row would accept every message.
int AddtoExceptions(TRuleTable &except, const QStringList &senders);
// Sender rows "Domain name" / "Equals" / short domain; blank addresses add nothing.
int addDomainRules(TRuleTable &from, const QStringList &senders);
// Sender rows "Domain name" / "Ends with" / country ending; addresses without one add nothing.
int addCountryRules(TRuleTable &from, const QStringList &senders);

// One row of the mark-for-deletion list.
struct DeletionRow
{
    QString subject, sender, realName;
};
// The rows offered for the selected messages: reply prefixes removed, at most 249.
QList<DeletionRow> deletionRows(const QList<DeletionRow> &selected);
struct DeletionChoice
{
    bool subjects = true; // cbSubject
    bool senders = true;  // cbFrom
    bool names = true;    // cbNames
};
// Puts a message's delete rules first in their tables: the subject rule, then
// the address rule and the real-name rule (each inserted at the top).
void addToList(TRuleTable &subject, TRuleTable &from, const DeletionRow &row, const DeletionChoice &choice);
// The dialog's OK: addToList for each row with a subject.
void addDeletionRows(TRuleTable &subject, TRuleTable &from, const QList<DeletionRow> &rows,
                     const DeletionChoice &choice);

// The import box's text: a line equal to the one before it is dropped.
QStringList cleanImportLines(const QStringList &lines);
// Subject rows "Contains (whole word)" and white-list rows "E-mail address" /
// "Equals" from pasted lines; a line that is blank, or empty once trimmed,
// adds nothing. Return the number of rows added.
int importSubjects(TRuleTable &subject, const QStringList &lines);
int importExceptions(TRuleTable &except, const QStringList &lines);

} // namespace RuleMaker
