#include "GeneralSettingsFlow.h"

#include "activity/ActivityLog.h"
#include "classify/SpamSettings.h"
#include "core/Messages.h"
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

void GeneralSettingsFlow::show(const QDate &today)
{
    m_accounts.readServerSettings(m_store, m_options);
    for (int n = 1; n <= 12; ++n)
        m_shownUsers[n - 1] = m_accounts.account(n).user;
    takeSettingsFromOtherMailPrograms();
    GeneralValues v = m_options.values();
    if (v.alarmFile.isEmpty())
        v.alarmFile = GeneralOptions::defaultAlarmFile(m_dataFolder);
    if (v.logfile.isEmpty())
        v.logfile = GeneralOptions::defaultLogfile(m_dataFolder);
    v.logfile = ActivityLog::applyNamingRule(v.logfile, v.logNaming, today);
    m_options.setValues(v);
    m_shownKill = v.kill;
    m_shownSysTray = v.sysTray;
}

void GeneralSettingsFlow::takeSettingsFromOtherMailPrograms()
{
    if (!m_environment)
        m_environment = UserEnvironment::fromSystem();
    MailboxAccount first = m_accounts.account(1);
    if (first.server.isEmpty()) {
        // Each source is read only while the ones before it found nothing.
        for (auto check : {CheckThunderbird, CheckEvolution, CheckClawsMail}) {
            if (!first.server.isEmpty())
                break;
            if (const auto found = check(*m_environment)) {
                first.server = found->server;
                first.user = found->user;
            }
        }
        if (!first.server.isEmpty())
            m_accounts.setAccount(first);
    }
    // "<blank>" is the user's word that there is no mail program: it stays.
    if (m_options.values().mailer.isEmpty()) {
        GeneralValues v = m_options.values();
        v.mailer = GetMailPath(*m_environment);
        if (!v.mailer.isEmpty())
            m_options.setValues(v);
    }
}

QList<GeneralSettingsFlow::Notice> GeneralSettingsFlow::warnings(bool killTurnedOn, bool automatic,
                                                                 bool sysTrayChanged,
                                                                 const MailboxAccounts &accounts,
                                                                 const QString &mailer)
{
    QList<Notice> out;
    if (killTurnedOn && automatic)
        out << Notice{
            QStringLiteral("Just a warning that you selected to automatically delete marked messages "
                           "without confirmation.  It is possible to OVER delete by using this setting.")};
    if (sysTrayChanged)
        out << Notice{QStringLiteral("Exit and restart for the Start Up changes to take effect."), true};
    if (!accounts.CheckUserMailboxes())
        out << Notice{AtSignWarning};
    if (accounts.CheckForAOL())
        out << Notice{WebmailWarning};
    if (mailer.count(QLatin1Char('"')) % 2 == 1)
        out << Notice{
            QStringLiteral("Note: There appears to be a mismatched set of quotes in the mail program "
                           "path/name.  You will not be able to launch to your email client.")};
    return out;
}

std::optional<AccountError> GeneralSettingsFlow::ok()
{
    const GeneralValues &v = m_options.values();
    if (!v.logfile.isEmpty())
        QDir().mkpath(QFileInfo(v.logfile).absolutePath());
    const auto notices =
        warnings(v.kill && !m_shownKill, v.automatic, v.sysTray != m_shownSysTray, m_accounts, v.mailer);
    for (const Notice &notice : notices) {
        if (notice.information)
            m_messages.information(notice.text);
        else
            m_messages.warning(notice.text);
    }
    m_options.SaveGeneralSettings(m_store);
    const AccountPasswords::Keys12 before = AccountPasswords::storedKeys(m_store);
    if (auto error = m_accounts.saveServerSettings(m_store))
        return error;
    if (m_passwords) {
        m_passwords->place(m_store, before, m_accounts, v.useKeyring, [this](const QStringList &problems) {
            for (const QString &problem : problems)
                m_messages.warning(problem);
            // A store that never chose has chosen now.
            if (!m_options.values().useKeyring) {
                GeneralValues chosen = m_options.values();
                chosen.useKeyring = m_store.flag(Keys::UseKeyring);
                m_options.setValues(chosen);
            }
        });
    }
    addRulesForNewAccounts();
    m_shownKill = v.kill;
    m_shownSysTray = v.sysTray;
    return std::nullopt;
}

void GeneralSettingsFlow::cancel()
{
    m_options.ReadGeneralSettings(m_store);
    m_accounts.readServerSettings(m_store, m_options);
}

QString GeneralSettingsFlow::hostOf(const QString &server)
{
    const QString s = server.trimmed();
    if (s.startsWith(QLatin1Char('['))) // [IPv6]:port
        return s.section(QLatin1Char(']'), 0, 0).mid(1);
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
    header.CheckGridAdv(row, deleteOnMatch);
    return settings.Savesettings();
}

void GeneralSettingsFlow::addRulesForNewAccounts()
{
    for (int n = 1; n <= 12; ++n) {
        const MailboxAccount &a = m_accounts.account(n);
        if (a.user == m_shownUsers[n - 1] || a.password.isEmpty() || !a.check)
            continue;
        m_shownUsers[n - 1] = a.user;
        if (m_addHeaderRule) {
            const Rule rule = protectiveRule(a);
            m_addHeaderRule(rule.matches, rule.deleteOnMatch);
        }
    }
}
