#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One value of a server response: an atom, a number, a string (quoted or sent
// as a literal), NIL, or a parenthesised list. An atom followed by a
// bracketed section, as FETCH data names its parts ("BODY[HEADER]",
// "BODY[HEADER.FIELDS (From To)]", "BODY[]<0>"), is one atom whose bytes are
// its whole spelling and whose items are the values inside the brackets.
// Bytes are kept as the server sent them; text() decodes UTF-8 on request.
struct ImapValue
{
    enum class Kind { Nil, Atom, Number, String, List };

    Kind kind = Kind::Nil;
    QByteArray bytes;       // an atom's spelling, a string's content
    quint64 number = 0;     // Kind::Number
    QList<ImapValue> items; // a list's values; an atom's section
    bool literal = false;   // a string sent as {n} and its bytes
    bool hasSection = false;

    bool isNil() const { return kind == Kind::Nil; }
    bool isAtom() const { return kind == Kind::Atom; }
    bool isNumber() const { return kind == Kind::Number; }
    bool isString() const { return kind == Kind::String; }
    bool isList() const { return kind == Kind::List; }

    // An atom of this spelling, letter case aside (IMAP keywords are
    // case-insensitive): isAtom("BODY[HEADER]").
    bool isAtom(QByteArrayView spelling) const;
    // What an astring or nstring carries: the bytes of an atom, a number's
    // digits or a string; nothing for NIL and lists.
    std::optional<QByteArray> stringBytes() const;
    // stringBytes() decoded as UTF-8 (invalid sequences become U+FFFD).
    QString text() const;
    // In a list of name/value pairs such as FETCH data, the value after the
    // atom `name` (letter case aside); nullptr when absent.
    const ImapValue *field(QByteArrayView name) const;

    static ImapValue atom(QByteArray spelling);
    static ImapValue numberValue(quint64 n);
    static ImapValue string(QByteArray content, bool literal = false);
    static ImapValue list(QList<ImapValue> values);
};

bool operator==(const ImapValue &a, const ImapValue &b);
inline bool operator!=(const ImapValue &a, const ImapValue &b)
{
    return !(a == b);
}
bool sameValues(const QList<ImapValue> &a, const QList<ImapValue> &b);
