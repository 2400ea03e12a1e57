#pragma once

#include "TfrmSplash.h"
#include "core/DataFolder.h"
#include "mailbox/MainState.h"
#include "settings/AccountPasswords.h"
#include "settings/GeneralOptions.h"
#include "settings/MailboxAccounts.h"
#include "settings/PasswordKeyring.h"
#include "settings/SettingsStore.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class AboutCommand;
class HelpSystem;
class InstanceGuard;
class KeptMail;
class KnownSpammerList;
class Learner;
class MailboxSession;
class Messages;
class SpamSettings;
class TfrmGeneral;
class TfrmMain;
class TfrmOptionsMain;

// The running program: the single-instance guard, the data folder, the
// settings store, the live option models and the long-lived windows, created
// in their start order and ended on every way out.
class VexiloProgram : public QObject
{
    Q_OBJECT
public:
    enum class StartResult {
        Running,         // the event loop may run
        AnotherInstance, // another program on this data folder came forward
        Failed,          // the data folder could not be created (reported)
    };

    VexiloProgram(DataFolder folder, Messages &messages, QObject *parent = nullptr);
    ~VexiloProgram() override;

    StartResult start(bool showSplash = true);

    // Stores the general options (and whatever else registered to be stored
    // at the end), closes a kept POP3 session with QUIT (a few seconds at
    // most), then reports finished. Runs once.
    void end();
    // Work that must happen on every way out: closing the log, the rule
    // grids' column widths.
    void addEndStep(std::function<void()> step) { m_endSteps.push_back(std::move(step)); }

    const DataFolder &folder() const { return m_folder; }
    SettingsStore &store() { return m_store; }
    GeneralOptions &options() { return m_options; }
    MailboxAccounts &accounts() { return m_accounts; }
    HelpSystem &help() { return *m_help; }
    TfrmMain *mainWindow() const { return m_main; }
    TfrmGeneral *generalDialog() const { return m_general; }
    TfrmOptionsMain *spamDialog() const { return m_spam; }
    // The rule tables and spam options, and the known-spammer list (after start).
    SpamSettings &spamSettings() { return *m_spamSettings; }
    KnownSpammerList &knownList() { return *m_known; }
    // The deleted mail kept in the data folder.
    KeptMail &keptMail() { return *m_kept; }
    // The learned header score and its store in the data folder.
    Learner &learner() { return *m_learner; }
    TfrmSplash *splash() const { return m_splash; }
    Messages &messages() { return m_messages; }
    MailboxSession *session() const { return m_session.get(); }
    AboutCommand *about() const { return m_about.get(); }

Q_SIGNALS:
    void finished(int exitCode);

private:
    void showDeletedMail();
    // The statistics, above the window that asked for them.
    void showStatistics(QWidget *parent);

    DataFolder m_folder;
    Messages &m_messages;
    SettingsStore m_store;
    GeneralOptions m_options;
    MailboxAccounts m_accounts;
    PasswordKeyring m_keyring;
    AccountPasswords m_passwords{m_keyring};
    std::unique_ptr<HelpSystem> m_help;
    std::unique_ptr<KeptMail> m_kept;
    InstanceGuard *m_guard = nullptr;
    QPointer<TfrmSplash> m_splash;
    TfrmMain *m_main = nullptr;
    std::unique_ptr<SpamSettings> m_spamSettings;
    std::unique_ptr<KnownSpammerList> m_known;
    std::unique_ptr<Learner> m_learner;
    MainState m_state;
    std::unique_ptr<MailboxSession> m_session;
    std::unique_ptr<AboutCommand> m_about;
    TfrmOptionsMain *m_spam = nullptr;
    TfrmGeneral *m_general = nullptr;
    std::vector<std::function<void()>> m_endSteps;
    bool m_ended = false;
};
