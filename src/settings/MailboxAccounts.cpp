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
    for (int n = 1; n <= Keys::AccountCount; ++n)
        m_accounts[n - 1].number = n;
}

const MailboxAccount &MailboxAccounts::account(int number) const
{
    Q_ASSERT(number >= 1 && number <= Keys::AccountCount);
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
    options.readLogNaming(store);
    m_which = store.integer(Keys::Which);
    for (int n = 1; n <= Keys::AccountCount; ++n) {
        MailboxAccount &a = m_accounts[n - 1];
        a.server = store.text(Keys::server(n));
        a.user = store.text(Keys::mailbox(n));
        a.check = store.flag(Keys::check(n));
        a.requireTls = tlsChoice(store.text(Keys::tls(n)));
        const QString stored = store.text(Keys::passwd(n));
        if (!stored.isEmpty())
            a.password = TTextCipher::decipher(stored, CipherKey);
    }
}

std::optional<AccountError> MailboxAccounts::validate(const MailboxAccount &a)
{
    const bool hasServer = !a.server.isEmpty();
    const bool hasUser = !a.user.isEmpty();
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
    return std::nullopt;
}

QString MailboxAccounts::encipheredPassword(const QString &password)
{
    return password.isEmpty() ? QString() : TTextCipher::encipher(password, CipherKey);
}

QString MailboxAccounts::tlsText(const std::optional<bool> &requireTls)
{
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
    const int which = (m_which >= 1 && m_which <= Keys::AccountCount) ? m_which : 0;
    // One save for the pass: the accounts up to and with the first faulty one.
    QList<SettingsStore::Entry> entries{SettingsStore::integerEntry(Keys::Which, which)};
    std::optional<AccountError> error;
    for (const MailboxAccount &a : m_accounts) {
        entries << SettingsStore::textEntry(Keys::server(a.number), a.server)
                << SettingsStore::textEntry(Keys::mailbox(a.number), a.user)
                << SettingsStore::flagEntry(Keys::check(a.number), a.check)
                << SettingsStore::textEntry(Keys::passwd(a.number), encipheredPassword(a.password))
                << SettingsStore::textEntry(Keys::tls(a.number), tlsText(a.requireTls));
        if ((error = validate(a)))
            break;
    }
    store.write(entries);
    return error;
}

std::optional<MailboxAccount> GetRemotePOPSettings(SettingsStore &store, int number, Messages &messages,
                                                   const std::function<void()> &hideSplash)
{
    const QString storedPassword = store.text(Keys::passwd(number));
    if (store.text(Keys::Version161) == Marker) {
        MailboxAccount a;
        a.number = number;
        a.server = store.text(Keys::server(number));
        a.user = store.text(Keys::mailbox(number));
        a.check = store.flag(Keys::check(number));
        a.requireTls = MailboxAccounts::tlsChoice(store.text(Keys::tls(number)));
        a.password = TTextCipher::decipher(storedPassword, CipherKey);
        return a;
    }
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
    if (m_accounts[0].server.isEmpty())
        return false;
    return std::all_of(m_accounts.begin() + 1, m_accounts.end(),
                       [](const MailboxAccount &a) { return a.server.isEmpty(); });
}

int MailboxAccounts::serverToIndex(const QString &server, const QString &user) const
{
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
    return text.isEmpty() ? 0 : text.at(0).unicode() - 87;
}

bool MailboxAccounts::CheckUserMailboxes() const
{
    return std::none_of(m_accounts.begin(), m_accounts.end(),
                        [](const MailboxAccount &a) { return a.check && a.user.contains(QLatin1Char('@')); });
}

bool MailboxAccounts::CheckForAOL() const
{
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
    if (!QFileInfo::exists(store.file()))
        store.setText(Keys::Version161, Marker);
}
