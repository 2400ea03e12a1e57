/*
 * Sorts each added rule into the bucket a scan will test it from. Pattern operators go to the
 * automaton or to one of the two anchored tries, each with a per-pattern entry list. Empty
 * patterns, over-long patterns and structural operators go to plain lists. build then freezes the
 * matchers and packs each entry list into one contiguous range per pattern. Every add must come
 * before build, since build consumes and clears the pending entries.
 */
#include "RuleIndex.h"

#include <algorithm>

using MatchText::Op;

RuleIndex::RuleIndex() = default;
RuleIndex::~RuleIndex() = default;
RuleIndex::RuleIndex(RuleIndex &&) noexcept = default;
RuleIndex &RuleIndex::operator=(RuleIndex &&) noexcept = default;

void RuleIndex::add(int id, Op op, const QString &pattern, bool caseSensitive)
{
    // Every rule counts toward isEmpty and toward the Seen size (the largest id), even one that is
    // then dropped, such as Op::None or a word pattern that can never match.
    ++m_ids;
    m_maxId = std::max(m_maxId, id);
    switch (op) {
    case Op::None:
        return;
    case Op::Contains:
    case Op::ContainsWord:
    case Op::Equals:
    case Op::StartsWith:
    case Op::EndsWith:
        break;
    default: {
        // Structural rules are grouped by operator, so a scan runs each operator's test once and
        // reports all of its ids.
        auto it = std::find_if(m_structural.begin(), m_structural.end(),
                               [op](const auto &e) { return e.first == op; });
        if (it == m_structural.end())
            it = m_structural.insert(m_structural.end(), {op, {}});
        it->second.push_back(id);
        return;
    }
    }
    if (pattern.isEmpty()) {
        // Every text starts and ends with the empty text; only the empty text
        // equals it; nothing contains it, not even as a word.
        if (op == Op::StartsWith || op == Op::EndsWith)
            m_everyText.push_back(id);
        else if (op == Op::Equals)
            m_emptyText.push_back(id);
        return;
    }
    // A pattern that is blank or holds a delimiter is never a whole word.
    if (op == Op::ContainsWord && (MatchText::isBlank(pattern) ||
                                   std::any_of(pattern.begin(), pattern.end(), MatchText::isWordDelimiter)))
        return;
    if (pattern.size() > LongPattern) {
        m_long.push_back({pattern, {id, op, caseSensitive}});
        return;
    }
    Entry entry{id, op, caseSensitive, -1};
    // Only case-sensitive rules keep the unfolded pattern; otherwise entry.raw stays -1 and
    // sameCase never reads it.
    if (caseSensitive) {
        entry.raw = int(m_raw.size());
        m_raw.push_back(pattern);
    }
    switch (op) {
    case Op::StartsWith:
    case Op::Equals:
        // Equals shares the start trie with StartsWith; the scan tells them apart by also
        // requiring the match length to equal the text size.
        m_atStart.add(m_starts.add(pattern), entry);
        break;
    case Op::EndsWith:
        m_atEnd.add(m_ends.add(pattern), entry);
        break;
    default:
        // Only Contains and ContainsWord reach this case.
        m_inside.add(m_automaton.add(pattern), entry);
        break;
    }
}

void RuleIndex::build(size_t denseCells)
{
    m_automaton.build(denseCells);
    m_inside.build(m_automaton.patternCount());
    m_starts.build();
    m_atStart.build(m_starts.patternCount());
    m_ends.build();
    m_atEnd.build(m_ends.patternCount());
    m_seen = Seen();
}

void RuleIndex::Entries::build(int patterns)
{
    // Each pattern's rules side by side, in the order they were added.
    std::stable_sort(m_adding.begin(), m_adding.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    // Counting sort: m_first[p+1] first counts pattern p's entries, then prefix sums make
    // m_first[p]..m_first[p+1] its range; counts 2,0,1 for patterns 0,1,2 give m_first 0,2,2,3.
    m_first.assign(size_t(patterns) + 1, 0);
    for (const auto &[pattern, entry] : m_adding)
        ++m_first[size_t(pattern) + 1];
    for (size_t i = 1; i < m_first.size(); ++i)
        m_first[i] += m_first[i - 1];
    m_entries.reserve(m_adding.size());
    for (const auto &[pattern, entry] : m_adding)
        m_entries.push_back(entry);
    // The pending list is released; the packed ranges are all that scans read.
    m_adding = {};
}

void RuleIndex::Seen::next(size_t ids)
{
    // A larger id range gets freshly zeroed marks; the increment below then sets the stamp to 1,
    // above every mark.
    if (m_marks.size() < ids) {
        m_marks.assign(ids, 0);
        m_stamp = 0;
    }
    // Each scan takes a new stamp, so older marks stop counting without clearing the array; only
    // when the unsigned counter wraps to 0 are the marks cleared, because old marks could equal
    // the reused stamps.
    if (++m_stamp == 0) {
        std::fill(m_marks.begin(), m_marks.end(), 0);
        m_stamp = 1;
    }
}
