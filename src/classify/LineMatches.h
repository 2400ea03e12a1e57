#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>

#include <cstdint>
#include <optional>
#include <vector>

// The rules a set matched on header lines met before, so that a line that
// comes again is not scanned again: most mail repeats many lines of other
// mail (MIME-Version, Content-Type, a mailing list's own headers), while most
// of the rest (Received, Message-ID) never comes back. Only a line seen a
// second time is kept; a first sighting costs one bit, set by the line's hash
// in a fixed bitmap. Lines are kept by their bytes, so only plain-ASCII
// headers take part. What is kept holds for one compiled rule set: the owner
// clears it when its rules change.
class LineMatches
{
public:
    struct Rows
    {
        const int *first = nullptr, *last = nullptr;
        const int *begin() const { return first; }
        const int *end() const { return last; }
    };

    // The rows kept for line, if any.
    std::optional<Rows> find(QByteArrayView line) const
    {
        const auto it = m_entries.constFind(QByteArray::fromRawData(line.data(), line.size()));
        if (it == m_entries.cend())
            return std::nullopt;
        return Rows{m_rows.data() + it->first, m_rows.data() + it->first + it->count};
    }
    // True when a line of that hash was seen before; marks it seen.
    bool seenBefore(size_t hash)
    {
        if (m_seen.empty())
            m_seen.assign(SeenBits / 64, 0);
        const size_t bit = hash & (SeenBits - 1);
        const uint64_t mask = uint64_t(1) << (bit % 64);
        const bool seen = m_seen[bit / 64] & mask;
        m_seen[bit / 64] |= mask;
        return seen;
    }
    // Keeps the rows of line, while there is room.
    void keep(QByteArrayView line, const std::vector<int> &rows)
    {
        if (line.size() > MaxLineBytes || m_entries.size() >= MaxLines ||
            m_rows.size() + rows.size() > MaxRows)
            return;
        m_entries.insert(line.toByteArray(), {uint32_t(m_rows.size()), uint32_t(rows.size())});
        m_rows.insert(m_rows.end(), rows.begin(), rows.end());
    }
    void clear()
    {
        m_entries.clear();
        m_rows.clear();
        m_seen.clear();
    }

private:
    // 4 Mbit: few of the hundred thousand different lines of six thousand
    // messages share a bit.
    static constexpr size_t SeenBits = size_t(1) << 22;
    // A few MB at most, however long a program runs: lines that come again
    // are short (the corpus of six thousand messages has seven thousand such
    // lines, of fifty characters on average).
    static constexpr qsizetype MaxLineBytes = 256;
    static constexpr qsizetype MaxLines = 16384;
    static constexpr size_t MaxRows = size_t(1) << 19;
    struct Span
    {
        uint32_t first, count;
    };
    QHash<QByteArray, Span> m_entries;
    std::vector<int> m_rows;
    std::vector<uint64_t> m_seen; // bitmap of first sightings, made on first use
};
