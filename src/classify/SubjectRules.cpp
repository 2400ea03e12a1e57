/*
 * Tests a subject line against the subject rule table. Column 1 names the operator, 2 holds the
 * pattern, 3 holds "Yes" for case-sensitive and 4 holds "Yes" for a delete rule. The indexed path
 * keeps a compiled RuleIndex and the rows as Rule entries, recompiled only when the table's rule
 * version changes, and remembers each subject's sorted matching rows. The plain path tests each
 * row with MatchText::matchRule. Each match goes to MarkSteps, whose result decides whether the
 * scan stops.
 */
#include "SubjectRules.h"

#include "MatchText.h"
#include "TRuleTable.h"

#include <algorithm>

using MatchText::Op;

namespace {

Op subjectOp(QStringView label)
{
    const Op op = MatchText::opFromLabel(label);
    // Operators that take a pattern are kept, as are the blank, uppercase and three-spaces tests;
    // any other label becomes None and its row never matches.
    return (MatchText::needsPattern(op) || op == Op::IsBlank || op == Op::IsUppercase ||
            op == Op::ThreeSpaces)
               ? op
               : Op::None;
}

} // namespace

void SubjectRules::ensureCompiled()
{
    // m_version starts at all ones, so the first call compiles. After that, only a change of the
    // table's rule version recompiles and drops the memo, whose rows would otherwise be stale.
    if (m_version == m_table.ruleVersion())
        return;
    m_version = m_table.ruleVersion();
    m_memo.clear();
    // Placeholder for heading row 0, so m_rules[row] is the rule at that table row.
    m_rules.assign(1, {});
    m_index = RuleIndex();
    for (int row = 1; row < m_table.rows() && !m_table.cell(row, 1).isEmpty(); ++row) {
        const Op op = subjectOp(m_table.cell(row, 1));
        const bool cs = m_table.cell(row, 3) == u"Yes";
        const QString pattern = m_table.cell(row, 2);
        m_rules.push_back({m_table.cell(row, 1), MatchText::needsPattern(op) ? pattern : QString(), cs,
                           m_table.cell(row, 4) == u"Yes"});
        m_index.add(row, op, pattern, cs);
    }
    m_index.build();
}

MarkOutcome SubjectRules::qMarkThisSubject(MarkRun &run, const QString &subject, bool useIndex)
{
    MarkOutcome outcome;
    if (useIndex) {
        ensureCompiled();
        const std::vector<int> &rows = m_memo.get(subject, [&](std::vector<int> &found) {
            // The subject is passed as both the plain and the structured text, as the plain path
            // does.
            m_index.query(subject, subject, found);
            std::sort(found.begin(), found.end());
        });
        for (int row : rows) {
            const Rule &r = m_rules[size_t(row)];
            if (run.explain ? MarkSteps::onMatch(run, m_table,
                                                 {row, 0, r.isDelete, QStringLiteral("Subject"), r.what,
                                                  r.pattern, r.caseSensitive},
                                                 outcome)
                            : MarkSteps::onHit(run, m_table, row, r.isDelete, outcome))
                break;
        }
        return outcome;
    }
    for (int row = 1; row < m_table.rows(); ++row) {
        const QString what = m_table.cell(row, 1);
        if (what.isEmpty())
            break;
        const Op op = subjectOp(what);
        const QString pattern = m_table.cell(row, 2);
        const bool caseSensitive = m_table.cell(row, 3) == u"Yes";
        if (op == Op::None || !MatchText::matchRule(op, subject, subject, pattern, caseSensitive))
            continue;
        const RuleMatch match{row,
                              0,
                              m_table.cell(row, 4) == u"Yes",
                              QStringLiteral("Subject"),
                              what,
                              MatchText::needsPattern(op) ? pattern : QString(),
                              caseSensitive};
        if (MarkSteps::onMatch(run, m_table, match, outcome))
            break;
    }
    return outcome;
}
