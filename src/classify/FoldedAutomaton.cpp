/*
 * Builds the case-folded matcher in two phases. First, add walks each pattern into a trie. Then
 * build turns the trie into character classes, breadth-first numbered states with sorted packed
 * moves, failure and dictionary links, and full rows for the shallowest states. Every add must
 * come before build, because build empties the trie. After build, each move holds a code (state
 * number shifted left, plus an output bit) that scan reads.
 */
#include "FoldedAutomaton.h"

#include <algorithm>

// Walks or extends the trie one folded character at a time. For example, inserting "ab" and then
// "AC" shares the node for A and adds one node for C. Each new node gets an empty edge list and
// output -1, so edges and output stay the same length.
int FoldedTrie::insert(QStringView text, bool fromBack)
{
    int node = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = FoldedAutomaton::fold(text[fromBack ? n - 1 - i : i].unicode());
        std::vector<Edge> &from = edges[size_t(node)];
        const auto it = std::find_if(from.begin(), from.end(), [c](const Edge &e) { return e.c == c; });
        if (it != from.end()) {
            node = it->child;
            continue;
        }
        const int child = int(edges.size());
        from.push_back({c, child});
        edges.emplace_back();
        output.push_back(-1);
        node = child;
    }
    return node;
}

int FoldedAutomaton::add(QStringView pattern)
{
    // Patterns that fold to the same text end at the same node, so they share one id and one
    // recorded length: "abc" and then "ABC" both get id 0.
    int &id = m_trie.output[size_t(m_trie.insert(pattern))];
    if (id < 0) {
        id = int(m_lengths.size());
        m_lengths.push_back(int(pattern.size()));
    }
    return id;
}

int FoldedAutomaton::wideClass(char16_t c) const
{
    // m_wide is sorted and free of duplicates, so a binary search finds the character, and its
    // position also indexes its class; a character that is not there falls to class 0.
    const auto it = std::lower_bound(m_wide.begin(), m_wide.end(), c);
    return (it != m_wide.end() && *it == c) ? m_wideClass[size_t(it - m_wide.begin())] : 0;
}

int FoldedAutomaton::child(int state, int cls) const
{
    const State &st = m_states[size_t(state)];
    // This is a linear walk over the state's moves, which at this point still hold target state
    // numbers.
    for (int k = st.firstEdge; k < st.firstEdge + st.edgeCount; ++k) {
        if (m_edges[size_t(k)].cls == cls)
            return m_edges[size_t(k)].code; // still a plain state number
    }
    return -1;
}

void FoldedAutomaton::build(size_t denseCells)
{
    // Character classes, in order of the characters.
    std::vector<bool> asciiUsed(128, false);
    for (const auto &edges : m_trie.edges) {
        for (const FoldedTrie::Edge &e : edges) {
            if (e.c < 128)
                asciiUsed[e.c] = true;
            else
                m_wide.push_back(e.c);
        }
    }
    std::sort(m_wide.begin(), m_wide.end());
    m_wide.erase(std::unique(m_wide.begin(), m_wide.end()), m_wide.end());
    // Class 0 is kept for characters no pattern uses. ASCII classes come first in code order, then
    // the wide characters in sorted order. For example, patterns "ab" and "Ä" give A=1, B=2, Ä=3
    // and m_classes=4.
    int classes = 1;
    for (int c = 0; c < 128; ++c) {
        if (asciiUsed[size_t(c)])
            m_ascii[size_t(c)] = uint16_t(classes++);
    }
    m_wideClass.resize(m_wide.size());
    for (int &cls : m_wideClass)
        cls = classes++;
    m_classes = classes;

    // States in breadth-first order: a state's failure link is always an
    // earlier state.
    const size_t states = m_trie.edges.size();
    // This is a breadth-first walk of the trie: order[i] is the node numbered i, and stateOf maps
    // each node back to its number, with the root as state 0.
    std::vector<int> stateOf(states, 0);
    std::vector<int> order{0};
    order.reserve(states);
    for (size_t i = 0; i < order.size(); ++i) {
        for (const FoldedTrie::Edge &e : m_trie.edges[size_t(order[i])]) {
            stateOf[size_t(e.child)] = int(order.size());
            order.push_back(e.child);
        }
    }
    m_states.resize(states);
    for (size_t s = 0; s < states; ++s) {
        const int node = order[s];
        State &st = m_states[s];
        st.output = m_trie.output[size_t(node)];
        st.firstEdge = int(m_edges.size());
        st.edgeCount = int(m_trie.edges[size_t(node)].size());
        for (const FoldedTrie::Edge &e : m_trie.edges[size_t(node)])
            m_edges.push_back({e.c < 128 ? int(m_ascii[e.c]) : wideClass(e.c), stateOf[size_t(e.child)]});
        // Moves are sorted by class so that next's forward walk can stop at the first larger
        // class.
        std::sort(m_edges.begin() + st.firstEdge, m_edges.end(),
                  [](const Edge &a, const Edge &b) { return a.cls < b.cls; });
    }
    // The trie is no longer needed once the states and packed moves hold everything.
    m_trie = {};

    // Failure and dictionary links; edges still hold plain state numbers.
    for (size_t s = 0; s < states; ++s) {
        const State &st = m_states[s];
        // Because states come in breadth-first order, this state's own failure link is already set
        // before its moves are visited.
        for (int k = st.firstEdge; k < st.firstEdge + st.edgeCount; ++k) {
            const int cls = m_edges[size_t(k)].cls;
            const int target = m_edges[size_t(k)].code;
            int fail = 0;
            if (s != 0) {
                int f = st.fail;
                int c;
                // Follows failure links from the parent's failure until some state has a move on
                // this class, or the root is reached.
                while ((c = child(f, cls)) < 0 && f != 0)
                    f = m_states[size_t(f)].fail;
                // A result of -1 at the root means no move, so the failure is the root itself.
                fail = std::max(c, 0);
            }
            State &t = m_states[size_t(target)];
            t.fail = fail;
            // Skips failure states that have no output, leaving the nearest shorter suffix state
            // that ends a pattern, or 0 when there is none.
            t.dictionary = m_states[size_t(fail)].output >= 0 ? fail : m_states[size_t(fail)].dictionary;
        }
    }
    const auto code = [this](int state) {
        const State &st = m_states[size_t(state)];
        // The low bit is set when the state ends a pattern or has a dictionary link to one. A
        // dictionary value of 0 means none, since patterns are not empty and the root never ends
        // one.
        return (state << 1) | ((st.output >= 0 || st.dictionary > 0) ? 1 : 0);
    };
    for (State &st : m_states)
        st.report = st.output >= 0 ? int(&st - m_states.data()) : st.dictionary;
    for (Edge &e : m_edges)
        e.code = code(e.code);

    // Full rows for the shallowest states, each filled from its own moves and
    // its failure state's row.
    m_denseStates = int(std::min(states, std::max<size_t>(1, denseCells / size_t(m_classes))));
    m_dense.assign(size_t(m_denseStates) * size_t(m_classes), 0);
    for (int s = 0; s < m_denseStates; ++s) {
        int *row = &m_dense[size_t(s) * size_t(m_classes)];
        // A failure state is shallower, so its row is already complete: copying it fills every
        // class this state has no move for, and its own moves then overwrite their entries. The
        // root's row starts at zeros, which is the code of the root with no output.
        if (s != 0) {
            const int *failRow = &m_dense[size_t(m_states[size_t(s)].fail) * size_t(m_classes)];
            std::copy(failRow, failRow + m_classes, row);
        }
        const State &st = m_states[size_t(s)];
        for (int k = st.firstEdge; k < st.firstEdge + st.edgeCount; ++k)
            row[m_edges[size_t(k)].cls] = m_edges[size_t(k)].code;
    }
}
