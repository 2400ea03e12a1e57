// The deletion job of the mailbox controller: deleting the marked messages
// on the server, keeping their copies, listing the mailbox again and what
// follows a deletion.
#include "MailboxController.h"

#include "MailboxUi.h"
#include "MarkingPort.h"
#include "ProgressTitles.h"
#include "UserDecisions.h"
#include "activity/ActivityLog.h"
#include "core/Messages.h"
#include "mail/MessageList.h"
#include "settings/GeneralOptions.h"
#include "settings/MailProgram.h"
#include "settings/MailboxAccounts.h"
#include "settings/SettingsStore.h"

void MailboxController::btDeleteClick()
{
    if (m_p.state.deleting || isBusy())
        return;
    m_p.state.deleting = true;
    m_p.ui.stopAlarm();
    m_p.ui.pauseCheckTimer();

    const auto &o = m_p.options.values();
    // An unattended run leaves what the port says the user has read: it
    // stays listed with its mark for the user's own Delete.
    QList<int> rows;
    for (int i = 0; i < m_p.list.count(); ++i) {
        if (MessageList::isMarked(m_p.list.mark(i)) && (!unattendedRun() || m_p.pop3.takenUnattended(i)))
            rows << i;
    }
    m_marked = int(rows.size());
    m_total = m_p.list.count();
    if (m_marked == 0) {
        if (!automaticMode() && o.ask)
            m_p.messages.information(QStringLiteral("There were no messages marked to delete!"));
        endDeleteCommand(true);
        return;
    }
    // The rows' account, whatever the current mailbox became since: it also
    // says whether the messages are deleted or moved.
    if (m_listed)
        m_p.pop3.useAccount(*m_listed);
    const QString folder = m_p.pop3.movedTo();
    const QString question = folder.isEmpty()
                                 ? QStringLiteral("Really delete %1 messages from server?").arg(m_marked)
                                 : QStringLiteral("Really move %1 messages to %2?").arg(m_marked).arg(folder);
    if (!automaticMode() && o.ask && !m_p.messages.confirm(question)) {
        endDeleteCommand(true);
        return;
    }
    if (!claimMailbox(m_listed ? m_listed->number : m_p.state.currentMailbox)) {
        endDeleteCommand(false);
        return;
    }
    m_deletedRows = rows;
    for (int i : std::as_const(rows))
        m_p.pop3.FlagDelete(i);
    m_copies.start(m_listed ? m_listed->number : m_p.state.currentMailbox);
    m_deleteTotal = m_marked;
    m_deletePosition = 1;
    m_p.ui.disableAllButtons();
    m_p.ui.setBusyExit();
    if (!hiddenUnattended())
        m_p.ui.showProgress(ProgressTitles::deleting(), m_p.pop3.server(), m_p.pop3.user());
    m_job = Job::Delete;
    m_relisted = false;
    m_launchPending = false;
    m_fetchEnded = false;
    m_outcome = {};
    m_p.pop3.ProcessFlagged();
}

void MailboxController::onDeleting(int i)
{
    if (m_job != Job::Delete || i < 0 || i >= m_p.list.count())
        return;
    const QString subject = m_p.list.row(i).subject;
    m_p.ui.setProgressMessage(QStringLiteral("Deleting ") + subject);
    m_p.ui.setProgressBar(m_deleteTotal, m_deletePosition);
    ++m_deletePosition;
    m_p.ui.setStatus(QStringLiteral("Deleting %1 %2").arg(i + 1).arg(subject));
}

void MailboxController::finishDelete()
{
    if (!m_outcome.ok()) {
        m_copies.runFailed();
        // Nothing was removed: the session closed without QUIT. The rows and
        // the counter stay as they were; the window goes back to idle so the
        // user can try again.
        m_job = Job::None;
        releaseMailbox();
        m_p.ui.hideProgress();
        m_p.ui.enableAllButtons();
        m_p.ui.setIdleExit();
        m_p.ui.setCheckFace();
        m_p.messages.unexpectedError(m_outcome.message);
        endDeleteCommand(false);
        return;
    }
    // The server acknowledged QUIT: now the records tell the truth. Messages
    // whose copy failed are still on the server and count as left.
    m_marked = int(m_deletedRows.size());
    if (m_p.log.OpenLogFile()) {
        for (int i : std::as_const(m_deletedRows)) {
            const MessageRow &r = m_p.list.row(i);
            m_p.log.writeDeletion(
                {r.subject, r.sender, r.realName, QString::number(r.size), r.dateText, m_p.pop3.movedTo()},
                m_p.pop3.server(), m_p.pop3.user());
        }
        m_p.log.CloseLogFile();
    }
    m_copies.runCommitted();
    // A deletion the user started, confirmed or set to run by itself.
    learnDecision(m_deletedRows, true);
    m_p.options.addToCount(m_marked);
    m_p.options.SaveGeneralSettings(m_p.store);
    Q_EMIT messagesDeleted(m_marked);
    m_p.marking.cancel();
    m_p.list.clear();

    // With mail left the user's mail program takes over; when none is set
    // the remaining messages are listed as without the launch setting.
    const bool launch = m_total != m_marked && m_p.options.values().launch &&
                        MailProgram::isSpecified(m_p.options.values().mailer);
    m_launchPending = launch && !hiddenUnattended();
    if (!launch || automaticMode())
        return relistAfterDelete();
    finishDeleteTail();
}

QString MailboxController::deletedText(int count) const
{
    const QString folder = m_p.pop3.movedTo();
    QString text = folder.isEmpty()
                       ? QStringLiteral("There were %1 messages deleted").arg(count)
                       : QStringLiteral("There were %1 messages moved to %2").arg(count).arg(folder);
    if (const QString note = m_p.pop3.deletionNote(); !note.isEmpty())
        text += QStringLiteral(". ") + note;
    return text;
}

void MailboxController::relistAfterDelete()
{
    m_relisted = true;
    m_p.ui.setProgressTitle(ProgressTitles::retrieving());
    if (!hiddenUnattended())
        m_p.ui.showProgress(ProgressTitles::retrieving(), m_p.pop3.server(), m_p.pop3.user());
    m_job = Job::Relist;
    startListing();
}

void MailboxController::finishRelist()
{
    if (!m_outcome.ok()) {
        if (m_p.pop3.Connected())
            m_p.pop3.Disconnect();
        reportCheckFailure();
    }
    finishDeleteTail();
}

void MailboxController::finishDeleteTail()
{
    m_job = Job::None;
    releaseMailbox();
    m_p.ui.enableAllButtons();
    m_p.ui.setIdleExit();
    m_p.ui.setStatus(deletedText(m_marked));
    m_p.ui.setCheckFace();
    m_p.ui.hideProgress();
    if (std::exchange(m_launchPending, false)) {
        // The user's mail program cannot log in while we hold the mailbox.
        closeKeptSession([this] { launchAfterDelete(); });
        return;
    }
    endDeleteCommand(true);
}

void MailboxController::launchAfterDelete()
{
    // A mail program that cannot be started leaves the user the list.
    if (!launchMailProgram() && !m_relisted)
        return relistAfterDelete();
    endDeleteCommand(true);
}

void MailboxController::endDeleteCommand(bool ok)
{
    m_p.state.deleting = false;
    m_p.ui.updateAutomaticCaptions();
    Q_EMIT deleteFinished(ok);
}

// ---- list commands ----
