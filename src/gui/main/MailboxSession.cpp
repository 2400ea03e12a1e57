#include "MailboxSession.h"

#include "AlarmPlayer.h"
#include "DesktopNotifier.h"
#include "MainWindowUi.h"
#include "TfrmMain.h"
#include "TfrmRetrieving.h"
#include "VexiloProgram.h"
#include "ViewHeaderUi.h"
#include "activity/ActivityLog.h"
#include "classify/CaresResolver.h"
#include "classify/Classifier.h"
#include "classify/DomainCheck.h"
#include "classify/SpamSettings.h"
#include "core/Messages.h"
#include "gui/rules/TfrmMarkForDeletion.h"
#include "gui/settings/GeneralActivityLogPage.h"
#include "gui/settings/TfrmGeneral.h"
#include "imap/ImapClient.h"
#include "learn/Learner.h"
#include "mail/MessageList.h"
#include "mailbox/AutomaticCheck.h"
#include "mailbox/ClassifierMarking.h"
#include "mailbox/ListRuleCommands.h"
#include "mailbox/MailboxClients.h"
#include "mailbox/MailboxController.h"
#include "mailbox/MessageViews.h"
#include "mailbox/Pop3Port.h"
#include "pop3/Pop3HeaderCache.h"
#include "settings/MailProgram.h"

#include <QApplication>
#include <QProcess>

MailboxSession::MailboxSession(VexiloProgram &program, QObject *parent)
    : QObject(parent), m_program(program),
      m_clients(std::make_unique<MailboxClients>(program.folder().path())),
      m_domains(std::make_unique<DomainCheck>()), m_log(std::make_unique<ActivityLog>(program.messages())),
      m_alarm(new AlarmPlayer(this))
{
    TfrmMain &main = *program.mainWindow();
    // The next start re-checks without fetching the headers it has seen.
    Pop3HeaderCache::shared().setFolder(Pop3HeaderCache::folderIn(program.folder().path()));
    m_classifier =
        std::make_unique<Classifier>(program.spamSettings(), program.knownList(), *main.messageList());
    m_classifier->setDomainCheck(m_domains.get());
    m_classifier->setLearner(&program.learner());
    useDnsServer();
    connect(&program.spamSettings(), &SpamSettings::optionsChanged, this, &MailboxSession::useDnsServer);

    m_marking = std::make_unique<ClassifierMarking>(*m_classifier, program.spamSettings(), program.accounts(),
                                                    m_clients->port(), program.messages());
    m_progress = new TfrmRetrieving(&main);
    m_ui = std::make_unique<MainWindowUi>(main, *m_progress, program.options(), program.accounts(),
                                          program.messages(), [this] { return startMailProgram(); });
    m_controller = std::make_unique<MailboxController>(
        MailboxController::Parts{*main.messageList(), program.options(), program.accounts(), program.store(),
                                 *m_log, program.messages(), m_clients->port(), *m_marking, *m_ui,
                                 main.state(), &program.keptMail(), &program.learner()});
    // The window offers an IMAP account's folders in its details once a
    // check has listed them.
    m_clients->imap().ListFolders = true;
    connect(m_controller.get(), &MailboxController::checkFinished, this, [this](bool ok) {
        const auto &listed = m_controller->listedAccount();
        if (ok && listed && listed->protocol == MailboxAccount::Protocol::Imap &&
            !m_clients->imap().folders().isEmpty())
            m_folderChoices.insert(listed->number, m_clients->imap().folders());
    });
    // A damaged or locked store leaves the score out; the marks go on.
    connect(m_classifier.get(), &Classifier::learnerFailed, this, [this](const QString &error) {
        m_ui->setStatus(QStringLiteral("Learned score left out: ") + error);
    });
    m_viewUi = std::make_unique<ViewHeaderUi>(&main);
    m_views = std::make_unique<MessageViews>(
        MessageViews::Parts{*main.messageList(), program.messages(), m_clients->port(), *m_marking, *m_ui,
                            *m_viewUi, *m_controller, program.folder().path()});

    // The log follows the path of the general settings as it is edited.
    m_log->setPath(program.options().values().logfile);
    connect(&program.options(), &GeneralOptions::changed, this,
            [this] { m_log->setPath(m_program.options().values().logfile); });

    // The account the window loaded at start is the client's. A later
    // change of the current mailbox takes effect at the next check: the
    // listed rows keep their account.
    if (const auto &account = main.currentAccount())
        m_clients->port().useAccount(*account);
    plugCommands();
    program.addEndStep([this] { m_log->CloseLogFile(); });
}

MailboxSession::~MailboxSession() = default;

void MailboxSession::useDnsServer()
{
    const QString server = m_program.spamSettings().options().dnsServer;
    // A new resolver drops the queries of the old one: only for a new server.
    if (m_resolver && server == m_dnsServer)
        return;
    m_dnsServer = server;
    m_domains->setResolver(nullptr);
    m_resolver = std::make_unique<CaresResolver>(server); // empty: the system's resolver
    m_domains->setResolver(m_resolver.get());
}

void MailboxSession::plugCommands()
{
    TfrmMain &main = *m_program.mainWindow();
    MailboxController &c = *m_controller;
    main.setCommand(TfrmMain::Command::Check, [&c] { c.btListClick(); });
    main.setCommand(TfrmMain::Command::Mark, [&c, &main] {
        if (!c.isBusy())
            c.btMarkClick(main.selectedRows());
    });
    main.setCommand(TfrmMain::Command::Delete, [&c] { c.btDeleteClick(); });
    main.setCommand(TfrmMain::Command::ResetMarks, [&c] {
        if (!c.isBusy())
            c.ResetButtonClick();
    });
    main.setCommand(TfrmMain::Command::AutoMark, [this] { autoMark(); });
    main.setCommand(TfrmMain::Command::Launch, [&c] { c.btLaunchClick(); });
    main.setCommand(TfrmMain::Command::ViewLog, [this] { viewLog(); });
    MessageViews &v = *m_views;
    main.setCommand(TfrmMain::Command::ViewHeaders, [&v, &main] { v.ViewHeader1Click(main.selectedRows()); });
    main.setCommand(TfrmMain::Command::ViewBody, [&v, &main] { v.ViewMessages1Click(main.selectedRows()); });
    main.setCommand(TfrmMain::Command::Why, [&v, &main] { v.Why1Click(main.selectedRows()); });
    connect(&main, &TfrmMain::cancelRequested, &c, &MailboxController::cancel);
    connect(m_progress, &TfrmRetrieving::cancelRequested, &c, &MailboxController::cancel);
    connect(&main, &TfrmMain::automaticModeChanged, this, [this](bool on) { m_log->writeModeChange(on); });
    plugRuleCommands();
    plugAutomaticCheck();
}

void MailboxSession::plugAutomaticCheck()
{
    TfrmMain &main = *m_program.mainWindow();
    m_automatic = std::make_unique<AutomaticCheck>(
        AutomaticCheck::Parts{*m_controller, m_clients->port(), m_program.accounts(), m_program.options(),
                              *main.messageList(), main.state(), *m_ui, &m_clients->imap(), m_log.get()});
    main.setCommand(TfrmMain::Command::AutomaticTick, [this] { m_automatic->tmCheckForMailTimer(); });
    m_notifier = std::make_unique<DesktopNotifier>(*main.trayIcon());
    m_ui->setNotifier([this](const CheckNotice &notice) { m_notifier->notify(notice); });
    connect(m_notifier.get(), &DesktopNotifier::activated, this,
            [this](int mailbox) { showMailbox(mailbox); });
    main.setAlarmPlayer([this](bool on) { playAlarm(on); });
}

// A click on a notification: the window comes forward with that mailbox's
// messages, listed again when the window shows another mailbox's.
void MailboxSession::showMailbox(int mailbox)
{
    TfrmMain &main = *m_program.mainWindow();
    main.showApplication();
    const auto &listed = m_controller->listedAccount();
    if (m_controller->isBusy() || main.state().deleting || (listed && listed->number == mailbox))
        return;
    if (main.setCurrentMailbox(mailbox))
        m_controller->btListClick();
}

// The alarm: the sound file of the general settings (its first 200
// characters), looping while "Repeat" is ticked; the system's beep when the
// file is missing. The user's next command stops it.
void MailboxSession::playAlarm(bool on)
{
    if (!on) {
        m_alarm->stop();
        return;
    }
    const GeneralValues &v = m_program.options().values();
    if (!m_alarm->play(v.alarmFile.left(200), v.repeat))
        QApplication::beep();
}

// The list's pop-up commands that make rules from the selected messages.
void MailboxSession::plugRuleCommands()
{
    TfrmMain &main = *m_program.mainWindow();
    m_ruleCommands = std::make_unique<ListRuleCommands>(ListRuleCommands::Parts{
        *main.messageList(), m_program.spamSettings(), m_program.messages(),
        [this] { m_controller->NadaSelected(); }, [this] { autoMark(); }, &m_program.learner()});
    using Command = TfrmMain::Command;
    using Rows = QList<int>;
    const auto plug = [this, &main](Command command, void (ListRuleCommands::*handler)(const Rows &)) {
        main.setCommand(command, [this, &main, handler] {
            // The list is not to be read while a check fills it.
            if (!m_controller->isBusy())
                (m_ruleCommands.get()->*handler)(main.selectedRows());
        });
    };
    plug(Command::AddSenderToExceptions, &ListRuleCommands::AddtoExceptions1Click);
    plug(Command::AddDomainToSpam, &ListRuleCommands::Addselectedsendersdomaintospamlist1Click);
    plug(Command::AddCountryToSpam, &ListRuleCommands::Addcountrytospamlist1Click);
    main.setCommand(Command::AddMessagesToSpam, [this, &main] {
        if (m_controller->isBusy())
            return;
        m_ruleCommands->AddtoSPAMlist1Click(
            main.selectedRows(),
            [&main](const QList<RuleMaker::DeletionRow> &offered)
                -> std::optional<ListRuleCommands::DeletionAnswer> {
                const bool wasRunning = main.pauseCheckTrigger();
                TfrmMarkForDeletion dialog(offered, &main);
                const bool ok = dialog.exec() == QDialog::Accepted;
                main.restoreCheckTrigger(wasRunning);
                if (!ok)
                    return std::nullopt;
                return ListRuleCommands::DeletionAnswer{dialog.rows(), dialog.choice()};
            });
    });
}

void MailboxSession::autoMark()
{
    if (m_controller->isBusy())
        return;
    m_classifier->remarkAll([this](int marked) {
        if (marked == 0)
            m_program.messages().information(Classifier::noneMatchedText());
        m_controller->ShowTotalCount();
    });
}

// Starts the user's mail program from its stored command line, detached:
// it lives on when Vexilo ends. The controller reports a failure.
bool MailboxSession::startMailProgram()
{
    const auto command = MailProgram::commandLine(m_program.options().values().mailer);
    if (!command)
        return false;
    TfrmMain &main = *m_program.mainWindow();
    const bool wasRunning = main.pauseCheckTrigger();
    const bool started = QProcess::startDetached(command->program, command->arguments);
    main.restoreCheckTrigger(wasRunning);
    return started;
}

void MailboxSession::closeKeptSession(std::function<void()> then)
{
    // The idling connections say goodbye first.
    m_automatic->stopIdling(
        [this, then = std::move(then)]() mutable { m_controller->closeKeptSession(std::move(then)); });
}

void MailboxSession::viewLog()
{
    m_program.generalDialog()->activityLogPage()->btViewClick();
}
