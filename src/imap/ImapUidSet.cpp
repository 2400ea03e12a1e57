/*
 * Reads and writes IMAP UID sets. format collapses runs of consecutive UIDs into "a:b" pieces, and
 * ranges splits a server's set at commas into (first, last) pairs checked by uidOf. expand and
 * highest turn those pairs into UIDs without going past the caller's limit, and copyUid runs both
 * steps over the two sets of a COPYUID code.
 */
#include "ImapUidSet.h"

#include "ImapResponse.h"

#include <algorithm>

namespace {

std::optional<quint32> uidOf(QByteArrayView digits)
{
    // Ten digits can reach at most 9999999999, so n cannot overflow; it is still checked against
    // 32 bits, which turns away both "4294967296" and 0.
    if (digits.isEmpty() || digits.size() > 10)
        return std::nullopt;
    quint64 n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + quint64(c - '0');
    }
    if (n == 0 || n > 0xffffffffu)
        return std::nullopt;
    return quint32(n);
}

} // namespace

namespace ImapUidSet {

QByteArray format(const QList<quint32> &sortedUids)
{
    QByteArray out;
    qsizetype i = 0;
    while (i < sortedUids.size()) {
        qsizetype j = i;
        // The run grows while each next UID is one more than the last: [3,4,5,9] gives "3:5", then
        // ",9".
        while (j + 1 < sortedUids.size() && sortedUids[j + 1] == sortedUids[j] + 1)
            ++j;
        if (!out.isEmpty())
            out += ',';
        out += QByteArray::number(sortedUids[i]);
        if (j > i)
            out += ':' + QByteArray::number(sortedUids[j]);
        i = j + 1;
    }
    return out;
}

std::optional<QList<Range>> ranges(QByteArrayView text)
{
    QList<Range> out;
    if (text.isEmpty())
        return std::nullopt;
    // The split gives an empty part for "1,,2" or a trailing comma, and uidOf refuses it.
    for (QByteArrayView part : QByteArray::fromRawData(text.data(), text.size()).split(',')) {
        const qsizetype colon = part.indexOf(':');
        const auto first = uidOf(colon < 0 ? part : part.first(colon));
        const auto last = colon < 0 ? first : uidOf(part.sliced(colon + 1));
        if (!first || !last)
            return std::nullopt;
        // "9:5" is the same set as "5:9".
        out.append({qMin(*first, *last), qMax(*first, *last)});
    }
    return out;
}

std::optional<QList<quint32>> expand(const QList<Range> &ranges, qsizetype limit)
{
    QList<quint32> out;
    for (const Range &r : ranges) {
        // The room left is checked before appending. With limit 10, 8 UIDs taken and range 5:7, 3
        // > 2 gives nothing.
        if (quint64(r.second - r.first) + 1 > quint64(limit - out.size()))
            return std::nullopt;
        // A 64-bit counter lets a range ending at 4294967295 stop instead of wrapping.
        for (quint64 uid = r.first; uid <= r.second; ++uid)
            out.append(quint32(uid));
    }
    return out;
}

QList<quint32> highest(const QList<Range> &ranges, qsizetype limit)
{
    QList<Range> sorted = ranges;
    std::sort(sorted.begin(), sorted.end(),
              [](const Range &a, const Range &b) { return a.second > b.second; });
    QList<quint32> out;
    // Ranges may overlap, so each range is capped below the lowest UID taken so far. With 7:10 and
    // 5:8 and limit 5, the first range gives 10..7 and sets below to 7, so 5:8 starts at 6.
    quint64 below = quint64(0xffffffffu) + 1; // every UID taken so far is at least this
    for (const Range &r : sorted) {
        if (out.size() >= limit)
            break;
        quint64 uid = qMin<quint64>(r.second, below - 1);
        for (; uid >= r.first && out.size() < limit; --uid)
            out.append(quint32(uid));
        below = qMin<quint64>(below, qMax<quint64>(r.first, uid + 1));
    }
    std::reverse(out.begin(), out.end());
    return out;
}

std::optional<CopyUid> copyUid(const ImapResponse &r, qsizetype limit)
{
    // UIDVALIDITY must be a number that fits in 32 bits.
    if (r.codeArgs.size() < 3 || !r.codeArgs[0].isNumber() || r.codeArgs[0].number > 0xffffffffu)
        return std::nullopt;
    const auto from = r.codeArgs[1].stringBytes();
    const auto to = r.codeArgs[2].stringBytes();
    const auto fromRanges = from ? ranges(*from) : std::nullopt;
    const auto toRanges = to ? ranges(*to) : std::nullopt;
    if (!fromRanges || !toRanges)
        return std::nullopt;
    auto source = expand(*fromRanges, limit);
    auto target = expand(*toRanges, limit);
    // Source and target UIDs pair by position, so both sets must expand to the same count.
    if (!source || !target || source->size() != target->size())
        return std::nullopt;
    return CopyUid{quint32(r.codeArgs[0].number), std::move(*source), std::move(*target)};
}

} // namespace ImapUidSet
