/*
 * Drives the mailbox check and the list commands through the Pop3Port. btListClick checks the
 * account, locks the mailbox against other programs, may read the password from the desktop
 * keyring, and then asks the client for headers. Each arriving header becomes a list row marked at
 * once. The listing ends only when the client has finished and the final marking pass over the
 * whole list has reported back. m_job tells which workflow the port's shared signals belong to,
 * and listingEnded routes to the finish method for that job, which clears m_job and releases the
 * lock.
 */
#include "MailboxController.h"

#include "MailboxUi.h"
#include "MarkingPort.h"
#include "ProgressTitles.h"
#include "UserDecisions.h"
#include "activity/ActivityLog.h"
#include "core/FileLock.h"
#include "core/Messages.h"
#include "core/Text.h"
#include "mail/MessageList.h"
#include "settings/AccountPasswords.h"
#include "settings/GeneralOptions.h"
#include "settings/MailProgram.h"
#include "settings/MailboxAccounts.h"
#include "settings/PasswordKeyring.h"
#include "settings/SettingsStore.h"

// m_keyring starts as a keyring parented to this controller, and setKeyring can replace it.
// m_copies receives the kept store, list, port, log, messages and options.
MailboxController::MailboxController(const Parts &parts, QObject *parent)
    : QObject(parent), m_p(parts), m_keyring(new PasswordKeyring(this)),
      m_copies({parts.kept, parts.list, parts.pop3, parts.log, parts.messages, parts.options})
{
    Pop3Port *pop3 = &m_p.pop3;
    connect(pop3, &Pop3Port::OnOpen, this, &MailboxController::onOpen);
    connect(pop3, &Pop3Port::OnUpdatingInfo, this, &MailboxController::onUpdatingInfo);
    connect(pop3, &Pop3Port::OnNextInfoUpdated, this, &MailboxController::onNextInfoUpdated);
    // The close of a kept session outside a job (its idle close, before a
    // launch) says nothing: the totals stay in the status bar.
    connect(pop3, &Pop3Port::OnClosing, this, [this] {
        if (isBusy())
            m_p.ui.setStatus(QStringLiteral("Closing connection"));
    });
    connect(pop3, &Pop3Port::OnClosed, this, [this] {
        if (isBusy())
            m_p.ui.setStatus(QStringLiteral("Connection closed"));
    });
    connect(pop3, &Pop3Port::OnInfoUpdated, this, &MailboxController::onInfoUpdated);
    connect(pop3, &Pop3Port::OnTransferringData, this, [this] {
        m_p.ui.setProgressMessage(QStringLiteral("Transferring data ... "));
        m_p.ui.setStatus(QStringLiteral("Transferring data"));
    });
    connect(pop3, &Pop3Port::OnDataTransfered, this, [this] {
        // QUIT leaves right after: from here on the server may remove the
        // messages, so their copies must stay whatever happens next.
        m_copies.quitSent();
        m_p.ui.setStatus(QStringLiteral("Data has been transfered"));
    });
    connect(pop3, &Pop3Port::OnRetrieving, this, [this](int i) {
        m_p.ui.setProgressMessage(QStringLiteral("Retrieving ... "));
        m_p.ui.setStatus(QStringLiteral("Retrieving %1").arg(i + 1));
    });
    connect(pop3, &Pop3Port::OnRetrieved, this,
            [this](int i) { m_p.ui.setStatus(QStringLiteral("Message %1 retrieved").arg(i + 1)); });
    connect(pop3, &Pop3Port::OnDeleting, this, &MailboxController::onDeleting);
    // Only a deletion cares about this signal: the row is reported to the copies with the reason
    // and no longer counts as deleted.
    connect(pop3, &Pop3Port::OnNotKept, this, [this](int i, const QString &reason) {
        if (m_job != Job::Delete)
            return;
        m_copies.notKept(i, reason);
        m_deletedRows.removeAll(i);
    });
    connect(pop3, &Pop3Port::OnCancel, this, &MailboxController::onCancel);
    connect(pop3, &Pop3Port::OnError, this, &MailboxController::onError);
    // A client finish reaches onFinished, which lets each listing end at most once.
    connect(pop3, &Pop3Port::finished, this, &MailboxController::onFinished);
}

MailboxController::~MailboxController() = default;

bool MailboxController::claimMailbox(int n)
{
    const QString folder = m_p.options.dataFolder();
    // With no data folder there is nowhere to put a lock file, so the mailbox counts as claimed
    // without one.
    if (folder.isEmpty())
        return true;
    auto lock = std::make_unique<FileLock>(FileLock::mailboxLock(folder, n), FileLock::Mode::Try);
    // A lock not obtained is taken as held by another program; this check stops instead of waiting
    // for it.
    if (!lock->isLocked()) {
        // The other program's visit goes on; this one passes the mailbox by.
        const QString note = QStringLiteral("Mailbox %1 is being checked by another Vexilo").arg(n);
        m_p.ui.setStatus(note);
        // The box is shown only to an interactive user. The status line and the mailboxBusy signal
        // always carry the note.
        if (!automaticMode() && !hiddenUnattended())
            m_p.messages.information(note);
        Q_EMIT mailboxBusy(n, note);
        return false;
    }
    // The lock is held until releaseMailbox, which finishCheck calls once the job is over.
    m_mailboxLock = std::move(lock);
    return true;
}

bool MailboxController::automaticMode() const
{
    return m_p.state.treatAsAutomatic || m_p.options.values().automatic;
}

bool MailboxController::unattendedRun() const
{
    // An automatic visit, or the command line: nobody chose the messages.
    return m_p.state.unattended || m_p.state.treatAsAutomatic;
}

bool MailboxController::hiddenUnattended() const
{
    return m_p.state.unattended && !m_p.ui.isWindowVisible();
}

bool MailboxController::loadAccount(int n)
{
    auto account = GetRemotePOPSettings(m_p.store, n, m_p.messages);
    if (!account)
        return false;
    // Reuses the live password only while the live account still has the same server and user. An
    // account edited since then must not log in with the old account's password.
    if (account->password.isEmpty() &&
        AccountPasswords::place(m_p.store, n) == AccountPasswords::Place::Keyring) {
        // The copy the keyring gave at start or the user typed since, when
        // it is still this account's; otherwise the check asks the keyring.
        const MailboxAccount &live = m_p.accounts.account(n);
        if (live.server == account->server && live.user == account->user)
            account->password = live.password;
    }
    // The client and m_loaded change together, so m_loaded always names the account the client
    // holds.
    m_p.pop3.useAccount(*account);
    m_loaded = std::move(account);
    return true;
}

void MailboxController::synchronizeIwhich()
{
    m_p.accounts.setWhich(m_p.state.currentMailbox);
}

// ---- the check ----

void MailboxController::btListClick()
{
    if (isBusy())
        return;
    if (m_p.accounts.HowManyMailboxesChecked() == 0) {
        m_p.messages.error(QStringLiteral("At least ONE mailbox needs to be checked."));
        m_p.ui.openGeneralSettings();
        return;
    }
    // Mailbox numbers run from 1 to 12; anything else falls back to 1 before the offered test
    // below.
    if (m_p.state.currentMailbox < 1 || m_p.state.currentMailbox > 12)
        m_p.state.currentMailbox = 1;
    // A current mailbox that takes no part in checks (the preferred one left
    // empty, say) would stop the check with a settings error although a
    // ticked mailbox waits: start from that one instead.
    if (!MailboxAccounts::isOffered(m_p.accounts.account(m_p.state.currentMailbox)))
        m_p.state.currentMailbox = m_p.accounts.FirstMailboxChecked();
    // What the client holds stays the listed rows' account until a check
    // really starts: a cancelled choice must not leave it on another one.
    const std::optional<MailboxAccount> before = m_listed ? m_listed : m_loaded;
    loadAccount(m_p.state.currentMailbox);
    m_p.ui.stopAlarm();
    // Restores the client and m_loaded to the saved account. When nothing was saved, only m_loaded
    // is cleared and the client keeps the newly loaded account.
    const auto keepListedAccount = [this, &before] {
        if (before)
            m_p.pop3.useAccount(*before);
        m_loaded = before;
    };
    if (Text::isBlank(m_p.pop3.user())) {
        m_p.messages.error(QStringLiteral("You need to enter your e-mail username in the settings."));
        keepListedAccount();
        m_p.ui.openGeneralSettings();
        return;
    }
    if (Text::isBlank(m_p.pop3.server())) {
        m_p.messages.error(QStringLiteral("You need to enter the name of your mail server in the settings."));
        keepListedAccount();
        m_p.ui.openGeneralSettings();
        return;
    }
    // The choice is offered when the run is not automatic, or when it is automatic with minutes
    // left and not hidden. For example, an automatic run with minutesLeft 0 keeps the current
    // mailbox without asking.
    if (!automaticMode() || (m_p.state.minutesLeft > 0 && !hiddenUnattended())) {
        // With exactly one ticked mailbox there is nothing to choose: that mailbox is taken
        // directly.
        if (m_p.accounts.HowManyMailboxesChecked() == 1) {
            m_p.state.currentMailbox = m_p.accounts.FirstMailboxChecked();
        } else {
            const auto choice = m_p.ui.chooseMailbox(m_p.state.currentMailbox);
            if (!choice) {
                keepListedAccount();
                return;
            }
            m_p.state.currentMailbox = *choice;
        }
        synchronizeIwhich();
        // Loaded again because the chosen mailbox may differ from the one loaded above.
        loadAccount(m_p.state.currentMailbox);
    }
    // The lock is taken only after the choice, so the mailbox actually checked is the one held.
    if (!claimMailbox(m_p.state.currentMailbox)) {
        keepListedAccount();
        return;
    }
    // Rules another program saved since they were read take part.
    m_p.marking.refreshRuleTables();
    // The session stays open after the check only when a single mailbox is configured.
    m_p.pop3.setKeepConnected(m_p.accounts.OnlyOneMailbox());
    // The timer's former state is kept so that finishCheck can restore it.
    m_timerWasRunning = m_p.ui.pauseCheckTimer();

    m_job = Job::Check;
    // From here on the rows being listed belong to the loaded account.
    m_listed = m_loaded;
    m_p.marking.cancel();
    // Marking of the old rows stops before the list is cleared, so no pending mark lands on a new
    // row.
    m_p.list.clear();
    m_p.ui.setBusyExit();
    m_p.ui.disableAllButtons();
    if (!hiddenUnattended())
        m_p.ui.showProgress(ProgressTitles::retrieving(), m_p.pop3.server(), m_p.pop3.user());
    m_p.state.checkInProgress = true;
    m_p.ui.setTrayMenuEnabled(false);
    m_keyringFailure = false;
    // With the password still empty and kept in the keyring, the listing starts from the keyring's
    // callback instead of here.
    if (m_loaded && m_loaded->password.isEmpty() &&
        AccountPasswords::place(m_p.store, m_loaded->number) == AccountPasswords::Place::Keyring)
        return readPasswordThenList();
    startListing();
}

void MailboxController::readPasswordThenList()
{
    // A copy is captured so the callback works with the account as it was when the password was
    // requested.
    const MailboxAccount account = *m_loaded;
    m_readingPassword = true;
    // The end flags are reset here because a keyring failure goes to listingEnded directly,
    // without startListing.
    m_outcome = {};
    m_fetchEnded = false;
    m_finalPassRequested = false;
    m_p.ui.setStatus(QStringLiteral("Asking the desktop keyring for the password of %1").arg(account.user));
    m_keyring->read(account.server, account.user, [this, account](const PasswordKeyring::Result &r) {
        // std::exchange clears the flag. If cancel() already cleared it, or another job has
        // started, the answer is dropped.
        if (!std::exchange(m_readingPassword, false) || m_job != Job::Check)
            return; // cancelled meanwhile
        if (r.ok() && !r.password.isEmpty()) {
            // The password is stored in m_listed as well, so later work on these rows has it
            // without asking the keyring again.
            m_loaded->password = r.password;
            m_listed = m_loaded;
            m_p.pop3.setAccount(account.server, account.user, r.password);
            return startListing();
        }
        // Never a login with an empty password: the check ends here.
        const QString text = AccountPasswords::readFailure(
            account.number, r.ok() ? QStringLiteral("the stored password is empty") : r.reason);
        m_p.ui.setStatus(text);
        m_p.log.writeError(text, account.user, account.server);
        // Makes reportCheckFailure show this text unchanged instead of the connection text.
        m_keyringFailure = true;
        // The failure is recorded as a socket-error outcome, and the check ends through
        // listingEnded without any login.
        m_outcome = {Pop3Port::Outcome::SocketError, text};
        m_fetchEnded = true;
        listingEnded();
    });
}

void MailboxController::rememberTls()
{
    // A server that spoke TLS once must speak it from now on; a choice the
    // user made stays.
    if (!m_listed || m_listed->requireTls || !m_p.pop3.loggedInOverTls())
        return;
    const int n = m_listed->number;
    // Changes nothing when the store now holds another server or user for this number, or its TLS
    // entry already holds a choice.
    if (m_p.store.text(Keys::server(n)) != m_listed->server ||
        m_p.store.text(Keys::mailbox(n)) != m_listed->user ||
        MailboxAccounts::tlsChoice(m_p.store.text(Keys::tls(n))))
        return;
    m_p.store.setText(Keys::tls(n), MailboxAccounts::tlsText(true));
    m_listed->requireTls = true;
    // m_loaded is updated only when it holds the same account number.
    if (m_loaded && m_loaded->number == n)
        m_loaded->requireTls = true;
    MailboxAccount live = m_p.accounts.account(n);
    // The live account changes only while it still matches the listed server and user.
    if (live.server == m_listed->server && live.user == m_listed->user && !live.requireTls) {
        live.requireTls = true;
        m_p.accounts.setAccount(live);
    }
}

void MailboxController::startListing()
{
    // Clears the previous listing's end state so that it cannot end this listing early.
    m_fetchEnded = false;
    m_listingComplete = false;
    m_finalPassRequested = false;
    m_outcome = {};
    m_p.pop3.FetchHeaders();
}

void MailboxController::onOpen()
{
    m_p.ui.setProgressMessage(QStringLiteral("Opening connection ... "));
    m_p.ui.hideProgressBar();
    m_p.ui.setStatus(
        QStringLiteral("Opening connection for %1 on %2").arg(m_p.pop3.user(), m_p.pop3.server()));
}

void MailboxController::onUpdatingInfo()
{
    m_p.ui.setProgressMessage(QStringLiteral("Updating headers ... "));
    m_p.ui.hideProgressBar();
    m_p.ui.setStatus(QStringLiteral("Updating headers"));
}

void MailboxController::onNextInfoUpdated(int i)
{
    // Headers that arrive during a deletion add no rows.
    if (m_job != Job::Check && m_job != Job::Relist)
        return;
    m_p.list.append(MessageRow::fromHeader(m_p.pop3.header(i), m_p.pop3.size(i)));
    const int total = m_p.pop3.total();
    m_p.ui.setStatus(
        QStringLiteral("Checking message %1 of %2 total waiting messages").arg(i + 1).arg(total));
    // The new row is always the last one. For example, i = 0 with a total of 5 shows "Message 1 of
    // 5" and a bar at 1/5.
    m_p.marking.markRow(m_p.list.count() - 1);
    m_p.ui.setProgressMessage(QStringLiteral("Message %1 of %2").arg(i + 1).arg(total));
    m_p.ui.setProgressBar(total, i + 1);
    m_p.ui.scrollToNewest();
}

void MailboxController::onInfoUpdated()
{
    if (m_job != Job::Check && m_job != Job::Relist)
        return;
    // From now on, listingEnded waits for the markAll callback before a successful listing may
    // end.
    m_finalPassRequested = true;
    // The final pass sees the complete list, so it waits for every row.
    m_p.marking.markAll([this] {
        m_listingComplete = true;
        m_p.ui.hideProgress();
        m_p.ui.setStatus(QStringLiteral("%1 msg(s) for %2 on %3")
                             .arg(m_p.pop3.itemCount())
                             .arg(m_p.pop3.user(), m_p.pop3.server()));
        m_p.ui.enableAllButtons();
        listingEnded();
    });
}

void MailboxController::onCancel()
{
    m_p.ui.setStatus(QStringLiteral("Operation has been canceled"));
    m_p.ui.setIdleExit();
    m_p.ui.setTrayCanceled();
    m_p.ui.setCheckFace();
}

void MailboxController::onError(const QString &message)
{
    m_p.ui.setStatus(message);
    m_p.ui.setCheckFace();
    m_p.log.writeError(message, m_p.pop3.user(), m_p.pop3.server());
}

void MailboxController::onFinished(const Pop3Port::Outcome &outcome)
{
    // Drops a finish with no job running, or a second finish after a keyring failure or a cancel
    // already ended the listing.
    if (m_job == Job::None || m_fetchEnded)
        return;
    m_outcome = outcome;
    m_fetchEnded = true;
    listingEnded();
}

void MailboxController::listingEnded()
{
    if (!m_fetchEnded)
        return;
    // Waits only when all four hold. If finished arrives before the markAll callback, this returns
    // and the callback ends the listing later. A failure, or a listing that never reached the
    // final pass, ends at once.
    if (m_outcome.ok() && m_job != Job::Delete && m_finalPassRequested && !m_listingComplete)
        return; // rows still waiting for their marks
    switch (m_job) {
    case Job::Check:
        finishCheck();
        break;
    case Job::Delete:
        finishDelete();
        break;
    case Job::Relist:
        finishRelist();
        break;
    case Job::None:
        break;
    }
}

QString MailboxController::checkFailureText(const Pop3Port::Outcome &outcome) const
{
    // A socket error names the server. A message that contains "canceled", such as the one
    // cancel() sets, is shown unchanged. Anything else is reported as a login problem naming the
    // user.
    if (outcome.kind == Pop3Port::Outcome::SocketError)
        return QStringLiteral("\"%1\"  Unable to connect to your remote POP Server - \"%2\".  "
                              "Your remote POP server is either unavailable or incorrectly specified.  "
                              "Go to the General Settings screen to correct the POP server.")
            .arg(outcome.message, m_p.pop3.server());
    if (outcome.message.contains(QLatin1String("canceled")))
        return outcome.message;
    return QStringLiteral("\"%1\"  Unable to connect to your mailbox - \"%2\".  "
                          "Either your UserName/Mailbox or Password is incorrect.  "
                          "Go to the General Settings screen to correct your mailbox or password.")
        .arg(outcome.message, m_p.pop3.user());
}

void MailboxController::reportCheckFailure()
{
    // A hidden unattended run shows no box. The error is still in the status line and the log
    // through onError.
    if (hiddenUnattended())
        return;
    if (m_keyringFailure)
        m_p.messages.error(m_outcome.message);
    else
        m_p.messages.error(checkFailureText(m_outcome));
}

void MailboxController::finishCheck()
{
    const bool ok = m_outcome.ok();
    m_p.state.checkInProgress = false;
    m_p.ui.hideProgress();
    m_p.ui.enableAllButtons();
    if (!ok) {
        // A failed check drops any connection still open, so no half-open session is kept.
        if (m_p.pop3.Connected())
            m_p.pop3.Disconnect();
        reportCheckFailure();
    } else {
        // TLS is remembered only after a successful check.
        rememberTls();
    }
    m_p.ui.setTrayMenuEnabled(true);
    m_p.ui.setIdleExit();
    m_p.ui.setCheckFace();
    m_p.ui.restoreCheckTimer(m_timerWasRunning);
    // m_job is cleared before the lock is released and before learning, so isBusy is already false
    // for whatever follows.
    m_job = Job::None;
    releaseMailbox();
    if (ok)
        learnDecision(UserDecisions::whiteListed(m_p.list), false);

    // Logs the client's count of new messages when it has one, otherwise the number of listed
    // rows.
    m_p.log.writeMailCheck(m_p.pop3.newSinceLastCheck().value_or(m_p.list.count()), m_p.pop3.user(),
                           m_p.pop3.server());
    // Only a successful check of an empty mailbox may end the program: a
    // failed or cancelled one must leave the user a window to read why.
    const auto &o = m_p.options.values();
    if (ok && m_p.list.isEmpty() && m_p.pop3.total() == 0 && !automaticMode() && o.exitWhenEmpty)
        m_p.ui.exitWhenEmpty();
    ShowTotalCount();
    // The rule tables are saved after each check, whether it succeeded or failed.
    m_p.marking.saveRuleTables();
    Q_EMIT checkFinished(ok);
}

void MailboxController::cancel()
{
    // Clearing m_readingPassword makes the keyring callback drop its answer later. The check then
    // ends at once, marked as canceled.
    if (m_readingPassword && m_job == Job::Check) {
        // Still waiting for the keyring: nothing went to the server.
        m_readingPassword = false;
        m_p.pop3.Abort();
        m_p.state.checkInProgress = false;
        m_outcome = {Pop3Port::Outcome::Canceled, QStringLiteral("Operation has been canceled")};
        m_fetchEnded = true;
        listingEnded();
        return;
    }
    m_p.pop3.Abort();
    // Marking stops and the partly built list is emptied only while the check is still running.
    if (m_p.state.checkInProgress) {
        m_p.marking.cancel();
        m_p.list.clear();
    }
    m_p.state.checkInProgress = false;
    m_p.ui.enableAllButtons();
    m_p.ui.hideProgress();
    // The client may be done already while rows wait for DNS answers: the
    // listing then ends here, as cancelled.
    if (m_fetchEnded && (m_job == Job::Check || m_job == Job::Relist) && !m_listingComplete) {
        m_p.marking.cancel();
        m_outcome = {Pop3Port::Outcome::Canceled, QStringLiteral("Operation has been canceled")};
        m_finalPassRequested = false;
        listingEnded();
    }
}

// ---- the deletion ----

void MailboxController::btLaunchClick()
{
    // Without a mail program nothing is closed or launched.
    if (!MailProgram::isSpecified(m_p.options.values().mailer)) {
        m_p.messages.error(MailProgram::NotSpecifiedText);
        return;
    }
    // The launch waits until any session kept after a check has closed.
    closeKeptSession([this] {
        // The emptied list is counted at once: the status line must not
        // go on counting the rows that are gone.
        if (launchMailProgram() && !isBusy())
            ShowTotalCount();
    });
}

bool MailboxController::launchMailProgram()
{
    if (!m_p.ui.launchMailProgram()) {
        m_p.messages.error(MailProgram::CannotLaunchText);
        return false;
    }
    // The mail program takes the mail from here: the listed rows no longer
    // tell what the server holds.
    if (!isBusy()) {
        m_p.marking.cancel();
        m_p.list.clear();
        m_p.ui.enableAllButtons();
    }
    return true;
}

void MailboxController::closeKeptSession(std::function<void()> then)
{
    // With a job running or no connection, then runs at once.
    if (isBusy() || !m_p.pop3.Connected())
        return then();
    // The single-shot connection runs then once, on the next disconnected, which Disconnect is
    // expected to bring.
    connect(&m_p.pop3, &Pop3Port::disconnected, this, std::move(then), Qt::SingleShotConnection);
    m_p.pop3.Disconnect();
}

void MailboxController::ShowTotalCount()
{
    m_p.ui.setStatus(QStringLiteral("Message Total: %1 Number Marked: %2")
                         .arg(m_p.list.count())
                         .arg(m_p.list.markedCount()));
}

void MailboxController::ResetButtonClick()
{
    for (int i = 0; i < m_p.list.count(); ++i)
        m_p.list.setMark(i, -1);
    ShowTotalCount();
}

void MailboxController::btMarkClick(const QList<int> &selectedRows)
{
    m_p.ui.stopAlarm();
    if (selectedRows.isEmpty()) {
        NadaSelected();
        return;
    }
    QList<int> unmarked;
    for (int i : selectedRows) {
        if (i < 0 || i >= m_p.list.count())
            continue;
        if (m_p.list.mark(i) == 0)
            unmarked << i;
        // Toggles each row's mark. A row at 0 goes to -1 and is learned as wanted; any other value
        // goes to 0. For example, marks {0, -1, 3} become {-1, 0, 0}.
        m_p.list.setMark(i, m_p.list.mark(i) == 0 ? -1 : 0);
    }
    learnDecision(unmarked, false);
    ShowTotalCount();
}

void MailboxController::learnDecision(const QList<int> &rows, bool spam)
{
    const QString error = UserDecisions::learn(m_p.learner, m_p.list, rows, spam);
    // Each failure text is shown once. A different text replaces the remembered one and is shown,
    // and an empty text shows nothing.
    if (error.isEmpty() || error == m_learnError)
        return;
    m_learnError = error;
    if (!hiddenUnattended())
        m_p.messages.warning(error);
}

void MailboxController::NadaSelected()
{
    // The hint depends on whether any rows are listed at all.
    if (!m_p.list.isEmpty())
        m_p.messages.information(QStringLiteral(
            "No messages were selected.  To select one message click on a subject.  To select multiple "
            "messages drag the mouse over the list of desired subjects."));
    else
        m_p.messages.information(QStringLiteral(
            "Either there are no e-mail messages waiting on the mail server or you have not yet clicked on "
            "the \"Check E-Mail\" button."));
}
