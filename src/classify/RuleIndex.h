#pragma once

#include "MatchText.h"

#include <QHash>
#include <QString>

#include <map>
#include <memory>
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
    struct Side
    {
        std::unique_ptr<Automaton> contains;
        QHash<QString, std::vector<int>> words;
        QHash<QString, std::vector<int>> equals;
        std::map<qsizetype, QHash<QString, std::vector<int>>> prefixes;
        std::map<qsizetype, QHash<QString, std::vector<int>>> suffixes;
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
