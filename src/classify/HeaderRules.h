#pragma once

#include "MarkRun.h"
#include "RuleIndex.h"

#include <optional>
#include <vector>

class HeaderBlock;
class TRuleTable;

// The header rules (`qMarkThisHeader`): rows 1 down to the first without a
// "What". Operator rows test every stored header line; the special rows
// ("To does not contain", "Sender") compare header values. Matches count and
// report in row order, the lines of one row in header order; outside
// explanation mode the first delete match ends the scan.
class HeaderRules
{
public:
    explicit HeaderRules(TRuleTable &table) : m_table(table) {}

    // mailbox: the number of the mailbox being checked, for the
    // "To does not contain" rows.
    MarkOutcome qMarkThisHeader(MarkRun &run, const HeaderBlock &header, int mailbox, bool useIndex);

private:
    struct Rule
    {
        QString what, pattern;
        bool caseSensitive = false;
        bool isDelete = false;
    };
    // The header values the special rows compare, read once per message
    // however many such rows there are.
    struct Values
    {
        QString to, rcpt, replyTo, fromAddress, toAddress;
    };
    void ensureCompiled();
    // The matches of one row, appended in their order. Operator rows only when
    // operatorRows; the index finds those otherwise.
    void rowMatches(int row, const HeaderBlock &header, int mailbox, std::optional<Values> &values,
                    std::vector<RuleMatch> &matches, bool operatorRows) const;

    TRuleTable &m_table;
    quint64 m_version = ~quint64(0);
    std::vector<Rule> m_rules; // by row
    RuleIndex m_index;
    std::vector<int> m_special; // rows of the special kinds
};
