#pragma once

#include "core/Text.h"

#include <QString>
#include <QStringView>

// The operators the rule tables name by label, and the small text helpers
// they rest on. Texts are Unicode; case folding touches only a-z, so letters
// outside ASCII differ when their case differs.
namespace MatchText {

// Operator labels as the rule files store them.
inline constexpr QStringView Contains = u"Contains";
inline constexpr QStringView ContainsWord = u"Contains (whole word)";
inline constexpr QStringView Equals = u"Equals";
inline constexpr QStringView StartsWith = u"Starts with";
inline constexpr QStringView EndsWith = u"Ends with";
inline constexpr QStringView IsBlank = u"Is blank";
inline constexpr QStringView IsUppercase = u"Is UPPERCASE";
inline constexpr QStringView ThreeSpaces = u"Contains >= 3 spaces";
inline constexpr QStringView AllNumeric = u"All numeric";
inline constexpr QStringView HalfNumeric = u"50% numeric";
inline constexpr QStringView FirstNumeric = u"First char numeric";

enum class Op {
    None, // a label this table does not handle: never matches
    Contains,
    ContainsWord,
    Equals,
    StartsWith,
    EndsWith,
    IsBlank,
    IsUppercase,
    ThreeSpaces,
    AllNumeric,
    HalfNumeric,
    FirstNumeric,
};

// The operator of a label; None for any other text.
Op opFromLabel(QStringView label);
bool needsPattern(Op op);

// Empty, or only spaces, CR, LF and backspace (a tab is not blank): the
// program's one blank rule.
using Text::isBlank;
// Digits 0-9 and underscores.
int countDigits(QStringView t);
// t without 0-9; underscores stay.
QString stripDigits(QStringView t);
// a-z to A-Z; nothing else changes.
QString fold(QStringView t);
bool isWordDelimiter(QChar c);

// The domain a sender domain rule and the domain check look at: the part after
// the first "@", without its first label when it has three or more. The result
// is never a public suffix: where dropping the label would leave one
// ("co.uk"), the whole domain stays.
QString shortDomain(const QString &address);
// Removes leading "RE: ", "FWD: ", "RE:", "FWD:" (any case) until none is left.
QString stripReplyPrefixes(const QString &subject);

// The five pattern operators.
bool matchText(QStringView label, QStringView t, QStringView p, bool caseSensitive);
bool matchOp(Op op, QStringView t, QStringView p, bool caseSensitive);
bool WholeWordCheck(QStringView t, QStringView p, bool caseSensitive);
// The structural operators (IsBlank .. FirstNumeric); false for the others.
bool matchStructural(Op op, QStringView t);
// Any operator of a rule: the pattern operators and "Is blank" examine text,
// the other structural operators structText.
bool matchRule(Op op, QStringView text, QStringView structText, QStringView pattern, bool caseSensitive);

// What a sender rule examines.
struct SenderText
{
    QString text;       // for the pattern operators and "Is blank"
    QString structText; // for the other structural operators
    QString label;      // "E-mail address", "Domain name" or "Real name"
};
SenderText senderText(QStringView what, const QString &address, const QString &realName);

} // namespace MatchText
