/*
 * Turns the rows a user selected in the message list into spam-rule entries. Each command first
 * narrows the selection to existing, sorted, distinct rows, calling nothingSelected when none is
 * left. It then reads those rows' senders and hands them to RuleMaker for the matching table in
 * the settings. Finally it saves the settings and marks the list again through remarkAll. A save
 * failure goes to the messages as an error; a learning failure and senders without a country
 * ending go as warnings.
 */
#include "ListRuleCommands.h"

#include "UserDecisions.h"
#include "classify/SpamSettings.h"
#include "core/Messages.h"
#include "mail/MessageList.h"

#include <algorithm>

QList<int> ListRuleCommands::rowsInListOrder(const QList<int> &selected) const
{
    QList<int> rows;
    for (int r : selected)
        if (r >= 0 && r < m_p.list.count())
            rows.append(r);
    // Sorting before std::unique removes every duplicate, not only neighbours. With 6 rows, a
    // selection {5, 2, 5, 9} becomes {2, 5}, since 9 already failed the range check.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // A selection made only of rows out of range counts as empty too. The callback is optional, so
    // an unset one shows nothing.
    if (rows.isEmpty() && m_p.nothingSelected)
        m_p.nothingSelected();
    return rows;
}

QStringList ListRuleCommands::senders(const QList<int> &rows) const
{
    QStringList out;
    for (int r : rows)
        out.append(m_p.list.row(r).sender);
    return out;
}

void ListRuleCommands::save()
{
    // Savesettings reports failure as a non-empty text; an empty text means the save went through.
    const QString error = m_p.settings.Savesettings();
    if (!error.isEmpty())
        m_p.messages.error(error);
}

void ListRuleCommands::saveAndRemark()
{
    save();
    if (m_p.remarkAll)
        m_p.remarkAll();
}

void ListRuleCommands::AddtoExceptions1Click(const QList<int> &selected)
{
    const QList<int> rows = rowsInListOrder(selected);
    if (rows.isEmpty())
        return;
    RuleMaker::AddtoExceptions(m_p.settings.gridExcept(), senders(rows));
    // The user vouched for these senders: their messages are wanted mail.
    const QString error = UserDecisions::learn(m_p.learner, m_p.list, rows, false);
    if (!error.isEmpty())
        m_p.messages.warning(error);
    saveAndRemark();
}

void ListRuleCommands::Addselectedsendersdomaintospamlist1Click(const QList<int> &selected)
{
    const QList<int> rows = rowsInListOrder(selected);
    if (rows.isEmpty())
        return;
    RuleMaker::addDomainRules(m_p.settings.gridFrom(), senders(rows));
    saveAndRemark();
}

void ListRuleCommands::Addcountrytospamlist1Click(const QList<int> &selected)
{
    const QList<int> rows = rowsInListOrder(selected);
    if (rows.isEmpty())
        return;
    const QStringList addresses = senders(rows);
    // Saves and marks again only when at least one country rule was added. The warning below is
    // built either way.
    if (RuleMaker::addCountryRules(m_p.settings.gridFrom(), addresses) > 0)
        saveAndRemark();
    // A sender without a country ending gives no rule; left unsaid, the
    // command would seem to have done nothing at all.
    QStringList without;
    for (const QString &sender : addresses) {
        // A blank sender is named "(no sender)" so the warning still lists it, and each shown name
        // appears once.
        const QString shown = sender.trimmed().isEmpty() ? QStringLiteral("(no sender)") : sender;
        if (RuleMaker::countryEnding(sender).isEmpty() && !without.contains(shown))
            without << shown;
    }
    if (without.isEmpty())
        return;
    m_p.messages.warning(
        (without.size() == 1
             ? QStringLiteral("The sender %1 has no country code at the end of its domain, so no "
                              "country rule was made for it. ")
             : QStringLiteral("The senders %1 have no country code at the end of their domains, "
                              "so no country rule was made for them. "))
            .arg(without.join(QStringLiteral(", "))) +
        QStringLiteral(
            "Only a domain that ends in a two-letter country code (such as .de or .jp) gives one; use "
            "\"Add selected sender(s) domain to spam list\" to list the domain instead."));
}

void ListRuleCommands::AddtoSPAMlist1Click(const QList<int> &selected, const DeletionDialog &dialog)
{
    const QList<int> rows = rowsInListOrder(selected);
    if (rows.isEmpty())
        return;
    QList<RuleMaker::DeletionRow> picked;
    for (int r : rows) {
        const MessageRow &m = m_p.list.row(r);
        picked.append({m.subject, m.sender, m.realName});
    }
    // On Cancel (nullopt) nothing is added or saved, yet the list is still marked again below.
    if (const auto answer = dialog(RuleMaker::deletionRows(picked))) {
        RuleMaker::addDeletionRows(m_p.settings.gridSubject(), m_p.settings.gridFrom(), answer->rows,
                                   answer->choice);
        save();
    }
    if (m_p.remarkAll)
        m_p.remarkAll();
}
