#include "AnchoredTrie.h"

#include <algorithm>

int AnchoredTrie::add(QStringView pattern)
{
    int node = 0;
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = m_end == End::Start ? pattern[i] : pattern[n - 1 - i];
        const char16_t c = FoldedAutomaton::fold(ch.unicode());
        std::vector<Edge> &edges = m_adding[size_t(node)];
        const auto it = std::find_if(edges.begin(), edges.end(), [c](const Edge &e) { return e.c == c; });
        if (it != edges.end()) {
            node = it->child;
            continue;
        }
        const int next = int(m_nodes.size());
        edges.push_back({c, next});
        m_adding.emplace_back();
        m_nodes.emplace_back();
        node = next;
    }
    int &id = m_nodes[size_t(node)].output;
    if (id < 0)
        id = m_patterns++;
    return id;
}

void AnchoredTrie::build()
{
    m_edges.clear();
    for (size_t node = 0; node < m_adding.size(); ++node) {
        std::vector<Edge> &edges = m_adding[node];
        std::sort(edges.begin(), edges.end(), [](const Edge &a, const Edge &b) { return a.c < b.c; });
        m_nodes[node].firstEdge = int(m_edges.size());
        m_nodes[node].edgeCount = int(edges.size());
        m_edges.insert(m_edges.end(), edges.begin(), edges.end());
    }
    m_adding = {};
}

int AnchoredTrie::child(int node, char16_t c) const
{
    const Node &nd = m_nodes[size_t(node)];
    const Edge *first = m_edges.data() + nd.firstEdge;
    const Edge *last = first + nd.edgeCount;
    const Edge *it = std::lower_bound(first, last, c, [](const Edge &e, char16_t x) { return e.c < x; });
    return (it != last && it->c == c) ? it->child : -1;
}
