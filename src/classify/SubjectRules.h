#pragma once

#include "MarkRun.h"
#include "MatchMemo.h"
#include "RuleIndex.h"

#include <vector>

class TRuleTable;

// The subject rules (`qMarkThisSubject`): rows 1 down to the first without a
// "What", tested in row order; a matching row counts a hit, and outside
// explanation mode the first matching delete row ends the scan.
class SubjectRules
{
public:
    explicit SubjectRules(TRuleTable &table) : m_table(table) {}

    // useIndex off: every row is tested in turn. Both ways give the same
    // outcome, hits and reasons.
    MarkOutcome qMarkThisSubject(MarkRun &run, const QString &subject, bool useIndex);
    // Forgets the matches kept for the subjects seen so far.
    void forget() { m_memo.clear(); }

private:
    struct Rule
    {
        QString what, pattern; // the pattern empty for the operators without one
        bool caseSensitive = false;
        bool isDelete = false;
    };
    void ensureCompiled();

    TRuleTable &m_table;
    quint64 m_version = ~quint64(0);
    std::vector<Rule> m_rules; // by row
    RuleIndex m_index;
    MatchMemo<QString, std::vector<int>> m_memo; // subject: its matching rows, in order
};
