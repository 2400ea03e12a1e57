#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

// A trie over case-folded characters, as patterns are added to one of the
// matchers built from it: each node's edges in the order they came.
struct FoldedTrie
{
    struct Edge
    {
        char16_t c;
        int child;
    };
    std::vector<std::vector<Edge>> edges{1};
    std::vector<int> output{-1}; // the pattern ending at a node, -1 none

    // The node where text ends, read from its front or from its back; the
    // nodes on the way are made as needed.
    int insert(QStringView text, bool fromBack = false);
};

// Finds every occurrence of a set of patterns in a text in one pass, however
// many patterns there are (Aho-Corasick). Text and patterns are compared
// case-folded (a-z as A-Z, nothing else), so one automaton serves the rules
// that ignore case and, as candidates to check against the raw text, those
// that do not.
//
// States are numbered breadth first. The shallow ones, where a scan spends
// most of its steps, get a full row of moves, one per character class; the
// deeper ones keep only their own moves, packed with their failure link in
// one record, and fall back along the links to a shallow state. The full rows
// are capped so that they stay in the processor's cache. A move leads to a
// code: the state number shifted left, its lowest bit set when occurrences
// end there, so a step that finds nothing reads nothing more.
class FoldedAutomaton
{
public:
    // A pattern's number; the same folded text gives the same number. The
    // pattern must not be empty.
    int add(QStringView pattern);
    // Call after the last add. At most denseCells full-row entries are made.
    void build(size_t denseCells = size_t(1) << 15);
    bool isEmpty() const { return m_lengths.empty(); }
    int patternCount() const { return int(m_lengths.size()); }
    // The length of pattern id, in UTF-16 code units.
    int patternLength(int id) const { return m_lengths[size_t(id)]; }

    // Calls found(id, end) for every occurrence of every pattern, end being
    // the index just past the occurrence's last character; occurrences come
    // in the order of their ends.
    template <typename F> void scan(QStringView text, F &&found) const
    {
        int state = 0;
        const qsizetype n = text.size();
        const QChar *chars = text.data();
        for (qsizetype i = 0; i < n; ++i) {
            const int code = next(state, classOf(chars[i].unicode()));
            state = code >> 1;
            if (code & 1) {
                for (int s = m_states[size_t(state)].report; s > 0; s = m_states[size_t(s)].dictionary)
                    found(m_states[size_t(s)].output, i + 1);
            }
        }
    }

    static char16_t fold(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

private:
    struct State
    {
        int fail = 0;
        int firstEdge = 0; // its moves: m_edges[firstEdge .. firstEdge + edgeCount)
        int edgeCount = 0;
        int output = -1;    // the pattern ending here, -1 none
        int report = 0;     // itself when it has an output, else its dictionary link
        int dictionary = 0; // the next shorter suffix state with an output, 0 none
    };
    struct Edge
    {
        int cls;
        int code;
    };

    // Character classes: 0 for every character no pattern holds.
    int classOf(char16_t c) const
    {
        c = fold(c);
        if (c < 128)
            return m_ascii[c];
        return wideClass(c);
    }
    int wideClass(char16_t c) const;
    // The code of the move from state by cls.
    int next(int state, int cls) const
    {
        while (state >= m_denseStates) {
            const State &st = m_states[size_t(state)];
            const Edge *e = m_edges.data() + st.firstEdge;
            const Edge *end = e + st.edgeCount;
            for (; e != end && e->cls < cls; ++e) {
            }
            if (e != end && e->cls == cls)
                return e->code;
            state = st.fail;
        }
        return m_dense[size_t(state) * size_t(m_classes) + size_t(cls)];
    }
    // The state a move leads to, during the build, before the moves become codes.
    int child(int state, int cls) const;

    FoldedTrie m_trie; // while adding

    std::vector<uint16_t> m_ascii = std::vector<uint16_t>(128, 0);
    std::vector<char16_t> m_wide; // sorted characters of 128 and up
    std::vector<int> m_wideClass;
    int m_classes = 1;
    int m_denseStates = 0;
    std::vector<int> m_dense; // m_denseStates rows of m_classes codes
    std::vector<State> m_states;
    std::vector<Edge> m_edges;  // sorted by class within a state
    std::vector<int> m_lengths; // by pattern id
};
