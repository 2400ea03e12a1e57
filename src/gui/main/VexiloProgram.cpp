#include "VexiloProgram.h"

#include "HelpSystem.h"
#include "MailboxSession.h"
#include "TfrmDeletedMail.h"
#include "TfrmMain.h"
#include "TfrmSplash.h"
#include "ViewHeaderUi.h"
#include "classify/KnownSpammerList.h"
#include "classify/SpamSettings.h"
#include "core/InstanceGuard.h"
#include "core/Messages.h"
#include "gui/activity/TfrmChartMain.h"
#include "gui/info/AboutCommand.h"
#include "gui/rules/TfrmOptionsMain.h"
#include "gui/settings/TfrmGeneral.h"
#include "learn/Learner.h"
#include "mailbox/GeneralSettingsFlow.h"
#include "mailbox/KeptMail.h"
#include "mailbox/PutBackFlow.h"

#include <QDir>

VexiloProgram::VexiloProgram(DataFolder folder, Messages &messages, QObject *parent)
    : QObject(parent), m_folder(std::move(folder)), m_messages(messages), m_store(m_folder.settingsFile()),
      m_help(std::make_unique<HelpSystem>(messages)), m_kept(std::make_unique<KeptMail>(m_folder.path()))
{}

VexiloProgram::~VexiloProgram()
{
    SettingsStore::setFailureHandler({});
    m_session.reset(); // it works on the window's list
    delete m_main;     // the dialogs are its children
    delete m_splash.data();
}

VexiloProgram::StartResult VexiloProgram::start(bool showSplash)
{
    // Decided before anything is shown, read or written.
    m_guard = new InstanceGuard(m_folder.path(), this);
    if (!m_guard->claim())
        return StartResult::AnotherInstance;

    if (showSplash) {
        m_splash = new TfrmSplash;
        m_splash->showNow();
    }

    if (!m_folder.ensureExists()) {
        if (m_splash)
            m_splash->hide();
        m_messages.error(QStringLiteral("Unable to create the data folder ") +
                         QDir::toNativeSeparators(m_folder.path()));
        delete m_splash.data();
        return StartResult::Failed;
    }
    SettingsStore::setFailureHandler([this](const QString &text) { m_messages.error(text); });
    // Before the first write: a store made now is never taken for one of an
    // older version, whose passwords would be wiped.
    markNewStore(m_store);

    m_main = new TfrmMain({m_folder, m_store, m_options, m_accounts, m_messages, *m_help, m_state}, m_splash);
    m_spamSettings = std::make_unique<SpamSettings>(m_folder.path());
    m_known = std::make_unique<KnownSpammerList>();
    m_known->LoadUpKnownList(m_spamSettings->filePath(KnownSpammerList::fileName()));
    m_learner = std::make_unique<Learner>(m_folder.path());
    m_spam =
        new TfrmOptionsMain({*m_spamSettings, *m_known, m_accounts, m_store, m_messages,
                             [this](const QString &topic) { m_help->showTopic(topic); }, m_learner.get()},
                            m_main);
    addEndStep([spam = QPointer<TfrmOptionsMain>(m_spam)] {
        if (spam)
            spam->storeColumnWidths();
    });
    m_options.setDataFolder(m_folder.path());
    m_options.ReadGeneralSettings(m_store);
    m_accounts.readServerSettings(m_store, m_options);
    // The passwords kept in the keyring join the accounts in memory; one the
    // keyring does not give is asked for again at its check, which says why.
    m_passwords.fill(m_store, m_accounts, {});
    // Kept mail past its days goes at every start (and after every deletion
    // run); with keeping off, what was kept before stays until removed.
    if (const int days = m_options.values().keepDeletedDays; days > 0)
        m_kept->purgeOlderThan(days);
    const auto addHeaderRule = [this](const QString &matches, bool deleteOnMatch) {
        const QString error =
            GeneralSettingsFlow::insertProtectiveRule(*m_spamSettings, matches, deleteOnMatch);
        if (!error.isEmpty())
            m_messages.error(error);
    };
    TfrmGeneral::Context general{m_options,
                                 m_accounts,
                                 m_store,
                                 m_messages,
                                 m_folder,
                                 *m_help,
                                 addHeaderRule,
                                 [this] { m_main->btLaunchClick(); },
                                 [this](QWidget *parent) { showStatistics(parent); },
                                 &m_passwords};
    general.folderChoices = [this](int number) {
        return m_session ? m_session->folderChoices(number) : QStringList();
    };
    m_general = new TfrmGeneral(general, m_main);
    m_main->setSettingsDialogs(m_general, m_spam);
    m_main->setCommand(TfrmMain::Command::Stats, [this] { showStatistics(m_main); });
    m_main->setCommand(TfrmMain::Command::DeletedMail, [this] { showDeletedMail(); });
    m_help->installF1(m_general);
    m_help->installF1(m_spam);

    m_session = std::make_unique<MailboxSession>(*this);
    m_about = std::make_unique<AboutCommand>(AboutCommand::Context{m_store, m_messages, m_main,
                                                                   [this] { m_main->pauseCheckTrigger(); },
                                                                   [this] { m_main->resumeCheckTrigger(); }});
    m_main->setCommand(TfrmMain::Command::About, [this] { m_about->btAboutClick(TfrmAbout::Page::About); });
    m_main->setCommand(TfrmMain::Command::Game, [this] { m_about->btAboutClick(TfrmAbout::Page::Game); });

    connect(m_guard, &InstanceGuard::activationRequested, m_main, &TfrmMain::showApplication);
    connect(m_main, &TfrmMain::programEndRequested, this, &VexiloProgram::end);
    return StartResult::Running;
}

void VexiloProgram::showStatistics(QWidget *parent)
{
    const bool wasRunning = m_main->pauseCheckTrigger();
    // A log switched off still leaves the default one to look at.
    QString log = m_options.values().logfile;
    if (log.isEmpty())
        log = GeneralOptions::defaultLogfile(m_folder.path());
    // The entry dialog and the chart window after it are the parent's own
    // windows, so they open above it: under a dialog that stays on top
    // they would be hidden, and the blocked dialog would look hung.
    TfrmChartMain::showStatistics(log, m_messages, parent);
    m_main->restoreCheckTrigger(wasRunning);
}

void VexiloProgram::showDeletedMail()
{
    const bool wasRunning = m_main->pauseCheckTrigger();
    ViewHeaderUi view(m_main);
    PutBackFlow putBack({*m_kept, m_store, m_accounts, m_learner.get(), m_folder.path()});
    TfrmDeletedMail window(
        {*m_kept, *m_spamSettings, m_messages, view, m_options.values().keepDeletedDays, {}, {}, &putBack},
        m_main);
    m_help->installF1(&window);
    window.exec();
    m_main->restoreCheckTrigger(wasRunning);
}

void VexiloProgram::end()
{
    if (m_ended)
        return;
    m_ended = true;
    for (const auto &step : m_endSteps)
        runGuarded(m_messages, step);
    m_options.SaveGeneralSettings(m_store);
    // A session kept after a check quits politely before the program ends.
    if (m_session)
        m_session->closeKeptSession([this] { Q_EMIT finished(0); });
    else
        Q_EMIT finished(0);
}
