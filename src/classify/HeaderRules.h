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
    enum class Kind { Operator, ToNotContain, SenderReply, SenderTo };
    struct Rule
    {
        Kind kind = Kind::Operator;
        QString what, pattern; // for "To does not contain" the address alone
        int mailbox = -1;      // "To does not contain": the row's mailbox, -1 for none
        bool caseSensitive = false;
        bool isDelete = false;
    };
    // The header values the special rows compare, read once per message
    // however many such rows there are.
    struct Values
    {
        QString to, rcpt, replyTo, fromAddress, toAddress;
        QString foldedTo, foldedRcpt;
    };
    static Values readValues(const HeaderBlock &header);
    void ensureCompiled();
    // The plain scan: the matches of one row, appended in their order.
    void rowMatches(int row, const HeaderBlock &header, int mailbox, std::optional<Values> &values,
                    std::vector<RuleMatch> &matches) const;
    // The indexed scan: each match as its row and its order in the row.
    void findMatches(const HeaderBlock &header, int mailbox);
    RuleMatch reported(int row, int seq, const Values &values) const;

    TRuleTable &m_table;
    quint64 m_version = ~quint64(0);
    std::vector<Rule> m_rules;  // by row
    RuleIndex m_index;          // the operator rows
    std::vector<int> m_special; // rows of the special kinds
    std::vector<std::pair<int, int>> m_found;
    std::optional<Values> m_values;
};
