#include "RuleIndex.h"

#include <algorithm>
#include <deque>

using MatchText::Op;

// Aho-Corasick over UTF-16 code units. The root's moves sit in a full table;
// deeper nodes have few children, kept sorted in one flat array.
class RuleIndex::Automaton
{
public:
    void add(const QString &pattern, int id)
    {
        int node = 0;
        for (QChar c : pattern) {
            const auto key = std::make_pair(node, c.unicode());
            auto it = m_building.find(key);
            if (it == m_building.end()) {
                it = m_building.emplace(key, int(m_out.size())).first;
                m_out.emplace_back();
            }
            node = it->second;
        }
        m_out[size_t(node)].push_back(id);
    }

    void build()
    {
        const size_t nodes = m_out.size();
        m_first.assign(nodes + 1, 0);
        m_root.assign(65536, 0);
        for (const auto &[key, child] : m_building)
            ++m_first[size_t(key.first) + 1];
        for (size_t i = 1; i <= nodes; ++i)
            m_first[i] += m_first[i - 1];
        m_chars.resize(m_building.size());
        m_targets.resize(m_building.size());
        std::vector<int> fill(m_first.begin(), m_first.end() - 1);
        for (const auto &[key, child] : m_building) { // sorted by node, then character
            const int at = fill[size_t(key.first)]++;
            m_chars[size_t(at)] = key.second;
            m_targets[size_t(at)] = child;
            if (key.first == 0)
                m_root[key.second] = child;
        }
        m_building.clear();
        m_fail.assign(nodes, 0);
        m_dict.assign(nodes, -1);
        std::deque<int> queue;
        for (int i = m_first[0]; i < m_first[1]; ++i)
            queue.push_back(m_targets[size_t(i)]);
        while (!queue.empty()) {
            const int node = queue.front();
            queue.pop_front();
            for (int i = m_first[size_t(node)]; i < m_first[size_t(node) + 1]; ++i) {
                const int child = m_targets[size_t(i)];
                int f = m_fail[size_t(node)];
                int next;
                while ((next = step(f, m_chars[size_t(i)])) < 0)
                    f = m_fail[size_t(f)];
                m_fail[size_t(child)] = next == child ? 0 : next;
                const int fc = m_fail[size_t(child)];
                m_dict[size_t(child)] = m_out[size_t(fc)].empty() ? m_dict[size_t(fc)] : fc;
                queue.push_back(child);
            }
        }
    }

    template <typename F> void scan(QStringView text, F &&found) const
    {
        int node = 0;
        for (QChar c : text) {
            int next;
            while ((next = step(node, c.unicode())) < 0)
                node = m_fail[size_t(node)];
            node = next;
            for (int n = m_out[size_t(node)].empty() ? m_dict[size_t(node)] : node; n > 0;
                 n = m_dict[size_t(n)])
                found(m_out[size_t(n)]);
        }
    }

private:
    // The child of node by c; from the root every character leads somewhere.
    int step(int node, char16_t c) const
    {
        if (node == 0)
            return m_root[c];
        const auto begin = m_chars.begin() + m_first[size_t(node)];
        const auto end = m_chars.begin() + m_first[size_t(node) + 1];
        const auto it = std::lower_bound(begin, end, c);
        return (it != end && *it == c) ? m_targets[size_t(it - m_chars.begin())] : -1;
    }

    std::map<std::pair<int, char16_t>, int> m_building;
    std::vector<std::vector<int>> m_out{1};
    std::vector<int> m_first, m_targets, m_root, m_fail, m_dict;
    std::vector<char16_t> m_chars;
};

RuleIndex::RuleIndex() = default;
RuleIndex::~RuleIndex() = default;
RuleIndex::RuleIndex(RuleIndex &&) noexcept = default;
RuleIndex &RuleIndex::operator=(RuleIndex &&) noexcept = default;

void RuleIndex::add(int id, Op op, const QString &pattern, bool caseSensitive)
{
    ++m_ids;
    m_maxId = std::max(m_maxId, id);
    Side &side = m_sides[caseSensitive ? 1 : 0];
    const QString p = caseSensitive ? pattern : MatchText::fold(pattern);
    switch (op) {
    case Op::Contains:
        if (p.isEmpty())
            return; // never matches
        if (p.size() > LongPattern) {
            side.longContains.emplace_back(p, id);
            return;
        }
        if (!side.contains)
            side.contains = std::make_unique<Automaton>();
        side.contains->add(p, id);
        return;
    case Op::ContainsWord:
        // A pattern that is blank or holds a delimiter is never a whole word.
        if (MatchText::isBlank(p) || std::any_of(p.begin(), p.end(), MatchText::isWordDelimiter))
            return;
        side.words[p].push_back(id);
        return;
    case Op::Equals:
        side.equals[p].push_back(id);
        return;
    case Op::StartsWith:
        side.prefixes[p.size()].add(p, id);
        return;
    case Op::EndsWith:
        side.suffixes[p.size()].add(p, id);
        return;
    case Op::None:
        return;
    default:
        break;
    }
    auto it =
        std::find_if(m_structural.begin(), m_structural.end(), [op](const auto &e) { return e.first == op; });
    if (it == m_structural.end())
        it = m_structural.insert(m_structural.end(), {op, {}});
    it->second.push_back(id);
}

void RuleIndex::build()
{
    for (Side &side : m_sides) {
        if (side.contains)
            side.contains->build();
    }
    m_seen.assign(size_t(m_maxId + 1), 0);
    m_stamp = 0;
}

void RuleIndex::push(const std::vector<int> &ids, std::vector<int> &out) const
{
    for (int id : ids) {
        if (m_seen[size_t(id)] != m_stamp) {
            m_seen[size_t(id)] = m_stamp;
            out.push_back(id);
        }
    }
}

void RuleIndex::querySide(const Side &side, QStringView text, std::vector<int> &out) const
{
    if (side.contains)
        side.contains->scan(text, [&](const std::vector<int> &ids) { push(ids, out); });
    for (const auto &[pattern, id] : side.longContains) {
        if (text.contains(pattern))
            push({id}, out);
    }
    if (!side.words.empty()) {
        qsizetype start = 0;
        for (qsizetype i = 0; i <= text.size(); ++i) {
            if (i == text.size() || MatchText::isWordDelimiter(text[i])) {
                if (i > start) {
                    const auto it = side.words.find(text.mid(start, i - start));
                    if (it != side.words.end())
                        push(it->second, out);
                }
                start = i + 1;
            }
        }
    }
    if (!side.equals.empty()) {
        const auto it = side.equals.find(text);
        if (it != side.equals.end())
            push(it->second, out);
    }
    for (const auto &[length, table] : side.prefixes) {
        if (length > text.size())
            break;
        if (const auto *ids = table.find(text.left(length)))
            push(*ids, out);
    }
    for (const auto &[length, table] : side.suffixes) {
        if (length > text.size())
            break;
        if (const auto *ids = table.find(text.right(length)))
            push(*ids, out);
    }
}

void RuleIndex::query(QStringView text, QStringView structText, std::vector<int> &out) const
{
    if (m_ids == 0)
        return;
    if (++m_stamp == 0) {
        std::fill(m_seen.begin(), m_seen.end(), 0);
        m_stamp = 1;
    }
    if (m_sides[1].contains || !m_sides[1].longContains.empty() || !m_sides[1].words.empty() ||
        !m_sides[1].equals.empty() || !m_sides[1].prefixes.empty() || !m_sides[1].suffixes.empty())
        querySide(m_sides[1], text, out);
    const QString folded = MatchText::fold(text);
    querySide(m_sides[0], folded, out);
    for (const auto &[op, ids] : m_structural) {
        if (MatchText::matchStructural(op, op == Op::IsBlank ? text : structText))
            push(ids, out);
    }
}
