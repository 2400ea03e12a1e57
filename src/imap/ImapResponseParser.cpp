/*
 * Parses one response line, with the literals read for it held apart, into an ImapResponse.
 * parseInto tells untagged, continuation and tagged lines apart by their first bytes; status lines
 * go on to statusText, data to values and value, which recurse into lists, quoted strings,
 * literals and atoms up to MaxDepth. m_pos walks the line and m_nextLiteral the literals in order:
 * each "{n}" takes the next one, and parse fails if any are left. fail keeps only the first reason
 * and returns false, so callers can return its result.
 */
#include "ImapResponseParser.h"

namespace {

// Bytes that end an atom. Flags (\Seen, \*), sequence sets (1:3,5:*),
// "LITERAL+" and 8-bit bytes are all atom bytes here; '[' starts a section.
bool isAtomByte(char c)
{
    const auto u = uchar(c);
    // Control bytes and DEL end an atom; 8-bit bytes do not.
    if (u < 0x20 || u == 0x7f)
        return false;
    switch (c) {
    case ' ':
    case '(':
    case ')':
    case '{':
    case '"':
    case '[':
    case ']':
        return false;
    default:
        return true;
    }
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Digits only, without overflow.
std::optional<quint64> toNumber(QByteArrayView digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    quint64 n = 0;
    for (char c : digits) {
        if (!isDigit(c))
            return std::nullopt;
        const quint64 d = quint64(c - '0');
        // n*10+d fits only while n ≤ (max-d)/10: with n = 1844674407370955161, d = 6 gives
        // 1844674407370955160 and is refused, while d = 5 passes and yields exactly 2^64-1.
        if (n > (~quint64(0) - d) / 10)
            return std::nullopt;
        n = n * 10 + d;
    }
    return n;
}

bool isStatus(QByteArrayView word)
{
    return word == "OK" || word == "NO" || word == "BAD" || word == "BYE" || word == "PREAUTH";
}

} // namespace

ImapResponseParser::ImapResponseParser(QByteArrayView line, const QList<QByteArray> &literals)
    : m_line(line), m_literals(literals)
{}

bool ImapResponseParser::fail(const QString &why)
{
    // A caller that fails after a deeper failure does not overwrite the more precise reason.
    if (m_error.isEmpty())
        m_error = why;
    return false;
}

bool ImapResponseParser::expectSpace()
{
    if (atEnd() || peek() != ' ')
        return fail(QStringLiteral("a space is missing at byte %1").arg(m_pos + 1));
    ++m_pos;
    return true;
}

// An atom's bytes, upper-cased; empty when none starts here.
QByteArray ImapResponseParser::keyword()
{
    const qsizetype start = m_pos;
    while (!atEnd() && isAtomByte(peek()))
        ++m_pos;
    // An empty result means no atom starts here; callers check for that.
    return m_line.sliced(start, m_pos - start).toByteArray().toUpper();
}

std::optional<ImapResponse> ImapResponseParser::parse()
{
    ImapResponse response;
    if (!parseInto(response))
        return std::nullopt;
    // A literal the line never referred to makes the whole response invalid.
    if (m_nextLiteral != m_literals.size()) {
        fail(QStringLiteral("a literal where none belongs"));
        return std::nullopt;
    }
    return response;
}

bool ImapResponseParser::parseInto(ImapResponse &response)
{
    if (m_line.startsWith("* ")) {
        m_pos = 2;
        // The message number is optional: "* 23 EXISTS" has one, "* CAPABILITY ..." does not.
        if (!atEnd() && isDigit(peek())) {
            const qsizetype start = m_pos;
            while (!atEnd() && isDigit(peek()))
                ++m_pos;
            response.number = toNumber(m_line.sliced(start, m_pos - start));
            if (!response.number)
                return fail(QStringLiteral("a message number is too large"));
            if (!expectSpace())
                return false;
        }
        response.name = keyword();
        if (response.name.isEmpty())
            return fail(QStringLiteral("an untagged response has no name"));
        // A status word after a number is not a status, so "* 5 OK" stays data named OK.
        if (!response.number && isStatus(response.name)) {
            response.status = response.name;
            return statusText(response);
        }
        // Data with nothing after its name is accepted: "* SEARCH" with no hits gives empty
        // values.
        return atEnd() || (expectSpace() && values(response.values, 0, 0));
    }
    if (m_line.startsWith("+")) {
        response.kind = ImapResponse::Kind::Continuation;
        m_pos = 1;
        return statusText(response);
    }
    response.kind = ImapResponse::Kind::Tagged;
    // IMAP tags cannot contain '+', so it ends the tag here.
    while (!atEnd() && isAtomByte(peek()) && peek() != '+')
        ++m_pos;
    response.tag = m_line.first(m_pos).toByteArray();
    if (response.tag.isEmpty())
        return fail(QStringLiteral("a response without a tag"));
    if (!expectSpace())
        return false;
    response.status = keyword();
    // BYE and PREAUTH come untagged only, so a tagged one is refused.
    if (response.status != "OK" && response.status != "NO" && response.status != "BAD")
        return fail(QStringLiteral("a tagged response without OK, NO or BAD"));
    return statusText(response);
}

// [SP] ["[" code [SP args] "]"] [SP] text
bool ImapResponseParser::statusText(ImapResponse &response)
{
    // The space is optional, so a bare "+" parses as a continuation with empty text.
    if (!atEnd() && peek() == ' ')
        ++m_pos;
    if (!atEnd() && peek() == '[') {
        const qsizetype open = m_pos;
        ++m_pos;
        response.code = keyword();
        if (!atEnd() && peek() == ' ') {
            ++m_pos;
            // The arguments of codes this program does not know may be any
            // text: when they are not values, the code is kept without them.
            QList<ImapValue> args;
            // Should the arguments fail, the literals they took are given back, along with the
            // error, before skipping to ']'.
            const qsizetype literalBefore = m_nextLiteral;
            if (values(args, ']', 1)) {
                response.codeArgs = std::move(args);
            } else {
                m_error.clear();
                m_nextLiteral = literalBefore;
                // For "[X-FOO a{b] text" the '{' fails as a literal, so X-FOO is kept without
                // arguments and parsing resumes after the first ']' following '['.
                const qsizetype close = m_line.indexOf(']', open);
                if (close < 0)
                    return fail(QStringLiteral("a response code without its ']'"));
                m_pos = close + 1;
            }
        } else if (!atEnd() && peek() == ']') {
            ++m_pos;
        } else {
            return fail(QStringLiteral("a response code without its ']'"));
        }
        if (!atEnd() && peek() == ' ')
            ++m_pos;
    }
    const QByteArrayView rest = m_line.sliced(m_pos);
    // A status text must stay on its line; a line end here would mean a literal was swallowed.
    if (rest.contains('\n') || rest.contains('\r'))
        return fail(QStringLiteral("a line break inside a status text"));
    response.text = rest.toByteArray();
    m_pos = m_line.size();
    return true;
}

// Values up to `close` (')' or ']'), or to the end of the line for 0.
bool ImapResponseParser::values(QList<ImapValue> &out, char close, int depth)
{
    for (;;) {
        while (!atEnd() && peek() == ' ')
            ++m_pos;
        if (atEnd()) {
            // close 0 marks the top level, where the line's end ends the values.
            if (close == 0)
                return true;
            return fail(QStringLiteral("a '%1' is missing").arg(QLatin1Char(close)));
        }
        const char c = peek();
        if (c == close) {
            ++m_pos;
            return true;
        }
        ImapValue v;
        if (!value(v, depth))
            return false;
        out.append(std::move(v));
    }
}

bool ImapResponseParser::value(ImapValue &out, int depth)
{
    const char c = peek();
    if (c == '(') {
        // MaxDepth bounds the recursion, so deeply nested input cannot grow the stack without
        // limit.
        if (depth >= MaxDepth)
            return fail(QStringLiteral("lists nested too deeply"));
        ++m_pos;
        out.kind = ImapValue::Kind::List;
        return values(out.items, ')', depth + 1);
    }
    if (c == '"')
        return quoted(out);
    if (c == '{')
        return literal(out);
    if (isAtomByte(c))
        return atom(out, depth);
    return fail(QStringLiteral("an unexpected byte 0x%1 at byte %2")
                    .arg(uint(uchar(c)), 2, 16, QLatin1Char('0'))
                    .arg(m_pos + 1));
}

bool ImapResponseParser::quoted(ImapValue &out)
{
    ++m_pos;
    out.kind = ImapValue::Kind::String;
    for (;;) {
        if (atEnd())
            return fail(QStringLiteral("a quoted string without its end"));
        const char c = peek();
        ++m_pos;
        if (c == '"')
            return true;
        if (c == '\r' || c == '\n')
            return fail(QStringLiteral("a quoted string without its end"));
        if (c == '\\') {
            if (atEnd() || (peek() != '"' && peek() != '\\'))
                return fail(QStringLiteral("a quoted string with a wrong escape"));
            out.bytes += peek();
            ++m_pos;
        } else {
            out.bytes += c;
        }
    }
}

// "{n}" and a line end; the bytes are the next literal the reader kept.
bool ImapResponseParser::literal(ImapValue &out)
{
    const qsizetype close = m_line.indexOf('}', m_pos);
    qsizetype next = close + 1;
    // "{n}" may be followed by CRLF or a bare LF; the count is checked for digits only, not
    // against the literal's length.
    if (close > 0 && next < m_line.size() && m_line[next] == '\r')
        ++next;
    if (close < 0 || next >= m_line.size() || m_line[next] != '\n' ||
        !toNumber(m_line.sliced(m_pos + 1, close - m_pos - 1)))
        return fail(QStringLiteral("a malformed literal at byte %1").arg(m_pos + 1));
    // Literals are consumed strictly in the order they appear on the line.
    if (m_nextLiteral >= m_literals.size())
        return fail(QStringLiteral("a literal without its bytes"));
    out.kind = ImapValue::Kind::String;
    out.literal = true;
    out.bytes = m_literals[m_nextLiteral++];
    m_pos = next + 1;
    return true;
}

// An atom, a number, NIL, or an atom with a section: BODY[HEADER]<0>.
bool ImapResponseParser::atom(ImapValue &out, int depth)
{
    const qsizetype start = m_pos;
    while (!atEnd() && isAtomByte(peek()))
        ++m_pos;
    // A '[' right after atom bytes opens a section parsed as values; atom bytes after its ']'
    // continue the same atom, so the bytes become the whole "BODY[HEADER]<0>".
    if (!atEnd() && peek() == '[') {
        if (depth >= MaxDepth)
            return fail(QStringLiteral("lists nested too deeply"));
        ++m_pos;
        out.hasSection = true;
        if (!values(out.items, ']', depth + 1))
            return false;
        while (!atEnd() && isAtomByte(peek()))
            ++m_pos;
    }
    out.bytes = m_line.sliced(start, m_pos - start).toByteArray();
    if (out.hasSection) {
        out.kind = ImapValue::Kind::Atom;
        // A literal inside the section would have brought its line end into the atom's bytes.
        if (out.bytes.contains('\n'))
            return fail(QStringLiteral("a literal inside a section"));
    } else if (const auto n = toNumber(out.bytes)) {
        out.kind = ImapValue::Kind::Number;
        out.number = *n;
        out.bytes.clear();
    } else if (out.bytes.compare("NIL", Qt::CaseInsensitive) == 0) {
        out.kind = ImapValue::Kind::Nil;
        out.bytes.clear();
    } else {
        out.kind = ImapValue::Kind::Atom;
    }
    return true;
}
