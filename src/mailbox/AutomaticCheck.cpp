#include "AutomaticCheck.h"

#include "MailboxController.h"
#include "MainState.h"
#include "Pop3Port.h"
#include "core/Text.h"
#include "mail/MessageList.h"
#include "settings/GeneralOptions.h"
#include "settings/MailboxAccounts.h"

AutomaticCheck::AutomaticCheck(const Parts &parts, QObject *parent) : QObject(parent), m_p(parts)
{
    connect(&m_p.controller, &MailboxController::checkFinished, this, &AutomaticCheck::onCheckFinished);
    connect(&m_p.controller, &MailboxController::deleteFinished, this, &AutomaticCheck::onDeleteFinished);
    connect(&m_p.controller, &MailboxController::messagesDeleted, this, [this](int count) {
        if (m_waiting != Waiting::Delete)
            return;
        if (const auto notice = CheckNotice::deleted(m_p.options.values().notify, m_p.controller.hiddenUnattended(),
                                                     count, m_p.state.currentMailbox, m_p.pop3.server(),
                                                     m_p.pop3.user(), m_p.pop3.movedTo()))
            m_p.ui.notify(*notice);
    });
}

QString AutomaticCheck::minutesText(int minutes)
{
    return QString::number(minutes) + (minutes == 1 ? QStringLiteral(" minute") : QStringLiteral(" minutes"));
}

void AutomaticCheck::tmCheckForMailTimer()
{
    // Two visits never overlap, and a visit never starts inside the user's
    // own check or deletion (a slow server, a long time-out): that tick
    // skips its visit and the count goes on.
    const bool busy = m_visiting || m_p.controller.isBusy() || m_p.state.deleting;
    --m_p.state.minutesLeft;
    const GeneralValues &options = m_p.options.values();
    m_p.ui.updateAutomaticCaptions(options.automatic, options.minutes);
    if (busy) {
        if (m_p.state.minutesLeft <= 0)
            m_p.state.minutesLeft = options.minutes;
        Q_EMIT tickFinished();
        return;
    }
    m_p.state.unattended = true;
    if (!CheckAllMailBoxes())
        endTick();
}

bool AutomaticCheck::CheckAllMailBoxes()
{
    if (m_p.state.minutesLeft > 0) {
        m_p.ui.setCaption(QStringLiteral("Vexilo - next e-mail check in ") +
                          minutesText(m_p.state.minutesLeft));
        return false;
    }
    m_p.ui.setTriggerActive(false);
    m_visiting = true;
    m_next = 1;
    visitNext();
    return true;
}

void AutomaticCheck::visitNext()
{
    for (; m_next <= 12; ++m_next) {
        const int n = m_next;
        if (!m_p.accounts.account(n).check)
            continue;
        m_p.state.currentMailbox = n;
        if (!m_p.controller.loadAccount(n))
            continue;
        // Passed over without a word: a ticked mailbox not filled in yet.
        const QString user = m_p.pop3.user();
        if (Text::isBlank(user) || Text::isBlank(m_p.pop3.server()))
            continue;
        ++m_next;
        m_p.ui.setCaption(QStringLiteral("Vexilo - Now checking e-mail for ") + user);
        m_p.ui.copyCaption();
        m_waiting = Waiting::Check;
        m_p.controller.btListClick();
        if (!m_p.controller.isBusy() && m_waiting == Waiting::Check) {
            // The check did not start (its own message said why).
            m_waiting = Waiting::Nothing;
            continue;
        }
        return;
    }
    endVisit(false);
}

void AutomaticCheck::onCheckFinished(bool ok)
{
    if (m_waiting != Waiting::Check)
        return;
    m_waiting = Waiting::Nothing;
    // Nothing is deleted on a listing that failed or was cancelled part-way.
    if (ok && m_p.options.values().kill) {
        m_waiting = Waiting::Delete;
        m_p.controller.btDeleteClick();
        if (m_waiting == Waiting::Delete && !m_p.controller.isBusy() && !m_p.state.deleting) {
            m_waiting = Waiting::Nothing;
            visitNext();
        }
        return;
    }
    if (ok && m_p.list.markedCount() > 0) {
        // Said before the window comes forward: the user was away when the
        // check ran.
        if (const auto notice = CheckNotice::waiting(m_p.options.values().notify, m_p.controller.hiddenUnattended(),
                                                     m_p.list.markedCount(), m_p.state.currentMailbox,
                                                     m_p.pop3.server(), m_p.pop3.user()))
            m_p.ui.notify(*notice);
        m_p.ui.setCaption(
            QStringLiteral("Vexilo - MailBox %1 - %2 messages").arg(m_p.pop3.user()).arg(m_p.list.count()));
        m_p.ui.showApplication();
        if (m_p.options.values().alarm)
            m_p.ui.playAlarm();
        endVisit(true);
        return;
    }
    visitNext();
}

void AutomaticCheck::onDeleteFinished(bool)
{
    if (m_waiting != Waiting::Delete)
        return;
    m_waiting = Waiting::Nothing;
    visitNext();
}

void AutomaticCheck::endVisit(bool stoppedAtMarks)
{
    if (!stoppedAtMarks) {
        m_p.ui.setCaption(QStringLiteral("Vexilo - No waiting spam found"));
        m_p.ui.copyCaption();
    }
    // The last mailbox visited stays current.
    m_p.controller.loadAccount(m_p.state.currentMailbox);
    m_p.state.minutesLeft = m_p.options.values().minutes;
    m_visiting = false;
    endTick();
}

void AutomaticCheck::endTick()
{
    m_p.state.unattended = false;
    m_p.ui.copyCaption();
    m_p.ui.setTriggerActive(true);
    Q_EMIT tickFinished();
}
