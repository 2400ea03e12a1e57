#pragma once

#include "MatchText.h"

#include <QHash>
#include <QString>

#include <bitset>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

// Finds every rule of a set that holds for a text in one pass over the text,
// in place of testing the rules one by one: an automaton for "Contains",
// word, whole-text, prefix and suffix tables for the other pattern operators,
// one test per structural operator. It answers exactly what MatchText gives
// for each rule; the order of the rules is the caller's business.
class RuleIndex
{
public:
    RuleIndex();
    ~RuleIndex();
    RuleIndex(RuleIndex &&) noexcept;
    RuleIndex &operator=(RuleIndex &&) noexcept;

    // Rules are numbered by the caller; each id once.
    void add(int id, MatchText::Op op, const QString &pattern, bool caseSensitive);
    // Call after the last add.
    void build();
    bool isEmpty() const { return m_ids == 0; }

    // Appends the ids of the rules that hold, each once, in no given order.
    // "Is blank" examines text, the other structural operators structText.
    void query(QStringView text, QStringView structText, std::vector<int> &out) const;

private:
    class Automaton;
    // Looked up by views of the text, so no lookup builds a string.
    struct ViewHash
    {
        using is_transparent = void;
        // FNV-1a: the keys are short, and most lookups miss.
        size_t operator()(QStringView v) const noexcept
        {
            size_t h = 14695981039346656037ull;
            for (const QChar c : v)
                h = (h ^ c.unicode()) * 1099511628211ull;
            return h;
        }
    };
    struct ViewEqual
    {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const noexcept { return a == b; }
    };
    using Table = std::unordered_map<QString, std::vector<int>, ViewHash, ViewEqual>;
    // The patterns of one length for "Starts with" or "Ends with". Every
    // header line asks every length, and nearly every ask misses: a bit per
    // first and last character answers most of them without hashing.
    struct LengthTable
    {
        Table patterns;
        std::bitset<4096> ends;
        static size_t bit(QStringView v)
        {
            return ((v.front().unicode() & 63u) << 6) | (v.back().unicode() & 63u);
        }
        void add(const QString &pattern, int id)
        {
            if (!pattern.isEmpty())
                ends.set(bit(pattern));
            patterns[pattern].push_back(id);
        }
        const std::vector<int> *find(QStringView v) const
        {
            if (!v.isEmpty() && !ends.test(bit(v)))
                return nullptr;
            const auto it = patterns.find(v);
            return it == patterns.end() ? nullptr : &it->second;
        }
    };
    // The automaton takes a node per character of a pattern: a pattern
    // longer than this (a damaged file's megabyte line) is searched for
    // directly instead.
    static constexpr qsizetype LongPattern = 1024;
    struct Side
    {
        std::unique_ptr<Automaton> contains;
        std::vector<std::pair<QString, int>> longContains;
        Table words;
        Table equals;
        std::map<qsizetype, LengthTable> prefixes;
        std::map<qsizetype, LengthTable> suffixes;
    };
    void querySide(const Side &side, QStringView text, std::vector<int> &out) const;
    void push(const std::vector<int> &ids, std::vector<int> &out) const;

    Side m_sides[2]; // 0 case-insensitive (folded patterns), 1 case-sensitive
    std::vector<std::pair<MatchText::Op, std::vector<int>>> m_structural;
    int m_ids = 0;
    int m_maxId = -1;
    mutable std::vector<unsigned> m_seen;
    mutable unsigned m_stamp = 0;
};
