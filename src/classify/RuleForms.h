#pragma once

#include "TRuleTable.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the four rule editors hold, how a rule row is read into them and how
// they write it back. The editors are thin windows over these values.
namespace RuleForms {

// An operator as the editor shows it and as the rule row stores it.
struct Operator
{
    QString shown;
    QString stored;
};
const QList<Operator> &subjectOperators(); // 8
const QList<Operator> &senderOperators();  // 10
const QList<Operator> &headerOperators();  // 5, also the white list's
// The operator stored as `stored`, or `current` when none is.
int operatorIndex(const QList<Operator> &ops, const QString &stored, int current);
// The first five operators compare with a text; the others take none.
inline bool takesText(int op)
{
    return op >= 0 && op <= 4;
}

const QStringList &subjectSuggestions();
const QStringList &senderSuggestions();
const QStringList &headerSuggestions();
// "E-mail address", "Domain name", "Real name".
const QStringList &senderWhats();
// "Subject:", "CC:", "Reply-To:", "To:", "Any Header".
const QStringList &exceptLines();

// Separates the address of a "To does not contain" rule from its mailbox number.
inline const QString MailboxMarker = QStringLiteral(" - MailBox #");

// What the editors say when a field that needs a text is left blank; the
// grids refuse an emptied Matches cell with the same words.
namespace BlankText {
inline const QString Subject = QStringLiteral("The subject text cannot be left blank.");
inline const QString Sender = QStringLiteral("The Sender field cannot be left blank.");
inline const QString Header = QStringLiteral("The header text cannot be blank");
inline const QString To = QStringLiteral("The TO field cannot be blank");
inline const QString Email = QStringLiteral("The email line cannot be blank");
inline const QString Domain = QStringLiteral("The domain line cannot be blank");
inline const QString Line = QStringLiteral("The subject line cannot be blank");
} // namespace BlankText

struct SubjectRule
{
    int op = 0;
    QString text;
    bool caseSensitive = false;
    bool check = true;
};
// Reads into `rule` (an operator that is not offered leaves rule.op).
void readSubject(const TRuleTable &table, int row, SubjectRule &rule);
void writeSubject(TRuleTable &table, int row, const SubjectRule &rule);
// Empty when the rule may be stored, else the message.
QString validateSubject(const SubjectRule &rule);

struct SenderRule
{
    int what = 1; // index into senderWhats()
    int op = 2;
    QString text;
    bool check = true;
};
void readSender(const TRuleTable &table, int row, SenderRule &rule);
void writeSender(TRuleTable &table, int row, const SenderRule &rule);
QString validateSender(const SenderRule &rule);

struct HeaderRule
{
    enum Kind { ReplyTo, FromEqualsTo, To, Header };
    Kind kind = Header;
    int op = 0;
    QString header;
    bool caseSensitive = false;
    bool check = true;
    QString to;
    int mailbox = 0; // 1 to 12 for the "To does not contain" kind; 0 unknown
};
void readHeader(const TRuleTable &table, int row, HeaderRule &rule);
// Also cuts a typed " - MailBox #..." from rule.to, as the row stores it.
void writeHeader(TRuleTable &table, int row, HeaderRule &rule);
QString validateHeader(const HeaderRule &rule);

struct ExceptRule
{
    enum Kind { Email, Domain, Line };
    Kind kind = Email;
    QString email, domain, text;
    // The header name of the Line kind: one of exceptLines(), or a name the
    // editor does not offer, kept as read.
    QString line = QStringLiteral("Subject:");
    int op = 0;
    bool caseSensitive = false;
    int picture = 3; // 3 to 14
};
void readExcept(const TRuleTable &table, int row, ExceptRule &rule);
void writeExcept(TRuleTable &table, int row, const ExceptRule &rule);
QString validateExcept(const ExceptRule &rule);

} // namespace RuleForms
