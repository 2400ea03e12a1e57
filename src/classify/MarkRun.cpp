/*
 * Folds each rule match into a MarkOutcome, where a delete stays set once seen, and apply turns
 * that outcome into the message's mark.
 */
#include "MarkRun.h"

#include "TRuleTable.h"

namespace MarkSteps {

bool onHit(MarkRun &run, TRuleTable &table, int row, bool isDelete, MarkOutcome &outcome)
{
    outcome.matched = true;
    outcome.isDelete = outcome.isDelete || isDelete;
    if (!run.explain)
        table.BumpUpGrid(row);
    return isDelete && !run.explain;
}

bool onMatch(MarkRun &run, TRuleTable &table, const RuleMatch &match, MarkOutcome &outcome)
{
    const bool ends = onHit(run, table, match.row, match.isDelete, outcome);
    run.why.whyAdd(match.isDelete, match.name, match.condition, match.pattern, match.caseSensitive);
    return ends;
}

void apply(MarkRun &run, const MarkOutcome &outcome)
{
    if (!outcome.matched)
        return;
    // For example, a non-delete match turns -1 into 1, but a mark already at 0 stays 0.
    if (outcome.isDelete)
        run.mark = 0;
    else if (run.mark != 0)
        run.mark = 1;
}

} // namespace MarkSteps
