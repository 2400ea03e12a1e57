/*
 * Finds the first white-list row that accepts a message and reports the row's picture.
 * acceptingRow scans rows from 1 down and tests column 0 ("What") against the sender, the real
 * name, the subject, every header line, or one named header; on a match it records the reason in
 * run.why. qIsInException keeps each header's result in m_memo until the table's rule version
 * changes. It then counts a hit and maps the row's stored index to a white-list picture.
 */
#include "WhiteList.h"

#include "MarkRun.h"
#include "MatchText.h"
#include "TRuleTable.h"
#include "mail/MessageList.h"

#include <optional>

int WhiteList::acceptingRow(const MessageRow &message, MarkRun &run) const
{
    TRuleTable &table = m_table;
    // Folded when a row first needs them.
    std::optional<QString> address, realName;
    // The sender and real name are each folded at most once per call, and only if some row needs
    // them; later rows reuse the kept copy.
    const auto foldedOnce = [](std::optional<QString> &kept, const QString &text) -> const QString & {
        if (!kept)
            kept = MatchText::fold(text);
        return *kept;
    };
    for (int row = 1; row < table.rows(); ++row) {
        const QString what = table.cell(row, 0);
        if (what.isEmpty())
            continue;
        const QString condition = table.cell(row, 1);
        const QString pattern = table.cell(row, 2);
        const bool caseSensitive = table.cell(row, 3) == u"Yes";
        bool matched = false;
        // These three kinds use neither the condition nor the case column. A domain matches as a
        // suffix of the folded sender, and an address or real name as a prefix; the reason is
        // always recorded as "Equals".
        if (what == u"Domain name" || what == u"E-mail address" || what == u"Real name") {
            const QString folded = MatchText::fold(pattern);
            if (what == u"Domain name")
                matched = foldedOnce(address, message.sender).endsWith(folded);
            else if (what == u"E-mail address")
                matched = foldedOnce(address, message.sender).startsWith(folded);
            else
                matched = foldedOnce(realName, message.realName).startsWith(folded);
            if (matched)
                run.why.whyExcept(what, QStringLiteral("Equals"), pattern, false);
        } else if (what == u"Subject") {
            matched = MatchText::matchText(condition, message.subject, pattern, caseSensitive);
            if (matched)
                run.why.whyExcept(what, condition, pattern, caseSensitive);
        } else if (what == u"Any Header") {
            const MatchText::Op op = MatchText::opFromLabel(condition);
            QString buffer;
            // Each header line is tested in turn. Outside explanation mode the first matching line
            // ends the search; in explanation mode every matching line adds a reason.
            for (qsizetype i = 0; i < message.header.lineCount(); ++i) {
                const QStringView line = message.header.line(i, buffer);
                if (!MatchText::matchOp(op, line, pattern, caseSensitive))
                    continue;
                matched = true;
                run.why.whyExcept(QStringLiteral("Any Header ") + line, condition, pattern, caseSensitive);
                if (!run.explain)
                    break;
            }
        } else {
            // Any other "What" names a header: "Reply-To:" and " Reply-To " both look up Reply-To,
            // because the name is trimmed and one trailing colon is dropped.
            QStringView name = QStringView(what).trimmed();
            if (name.endsWith(u':'))
                name.chop(1);
            const QString value = message.header.value(name.trimmed());
            matched = MatchText::matchText(condition, value, pattern, caseSensitive);
            if (matched)
                run.why.whyExcept(what + u' ' + value, condition, pattern, caseSensitive);
        }
        if (matched)
            return row;
    }
    // Row 0 holds the headings, so 0 can safely mean that no row accepts the message.
    return 0;
}

bool WhiteList::qIsInException(const MessageRow &message, MarkRun &run, int &picture)
{
    // Every rule edit bumps ruleVersion, so results kept for an older version are dropped before
    // any lookup.
    if (m_version != m_table.ruleVersion()) {
        m_version = m_table.ruleVersion();
        m_memo.clear();
    }
    // Kept by header outside explanation mode; a message without a header
    // (all such share one identity) is tested each time.
    const bool kept = !run.explain && message.header.identity();
    // A memo hit skips acceptingRow, which would leave run.why without reasons; explanation mode
    // therefore always scans.
    const int row = !kept ? acceptingRow(message, run)
                          : m_memo
                                .get(message.header.identity(),
                                     [&](std::pair<HeaderBlock, int> &made) {
                                         made = {message.header, acceptingRow(message, run)};
                                     })
                                .second;
    if (row == 0)
        return false;
    // Explanation runs count no hits, so explaining a message leaves the hit counts unchanged.
    if (!run.explain)
        m_table.BumpUpGrid(row);
    // Only a white-list picture: an index of 0 to 2 here would delete the
    // very mail the row protects.
    const int index = m_table.exceptPictureIndex(row);
    // For example, a stored index of 1 or 15, or an empty column 6, gives picture 3, while 7 stays
    // 7.
    picture = (index >= 3 && index <= 14) ? index : 3;
    return true;
}
