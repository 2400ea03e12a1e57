#pragma once

#include "ReasonLines.h"

#include <QString>

class TRuleTable;

// One message's pass through the marking pipeline: the mark as the steps
// leave it and the reasons they give. Each step reads the message from the
// list and writes here.
struct MarkRun
{
    int index = -1;
    bool explain = false;
    int mark = -1;
    int remembered = -1; // the mark before an explanation
    ReasonLines why;
    QString pendingDomain; // waiting for the name system's answer
    bool finished = false; // the white list or the white-list-only option decided
    double learned = -1;   // the learned score when it was computed

    // Outside explanation mode a check mark ends the tests for the message.
    bool furtherTestsRun() const { return explain || mark != 0; }
};

// What one rule step found.
struct MarkOutcome
{
    bool matched = false;
    bool isDelete = false;
};

// One match of a rule row, as it is reported: the row it counts for, its
// order among the matches of that row (header lines, the To and X-Rcpt-To
// checks), and the reason line's parts.
struct RuleMatch
{
    int row = 0;
    int seq = 0;
    bool isDelete = false;
    QString name, condition, pattern;
    bool caseSensitive = false;
};

namespace MarkSteps {

// Reports a match, counts its hit (not in explanation mode) and folds it into
// outcome; true when the scan ends here, a delete row outside explanation mode.
bool onMatch(MarkRun &run, TRuleTable &table, const RuleMatch &match, MarkOutcome &outcome);
// The same for a match whose reason line is not wanted (outside explanation mode).
bool onHit(MarkRun &run, TRuleTable &table, int row, bool isDelete, MarkOutcome &outcome);
// A question mark never replaces a check mark.
void apply(MarkRun &run, const MarkOutcome &outcome);

} // namespace MarkSteps
