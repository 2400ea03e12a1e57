/*
 * Decodes a response's text for display and compares two responses field by field, their value
 * lists through sameValues.
 */
#include "ImapResponse.h"

QString ImapResponse::message() const
{
    return QString::fromUtf8(text);
}

bool operator==(const ImapResponse &a, const ImapResponse &b)
{
    return a.kind == b.kind && a.tag == b.tag && a.status == b.status && a.code == b.code &&
           sameValues(a.codeArgs, b.codeArgs) && a.text == b.text && a.number == b.number &&
           a.name == b.name && sameValues(a.values, b.values);
}
