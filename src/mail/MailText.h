#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace MailText {

// Raw bytes of mail as text: UTF-8 when valid, else windows-1252, one
// character per byte.
QString fromBytes(const QByteArray &bytes);

// Bytes in a named mail charset (GB2312 read as its GB18030 superset, Korean
// names as windows-949); nothing when the name is unknown or the bytes do
// not fit it.
std::optional<QString> decodeCharset(const QString &charset, const QByteArray &bytes);

// Decodes RFC 2047 encoded words ("=?charset?B|Q?...?=") in any charset the
// system knows; adjacent encoded words separated only by blanks join.
// Undecodable words stay as they are.
QString decodeWords(const QString &text);

struct Address
{
    QString address;  // "user@example.com", without angle brackets
    QString realName; // display name, quotes removed, decoded; may be empty
    bool operator==(const Address &) const = default;
};

// The addresses of a From, To, Cc or Reply-To value: quoted and encoded
// display names, comments ("addr (Comment)": the comment is the real name),
// bare addresses, angle addresses, groups. Display names are decoded here,
// so pass the raw value (HeaderBlock::rawValue): a decoded name can hold a
// quote or angle bracket that was never meant as syntax. Never fails.
QList<Address> splitAddresses(const QString &value);
// The first address; empty fields when there is none.
Address splitAddress(const QString &value);

// RFC 5322 dates and the obsolete forms real mail carries: two-digit years,
// missing weekday, named and unsigned zones. Invalid when it cannot be read.
// The result carries the zone offset written in the value (UTC when none).
QDateTime parseDate(const QString &value);

} // namespace MailText
