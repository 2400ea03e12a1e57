// The address split of From, To, Cc and Reply-To values.
//
// Real headers are often not what RFC 5322 allows: unquoted commas in display
// names, names encoded inside quotes, angle brackets that never close. The
// split is therefore a tolerant scanner, not a grammar, and never fails.
#include "MailText.h"

namespace MailText {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Index one past the quoted string or comment that opens at i (a '"' or a
// '('), honouring backslash escapes and nested comments; the end of the text
// when it never closes.
qsizetype skipQuoted(QStringView text, qsizetype i)
{
    const QChar open = text[i];
    int depth = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\') {
            ++i;
            continue;
        }
        if (open == u'"') {
            if (c == u'"' && depth++ > 0)
                return i + 1;
            continue;
        }
        if (c == u'(')
            ++depth;
        else if (c == u')' && --depth == 0)
            return i + 1;
    }
    return text.size();
}

qsizetype skipAngle(QStringView text, qsizetype i)
{
    for (; i < text.size(); ++i) {
        if (text[i] == u'"') {
            i = skipQuoted(text, i) - 1;
        } else if (text[i] == u'>') {
            return i + 1;
        }
    }
    return text.size();
}

// The inside of a quoted string or comment without its delimiters and with
// its escapes resolved.
QString unescapeInner(QStringView token)
{
    QStringView inner = token.mid(1);
    const QChar close = token.front() == u'"' ? QChar(u'"') : QChar(u')');
    if (!inner.isEmpty() && inner.back() == close) {
        // Not when the closing character is itself escaped.
        qsizetype backslashes = 0;
        for (qsizetype k = inner.size() - 2; k >= 0 && inner[k] == u'\\'; --k)
            ++backslashes;
        if (backslashes % 2 == 0)
            inner.chop(1);
    }
    QString out;
    out.reserve(inner.size());
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner[i] == u'\\' && i + 1 < inner.size())
            ++i;
        out += inner[i];
    }
    return out;
}

// The value cut at the commas and semicolons that separate mailboxes; a group
// name (the text before a ':') is dropped.
QStringList mailboxTexts(QStringView value)
{
    QStringList pieces;
    qsizetype start = 0;
    auto cut = [&](qsizetype end) {
        pieces << value.mid(start, end - start).trimmed().toString();
        start = end + 1;
    };
    for (qsizetype i = 0; i < value.size();) {
        const QChar c = value[i];
        if (c == u'"' || c == u'(') {
            i = skipQuoted(value, i);
        } else if (c == u'<') {
            i = skipAngle(value, i);
        } else {
            if (c == u',' || c == u';')
                cut(i);
            else if (c == u':')
                start = i + 1;
            ++i;
        }
    }
    cut(value.size());
    pieces.removeAll(QString());
    return pieces;
}

bool hasOutsideQuotes(QStringView text, QChar wanted)
{
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] == u'"' || text[i] == u'(') {
            i = skipQuoted(text, i);
        } else {
            if (text[i] == wanted)
                return true;
            ++i;
        }
    }
    return false;
}

struct Token
{
    enum Kind { Word, Quoted, Comment, Angle } kind;
    QString text; // Word: as written; Quoted/Comment/Angle: the inside
    QString raw;  // as written
};

QList<Token> tokenize(QStringView text)
{
    QList<Token> tokens;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (isBlank(c)) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        Token t{Token::Word, {}, {}};
        if (c == u'"' || c == u'(') {
            end = skipQuoted(text, i);
            t.kind = c == u'"' ? Token::Quoted : Token::Comment;
            t.text = unescapeInner(text.mid(i, end - i));
        } else if (c == u'<') {
            end = skipAngle(text, i);
            t.kind = Token::Angle;
            QStringView inner = text.mid(i + 1, end - i - 1);
            if (inner.endsWith(u'>'))
                inner.chop(1);
            t.text = inner.toString();
        } else {
            while (end < text.size() && !isBlank(text[end]) && text[end] != u'"' && text[end] != u'(' &&
                   text[end] != u'<')
                ++end;
            t.text = text.mid(i, end - i).toString();
        }
        t.raw = text.mid(i, end - i).toString();
        tokens << t;
        i = end;
    }
    return tokens;
}

// "<@relay1,@relay2:user@example.com>" and "< user @ example.com >" give
// "user@example.com".
QString cleanAngleAddress(const QString &inside)
{
    QString address;
    address.reserve(inside.size());
    for (qsizetype i = 0; i < inside.size(); ++i) {
        const QChar c = inside[i];
        if (c == u'"') {
            const qsizetype end = skipQuoted(inside, i);
            address += QStringView(inside).mid(i, end - i);
            i = end - 1;
        } else if (!isBlank(c)) {
            address += c;
        }
    }
    if (address.startsWith(u'@')) {
        const qsizetype colon = address.indexOf(u':');
        if (colon >= 0)
            address.remove(0, colon + 1);
    }
    return address;
}

QString joinPhrase(const QList<Token> &tokens)
{
    QStringList words;
    for (const Token &t : tokens) {
        if (t.kind == Token::Word || t.kind == Token::Quoted)
            words << t.text;
        else if (t.kind == Token::Angle)
            words << t.raw;
    }
    return decodeWords(words.join(u' ')).trimmed();
}

QString firstComment(const QList<Token> &tokens)
{
    for (const Token &t : tokens) {
        if (t.kind == Token::Comment)
            return decodeWords(t.text.simplified());
    }
    return {};
}

bool isAddressWord(const Token &t)
{
    const qsizetype at = t.text.indexOf(u'@');
    return t.kind == Token::Word && at > 0 && at < t.text.size() - 1;
}

Address parseMailbox(QStringView text)
{
    const QList<Token> tokens = tokenize(text);
    Address result;

    qsizetype angle = -1;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind == Token::Angle)
            angle = i;
    }
    if (angle >= 0) {
        result.address = cleanAngleAddress(tokens[angle].text);
        result.realName = joinPhrase(tokens.mid(0, angle));
        if (result.realName.isEmpty())
            result.realName = firstComment(tokens);
        return result;
    }

    QList<Token> words;
    for (const Token &t : tokens) {
        if (t.kind != Token::Comment)
            words << t;
    }
    result.realName = firstComment(tokens);
    if (words.size() == 1) {
        result.address = words.first().text;
        return result;
    }
    // "John Smith john@example.com": a name and an address without brackets.
    qsizetype addressWord = -1;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (isAddressWord(words[i]))
            addressWord = i;
    }
    if (addressWord >= 0) {
        result.address = words[addressWord].text;
        if (result.realName.isEmpty()) {
            words.removeAt(addressWord);
            result.realName = joinPhrase(words);
        }
        return result;
    }
    // An address written in pieces: "john @ example.com", "\"john smith\"@example.com".
    for (const Token &t : std::as_const(words))
        result.address += t.raw;
    return result;
}

// "Smith, John <john@example.com>": a display name with an unquoted comma
// (or one that only appeared when its encoded words were decoded) is one
// mailbox, not a bare address "Smith" followed by another. Joins the texts
// after texts[i] that belong to it.
void joinCutName(QStringList &texts, qsizetype i)
{
    while (i + 1 < texts.size() && !hasOutsideQuotes(texts[i], u'@') && !hasOutsideQuotes(texts[i], u'<') &&
           hasOutsideQuotes(texts[i + 1], u'<')) {
        texts[i] += QLatin1String(", ") + texts[i + 1];
        texts.removeAt(i + 1);
    }
}

} // namespace

namespace {

// The first `most` addresses of a value (all of them for -1): a To of a
// mailing list can name hundreds, and most callers want only the first.
QList<Address> addressesUpTo(const QString &value, qsizetype most)
{
    QStringList texts = mailboxTexts(value);
    QList<Address> addresses;
    for (qsizetype i = 0; i < texts.size() && addresses.size() != most; ++i) {
        joinCutName(texts, i);
        Address a = parseMailbox(texts[i]);
        if (!a.address.isEmpty() || !a.realName.isEmpty())
            addresses << a;
    }
    return addresses;
}

} // namespace

QList<Address> splitAddresses(const QString &value)
{
    return addressesUpTo(value, -1);
}

Address splitAddress(const QString &value)
{
    const QList<Address> first = addressesUpTo(value, 1);
    return first.isEmpty() ? Address{} : first.first();
}

} // namespace MailText
