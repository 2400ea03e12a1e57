#pragma once

struct MarkRun;
struct MessageRow;
class TRuleTable;

// The white list (exceptions): rows 1 to the last in order, rows without a
// "What" skipped; the first matching row counts a hit and gives the message
// its picture, and nothing else is tested for that message.
namespace WhiteList {

// True when a row accepts the message; picture is then that row's picture,
// always a white-list one (3 to 14).
bool qIsInException(TRuleTable &table, const MessageRow &message, MarkRun &run, int &picture);

} // namespace WhiteList
