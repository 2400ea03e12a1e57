#pragma once

#include "FoldedAutomaton.h"
#include "MatchText.h"

#include <QString>

#include <memory>
#include <vector>

// Finds every rule of a set that holds for a text in one pass over the text,
// in place of testing the rules one by one. Every pattern operator is an
// occurrence of its pattern in the folded text, placed where the operator
// wants it: anywhere ("Contains"), between word delimiters ("Contains (whole
// word)"), at the start, at the end, or both ("Equals"); one automaton finds
// all the occurrences, and a case-sensitive rule checks its occurrence
// against the raw text. The structural operators are one test each. It
// answers exactly what MatchText gives for each rule; the order of the rules
// is the caller's business.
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

    // Calls found(id) once for every rule that holds, in no given order.
    // "Is blank" examines text, the other structural operators structText.
    template <typename F> void scan(QStringView text, QStringView structText, F &&found) const
    {
        if (m_ids == 0)
            return;
        nextStamp();
        const auto once = [&](int id) {
            if (m_seen[size_t(id)] != m_stamp) {
                m_seen[size_t(id)] = m_stamp;
                found(id);
            }
        };
        for (int id : m_everyText)
            once(id);
        if (text.isEmpty()) {
            for (int id : m_emptyText)
                once(id);
        } else if (!m_automaton.isEmpty()) {
            const qsizetype size = text.size();
            m_automaton.scan(text, [&](int pattern, qsizetype end) {
                const qsizetype start = end - m_automaton.patternLength(pattern);
                const Entry *e = m_entries.data() + m_firstEntry[size_t(pattern)];
                const Entry *last = m_entries.data() + m_firstEntry[size_t(pattern) + 1];
                for (; e != last; ++e) {
                    if (m_seen[size_t(e->id)] == m_stamp || !placed(*e, text, start, end, size))
                        continue;
                    if (e->caseSensitive &&
                        text.mid(start, end - start) != QStringView(m_raw[size_t(e->raw)]))
                        continue;
                    once(e->id);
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
        case MatchText::Op::StartsWith:
            return start == 0;
        case MatchText::Op::EndsWith:
            return end == size;
        case MatchText::Op::Equals:
            return start == 0 && end == size;
        case MatchText::Op::ContainsWord:
            return (start == 0 || MatchText::isWordDelimiter(text[start - 1])) &&
                   (end == size || MatchText::isWordDelimiter(text[end]));
        default:
            return false;
        }
    }
    void nextStamp() const;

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

    FoldedAutomaton m_automaton;
    std::vector<std::pair<int, Entry>> m_adding; // by pattern, until build
    std::vector<int> m_firstEntry;               // by pattern: its entries in m_entries
    std::vector<Entry> m_entries;
    std::vector<QString> m_raw;
    std::vector<int> m_everyText; // "Starts with" and "Ends with" an empty pattern
    std::vector<int> m_emptyText; // "Equals" an empty pattern
    std::vector<std::pair<QString, LongRule>> m_long;
    std::vector<std::pair<MatchText::Op, std::vector<int>>> m_structural;
    int m_ids = 0;
    int m_maxId = -1;
    mutable std::vector<unsigned> m_seen;
    mutable unsigned m_stamp = 0;
};
