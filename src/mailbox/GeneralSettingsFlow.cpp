/*
 * Runs the general settings dialog's show, OK and Cancel against the settings store. show reads
 * the accounts and sets the shared baselines: the user names as shown and as stored, and the kill
 * and start-up values. It also fills mailbox 1 and the mail program from other mail programs and
 * fills the default log and alarm paths. ok compares against those baselines to choose its
 * warnings. It saves the options, then the accounts, then hands the passwords on, and adds header
 * rules for accounts whose user name changed. Cancel reads the options and accounts back from the
 * store and leaves the baselines as they are.
 */
#include "GeneralSettingsFlow.h"

#include "activity/ActivityLog.h"
#include "classify/SpamSettings.h"
#include "core/Messages.h"
#include "pop3/Pop3ServerAddress.h"
#include "settings/AccountPasswords.h"
#include "settings/GeneralOptions.h"
#include "settings/MailProgramPath.h"
#include "settings/OtherMailAccounts.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFileInfo>

GeneralSettingsFlow::GeneralSettingsFlow(GeneralOptions &options, MailboxAccounts &accounts,
                                         SettingsStore &store, Messages &messages, QString dataFolder)
    : m_options(options), m_accounts(accounts), m_store(store), m_messages(messages),
      m_dataFolder(std::move(dataFolder))
{}

void GeneralSettingsFlow::readAccounts()
{
    m_accounts.readServerSettings(m_store, m_options);
    // An empty `PasswdN` leaves the password in memory as it is, which for
    // an account kept in the keyring may be one typed and never saved.
    if (m_passwords)
        m_passwords->restore(m_store, m_accounts);
}

void GeneralSettingsFlow::show(const QDate &today)
{
    readAccounts();
    // Both arrays start as the names just read, so a later OK warns about "@" and adds rules only
    // for names changed after this point.
    for (int n = 1; n <= 12; ++n)
        m_shownUsers[n - 1] = m_storedUsers[n - 1] = m_accounts.account(n).user;
    takeSettingsFromOtherMailPrograms();
    GeneralValues v = m_options.values();
    if (v.alarmFile.isEmpty())
        v.alarmFile = GeneralOptions::defaultAlarmFile(m_dataFolder);
    if (v.logfile.isEmpty())
        v.logfile = GeneralOptions::defaultLogfile(m_dataFolder);
    // The rule is applied after the default is filled, so a default path also gets today's name.
    v.logfile = ActivityLog::applyNamingRule(v.logfile, v.logNaming, today);
    m_options.setValues(v);
    // These are the baselines that ok uses to decide whether kill was turned on and whether the
    // start-up choice changed.
    m_shownKill = v.kill;
    m_shownSysTray = v.sysTray;
}

void GeneralSettingsFlow::takeSettingsFromOtherMailPrograms()
{
    // The environment is built once and reused on later shows, unless setUserEnvironment gave one.
    if (!m_environment)
        m_environment = UserEnvironment::fromSystem();
    // This works on a copy, which is stored through setAccount only when some source gave a
    // server.
    MailboxAccount first = m_accounts.account(1);
    if (first.server.isEmpty()) {
        // Each source is read only while the ones before it found nothing.
        for (auto check : {CheckThunderbird, CheckEvolution, CheckClawsMail}) {
            if (!first.server.isEmpty())
                break;
            // Only server, user, protocol and requireTls are taken; the account's password and
            // other fields stay as they are.
            if (const auto found = check(*m_environment)) {
                first.server = found->server;
                first.user = found->user;
                first.protocol = found->protocol;
                first.requireTls = found->requireTls;
            }
        }
        if (!first.server.isEmpty())
            m_accounts.setAccount(first);
    }
    // "<blank>" is the user's word that there is no mail program: it stays.
    if (m_options.values().mailer.isEmpty()) {
        GeneralValues v = m_options.values();
        // An empty result is not stored, so the field stays empty and is looked for again at the
        // next show.
        v.mailer = GetMailPath(*m_environment);
        if (!v.mailer.isEmpty())
            m_options.setValues(v);
    }
}

namespace {

// A ticked account whose user name holds "@" and is not the stored one.
bool newUserNameWithAtSign(const MailboxAccounts &accounts, const GeneralSettingsFlow::UserNames &stored)
{
    for (int n = 1; n <= 12; ++n) {
        const MailboxAccount &a = accounts.account(n);
        // A name equal to the stored one does not warn again; for example, stored "bob@host" left
        // unchanged gives no notice, while a change to "bob@other" gives one.
        if (a.check && a.user.contains(QLatin1Char('@')) && a.user != stored[n - 1])
            return true;
    }
    return false;
}

} // namespace

QList<GeneralSettingsFlow::Notice> GeneralSettingsFlow::warnings(bool killTurnedOn, bool automatic,
                                                                 bool sysTrayChanged,
                                                                 const MailboxAccounts &accounts,
                                                                 const QString &mailer,
                                                                 const UserNames *storedUsers)
{
    QList<Notice> out;
    // The caller passes killTurnedOn, so this warning comes only on the OK that switches kill on
    // while automatic is set.
    if (killTurnedOn && automatic)
        out << Notice{
            QStringLiteral("Just a warning that you selected to automatically delete marked messages "
                           "without confirmation.  It is possible to OVER delete by using this setting.")};
    if (sysTrayChanged)
        out << Notice{QStringLiteral("Exit and restart for the Start Up changes to take effect."), true};
    // Without stored names, the notice depends only on CheckUserMailboxes returning false.
    if (storedUsers ? newUserNameWithAtSign(accounts, *storedUsers) : !accounts.CheckUserMailboxes())
        out << Notice{AtSignWarning};
    if (accounts.CheckForAOL())
        out << Notice{WebmailWarning};
    // An odd count of double quotes warns: a path with three quotes gives a notice, and one with
    // zero or two gives none.
    if (mailer.count(QLatin1Char('"')) % 2 == 1)
        out << Notice{
            QStringLiteral("Note: There appears to be a mismatched set of quotes in the mail program "
                           "path/name.  You will not be able to launch to your email client.")};
    return out;
}

std::optional<AccountError> GeneralSettingsFlow::checkAccount(const MailboxAccount &account)
{
    // validate's error comes first; the server address is parsed only for an account that passes
    // it.
    if (auto error = MailboxAccounts::validate(account))
        return error;
    if (account.server.isEmpty())
        return std::nullopt;
    // The default port only stands in: the address is read again, with the
    // right one, at each check.
    const auto address = Pop3ServerAddress::parse(account.server, 110);
    // When the address is not valid, badPort picks the port message over the server-name message.
    if (address.valid)
        return std::nullopt;
    const QString text =
        address.badPort ? QStringLiteral("Mailbox %1 - the port in \"%2\" is not a number from 1 to 65535")
                        : QStringLiteral("Mailbox %1 - \"%2\" is not a server name; write it as host or "
                                         "host:port");
    return AccountError{account.number, AccountError::Server, text.arg(account.number).arg(account.server)};
}

std::optional<AccountError> GeneralSettingsFlow::check() const
{
    // Mailboxes 1 to 12 are checked in order, and only the first error found is returned.
    for (int n = 1; n <= 12; ++n)
        if (auto error = checkAccount(m_accounts.account(n)))
            return error;
    return std::nullopt;
}

std::optional<AccountError> GeneralSettingsFlow::ok()
{
    // A refused OK writes nothing, so Cancel still goes back to what was
    // stored before it.
    if (auto error = check())
        return error;
    const GeneralValues &v = m_options.values();
    if (!v.logfile.isEmpty())
        QDir().mkpath(QFileInfo(v.logfile).absolutePath());
    // Kill counts as turned on only when it was off at the last show or OK and is on now.
    const auto notices = warnings(v.kill && !m_shownKill, v.automatic, v.sysTray != m_shownSysTray,
                                  m_accounts, v.mailer, &m_storedUsers);
    for (const Notice &notice : notices) {
        if (notice.information)
            m_messages.information(notice.text);
        else
            m_messages.warning(notice.text);
    }
    // The options are written before the accounts; if the account save fails, ok returns with the
    // options already written and the stored names and baselines unchanged.
    m_options.SaveGeneralSettings(m_store);
    // The keys are read before the accounts are saved, so place can compare what the store held
    // before with what it holds after.
    const AccountPasswords::Keys12 before = AccountPasswords::storedKeys(m_store);
    if (auto error = m_accounts.saveServerSettings(m_store))
        return error;
    // The stored names change only after a successful save; the next OK's "@" warning compares
    // against these.
    for (int n = 1; n <= 12; ++n)
        m_storedUsers[n - 1] = m_accounts.account(n).user;
    if (m_passwords) {
        // The callback shows each problem as a warning, then reads the keyring choice back from
        // the store.
        m_passwords->place(m_store, before, m_accounts, v.useKeyring, [this](const QStringList &problems) {
            for (const QString &problem : problems)
                m_messages.warning(problem);
            takeKeyringChoiceFromStore();
        });
    }
    addRulesForNewAccounts();
    m_shownKill = v.kill;
    m_shownSysTray = v.sysTray;
    return std::nullopt;
}

void GeneralSettingsFlow::takeKeyringChoiceFromStore()
{
    // A store that never chose has chosen now; a keyring that refused the
    // passwords was given up, and the box shows it.
    const auto stored = m_store.optionalInteger(Keys::UseKeyring);
    // With no stored value, or one that matches the current option, nothing changes.
    if (!stored || m_options.values().useKeyring == (*stored != 0))
        return;
    GeneralValues chosen = m_options.values();
    chosen.useKeyring = *stored != 0;
    m_options.setValues(chosen);
}

void GeneralSettingsFlow::cancel()
{
    // The shown baselines are left alone, so a later OK still compares against the last show or
    // OK.
    m_options.ReadGeneralSettings(m_store);
    readAccounts();
}

QString GeneralSettingsFlow::hostOf(const QString &server)
{
    const QString s = server.trimmed();
    // "[::1]:995" gives "::1".
    if (s.startsWith(QLatin1Char('['))) // [IPv6]:port
        return s.section(QLatin1Char(']'), 0, 0).mid(1);
    // "mail.host:110" gives "mail.host"; a bare IPv6 address such as "::1" has more than one colon
    // and is returned whole.
    if (s.count(QLatin1Char(':')) == 1)
        return s.section(QLatin1Char(':'), 0, 0);
    return s;
}

GeneralSettingsFlow::Rule GeneralSettingsFlow::protectiveRule(const MailboxAccount &a)
{
    const QString suffix = QStringLiteral(" - MailBox #") + QString::number(a.number);
    if (a.user.contains(QLatin1Char('@')))
        return {a.user + suffix, true};
    return {a.user + QLatin1Char('@') + hostOf(a.server) + suffix, false};
}

QString GeneralSettingsFlow::insertProtectiveRule(SpamSettings &settings, const QString &matches,
                                                  bool deleteOnMatch)
{
    TRuleTable &header = settings.gridHeader();
    const int row = header.insertRuleAtTop(
        {QString(), QStringLiteral("To does not contain"), matches, QStringLiteral("No"),
         deleteOnMatch ? QStringLiteral("Yes") : QStringLiteral("No"), QStringLiteral("0")});
    // The row index returned by the insert is passed on, and the text returned by Savesettings is
    // returned unchanged.
    header.CheckGridAdv(row, deleteOnMatch);
    return settings.Savesettings();
}

void GeneralSettingsFlow::addRulesForNewAccounts()
{
    for (int n = 1; n <= 12; ++n) {
        const MailboxAccount &a = m_accounts.account(n);
        // Accounts that are unchanged, have no password or are not ticked are skipped.
        if (a.user == m_shownUsers[n - 1] || a.password.isEmpty() || !a.check)
            continue;
        // The name is recorded even when no rule callback is set, so that name never gets a rule
        // later.
        m_shownUsers[n - 1] = a.user;
        if (m_addHeaderRule) {
            const Rule rule = protectiveRule(a);
            m_addHeaderRule(rule.matches, rule.deleteOnMatch);
        }
    }
}
