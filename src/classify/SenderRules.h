#pragma once

#include "MarkRun.h"
#include "MatchMemo.h"
#include "RuleIndex.h"

#include <vector>

class TRuleTable;
struct MessageRow;

// The sender rules (`qmarkThisSender`): as the subject rules, on the text
// `senderText` gives for each row's "What", never case-sensitive.
class SenderRules
{
public:
    explicit SenderRules(TRuleTable &table) : m_table(table) {}

    MarkOutcome qmarkThisSender(MarkRun &run, const MessageRow &message, bool useIndex);
    // Forgets the matches kept for the senders seen so far.
    void forget() { m_memo.clear(); }

private:
    struct Rule
    {
        int kind = 0; // 0 e-mail address, 1 domain name, 2 real name
        QString condition, pattern;
        bool isDelete = false;
    };
    void ensureCompiled();

    TRuleTable &m_table;
    quint64 m_version = ~quint64(0);
    std::vector<Rule> m_rules; // by row
    RuleIndex m_index[3];      // by kind
    // Address and real name: the matching rows, in order.
    MatchMemo<std::pair<QString, QString>, std::vector<int>> m_memo;
};
