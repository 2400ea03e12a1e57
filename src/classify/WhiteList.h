#pragma once

#include "MatchMemo.h"
#include "mail/HeaderBlock.h"

#include <QtGlobal>

#include <utility>

struct MarkRun;
struct MessageRow;
class TRuleTable;

// The white list (exceptions): rows 1 to the last in order, rows without a
// "What" skipped; the first matching row counts a hit and gives the message
// its picture, and nothing else is tested for that message.
class WhiteList
{
public:
    explicit WhiteList(TRuleTable &table) : m_table(table) {}

    // True when a row accepts the message; picture is then that row's
    // picture, always a white-list one (3 to 14).
    bool qIsInException(const MessageRow &message, MarkRun &run, int &picture);
    // Forgets the rows kept for the messages seen so far.
    void forget() { m_memo.clear(); }

private:
    // The first row that accepts the message, 0 for none. In explanation
    // mode that row gives its reason lines: every matching line of an "Any
    // Header" row.
    int acceptingRow(const MessageRow &message, MarkRun &run) const;

    TRuleTable &m_table;
    quint64 m_version = ~quint64(0);
    // By header: a check marks each message twice. The block is held so
    // that its identity stays its own.
    MatchMemo<const void *, std::pair<HeaderBlock, int>> m_memo;
};
