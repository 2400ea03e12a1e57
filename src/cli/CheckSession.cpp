/*
 * Runs one mailbox check from the command line through `MailboxController`. `QuietUi` stands in
 * for the window, and `Held` keeps every box text. The constructor builds the accounts,
 * classifier, mail clients, marking, log and controller in the order their references need, and
 * connects the controller's finish signals to `end`. `start` installs a store failure handler,
 * presses the list or delete button on the controller, and ends at once when nothing is left
 * running. `end` clears the handler and posts `done()`, tagged with a job counter. `printList`,
 * `flushMessages` and the deletion texts are meant for after `done()`.
 */
#include "CheckSession.h"

#include "ClassifyCommand.h"
#include "CliClassifier.h"
#include "core/DataFolder.h"
#include "core/Messages.h"
#include "core/Text.h"
#include "imap/ImapClient.h"
#include "mailbox/ClassifierMarking.h"
#include "mailbox/MailboxClients.h"
#include "mailbox/MailboxController.h"
#include "mailbox/MailboxUi.h"
#include "mailbox/Pop3Port.h"
#include "pop3/Pop3HeaderCache.h"
#include "settings/GeneralOptions.h"
#include "settings/SettingsStore.h"

#include <QDate>
#include <QTimer>

#include <memory>

namespace {

// No window: every call is a no-op, and the mailbox is never asked for.
class QuietUi : public MailboxUi
{
public:
    bool isWindowVisible() const override { return false; }
    void disableAllButtons() override {}
    void enableAllButtons() override {}
    void setBusyExit() override {}
    void setIdleExit() override {}
    void setCheckFace() override {}
    void setStatus(const QString &) override {}
    void setTrayMenuEnabled(bool) override {}
    void setTrayCanceled() override {}
    void scrollToNewest() override {}
    void showProgress(const QString &, const QString &, const QString &) override {}
    void setProgressTitle(const QString &) override {}
    void setProgressMessage(const QString &) override {}
    void setProgressBar(int, int) override {}
    void hideProgressBar() override {}
    void hideProgress() override {}
    void stopAlarm() override {}
    bool pauseCheckTimer() override { return false; }
    void restoreCheckTimer(bool) override {}
    void updateAutomaticCaptions() override {}
    void openGeneralSettings() override {}
    std::optional<int> chooseMailbox(int) override { return std::nullopt; }
    void exitWhenEmpty() override {}
    bool launchMailProgram() override { return false; }
};

} // namespace

// Keeps the boxes' texts, so they follow the rows the check has.
class CheckSession::Held : public Messages
{
public:
    QStringList texts;
    void error(const QString &text) override { texts << text; }
    void warning(const QString &text) override { texts << text; }
    void information(const QString &text) override { texts << text; }
    // There is no one to answer, so every question is recorded and answered no.
    bool confirm(const QString &text) override
    {
        texts << text;
        return false;
    }
    void unexpectedError(const QString &text) override { texts << text; }
    QString chooseFile(const FileChoice &) override { return {}; }
};

CheckSession::CheckSession(const DataFolder &folder, SettingsStore &store, GeneralOptions &options, int n,
                           bool explain)
    : m_messages(std::make_unique<Held>()), m_store(store), m_options(options), m_explain(explain),
      m_kept(folder.path())
{
    m_accounts.readServerSettings(store, options);
    // n of 0 takes the stored preferred mailbox. A stored value outside 1 to 12, such as 0 or 13,
    // falls back to mailbox 1.
    m_state.currentMailbox = n ? n : store.integer(Keys::Which);
    if (m_state.currentMailbox < 1 || m_state.currentMailbox > 12)
        m_state.currentMailbox = 1;
    m_state.minutesLeft = 0;
    m_state.treatAsAutomatic = true;
    // The mailbox asked for is checked whether or not it is ticked; the
    // tick is not stored.
    MailboxAccount target = m_accounts.account(m_state.currentMailbox);
    target.check = true;
    m_accounts.setAccount(target);

    // The classifier comes first because the marking below takes its classifier and settings.
    m_rules = std::make_unique<CliClassifier>(folder, m_list);
    // Each run is a new process: the headers seen by the last one are on disk.
    Pop3HeaderCache::shared().setFolder(Pop3HeaderCache::folderIn(folder.path()));
    m_clients = std::make_unique<MailboxClients>(folder.path());
    m_marking = std::make_unique<ClassifierMarking>(m_rules->classifier, m_rules->settings, m_accounts,
                                                    m_clients->port(), *m_messages);
    m_log = std::make_unique<ActivityLog>(*m_messages);
    // A blank path is the user's choice of no log.
    const QString logPath = options.values().logfile;
    if (!logPath.isEmpty())
        m_log->setPath(
            ActivityLog::applyNamingRule(logPath, options.values().logNaming, QDate::currentDate()));
    m_ui = std::make_unique<QuietUi>();
    // The controller is built last from references to all the parts above. `m_controller` is
    // declared last in the class, so it is destroyed before them.
    m_controller = std::make_unique<MailboxController>(
        MailboxController::Parts{m_list, options, m_accounts, store, *m_log, *m_messages, m_clients->port(),
                                 *m_marking, *m_ui, m_state, &m_kept, &m_rules->learner});

    // Another program is screening this mailbox. The job will end as Skipped, and the note is kept
    // for the caller to print.
    connect(m_controller.get(), &MailboxController::mailboxBusy, this, [this](int, const QString &note) {
        m_skipped = true;
        m_messages->texts << note;
    });
    // Both finish signals lead to `end`, which ignores every call after the first for a job.
    connect(m_controller.get(), &MailboxController::checkFinished, this, &CheckSession::end);
    connect(m_controller.get(), &MailboxController::deleteFinished, this, &CheckSession::end);
    connect(m_controller.get(), &MailboxController::messagesDeleted, this, &CheckSession::deleted);
}

CheckSession::~CheckSession()
{
    // `end` has already cleared the handler otherwise. The handler captures `this`, so it must not
    // outlive the session.
    if (!m_ended)
        SettingsStore::setFailureHandler({});
}

const MailboxAccount &CheckSession::account() const
{
    return m_accounts.account(m_state.currentMailbox);
}

Pop3Port &CheckSession::port()
{
    return m_clients->port();
}

ImapClient &CheckSession::imap()
{
    return m_clients->imap();
}

QByteArray CheckSession::uid(int row) const
{
    return m_clients->port().uidl(row);
}

int CheckSession::prepare(QTextStream &err)
{
    // The mailbox asked for, or none: never another one in its place.
    if (Text::isBlank(account().user)) {
        err << "You need to enter your e-mail username in the settings.\n";
        return 1;
    }
    if (Text::isBlank(account().server)) {
        err << "You need to enter the name of your mail server in the settings.\n";
        return 1;
    }
    if (!m_rules->loadError().isEmpty()) {
        err << m_rules->loadError() << '\n';
        return 1;
    }
    return 0;
}

void CheckSession::check()
{
    start(false);
}

void CheckSession::remove()
{
    start(true);
}

void CheckSession::start(bool deleting)
{
    m_busy = true;
    // `m_ended` is set false before the button press, so an `end()` reached inside the press is
    // recorded, and the check below does not end the job a second time.
    m_ended = false;
    m_skipped = false;
    // A new job number makes any `done()` still posted for an earlier job drop itself.
    ++m_job;
    // For the length of the job, store failures become held error texts.
    SettingsStore::setFailureHandler([this](const QString &text) { m_messages->error(text); });
    if (deleting)
        m_controller->btDeleteClick();
    else
        m_controller->btListClick();
    // Passed by, or ended before any network: nothing more will come.
    if (!m_ended && !m_controller->isBusy() && !m_state.deleting)
        end(false);
}

void CheckSession::end(bool ok)
{
    if (m_ended)
        return;
    m_ended = true;
    SettingsStore::setFailureHandler({});
    // Being passed by outweighs the ok flag, so a skipped mailbox never reports Ok or Failed.
    const Result result = m_skipped ? Result::Skipped : ok ? Result::Ok : Result::Failed;
    // Told from the event loop, never from inside the workflow's own signal.
    QTimer::singleShot(0, this, [this, result, job = m_job] {
        // If `start` ran again before this post was delivered, the post belongs to an old job and
        // is dropped, so `done()` fires once per job.
        if (job != m_job)
            return;
        m_busy = false;
        Q_EMIT done(result);
    });
}

void CheckSession::close()
{
    Pop3Port &client = port();
    // With nothing to close, `closed()` is still queued rather than emitted now, so a caller may
    // connect to it after calling `close()`.
    if (m_busy || !client.Connected()) {
        QTimer::singleShot(0, this, &CheckSession::closed);
        return;
    }
    // The connection removes itself on the first `finished`, so later `finished` signals do not
    // emit `closed()` again. The shared pointer lets the lambda reach its own connection.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(&client, &Pop3Port::finished, this, [this, once] {
        disconnect(*once);
        Q_EMIT closed();
    });
    client.Disconnect();
}

void CheckSession::printList(QTextStream &out, QTextStream &err, int from, int firstNumber)
{
    // A marked message unattended runs leave says why under its reasons.
    ClassifyCommand::writeList(
        m_list, m_rules->classifier, m_explain, out, from, firstNumber, [this](int row) {
            // Only marked rows get the note, and it is added only when explain is on (see
            // `writeList`).
            return MessageList::isMarked(m_list.mark(row)) ? port().leftForUser(row) : QString();
        });
    ClassifyCommand::reportLearnerError(m_rules->classifier, err);
}

bool CheckSession::flushMessages(QTextStream &err)
{
    const bool any = !m_messages->texts.isEmpty();
    for (const QString &text : std::as_const(m_messages->texts))
        err << text << '\n';
    m_messages->texts.clear();
    // The texts are cleared, so each held text is written once even if this is called after both
    // the check and the deletion.
    return any;
}

QString CheckSession::deletedLine(int count) const
{
    const QString folder = m_clients->port().movedTo();
    // An empty `movedTo` means deletion, for example "There were 3 messages deleted". Otherwise it
    // names the folder, as in "There were 3 messages moved to Junk".
    return folder.isEmpty() ? QStringLiteral("There were %1 messages deleted").arg(count)
                            : QStringLiteral("There were %1 messages moved to %2").arg(count).arg(folder);
}

QString CheckSession::deletionNote() const
{
    return m_clients->port().deletionNote();
}
