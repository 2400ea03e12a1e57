#pragma once

#include "settings/MailboxAccounts.h"
#include "settings/UserEnvironment.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>

class AccountPasswords;
class GeneralOptions;
class Messages;
class SettingsStore;
class SpamSettings;

// The general settings dialog's work without its widgets: what happens when
// it is shown, on OK and on Cancel. The dialog and the command line's
// `account` command share it.
class GeneralSettingsFlow
{
public:
    // Adds a header rule at the top of the header table and saves the rule
    // tables.
    using AddHeaderRule = std::function<void(const QString &matches, bool deleteOnMatch)>;

    GeneralSettingsFlow(GeneralOptions &options, MailboxAccounts &accounts, SettingsStore &store,
                        Messages &messages, QString dataFolder);

    void setAddHeaderRule(AddHeaderRule add) { m_addHeaderRule = std::move(add); }
    // Where other mail programs' settings and the mail program are looked
    // for; the running user's by default.
    void setUserEnvironment(UserEnvironment environment) { m_environment = std::move(environment); }
    // Where OK puts the passwords once the accounts are saved: the keyring
    // or the file, as the options say. Without it they stay in the file.
    void setPasswords(AccountPasswords *passwords) { m_passwords = passwords; }

    // Read the accounts again, fill the empty defaults and apply the log
    // naming rule for today.
    void show(const QDate &today);
    // Every field of every account, before anything is written: the first
    // fault found, which keeps the dialog open.
    std::optional<AccountError> check() const;
    static std::optional<AccountError> checkAccount(const MailboxAccount &account);
    // The check, then the warnings and the save; a fault found writes
    // nothing and shows no warning.
    std::optional<AccountError> ok();
    // Back to the stored values, the passwords kept in the keyring too.
    void cancel();

    // The protective rule for an account: mail not addressed to it is
    // suspect. With "@" in the user name the address is certain and a
    // match deletes; otherwise the address is a guess and only questions.
    struct Rule
    {
        QString matches;
        bool deleteOnMatch;
    };
    static Rule protectiveRule(const MailboxAccount &account);
    // Puts the rule at the top of the header table and saves the rule
    // tables; the save's error text, empty on success.
    static QString insertProtectiveRule(SpamSettings &settings, const QString &matches, bool deleteOnMatch);
    // Adds the rule for every account whose user name changed since the
    // last show and that is ticked and has a password.
    void addRulesForNewAccounts();

    // The warnings of OK for one set of values, in order.
    struct Notice
    {
        QString text;
        bool information = false; // an information box, not a warning
    };
    // With the user names as stored, the "@" warning is only for a name
    // entered or changed since; without them every ticked account counts.
    using UserNames = std::array<QString, 12>;
    static QList<Notice> warnings(bool killTurnedOn, bool automatic, bool sysTrayChanged,
                                  const MailboxAccounts &accounts, const QString &mailer,
                                  const UserNames *storedUsers = nullptr);

    static QString hostOf(const QString &server);

private:
    // The accounts as stored, with the passwords the keyring holds.
    void readAccounts();
    // Mailbox 1 from other mail programs' settings while its server is
    // empty, and the mail program's command line while it is empty.
    void takeSettingsFromOtherMailPrograms();
    // The keyring choice as the save left it: a refused keyring unticks it.
    void takeKeyringChoiceFromStore();

    GeneralOptions &m_options;
    MailboxAccounts &m_accounts;
    SettingsStore &m_store;
    Messages &m_messages;
    QString m_dataFolder;
    AddHeaderRule m_addHeaderRule;
    std::optional<UserEnvironment> m_environment;
    AccountPasswords *m_passwords = nullptr;
    UserNames m_shownUsers;
    UserNames m_storedUsers;
    bool m_shownKill = false;
    bool m_shownSysTray = false;
};
