#pragma once

#include "FoldedAutomaton.h"

#include <QStringView>

#include <vector>

// Finds the patterns a text begins with (or, built from the patterns' ends,
// ends with) by walking a trie from that end of the text, compared
// case-folded as FoldedAutomaton compares. A walk stops where the text leaves
// every pattern, so its cost is the length of the longest pattern the text
// shares an end with, whatever the number of patterns; rules that want their
// pattern at the start or the end of a header line are found this way
// without going through every occurrence of it inside other lines.
class AnchoredTrie
{
public:
    enum class End { Start, Finish };
    explicit AnchoredTrie(End end = End::Start) : m_end(end) {}

    // A pattern's number; the same folded text gives the same number. The
    // pattern must not be empty.
    int add(QStringView pattern);
    // Call after the last add.
    void build();
    bool isEmpty() const { return m_patterns == 0; }
    int patternCount() const { return m_patterns; }

    // Calls found(id, length) for every pattern at the trie's end of text,
    // shortest first.
    template <typename F> void walk(QStringView text, F &&found) const
    {
        if (m_patterns == 0)
            return;
        const qsizetype n = text.size();
        int node = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = m_end == End::Start ? text[i] : text[n - 1 - i];
            node = child(node, FoldedAutomaton::fold(c.unicode()));
            if (node < 0)
                return;
            if (const int id = m_nodes[size_t(node)].output; id >= 0)
                found(id, i + 1);
        }
    }

private:
    struct Node
    {
        int firstEdge = 0;
        int edgeCount = 0;
        int output = -1; // the pattern ending here, -1 none
    };
    using Edge = FoldedTrie::Edge;
    int child(int node, char16_t c) const;

    End m_end;
    int m_patterns = 0;
    FoldedTrie m_adding; // until build
    std::vector<Node> m_nodes;
    std::vector<Edge> m_edges; // sorted by character within a node
};
