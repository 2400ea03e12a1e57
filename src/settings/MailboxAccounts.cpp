/*
 * Keeps the fixed set of accounts numbered 1 to Keys::AccountCount and moves them to and from the
 * SettingsStore. readServerSettings loads each account with storedAccount, deciphering its
 * password. saveServerSettings writes them back in one store write, stopping after the first
 * account that validate rejects. GetRemotePOPSettings and markNewStore share a marker text in the
 * store, which decides whether stored passwords are used or wiped with a warning. The remaining
 * methods answer questions about the checked accounts and build and parse the entries of a mailbox
 * selection list.
 */
#include "MailboxAccounts.h"

#include "GeneralOptions.h"
#include "SettingsStore.h"
#include "TTextCipher.h"
#include "core/Messages.h"

#include <QFileInfo>

#include <algorithm>

namespace {
const QString CipherKey = QStringLiteral("rovt");
const QString Marker = QStringLiteral("161");
} // namespace

MailboxAccounts::MailboxAccounts(QObject *parent) : QObject(parent)
{
    // Each slot carries its own number, which setAccount and the save rely on.
    for (int n = 1; n <= Keys::AccountCount; ++n)
        m_accounts[n - 1].number = n;
}

const MailboxAccount &MailboxAccounts::account(int number) const
{
    Q_ASSERT(number >= 1 && number <= Keys::AccountCount);
    // An out-of-range number asserts in debug builds and otherwise gives the nearest account, e.g.
    // 0 gives account 1.
    return m_accounts[std::clamp(number, 1, Keys::AccountCount) - 1];
}

void MailboxAccounts::setAccount(const MailboxAccount &account)
{
    if (account.number < 1 || account.number > Keys::AccountCount)
        return;
    m_accounts[account.number - 1] = account;
}

void MailboxAccounts::setWhich(int which)
{
    m_which = which;
}

void MailboxAccounts::readServerSettings(const SettingsStore &store, GeneralOptions &options)
{
    // The log naming rule is read into the general options as part of the server settings.
    options.readLogNaming(store);
    m_which = store.integer(Keys::Which);
    for (int n = 1; n <= Keys::AccountCount; ++n) {
        MailboxAccount &a = m_accounts[n - 1];
        const QString typed = a.password;
        a = storedAccount(store, n);
        // A password typed this session survives a read of a store that holds none for that
        // account.
        if (a.password.isEmpty())
            a.password = typed;
    }
}

MailboxAccount MailboxAccounts::storedAccount(const SettingsStore &store, int n)
{
    MailboxAccount a;
    a.number = n;
    a.server = store.text(Keys::server(n));
    a.user = store.text(Keys::mailbox(n));
    a.check = store.flag(Keys::check(n));
    a.requireTls = tlsChoice(store.text(Keys::tls(n)));
    const QString stored = store.text(Keys::passwd(n));
    // Only a stored password is deciphered; an empty one stays empty.
    if (!stored.isEmpty())
        a.password = TTextCipher::decipher(stored, CipherKey);
    a.protocol = protocolChoice(store.text(Keys::protocol(n)));
    // A blank folder is the default one, and a look back no check could
    // make is the default look back, as an unreadable number is.
    a.folder = store.text(Keys::folder(n));
    if (a.folder.trimmed().isEmpty())
        a.folder = Keys::folder(n).defaultValue;
    a.junk = store.text(Keys::junk(n));
    a.screenDays = store.integer(Keys::screenDays(n));
    if (a.screenDays < 0 || a.screenDays > MaxScreenDays)
        a.screenDays = Keys::screenDays(n).defaultValue.toInt();
    a.purge = store.flag(Keys::purge(n));
    return a;
}

QString MailboxAccounts::protocolText(MailboxAccount::Protocol protocol)
{
    return protocol == MailboxAccount::Protocol::Imap ? QStringLiteral("imap") : QStringLiteral("pop3");
}

MailboxAccount::Protocol MailboxAccounts::protocolChoice(const QString &stored)
{
    // Only "imap", in any case and with blanks around it, reads as IMAP; empty or unknown text
    // reads as POP3.
    return stored.trimmed().compare(QLatin1String("imap"), Qt::CaseInsensitive) == 0
               ? MailboxAccount::Protocol::Imap
               : MailboxAccount::Protocol::Pop3;
}

void MailboxAccounts::appendEntries(const MailboxAccount &a, QList<SettingsStore::Entry> &entries,
                                    QList<SettingsStore::Entry> &whereStored)
{
    const int n = a.number;
    entries << SettingsStore::textEntry(Keys::server(n), a.server)
            << SettingsStore::textEntry(Keys::mailbox(n), a.user)
            << SettingsStore::flagEntry(Keys::check(n), a.check)
            << SettingsStore::textEntry(Keys::passwd(n), encipheredPassword(a.password))
            << SettingsStore::textEntry(Keys::tls(n), tlsText(a.requireTls));
    // An IMAP account writes all it has; a POP3 account writes what differs
    // from the defaults, and the rest only over values stored before (its
    // kind when it was IMAP once), so an older file gains nothing.
    const bool imap = a.protocol == MailboxAccount::Protocol::Imap;
    const QList<SettingsStore::Entry> imapValues{
        SettingsStore::textEntry(Keys::protocol(n), protocolText(a.protocol)),
        SettingsStore::textEntry(Keys::folder(n), a.folder),
        SettingsStore::textEntry(Keys::junk(n), a.junk),
        SettingsStore::integerEntry(Keys::screenDays(n), a.screenDays),
        SettingsStore::flagEntry(Keys::purge(n), a.purge),
    };
    for (const SettingsStore::Entry &e : imapValues) {
        // For POP3, a value equal to its key's default goes to whereStored, which the write
        // applies only where a value is already stored. A differing value, say a folder other than
        // the default, is always written.
        if (imap || e.second != e.first.defaultValue)
            entries << e;
        else
            whereStored << e;
    }
}

std::optional<AccountError> MailboxAccounts::validate(const MailboxAccount &a)
{
    const bool hasServer = !a.server.isEmpty();
    const bool hasUser = !a.user.isEmpty();
    // The checks run in this order and the first failure is reported: a server without a mailbox,
    // a mailbox without a server, then both without a password. A fully blank account passes.
    if (hasServer && !hasUser)
        return AccountError{
            a.number, AccountError::User,
            QStringLiteral("Mailbox %1 has a server %2 but no mailbox").arg(a.number).arg(a.server)};
    if (!hasServer && hasUser)
        return AccountError{a.number, AccountError::Server,
                            QStringLiteral("Mailbox %1 %2 has a blank server").arg(a.number).arg(a.user)};
    if (hasServer && hasUser && a.password.isEmpty())
        return AccountError{a.number, AccountError::Password,
                            QStringLiteral("Mailbox %1 - there is no password set").arg(a.number)};
    // The folder and the look back are checked only for an IMAP account that has a server.
    if (a.protocol != MailboxAccount::Protocol::Imap || !hasServer)
        return std::nullopt;
    if (a.folder.trimmed().isEmpty())
        return AccountError{a.number, AccountError::Folder,
                            QStringLiteral("Mailbox %1 - the IMAP folder to screen is blank").arg(a.number)};
    if (a.screenDays < 0 || a.screenDays > MaxScreenDays)
        return AccountError{a.number, AccountError::ScreenDays,
                            QStringLiteral("Mailbox %1 - the days to screen must be from 0 to %2")
                                .arg(a.number)
                                .arg(MaxScreenDays)};
    return std::nullopt;
}

QString MailboxAccounts::encipheredPassword(const QString &password)
{
    // An empty password is stored as empty text and never enciphered, and storedAccount reads it
    // back as no password.
    return password.isEmpty() ? QString() : TTextCipher::encipher(password, CipherKey);
}

QString MailboxAccounts::tlsText(const std::optional<bool> &requireTls)
{
    // There are three states: unset is empty, required is "1", not required is "0". tlsChoice
    // reads any other text as unset.
    if (!requireTls)
        return {};
    return *requireTls ? QStringLiteral("1") : QStringLiteral("0");
}

std::optional<bool> MailboxAccounts::tlsChoice(const QString &stored)
{
    const QString s = stored.trimmed();
    if (s == QLatin1String("1"))
        return true;
    if (s == QLatin1String("0"))
        return false;
    return std::nullopt;
}

std::optional<AccountError> MailboxAccounts::saveServerSettings(SettingsStore &store) const
{
    // A selected account outside the valid range is stored as 0.
    const int which = (m_which >= 1 && m_which <= Keys::AccountCount) ? m_which : 0;
    // One save for the pass: the accounts up to and with the first faulty one.
    QList<SettingsStore::Entry> entries{SettingsStore::integerEntry(Keys::Which, which)};
    QList<SettingsStore::Entry> whereStored;
    std::optional<AccountError> error;
    for (const MailboxAccount &a : m_accounts) {
        appendEntries(a, entries, whereStored);
        if ((error = validate(a)))
            break;
    }
    // The write happens whatever validate found, and its result is not checked. The returned error
    // names only the account that stopped the pass.
    store.write(entries, whereStored);
    return error;
}

std::optional<MailboxAccount> GetRemotePOPSettings(SettingsStore &store, int number, Messages &messages,
                                                   const std::function<void()> &hideSplash)
{
    const QString storedPassword = store.text(Keys::passwd(number));
    // With the marker present, the stored account is returned as it is. Without it, the marker is
    // set. If this account had a stored password, the splash is hidden before the warning and
    // every account's password is blanked in one write. Nothing is returned in either of these
    // cases.
    if (store.text(Keys::Version161) == Marker)
        return MailboxAccounts::storedAccount(store, number);
    store.setText(Keys::Version161, Marker);
    if (!storedPassword.isEmpty()) {
        if (hideSplash)
            hideSplash();
        messages.warning(PasswordWarning);
        QList<SettingsStore::Entry> wipe;
        for (int n = 1; n <= Keys::AccountCount; ++n)
            wipe << SettingsStore::textEntry(Keys::passwd(n), QString());
        store.write(wipe);
    }
    return std::nullopt;
}

bool MailboxAccounts::isOffered(const MailboxAccount &a)
{
    return a.check && !a.server.isEmpty();
}

int MailboxAccounts::HowManyMailboxesChecked() const
{
    return int(std::count_if(m_accounts.begin(), m_accounts.end(), isOffered));
}

int MailboxAccounts::FirstMailboxChecked() const
{
    for (const MailboxAccount &a : m_accounts)
        if (isOffered(a))
            return a.number;
    return 0;
}

bool MailboxAccounts::OnlyOneMailbox() const
{
    // True only when account 1 has a server and each other account has none, whether or not it is
    // checked.
    if (m_accounts[0].server.isEmpty())
        return false;
    return std::all_of(m_accounts.begin() + 1, m_accounts.end(),
                       [](const MailboxAccount &a) { return a.server.isEmpty(); });
}

int MailboxAccounts::serverToIndex(const QString &server, const QString &user) const
{
    // Server and mailbox must both match, without regard to case; the result is 0 when no account
    // matches.
    for (const MailboxAccount &a : m_accounts)
        if (a.server.compare(server, Qt::CaseInsensitive) == 0 &&
            a.user.compare(user, Qt::CaseInsensitive) == 0)
            return a.number;
    return 0;
}

QList<MailboxAccounts::Entry> MailboxAccounts::selectionEntries() const
{
    QList<Entry> entries;
    for (const MailboxAccount &a : m_accounts) {
        if (!isOffered(a))
            continue;
        // Keys run 1 to 9, then letters: account 10 gets "a" and 11 gets "b", giving e.g. "a)
        // Mailbox bob - Server s1".
        const QString key =
            a.number <= 9 ? QString::number(a.number) : QString(QChar(u'a' + (a.number - 10)));
        entries.append({a.number, QStringLiteral("%1) Mailbox %2 - Server %3").arg(key, a.user, a.server)});
    }
    return entries;
}

int MailboxAccounts::mailboxFromEntry(const QString &text)
{
    const QString head = text.section(QLatin1Char(')'), 0, 0);
    bool ok = false;
    const int n = head.toInt(&ok);
    if (ok)
        return n;
    // Numbered keys are read from the digits before ")". Letter keys undo selectionEntries: "a" is
    // code 97, and 97 - 87 gives account 10. Empty text gives 0.
    return text.isEmpty() ? 0 : text.at(0).unicode() - 87;
}

bool MailboxAccounts::CheckUserMailboxes() const
{
    return std::none_of(m_accounts.begin(), m_accounts.end(),
                        [](const MailboxAccount &a) { return a.check && a.user.contains(QLatin1Char('@')); });
}

bool MailboxAccounts::CheckForAOL() const
{
    // Each provider name is matched against both the server and the mailbox of each checked
    // account, without regard to case.
    static const char *const providers[] = {"aol.com", "juno.com", "hotmail.com", "msn.com"};
    for (const MailboxAccount &a : m_accounts) {
        if (!a.check)
            continue;
        for (const char *p : providers)
            if (a.server.contains(QLatin1String(p), Qt::CaseInsensitive) ||
                a.user.contains(QLatin1String(p), Qt::CaseInsensitive))
                return true;
    }
    return false;
}

void markNewStore(SettingsStore &store)
{
    // Only a store with no file yet gets the marker, so a fresh install keeps its passwords at the
    // next GetRemotePOPSettings instead of having them wiped with a warning.
    if (!QFileInfo::exists(store.file()))
        store.setText(Keys::Version161, Marker);
}
