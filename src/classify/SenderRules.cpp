/*
 * Matches a message's sender address and real name against the sender rule table and passes each
 * hit or deletion to MarkSteps. Rows are read from row 1 down to the first row with an empty
 * "What". Column 1 chooses which sender text is tested, 2 holds the condition, 3 the pattern, and
 * 4 holds "Yes" for a delete rule. The indexed path compiles the table into one RuleIndex per
 * kind, rebuilt only when the table's rule version changes, and keeps the matching rows for each
 * address and real-name pair. The plain path tests each row directly.
 */
#include "SenderRules.h"

#include "MatchText.h"
#include "TRuleTable.h"
#include "mail/MessageList.h"

#include <algorithm>

using MatchText::Op;

namespace {

Op senderOp(QStringView label)
{
    // Sender rules treat the three-spaces operator as no operator, so such rows never match.
    const Op op = MatchText::opFromLabel(label);
    return op == Op::ThreeSpaces ? Op::None : op;
}

// Any "What" other than the two names below, including "E-mail address" and unknown text, is kind
// 0.
int senderKind(QStringView what)
{
    if (what == u"Domain name")
        return 1;
    if (what == u"Real name")
        return 2;
    return 0;
}

QStringView kindWhat(int kind)
{
    return kind == 1 ? QStringView(u"Domain name")
                     : (kind == 2 ? QStringView(u"Real name") : QStringView(u"E-mail address"));
}

} // namespace

void SenderRules::ensureCompiled()
{
    if (m_version == m_table.ruleVersion())
        return;
    m_version = m_table.ruleVersion();
    m_memo.clear();
    // Slot 0 is an empty placeholder, so m_rules is indexed by table row; row 0 is the heading
    // row.
    m_rules.assign(1, {});
    for (RuleIndex &index : m_index)
        index = RuleIndex();
    for (int row = 1; row < m_table.rows() && !m_table.cell(row, 1).isEmpty(); ++row) {
        const QString condition = m_table.cell(row, 2);
        const Op op = senderOp(condition);
        const QString pattern = m_table.cell(row, 3);
        const int kind = senderKind(m_table.cell(row, 1));
        m_rules.push_back({kind, condition, MatchText::needsPattern(op) ? pattern : QString(),
                           m_table.cell(row, 4) == u"Yes"});
        // Each kind's index holds only its own rows, and sender rules are never case-sensitive.
        m_index[kind].add(row, op, pattern, false);
    }
    for (RuleIndex &index : m_index)
        index.build();
}

MarkOutcome SenderRules::qmarkThisSender(MarkRun &run, const MessageRow &message, bool useIndex)
{
    MarkOutcome outcome;
    if (useIndex) {
        ensureCompiled();
        const auto find = [&](std::vector<int> &rows) {
            for (int kind = 0; kind < 3; ++kind) {
                if (m_index[kind].isEmpty())
                    continue;
                const MatchText::SenderText st =
                    MatchText::senderText(kindWhat(kind), message.sender, message.realName);
                m_index[kind].query(st.text, st.structText, rows);
            }
            // Each kind's query appends its own rows, so sorting restores table order and the
            // earliest matching row is handled first, as in the plain path.
            std::sort(rows.begin(), rows.end());
        };
        const std::vector<int> &rows = m_memo.get({message.sender, message.realName}, find);
        for (int row : rows) {
            const Rule &r = m_rules[size_t(row)];
            // Outside explanation mode only the row and delete flag go to onHit; either call
            // returning true ends the scan.
            if (run.explain ? MarkSteps::onMatch(run, m_table,
                                                 {row, 0, r.isDelete, kindWhat(r.kind).toString(),
                                                  r.condition, r.pattern, false},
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
        const QString condition = m_table.cell(row, 2);
        const Op op = senderOp(condition);
        const QString pattern = m_table.cell(row, 3);
        const MatchText::SenderText st = MatchText::senderText(what, message.sender, message.realName);
        // A row with no usable operator is skipped rather than ending the scan.
        if (op == Op::None || !MatchText::matchRule(op, st.text, st.structText, pattern, false))
            continue;
        const RuleMatch match{row,      0,         m_table.cell(row, 4) == u"Yes",
                              st.label, condition, MatchText::needsPattern(op) ? pattern : QString(),
                              false};
        if (MarkSteps::onMatch(run, m_table, match, outcome))
            break;
    }
    return outcome;
}
