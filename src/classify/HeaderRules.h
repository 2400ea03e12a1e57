#pragma once

#include "LineMatches.h"
#include "MarkRun.h"
#include "MatchMemo.h"
#include "RuleIndex.h"
#include "mail/HeaderBlock.h"

#include <climits>
#include <functional>
#include <optional>
#include <vector>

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
    // Forgets the matches kept for the headers seen so far.
    void forget() { m_memo.clear(); }

    // What marking a header counts: the rows matched before the first delete
    // row, each with its number of matching lines, and that delete row.
    // The hits are packed as the gaps between the rows, in ascending order,
    // and the counts, seven bits to a byte: a message can match hundreds of
    // rows, and a listing holds thousands of messages.
    struct Tally
    {
        HeaderBlock header; // held, so that its identity stays its own
        int mailbox = 0;
        quint64 version = 0; // the rules' version it was counted under
        std::vector<uint8_t> hits;
        int stop = INT_MAX;
    };

private:
    // A scan's working space: one per thread that scans.
    struct Scratch
    {
        std::vector<int> counts; // by row, zero between tallies
        std::vector<int> touched;
        RuleIndex::Seen seen;
        LineMatches lines;
        std::vector<int> lineRows;
        std::vector<uint8_t> packed;
    };

public:
    // Counts the matches of headers on a thread of its own, ahead of their
    // marking, while the marking thread goes on with the messages before
    // them. Made on the marking thread, which leaves the rules as they are
    // while a counter counts; a tally counted under other rules is dropped.
    class Counter
    {
    public:
        Tally count(const HeaderBlock &header, int mailbox)
        {
            return m_rules->count(header, mailbox, m_scratch);
        }

    private:
        friend class HeaderRules;
        explicit Counter(const HeaderRules &rules) : m_rules(&rules) {}
        const HeaderRules *m_rules;
        Scratch m_scratch;
    };
    Counter counter();
    // A tally of a counter: marking its header then reads it in place of a scan.
    void counted(Tally tally);

private:
    enum class Kind { Operator, ToNotContain, SenderReply, SenderTo };
    struct Rule
    {
        Kind kind = Kind::Operator;
        QString what, pattern; // for "To does not contain" the address alone
        QString foldedPattern; // "To does not contain": the address as it is compared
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
        bool replyDiffers = false; // "Sender" "does not match Reply-to"
        bool senderIsTo = false;   // "Sender" "equals To field"
    };
    static Values readValues(const HeaderBlock &header);
    void ensureCompiled();
    // The plain scan: the matches of one row, appended in their order.
    void rowMatches(int row, const HeaderBlock &header, int mailbox, std::optional<Values> &values,
                    std::vector<RuleMatch> &matches) const;
    // Calls found(row, seq) for each match of the indexed scan: seq is the
    // line's index, or which of the special row's values matched. values,
    // when given, gets the special rows' values.
    template <typename F>
    void findMatches(const HeaderBlock &header, int mailbox, Scratch &scratch, F &&found,
                     std::optional<Values> *values = nullptr) const;
    void specialMatches(const Values &values, int mailbox,
                        const std::function<void(int row, int seq)> &found) const;
    Tally count(const HeaderBlock &header, int mailbox, Scratch &scratch) const;
    RuleMatch reported(int row, int seq, const Values &values) const;

    TRuleTable &m_table;
    quint64 m_version = ~quint64(0);
    std::vector<Rule> m_rules;  // by row
    RuleIndex m_index;          // the operator rows
    std::vector<int> m_special; // rows of the special kinds
    // By header block and mailbox.
    MatchMemo<std::pair<const void *, int>, Tally> m_memo;
    Scratch m_scratch;
};
