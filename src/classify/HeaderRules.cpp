#include "HeaderRules.h"

#include "MatchText.h"
#include "TRuleTable.h"
#include "mail/HeaderBlock.h"
#include "mail/MailText.h"

#include <algorithm>

using MatchText::Op;

namespace {

Op headerOp(QStringView label)
{
    const Op op = MatchText::opFromLabel(label);
    return MatchText::needsPattern(op) ? op : Op::None;
}

bool isHeaderSpecial(QStringView what)
{
    return what == u"To does not contain" || what == u"Sender";
}

// needle occurs in hay, ignoring case; an empty needle occurs nowhere.
bool holds(const QString &hay, const QString &needle)
{
    return !needle.isEmpty() && MatchText::fold(hay).contains(MatchText::fold(needle));
}

} // namespace

void HeaderRules::ensureCompiled()
{
    if (m_version == m_table.ruleVersion())
        return;
    m_version = m_table.ruleVersion();
    m_rules.assign(1, {});
    m_special.clear();
    m_index = RuleIndex();
    for (int row = 1; row < m_table.rows() && !m_table.cell(row, 1).isEmpty(); ++row) {
        const QString what = m_table.cell(row, 1);
        const bool cs = m_table.cell(row, 3) == u"Yes";
        m_rules.push_back({what, m_table.cell(row, 2), cs, m_table.cell(row, 4) == u"Yes"});
        if (isHeaderSpecial(what))
            m_special.push_back(row);
        else
            m_index.add(row, headerOp(what), m_table.cell(row, 2), cs);
    }
    m_index.build();
}

void HeaderRules::rowMatches(int row, const HeaderBlock &header, int mailbox, std::optional<Values> &values,
                             std::vector<RuleMatch> &matches, bool operatorRows) const
{
    const auto value = [&]() -> const Values & {
        if (!values) {
            const QString to = header.value(u"To");
            values = Values{to, header.value(u"X-Rcpt-To"), header.value(u"Reply-to"),
                            MailText::splitAddress(header.value(u"From")).address,
                            MailText::splitAddress(to).address};
        }
        return *values;
    };
    const QString what = m_table.cell(row, 1);
    const QString second = m_table.cell(row, 2);
    const bool caseSensitive = m_table.cell(row, 3) == u"Yes";
    const bool isDelete = m_table.cell(row, 4) == u"Yes";
    if (what == u"To does not contain") {
        // "address - MailBox #N"; a row without a mailbox number applies nowhere.
        static const QString marker = QStringLiteral(" - MailBox #");
        const qsizetype at = second.lastIndexOf(marker);
        bool ok = false;
        const int number = at < 0 ? 0 : QStringView(second).mid(at + marker.size()).trimmed().toInt(&ok);
        if (!ok || number < 1 || number != mailbox)
            return;
        const QString address = second.left(at);
        const QString &to = value().to;
        if (!to.isEmpty() && !MatchText::fold(to).contains(MatchText::fold(address)))
            matches.push_back({row, 0, isDelete, QStringLiteral("Header \"") + to + u'"',
                               QStringLiteral("To does not contain"), address, caseSensitive});
        const QString &rcpt = value().rcpt;
        if (!rcpt.isEmpty() && !MatchText::fold(rcpt).contains(MatchText::fold(address)))
            matches.push_back({row, 1, isDelete, QStringLiteral("Header \"") + rcpt + u'"',
                               QStringLiteral("X-Rctp-To does not contain"), address, caseSensitive});
        return;
    }
    if (what == u"Sender") {
        const QString &from = value().fromAddress;
        if (second == u"does not match Reply-to") {
            const QString &reply = value().replyTo;
            if (!reply.isEmpty() && !holds(reply, from) && !holds(from, reply))
                matches.push_back({row, 0, isDelete, QStringLiteral("Header"), QStringLiteral("Sender"),
                                   reply + QStringLiteral(" does not match Reply-to ") + from,
                                   caseSensitive});
        } else {
            const QString &to = value().toAddress;
            if (!to.isEmpty() && (holds(to, from) || holds(from, to)))
                matches.push_back({row, 0, isDelete, QStringLiteral("Header"), QStringLiteral("Sender"),
                                   to + QStringLiteral(" equals To field ") + from, caseSensitive});
        }
        return;
    }
    if (!operatorRows)
        return;
    const Op op = headerOp(what);
    if (op == Op::None)
        return;
    const QStringList &lines = header.lines();
    for (int i = 0; i < lines.size(); ++i) {
        if (MatchText::matchOp(op, lines.at(i), second, caseSensitive))
            matches.push_back({row, i, isDelete, QStringLiteral("Header"), what, second, caseSensitive});
    }
}

MarkOutcome HeaderRules::qMarkThisHeader(MarkRun &run, const HeaderBlock &header, int mailbox, bool useIndex)
{
    MarkOutcome outcome;
    std::vector<RuleMatch> matches;
    std::optional<Values> values;
    if (useIndex) {
        ensureCompiled();
        const QStringList &lines = header.lines();
        if (!m_index.isEmpty()) {
            std::vector<int> rows;
            for (int i = 0; i < lines.size(); ++i) {
                rows.clear();
                m_index.query(lines.at(i), lines.at(i), rows);
                for (int row : rows) {
                    const Rule &r = m_rules[size_t(row)];
                    matches.push_back(
                        {row, i, r.isDelete, QStringLiteral("Header"), r.what, r.pattern, r.caseSensitive});
                }
            }
        }
        for (int row : m_special)
            rowMatches(row, header, mailbox, values, matches, false);
        std::sort(matches.begin(), matches.end(), [](const RuleMatch &a, const RuleMatch &b) {
            return a.row != b.row ? a.row < b.row : a.seq < b.seq;
        });
        for (const RuleMatch &match : matches) {
            if (MarkSteps::onMatch(run, m_table, match, outcome))
                break;
        }
        return outcome;
    }
    for (int row = 1; row < m_table.rows(); ++row) {
        if (m_table.cell(row, 1).isEmpty())
            break;
        matches.clear();
        rowMatches(row, header, mailbox, values, matches, true);
        for (const RuleMatch &match : matches) {
            if (MarkSteps::onMatch(run, m_table, match, outcome))
                return outcome;
        }
    }
    return outcome;
}
