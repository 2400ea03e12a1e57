#pragma once

#include "SettingsStore.h"

#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class GeneralOptions;
class Messages;

// One of the twelve mailbox accounts, POP3 or IMAP. The password is clear
// text in memory and enciphered in the store.
struct MailboxAccount
{
    enum class Protocol { Pop3, Imap };

    int number = 0; // 1 to 12
    QString server; // host or host:port; without a port 110 for POP3, 993 for IMAP
    QString user;   // the user name, called the mailbox
    QString password;
    bool check = true; // takes part in checks
    // Log in only over TLS; nothing while undecided (see Keys::tls).
    std::optional<bool> requireTls{};
    Protocol protocol = Protocol::Pop3;
    // IMAP only: the folder screened, the folder spam goes to (empty: the
    // server's own Junk folder), the days back a check screens (0: the whole
    // folder) and whether spam is deleted instead of moved.
    QString folder = QStringLiteral("INBOX");
    QString junk = {};
    int screenDays = 30;
    bool purge = false;

    bool operator==(const MailboxAccount &) const = default;
};

// What is wrong with an account, and which of its fields to correct.
struct AccountError
{
    enum Field { Server, User, Password, Folder, ScreenDays };
    int number = 0;
    Field field = Server;
    QString message;
};

// The live twelve accounts and the preferred one.
class MailboxAccounts : public QObject
{
    Q_OBJECT
public:
    explicit MailboxAccounts(QObject *parent = nullptr);

    const MailboxAccount &account(int number) const; // 1 to 12
    void setAccount(const MailboxAccount &account);

    // The preferred account as stored: 1 to 12, or 0 when none is chosen.
    int which() const { return m_which; }
    void setWhich(int which);

    // Reads the log naming rule into the options, then Which, then the
    // accounts. An empty stored password leaves the password as it is.
    void readServerSettings(const SettingsStore &store, GeneralOptions &options);

    // Writes Which, then each account in turn and validates it after writing
    // it: the first faulty account stops the pass, so the accounts after it
    // keep their stored values.
    std::optional<AccountError> saveServerSettings(SettingsStore &store) const;

    static std::optional<AccountError> validate(const MailboxAccount &account);
    // The longest look back of an IMAP check, in days (ten years).
    static constexpr int MaxScreenDays = 3650;
    // Account N as the store holds it, the password deciphered.
    static MailboxAccount storedAccount(const SettingsStore &store, int number);
    // The stored form of an account: the values to write, and those written
    // only where the store holds them already, so a POP3 account that never
    // had the IMAP values keeps its stored file as it was.
    static void appendEntries(const MailboxAccount &account, QList<SettingsStore::Entry> &entries,
                              QList<SettingsStore::Entry> &whereStored);
    // The stored form of the kind, and back.
    static QString protocolText(MailboxAccount::Protocol protocol);
    static MailboxAccount::Protocol protocolChoice(const QString &stored);
    // The stored form of a password: enciphered with a fresh seed, empty for
    // an empty password.
    static QString encipheredPassword(const QString &password);
    // The stored form of the TLS choice, and back.
    static QString tlsText(const std::optional<bool> &requireTls);
    static std::optional<bool> tlsChoice(const QString &stored);

    // A mailbox is offered for checking when it is ticked and has a server.
    static bool isOffered(const MailboxAccount &account);
    int HowManyMailboxesChecked() const;
    int FirstMailboxChecked() const; // 0 when none
    // Only mailbox 1 has a server, whatever the ticks say.
    bool OnlyOneMailbox() const;
    // The first mailbox with this server and user name (any case); 0 when none.
    int serverToIndex(const QString &server, const QString &user) const;

    // The entries of the mailbox selection list: "2) Mailbox ann - Server pop.x",
    // mailboxes 10 to 12 as "a)", "b)", "c)".
    struct Entry
    {
        int number;
        QString text;
    };
    QList<Entry> selectionEntries() const;
    // The mailbox an entry's text names.
    static int mailboxFromEntry(const QString &text);

    // False when a ticked account's user name holds "@".
    bool CheckUserMailboxes() const;
    // True when a ticked account is at a webmail provider.
    bool CheckForAOL() const;

private:
    std::array<MailboxAccount, 12> m_accounts;
    int m_which = 1;
};

// Loads account N for a check. A store from before the current password
// format has its passwords wiped once, with a warning when the account had
// one (hideSplash runs first); that call loads no account.
std::optional<MailboxAccount> GetRemotePOPSettings(SettingsStore &store, int number, Messages &messages,
                                                   const std::function<void()> &hideSplash = {});

// A store this program creates carries the format marker from its first
// write, so the migration never wipes a password just entered.
void markNewStore(SettingsStore &store);

inline const QString AtSignWarning = QStringLiteral(
    "Warning - At least one of your mailboxes contains an \"@\" symbol which should probably not be "
    "specified.  If this is the way your ISP is setup it's OK.  Otherwise, for example, use \"jsmith\" "
    "instead of \"jsmith@example.net\"");
inline const QString WebmailWarning = QStringLiteral(
    "Note: Vexilo does not support AOL, JUNO, HOTMAIL, MSN or webmail accounts.  Only POP servers are "
    "supported.  ");

inline const QString PasswordWarning = QStringLiteral(
    "Warning: You will have to re-enter your passwords for all of your mailboxes!  Sorry for the "
    "inconvenience.");
