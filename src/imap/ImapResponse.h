#pragma once

#include "ImapValue.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One complete server response.
//   Tagged:        "a1 OK [READ-ONLY] EXAMINE completed"   tag, status, code, text
//   Untagged:      "* OK [UIDVALIDITY 3857529045] UIDs valid"   status, code, text
//                  "* BYE Server shutting down"
//                  "* 23 EXISTS", "* 4 FETCH (UID 9 FLAGS (\Seen))"   number, name, values
//                  "* CAPABILITY IMAP4rev1 IDLE", "* LIST (\Junk) "/" Junk"   name, values
//   Continuation:  "+ Ready for literal data"   text (and a code, should one come)
// Keywords (status, name, code) are upper-cased; everything else is kept as
// the server sent it.
struct ImapResponse
{
    enum class Kind { Tagged, Untagged, Continuation };

    Kind kind = Kind::Untagged;
    QByteArray tag;
    // OK, NO, BAD, BYE or PREAUTH for a status response, else empty.
    QByteArray status;
    // The response code in brackets after the status: "UIDVALIDITY",
    // "READ-ONLY", "COPYUID"..., and what follows it inside the brackets.
    QByteArray code;
    QList<ImapValue> codeArgs;
    // The human-readable rest of a status or continuation line.
    QByteArray text;
    // Untagged data: the message number of "* n EXISTS" / "* n FETCH ...".
    std::optional<quint64> number;
    // Untagged: the keyword (EXISTS, FETCH, CAPABILITY, LIST, SEARCH, ...; for
    // a status response the status itself).
    QByteArray name;
    QList<ImapValue> values;

    bool isTagged() const { return kind == Kind::Tagged; }
    bool isUntagged() const { return kind == Kind::Untagged; }
    bool isContinuation() const { return kind == Kind::Continuation; }
    // The completion of the command sent with this tag.
    bool completes(QByteArrayView commandTag) const { return isTagged() && tag == commandTag; }
    bool isOk() const { return status == "OK"; }
    bool isBye() const { return isUntagged() && status == "BYE"; }
    // text decoded as UTF-8, as the user reads it.
    QString message() const;
};

bool operator==(const ImapResponse &a, const ImapResponse &b);
inline bool operator!=(const ImapResponse &a, const ImapResponse &b)
{
    return !(a == b);
}
