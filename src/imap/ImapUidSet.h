#pragma once

#include <QByteArray>
#include <QList>

#include <optional>
#include <utility>

struct ImapResponse;

// UID sets as they travel: "1:3,7,9:12". The client writes them from sorted
// UIDs; the server's sets (ESEARCH, COPYUID) are read without ever expanding
// more numbers than the caller allows, so "1:4294967295" costs nothing.
namespace ImapUidSet {

using Range = std::pair<quint32, quint32>; // first <= last

// Ascending, distinct UIDs to the shortest set.
QByteArray format(const QList<quint32> &sortedUids);
// The ranges of a set, in the order written; nothing when it is not a set of
// UIDs (0, "*", a stray byte).
std::optional<QList<Range>> ranges(QByteArrayView text);
// Every UID of the ranges in the order written, or nothing when there are
// more than `limit`.
std::optional<QList<quint32>> expand(const QList<Range> &ranges, qsizetype limit);
// The `limit` highest distinct UIDs of the ranges, ascending.
QList<quint32> highest(const QList<Range> &ranges, qsizetype limit);

// A COPYUID response code, "[COPYUID 38505 304,319:320 3956:3958]": the
// destination's UIDVALIDITY and the UIDs the copies got there, pair by pair
// with the ones they had. Nothing when the code is malformed, names more
// than `limit` messages or pairs sets of different sizes.
struct CopyUid
{
    quint32 validity = 0;
    QList<quint32> source;
    QList<quint32> target;
};
std::optional<CopyUid> copyUid(const ImapResponse &r, qsizetype limit);

} // namespace ImapUidSet
