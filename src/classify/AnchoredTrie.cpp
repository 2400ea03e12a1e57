#include "AnchoredTrie.h"

#include <algorithm>

// Collects patterns in a FoldedTrie, then build() flattens it into one node array and one edge
// array with each node's edges sorted by character, so child() can binary-search them. Every add
// must come before build, which empties the adding trie.
int AnchoredTrie::add(QStringView pattern)
{
    // An output slot below zero has no pattern yet, so a repeated pattern keeps the number it got
    // first.
    int &id = m_adding.output[size_t(m_adding.insert(pattern, m_end == End::Finish))];
    if (id < 0)
        id = m_patterns++;
    return id;
}

void AnchoredTrie::build()
{
    m_nodes.assign(m_adding.edges.size(), {});
    m_edges.clear();
    for (size_t node = 0; node < m_adding.edges.size(); ++node) {
        std::vector<Edge> &edges = m_adding.edges[node];
        std::sort(edges.begin(), edges.end(), [](const Edge &a, const Edge &b) { return a.c < b.c; });
        m_nodes[node] = {int(m_edges.size()), int(edges.size()), m_adding.output[node]};
        m_edges.insert(m_edges.end(), edges.begin(), edges.end());
    }
    m_adding = {};
}

int AnchoredTrie::child(int node, char16_t c) const
{
    const Node &nd = m_nodes[size_t(node)];
    const Edge *first = m_edges.data() + nd.firstEdge;
    const Edge *last = first + nd.edgeCount;
    // Binary search over the node's sorted edges; -1 when no edge matches, which ends the walk.
    const Edge *it = std::lower_bound(first, last, c, [](const Edge &e, char16_t x) { return e.c < x; });
    return (it != last && it->c == c) ? it->child : -1;
}
