#include "AutomaticCheck.h"

#include "MailboxController.h"
#include "MainState.h"
#include "Pop3Port.h"
#include "activity/ActivityLog.h"
#include "core/Text.h"
#include "imap/ImapIdler.h"
#include "mail/MessageList.h"
#include "settings/GeneralOptions.h"
#include "settings/MailboxAccounts.h"

#include <QTimer>

AutomaticCheck::AutomaticCheck(const Parts &parts, QObject *parent) : QObject(parent), m_p(parts)
{
    connect(&m_p.controller, &MailboxController::checkFinished, this, &AutomaticCheck::onCheckFinished);
    connect(&m_p.controller, &MailboxController::deleteFinished, this, &AutomaticCheck::onDeleteFinished);
    connect(&m_p.controller, &MailboxController::messagesDeleted, this, [this](int count) {
        if (m_waiting != Waiting::Delete)
            return;
        if (const auto notice = CheckNotice::deleted(
                m_p.options.values().notify, m_p.controller.hiddenUnattended(), count,
                m_p.state.currentMailbox, m_p.pop3.server(), m_p.pop3.user(), m_p.pop3.movedTo()))
            m_p.ui.notify(*notice);
    });
}

AutomaticCheck::~AutomaticCheck() = default;

QString AutomaticCheck::minutesText(int minutes)
{
    return QString::number(minutes) + (minutes == 1 ? QStringLiteral(" minute") : QStringLiteral(" minutes"));
}

void AutomaticCheck::tmCheckForMailTimer()
{
    // Two visits never overlap, and a visit never starts inside the user's
    // own check or deletion (a slow server, a long time-out): that tick
    // skips its visit and the count goes on.
    dropStaleIdlers();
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
        // An arrival's visit takes its mailbox alone; a timed one leaves
        // the mailboxes whose arrivals are screened as they come.
        if (m_only ? n != m_only : isIdling(n))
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
    if (m_waiting != Waiting::Check) {
        // The user's own check is over: arrivals that came meanwhile wait
        // no longer.
        if (m_waiting == Waiting::Nothing && !m_visiting && !m_arrivals.isEmpty())
            QTimer::singleShot(0, this, &AutomaticCheck::screenArrivals);
        return;
    }
    m_waiting = Waiting::Nothing;
    if (ok)
        startIdling(m_p.state.currentMailbox);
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
        if (const auto notice = CheckNotice::waiting(
                m_p.options.values().notify, m_p.controller.hiddenUnattended(), m_p.list.markedCount(),
                m_p.state.currentMailbox, m_p.pop3.server(), m_p.pop3.user()))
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
    if (m_waiting != Waiting::Delete) {
        if (m_waiting == Waiting::Nothing && !m_visiting && !m_arrivals.isEmpty())
            QTimer::singleShot(0, this, &AutomaticCheck::screenArrivals);
        return;
    }
    m_waiting = Waiting::Nothing;
    visitNext();
}

void AutomaticCheck::endVisit(bool stoppedAtMarks)
{
    const bool arrivalVisit = std::exchange(m_only, 0) != 0;
    if (!stoppedAtMarks && !arrivalVisit) {
        m_p.ui.setCaption(QStringLiteral("Vexilo - No waiting spam found"));
        m_p.ui.copyCaption();
    }
    // The last mailbox visited stays current.
    m_p.controller.loadAccount(m_p.state.currentMailbox);
    // Screening arrivals leaves the count to the next timed visit as it was.
    if (!arrivalVisit)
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
    if (!m_arrivals.isEmpty())
        QTimer::singleShot(0, this, &AutomaticCheck::screenArrivals);
}

// ---- arrivals ----------------------------------------------------------------

bool AutomaticCheck::isIdling(int n) const
{
    const auto it = m_idlers.find(n);
    return it != m_idlers.end() && it->second->isWatching();
}

QString AutomaticCheck::idleKey(const MailboxAccount &account)
{
    return account.server.trimmed() + QLatin1Char('\n') + account.user + QLatin1Char('\n') + account.folder;
}

// After a good check of mailbox n, whose account the client holds: an IMAP
// mailbox starts idling from the highest UID listed, so nothing that arrives
// from here on is missed.
void AutomaticCheck::startIdling(int n)
{
    const MailboxAccount &account = m_p.accounts.account(n);
    if (!m_p.imap || !m_p.options.values().automatic || account.protocol != MailboxAccount::Protocol::Imap ||
        m_idlers.count(n) || m_cannotIdle.contains(idleKey(account)))
        return;
    quint32 highest = 0;
    for (int i = 0; i < m_p.pop3.itemCount(); ++i)
        highest = qMax(highest, m_p.pop3.uidl(i).toUInt());
    auto idler = std::make_unique<ImapIdler>();
    idler->useAccountOf(*m_p.imap);
    const QString user = account.user, server = account.server, key = idleKey(account);
    connect(idler.get(), &ImapIdler::arrived, this, [this, n] { onArrived(n); });
    connect(idler.get(), &ImapIdler::dropped, this, [this, user, server](const QString &reason) {
        if (m_p.log)
            m_p.log->writeError(QStringLiteral("New mail is not watched: %1; trying again").arg(reason), user,
                                server);
    });
    connect(idler.get(), &ImapIdler::restored, this, [this, user, server] {
        if (m_p.log)
            m_p.log->writeNote(QStringLiteral("New mail is watched again"), user, server);
    });
    connect(idler.get(), &ImapIdler::unavailable, this, [this, n, key] {
        // Its server will not let it idle: timed visits it is.
        m_cannotIdle.insert(key);
        QTimer::singleShot(0, this, [this, n] { stopIdling(n); });
    });
    idler->start(m_p.imap->uidValidity(), highest, highest == 0);
    m_idleKeys.insert(n, key);
    m_idlers.emplace(n, std::move(idler));
}

void AutomaticCheck::stopIdling(int n)
{
    const auto it = m_idlers.find(n);
    if (it == m_idlers.end())
        return;
    ImapIdler *idler = it->second.release();
    m_idlers.erase(it);
    m_idleKeys.remove(n);
    m_arrivals.removeAll(n);
    if (idler->isStopped()) {
        idler->deleteLater();
        return;
    }
    // Goes once its LOGOUT is answered.
    connect(idler, &ImapIdler::stopped, idler, &QObject::deleteLater);
    idler->stop();
}

void AutomaticCheck::stopIdling(std::function<void()> then)
{
    m_arrivals.clear();
    auto done = std::make_shared<std::function<void()>>(std::move(then));
    auto finish = [done] {
        if (*done)
            std::exchange(*done, nullptr)();
    };
    auto left = std::make_shared<int>(0);
    QList<int> all;
    for (const auto &[n, idler] : m_idlers) {
        all << n;
        if (idler->isStopped())
            continue;
        ++*left;
        connect(idler.get(), &ImapIdler::stopped, this, [left, finish] {
            if (--*left == 0)
                finish();
        });
    }
    for (int n : std::as_const(all))
        stopIdling(n);
    if (*left == 0)
        return finish();
    // A server that does not answer does not keep the program.
    QTimer::singleShot(StopWaitMs, this, finish);
}

// Automatic mode switched off, a mailbox unticked or given another account:
// its connection ends.
void AutomaticCheck::dropStaleIdlers()
{
    QList<int> stale;
    for (const auto &[n, idler] : m_idlers)
        if (!m_p.options.values().automatic || !m_p.accounts.account(n).check ||
            m_p.accounts.account(n).protocol != MailboxAccount::Protocol::Imap ||
            idleKey(m_p.accounts.account(n)) != m_idleKeys.value(n))
            stale << n;
    for (int n : std::as_const(stale))
        stopIdling(n);
}

void AutomaticCheck::onArrived(int n)
{
    if (!m_arrivals.contains(n))
        m_arrivals.append(n);
    screenArrivals();
}

void AutomaticCheck::screenArrivals()
{
    dropStaleIdlers();
    // One visit at a time, and never inside the user's own check: the
    // arrivals wait for its end.
    if (m_arrivals.isEmpty() || m_visiting || m_p.controller.isBusy() || m_p.state.deleting)
        return;
    m_only = m_arrivals.takeFirst();
    m_p.state.unattended = true;
    m_p.ui.setTriggerActive(false);
    m_visiting = true;
    m_next = 1;
    visitNext();
}
