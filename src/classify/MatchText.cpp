/*
 * Implements the rule operators: opFromLabel maps a stored label to an Op, and matchRule sends the
 * five pattern operators to matchOp (which hands ContainsWord to WholeWordCheck) and the rest to
 * matchStructural. Case-insensitive matching folds both sides with fold, which changes only a-z,
 * and then compares case-sensitively. senderText picks the string a sender rule looks at and the
 * separate string its structural operators inspect. shortDomain uses a libpsl suffix list, loaded
 * once, so that it never cuts a domain down to a public suffix.
 */
#include "MatchText.h"

#include <array>
#include <string_view>

#include <libpsl.h>

namespace MatchText {

Op opFromLabel(QStringView label)
{
    // A linear scan over eleven entries with exact, case-sensitive comparison: "contains" or a
    // label with a trailing space gives None.
    static const std::pair<QStringView, Op> table[] = {
        {Contains, Op::Contains},       {ContainsWord, Op::ContainsWord}, {Equals, Op::Equals},
        {StartsWith, Op::StartsWith},   {EndsWith, Op::EndsWith},         {IsBlank, Op::IsBlank},
        {IsUppercase, Op::IsUppercase}, {ThreeSpaces, Op::ThreeSpaces},   {AllNumeric, Op::AllNumeric},
        {HalfNumeric, Op::HalfNumeric}, {FirstNumeric, Op::FirstNumeric},
    };
    for (const auto &[text, op] : table) {
        if (label == text)
            return op;
    }
    return Op::None;
}

bool needsPattern(Op op)
{
    // ContainsWord is listed here even though matchOp handles it before this test, so matchRule
    // still routes it to the pattern side.
    return op == Op::Contains || op == Op::ContainsWord || op == Op::Equals || op == Op::StartsWith ||
           op == Op::EndsWith;
}

static bool isDigit(QChar c)
{
    // Only ASCII digits count; other Unicode digits do not.
    return c.unicode() >= '0' && c.unicode() <= '9';
}

int countDigits(QStringView t)
{
    int n = 0;
    for (QChar c : t) {
        // Underscores count as digits, so "12_4" has four and passes "All numeric".
        if (isDigit(c) || c.unicode() == '_')
            ++n;
    }
    return n;
}

QString stripDigits(QStringView t)
{
    QString out;
    out.reserve(t.size());
    for (QChar c : t) {
        if (!isDigit(c))
            out += c;
    }
    return out;
}

QString fold(QStringView t)
{
    QString out = t.toString();
    for (QChar &c : out) {
        // Subtracting 32 maps 'a' (97) to 'A' (65); accented and other non-ASCII letters are left
        // as they are.
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(char16_t(c.unicode() - 32));
    }
    return out;
}

bool isWordDelimiter(QChar c)
{
    // A table: the scans ask this for every character of every header line.
    static constexpr auto table = [] {
        // Value-initialised to all false; only the listed characters are set, and the table is
        // built at compile time.
        std::array<bool, 128> t{};
        for (const char d : std::string_view("\t'\r\n ,./?;:`\"<>[]{}-=\\+|()%@&^$#!~*"))
            t[static_cast<unsigned char>(d)] = true;
        return t;
    }();
    const char16_t u = c.unicode();
    // The u < 128 test keeps the index in range and makes every character at or above 128 part of
    // a word.
    return u < 128 && table[u];
}

static const psl_ctx_t *suffixList()
{
    // The system's list when installed, else the one built into libpsl.
    static const psl_ctx_t *ctx = [] {
        // psl_latest returns null when no system list can be loaded, and then the built-in one is
        // used; the lambda runs once, on first call.
        const psl_ctx_t *latest = psl_latest(nullptr);
        return latest ? latest : psl_builtin();
    }();
    return ctx;
}

static bool isPublicSuffix(const QString &domain)
{
    const psl_ctx_t *psl = suffixList();
    // With no list at all nothing counts as a suffix, so shortDomain drops the first label.
    if (!psl)
        return false;
    // Lowercased and converted to UTF-8, the form the libpsl lookup takes.
    const QByteArray utf8 = domain.toLower().toUtf8();
    return psl_is_public_suffix(psl, utf8.constData()) != 0;
}

QString shortDomain(const QString &address)
{
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    if (at < 0)
        return address;
    const QString domain = address.mid(at + 1);
    if (domain.count(QLatin1Char('.')) < 2)
        return domain;
    const QString shorter = domain.mid(domain.indexOf(QLatin1Char('.')) + 1);
    // A rule on a public suffix would catch every sender under it.
    return isPublicSuffix(shorter) ? domain : shorter;
}

QString stripReplyPrefixes(const QString &subject)
{
    QString s = subject;
    // The spaced forms come first so "RE: x" loses its space as well; each length equals its
    // prefix's size.
    static const std::pair<QLatin1StringView, int> prefixes[] = {
        {QLatin1StringView("RE: "), 4},
        {QLatin1StringView("FWD: "), 5},
        {QLatin1StringView("RE:"), 3},
        {QLatin1StringView("FWD:"), 4},
    };
    // Passes repeat until one removes nothing: "Re: Fwd: re:hello" loses "RE: ", then "FWD: ",
    // then "RE:" in one pass, and a second pass finds nothing, leaving "hello".
    for (bool removed = true; removed;) {
        removed = false;
        for (const auto &[prefix, length] : prefixes) {
            // The prefix is compared against the folded start, so any case of the prefix matches;
            // a subject shorter than the prefix compares unequal.
            if (fold(QStringView(s).left(prefix.size())) == prefix) {
                s.remove(0, length);
                removed = true;
            }
        }
    }
    return s;
}

bool WholeWordCheck(QStringView t, QStringView p, bool caseSensitive)
{
    // A blank text or blank pattern never matches.
    if (isBlank(t) || isBlank(p))
        return false;
    QString text = caseSensitive ? t.toString() : fold(t);
    const QString pattern = caseSensitive ? p.toString() : fold(p);
    // A quick rejection: if the pattern is not a substring it cannot be a whole word.
    if (!text.contains(pattern))
        return false;
    qsizetype start = 0;
    // The loop runs to i == size so the last word is tested too; a word must equal the whole
    // pattern. With pattern "FREE", "free-offer" folds to "FREE-OFFER", and the '-' at 4 closes
    // the word "FREE", which matches.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || isWordDelimiter(text.at(i))) {
            // The i > start test skips the empty words between consecutive delimiters.
            if (i > start && QStringView(text).mid(start, i - start) == pattern)
                return true;
            start = i + 1;
        }
    }
    return false;
}

bool matchOp(Op op, QStringView t, QStringView p, bool caseSensitive)
{
    if (op == Op::ContainsWord)
        return WholeWordCheck(t, p, caseSensitive);
    if (!needsPattern(op))
        return false;
    // Both sides are already folded when matching ignores case, so a case-sensitive compare is
    // right in both modes.
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
    QString ft, fp;
    if (!caseSensitive) {
        ft = fold(t);
        fp = fold(p);
        // The views point into ft and fp, which live until the function returns.
        t = ft;
        p = fp;
    }
    switch (op) {
    case Op::Contains:
        // Only Contains rejects an empty pattern; StartsWith and EndsWith with an empty pattern
        // are true for any text, and Equals is true when both are empty.
        return !p.isEmpty() && t.contains(p, cs);
    case Op::Equals:
        return t == p;
    case Op::StartsWith:
        return t.startsWith(p, cs);
    case Op::EndsWith:
        return t.endsWith(p, cs);
    default:
        return false;
    }
}

bool matchText(QStringView label, QStringView t, QStringView p, bool caseSensitive)
{
    // An unknown label gives None, which matchOp treats as false.
    return matchOp(opFromLabel(label), t, p, caseSensitive);
}

bool matchStructural(Op op, QStringView t)
{
    switch (op) {
    case Op::IsBlank:
        return isBlank(t);
    case Op::IsUppercase: {
        // Blank text is not uppercase; any text with no a-z passes, so "123" or "ÉTÉ" counts as
        // uppercase.
        if (isBlank(t))
            return false;
        for (QChar c : t) {
            if (c.unicode() >= 'a' && c.unicode() <= 'z')
                return false;
        }
        return true;
    }
    case Op::ThreeSpaces:
        return !isBlank(t) && t.contains(u"   ");
    case Op::AllNumeric:
        // Empty text has 0 digits of 0 characters, so it counts as all numeric.
        return countDigits(t) == t.size();
    case Op::HalfNumeric:
        // Integer division rounds down: "ab12c" has 5 characters, needs 2 digits, and passes;
        // empty text passes too.
        return countDigits(t) >= t.size() / 2;
    case Op::FirstNumeric:
        return !t.isEmpty() && isDigit(t.front());
    default:
        return false;
    }
}

bool matchRule(Op op, QStringView text, QStringView structText, QStringView pattern, bool caseSensitive)
{
    if (needsPattern(op))
        return matchOp(op, text, pattern, caseSensitive);
    // Only IsBlank reads text among the structural operators; the others read structText.
    return matchStructural(op, op == Op::IsBlank ? text : structText);
}

SenderText senderText(QStringView what, const QString &address, const QString &realName)
{
    // By default both strings are the full address under the "E-mail address" label.
    SenderText s{address, address, QStringLiteral("E-mail address")};
    if (what == u"Domain name") {
        s.label = QStringLiteral("Domain name");
        // An address without '@' keeps the full address as its text.
        if (address.contains(QLatin1Char('@')))
            s.text = shortDomain(address);
        s.structText = s.text;
    }
    // A "what" that names neither kind keeps the e-mail address label and texts.
    if (what == u"Real name") {
        s.text = realName;
        s.structText = realName;
        s.label = QStringLiteral("Real name");
    }
    if (s.label == u"E-mail address") {
        const qsizetype at = address.indexOf(QLatin1Char('@'));
        if (at >= 0)
            s.structText = address.left(at);
    }
    return s;
}

} // namespace MatchText
