/*
 * Builds and inspects the values of a parsed server response. The factory functions set the kind
 * and its one payload field. stringBytes() and text() read an atom, string or number as bytes or
 * UTF-8. field() looks a value up by name in a flat list of name/value pairs. Equality compares
 * every field and, through sameValues(), the nested items in order.
 */
#include "ImapValue.h"

bool ImapValue::isAtom(QByteArrayView spelling) const
{
    return kind == Kind::Atom && bytes.compare(spelling, Qt::CaseInsensitive) == 0;
}

std::optional<QByteArray> ImapValue::stringBytes() const
{
    switch (kind) {
    case Kind::Atom:
    case Kind::String:
        return bytes;
    case Kind::Number:
        // A number comes back as its decimal digits, so 42 gives "42".
        return QByteArray::number(number);
    case Kind::Nil:
    case Kind::List:
        break;
    }
    return std::nullopt;
}

QString ImapValue::text() const
{
    // NIL and lists give an empty QString here, the same as an empty string value; stringBytes()
    // tells them apart.
    return QString::fromUtf8(stringBytes().value_or(QByteArray()));
}

const ImapValue *ImapValue::field(QByteArrayView name) const
{
    // Names sit at even indices; the i + 1 bound leaves out a trailing name with no value, so a
    // list of 3 items checks only index 0.
    for (qsizetype i = 0; i + 1 < items.size(); i += 2) {
        if (items[i].isAtom(name))
            return &items[i + 1];
    }
    return nullptr;
}

ImapValue ImapValue::atom(QByteArray spelling)
{
    ImapValue v;
    v.kind = Kind::Atom;
    v.bytes = std::move(spelling);
    return v;
}

ImapValue ImapValue::numberValue(quint64 n)
{
    ImapValue v;
    v.kind = Kind::Number;
    v.number = n;
    return v;
}

ImapValue ImapValue::string(QByteArray content, bool literal)
{
    ImapValue v;
    v.kind = Kind::String;
    v.bytes = std::move(content);
    v.literal = literal;
    return v;
}

ImapValue ImapValue::list(QList<ImapValue> values)
{
    ImapValue v;
    v.kind = Kind::List;
    v.items = std::move(values);
    return v;
}

bool sameValues(const QList<ImapValue> &a, const QList<ImapValue> &b)
{
    // Lists of different length are unequal before any element is compared.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

bool operator==(const ImapValue &a, const ImapValue &b)
{
    // hasSection is compared too, so two atoms with the same spelling differ when only one has it
    // set.
    return a.kind == b.kind && a.bytes == b.bytes && a.number == b.number && a.literal == b.literal &&
           a.hasSection == b.hasSection && sameValues(a.items, b.items);
}
