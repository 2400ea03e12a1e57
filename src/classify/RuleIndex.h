#pragma once

#include "AnchoredTrie.h"
#include "FoldedAutomaton.h"
#include "MatchText.h"

#include <QString>

#include <memory>
#include <vector>

// Finds every rule of a set that holds for a text in one pass over the text,
// in place of testing the rules one by one. Every pattern operator is an
// occurrence of its pattern in the folded text, placed where the operator
// wants it: anywhere ("Contains"), between word delimiters ("Contains (whole
// word)"), at the start, at the end, or both ("Equals"). One automaton finds
// the occurrences anywhere; two tries walked from the ends of the text find
// the patterns the text starts or ends with, so that a pattern only wanted at
// an end is not also sought everywhere in between. A case-sensitive rule
// checks its occurrence against the raw text. The structural operators are
// one test each. It answers exactly what MatchText gives for each rule; the
// order of the rules is the caller's business.
class RuleIndex
{
public:
    RuleIndex();
    ~RuleIndex();
    RuleIndex(RuleIndex &&) noexcept;
    RuleIndex &operator=(RuleIndex &&) noexcept;

    // Rules are numbered by the caller, from 0 up; each id once.
    void add(int id, MatchText::Op op, const QString &pattern, bool caseSensitive);
    // Call after the last add. denseCells bounds the automaton's full rows
    // (see FoldedAutomaton): more for an index that scans much text.
    void build(size_t denseCells = size_t(1) << 13);
    bool isEmpty() const { return m_ids == 0; }

    // The rules one scan has reported, so that each is reported once. A
    // thread that scans an index another thread also scans brings its own.
    class Seen
    {
    public:
        bool has(int id) const { return m_marks[size_t(id)] == m_stamp; }
        // True the first time for id in this scan.
        bool add(int id)
        {
            if (has(id))
                return false;
            m_marks[size_t(id)] = m_stamp;
            return true;
        }

    private:
        friend class RuleIndex;
        void next(size_t ids);
        std::vector<unsigned> m_marks;
        unsigned m_stamp = 0;
    };

    // Calls found(id) once for every rule that holds, in no given order.
    // "Is blank" examines text, the other structural operators structText.
    template <typename F> void scan(QStringView text, QStringView structText, F &&found) const
    {
        scan(text, structText, m_seen, found);
    }
    // The same, from any thread with a Seen of its own.
    template <typename F> void scan(QStringView text, QStringView structText, Seen &seen, F &&found) const
    {
        if (m_ids == 0)
            return;
        seen.next(size_t(m_maxId + 1));
        const auto once = [&](int id) {
            if (seen.add(id))
                found(id);
        };
        for (int id : m_everyText)
            once(id);
        if (text.isEmpty()) {
            for (int id : m_emptyText)
                once(id);
        } else {
            const qsizetype size = text.size();
            // The raw text of an occurrence against a case-sensitive rule's own.
            const auto sameCase = [&](const Entry &e, qsizetype start, qsizetype end) {
                return !e.caseSensitive || text.mid(start, end - start) == QStringView(m_raw[size_t(e.raw)]);
            };
            if (!m_automaton.isEmpty()) {
                m_automaton.scan(text, [&](int pattern, qsizetype end) {
                    const qsizetype start = end - m_automaton.patternLength(pattern);
                    for (const Entry &e : m_inside.of(pattern)) {
                        if (!seen.has(e.id) && placed(e, text, start, end, size) && sameCase(e, start, end))
                            once(e.id);
                    }
                });
            }
            m_starts.walk(text, [&](int pattern, qsizetype length) {
                for (const Entry &e : m_atStart.of(pattern)) {
                    if (!seen.has(e.id) && (e.op != MatchText::Op::Equals || length == size) &&
                        sameCase(e, 0, length))
                        once(e.id);
                }
            });
            m_ends.walk(text, [&](int pattern, qsizetype length) {
                for (const Entry &e : m_atEnd.of(pattern)) {
                    if (!seen.has(e.id) && sameCase(e, size - length, size))
                        once(e.id);
                }
            });
        }
        for (const auto &[pattern, rule] : m_long) {
            if (MatchText::matchOp(rule.op, text, pattern, rule.caseSensitive))
                once(rule.id);
        }
        for (const auto &[op, ids] : m_structural) {
            if (MatchText::matchStructural(op, op == MatchText::Op::IsBlank ? text : structText)) {
                for (int id : ids)
                    once(id);
            }
        }
    }
    // The same, appending the ids to out.
    void query(QStringView text, QStringView structText, std::vector<int> &out) const
    {
        scan(text, structText, [&out](int id) { out.push_back(id); });
    }

private:
    // One rule on one automaton pattern.
    struct Entry
    {
        int id = 0;
        MatchText::Op op = MatchText::Op::None;
        bool caseSensitive = false;
        int raw = -1; // the unfolded pattern in m_raw, for case-sensitive rules
    };
    static bool placed(const Entry &e, QStringView text, qsizetype start, qsizetype end, qsizetype size)
    {
        switch (e.op) {
        case MatchText::Op::Contains:
            return true;
        case MatchText::Op::ContainsWord:
            return (start == 0 || MatchText::isWordDelimiter(text[start - 1])) &&
                   (end == size || MatchText::isWordDelimiter(text[end]));
        default:
            return false;
        }
    }

    // The automaton takes a state per character of a pattern: a pattern
    // longer than this (a damaged file's megabyte line) is tested directly
    // instead.
    static constexpr qsizetype LongPattern = 1024;
    struct LongRule
    {
        int id;
        MatchText::Op op;
        bool caseSensitive;
    };

    // The rules of each pattern of one matcher, side by side.
    class Entries
    {
    public:
        void add(int pattern, const Entry &entry) { m_adding.emplace_back(pattern, entry); }
        void build(int patterns);
        struct Range
        {
            const Entry *first, *last;
            const Entry *begin() const { return first; }
            const Entry *end() const { return last; }
        };
        Range of(int pattern) const
        {
            return {m_entries.data() + m_first[size_t(pattern)],
                    m_entries.data() + m_first[size_t(pattern) + 1]};
        }

    private:
        std::vector<std::pair<int, Entry>> m_adding; // until build
        std::vector<int> m_first;                    // by pattern: its entries in m_entries
        std::vector<Entry> m_entries;
    };

    FoldedAutomaton m_automaton; // "Contains" and "Contains (whole word)"
    Entries m_inside;
    AnchoredTrie m_starts{AnchoredTrie::End::Start}; // "Starts with" and "Equals"
    Entries m_atStart;
    AnchoredTrie m_ends{AnchoredTrie::End::Finish}; // "Ends with"
    Entries m_atEnd;
    std::vector<QString> m_raw;
    std::vector<int> m_everyText; // "Starts with" and "Ends with" an empty pattern
    std::vector<int> m_emptyText; // "Equals" an empty pattern
    std::vector<std::pair<QString, LongRule>> m_long;
    std::vector<std::pair<MatchText::Op, std::vector<int>>> m_structural;
    int m_ids = 0;
    int m_maxId = -1;
    mutable Seen m_seen; // for the scans of the index's own thread
};
