#include "MarkRun.h"

#include "TRuleTable.h"

namespace MarkSteps {

bool onMatch(MarkRun &run, TRuleTable &table, const RuleMatch &match, MarkOutcome &outcome)
{
    outcome.matched = true;
    outcome.isDelete = outcome.isDelete || match.isDelete;
    if (!run.explain)
        table.BumpUpGrid(match.row);
    run.why.whyAdd(match.isDelete, match.name, match.condition, match.pattern, match.caseSensitive);
    return match.isDelete && !run.explain;
}

void apply(MarkRun &run, const MarkOutcome &outcome)
{
    if (!outcome.matched)
        return;
    if (outcome.isDelete)
        run.mark = 0;
    else if (run.mark != 0)
        run.mark = 1;
}

} // namespace MarkSteps
