/*
 * Implements the account commands of the command-line tool. run() parses the options for one
 * numbered account, fills anything left out from the stored account, validates the result, writes
 * the account's settings, places its password, and may add a protective header rule. list() prints
 * one tab-separated line per configured account. Parsing finishes before any settings are read,
 * and nothing is written until GeneralSettingsFlow::checkAccount accepts the merged account.
 * Keyring callbacks are waited for on a local QEventLoop, so the command runs to completion before
 * it returns.
 */
#include "AccountCommand.h"

#include "Cli.h"
#include "classify/SpamSettings.h"
#include "core/DataFolder.h"
#include "mailbox/GeneralSettingsFlow.h"
#include "settings/AccountPasswords.h"
#include "settings/GeneralOptions.h"
#include "settings/MailboxAccounts.h"
#include "settings/PasswordKeyring.h"
#include "settings/SettingsStore.h"

#include <QEventLoop>

#include <algorithm>

namespace AccountCommand {

namespace {

int wrongUsage(QTextStream &err, const QString &problem)
{
    return Cli::wrongUsage(err, QStringLiteral("account"), problem);
}

// The first line of the input without its line end; nothing else is trimmed,
// since a password may begin or end with blanks.
QString firstLine(QIODevice &input)
{
    // Only one line is consumed and the rest of the input is left unread. For example, "pa ss
    // \r\n" gives "pa ss " with its blanks intact.
    QByteArray line = input.readLine();
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

// Adds the protective header rule at the top of the header table and saves.
QString addHeaderRule(const DataFolder &folder, const QString &matches, bool deleteOnMatch)
{
    // The spam settings are read fresh from the data folder. A non-empty string is an error, and
    // the rule is inserted only after a clean read.
    SpamSettings settings(folder.path());
    const QString error = settings.readSettings();
    if (!error.isEmpty())
        return error;
    return GeneralSettingsFlow::insertProtectiveRule(settings, matches, deleteOnMatch);
}

} // namespace

int run(const DataFolder &folder, const QStringList &arguments, QIODevice &input, QTextStream &out,
        QTextStream &err)
{
    Q_UNUSED(out);
    // 0 means no account number has been seen yet, since valid numbers are 1 to 12.
    int number = 0;
    QString server, user;
    bool haveServer = false, haveUser = false, passwordFromInput = false;
    // These stay empty when their option is absent, so the value_or calls later keep the stored
    // account's setting.
    std::optional<bool> check, requireTls, purge;
    std::optional<MailboxAccount::Protocol> protocol;
    std::optional<QString> imapFolder, junk;
    std::optional<int> screenDays;
    QString firstImapOption; // the first option that only an IMAP account takes
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        // Both helpers consume the next argument by advancing i. At the end of the list they
        // return false and leave i unchanged.
        auto value = [&](QString &into, bool &seen) {
            if (i + 1 >= arguments.size())
                return false;
            into = arguments.at(++i);
            seen = true;
            return true;
        };
        auto optionalValue = [&](std::optional<QString> &into) {
            if (i + 1 >= arguments.size())
                return false;
            into = arguments.at(++i);
            return true;
        };
        // The first IMAP-only option is noted whatever the argument order. It is checked against
        // the protocol only after the stored account is known.
        const bool imapOnly = arg == u"--folder" || arg == u"--junk" || arg == u"--screen-days" ||
                              arg == u"--delete-for-good" || arg == u"--move-to-junk";
        if (imapOnly && firstImapOption.isEmpty())
            firstImapOption = arg;
        if (arg == u"--server") {
            if (!value(server, haveServer))
                return wrongUsage(err, QStringLiteral("--server needs a host"));
        } else if (arg == u"--user") {
            if (!value(user, haveUser))
                return wrongUsage(err, QStringLiteral("--user needs a name"));
        } else if (arg == u"--password-stdin") {
            passwordFromInput = true;
        } else if (arg == u"--check" || arg == u"--no-check") {
            // Repeating an option is accepted, and only the opposite option is an error: "--check
            // --check" passes, "--check --no-check" fails.
            if (check && *check != (arg == u"--check"))
                return wrongUsage(err, QStringLiteral("--check and --no-check exclude each other"));
            check = arg == u"--check";
        } else if (arg == u"--require-tls" || arg == u"--allow-plain") {
            if (requireTls && *requireTls != (arg == u"--require-tls"))
                return wrongUsage(err, QStringLiteral("--require-tls and --allow-plain exclude each other"));
            requireTls = arg == u"--require-tls";
        } else if (arg == u"--imap" || arg == u"--pop3") {
            const auto kind =
                arg == u"--imap" ? MailboxAccount::Protocol::Imap : MailboxAccount::Protocol::Pop3;
            if (protocol && *protocol != kind)
                return wrongUsage(err, QStringLiteral("--imap and --pop3 exclude each other"));
            protocol = kind;
        } else if (arg == u"--folder") {
            if (!optionalValue(imapFolder) || imapFolder->trimmed().isEmpty())
                return wrongUsage(err, QStringLiteral("--folder needs a folder name"));
        } else if (arg == u"--junk") {
            // An empty junk name is accepted, unlike --folder, which rejects blank text.
            if (!optionalValue(junk))
                return wrongUsage(err,
                                  QStringLiteral("--junk needs a folder name (\"\" for the server's own)"));
        } else if (arg == u"--screen-days") {
            std::optional<QString> days;
            bool ok = optionalValue(days);
            // The digit-only check rejects text that toInt would accept, such as "-1" or "+5".
            // That check is what keeps negative day counts out, since only the upper bound is
            // compared.
            const int d = ok ? days->toInt(&ok, 10) : 0;
            // Digits only: no sign, no blanks.
            ok = ok && !days->isEmpty() &&
                 std::all_of(days->begin(), days->end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
            if (!ok || d > MailboxAccounts::MaxScreenDays)
                return wrongUsage(err, QStringLiteral("--screen-days takes a number of days from 0 to %1")
                                           .arg(MailboxAccounts::MaxScreenDays));
            screenDays = d;
        } else if (arg == u"--delete-for-good" || arg == u"--move-to-junk") {
            if (purge && *purge != (arg == u"--delete-for-good"))
                return wrongUsage(err,
                                  QStringLiteral("--delete-for-good and --move-to-junk exclude each other"));
            purge = arg == u"--delete-for-good";
        } else if (arg.startsWith(u'-')) {
            return wrongUsage(err, QStringLiteral("unknown option ") + arg);
        } else if (number == 0) {
            bool ok = false;
            number = arg.toInt(&ok);
            if (!ok || number < 1 || number > 12)
                return wrongUsage(err, QStringLiteral("the account number is 1 to 12"));
        } else {
            return wrongUsage(err, QStringLiteral("unexpected argument ") + arg);
        }
    }
    if (number == 0)
        return wrongUsage(err, QStringLiteral("no account number given"));

    // What the command line leaves out comes from the account as stored.
    SettingsStore store(folder.settingsFile());
    GeneralOptions options;
    options.ReadGeneralSettings(store);
    MailboxAccounts accounts;
    accounts.readServerSettings(store, options);
    MailboxAccount account = accounts.account(number);
    // An account with neither a server nor a user counts as new and needs both options; an
    // existing account needs only what it lacks.
    if (!haveServer && !haveUser && account.server.isEmpty() && account.user.isEmpty())
        return wrongUsage(err, QStringLiteral("--server and --user are needed for a new account"));
    if (!haveServer && account.server.isEmpty())
        return wrongUsage(err, QStringLiteral("--server is needed: account %1 has no server").arg(number));
    if (!haveUser && account.user.isEmpty())
        return wrongUsage(err, QStringLiteral("--user is needed: account %1 has no user name").arg(number));
    // A protocol given on the command line decides; otherwise the stored protocol does.
    if (protocol.value_or(account.protocol) != MailboxAccount::Protocol::Imap && !firstImapOption.isEmpty())
        return wrongUsage(err,
                          QStringLiteral("%1 is only for an IMAP account (add --imap)").arg(firstImapOption));

    if (Cli::windowProgramRuns(folder, err))
        return 1;
    PasswordKeyring keyring;
    AccountPasswords passwords(keyring);
    QEventLoop loop;
    // A password that stays in the keyring is read under the old server and user, before those
    // change, so that it can later be stored under the new ones.
    if (!passwordFromInput && AccountPasswords::place(store, number) == AccountPasswords::Place::Keyring) {
        // The password moves with the account to its new server or user name.
        std::optional<QString> problem;
        keyring.read(account.server, account.user, [&](const PasswordKeyring::Result &r) {
            if (r.ok())
                account.password = r.password;
            else
                problem = AccountPasswords::readFailure(number, r.reason);
            loop.quit();
        });
        // exec is skipped when nothing is pending, because the callback has then already run.
        if (keyring.pending() > 0)
            loop.exec();
        if (problem) {
            err << *problem << '\n';
            return 1;
        }
    }
    // isNew and previousUser are taken from the stored account before the command line overwrites
    // its server and user.
    const bool isNew = account.server.isEmpty() && account.user.isEmpty();
    const QString previousUser = account.user;
    // What was learnt of one server's TLS says nothing of another's.
    if (haveServer && GeneralSettingsFlow::hostOf(server).compare(GeneralSettingsFlow::hostOf(account.server),
                                                                  Qt::CaseInsensitive) != 0)
        account.requireTls.reset();
    // An explicit --require-tls or --allow-plain is applied after the reset, so it overrides it.
    if (requireTls)
        account.requireTls = requireTls;
    if (haveServer)
        account.server = server;
    if (haveUser)
        account.user = user;
    if (passwordFromInput)
        account.password = firstLine(input);
    // A new account is checked unless --no-check is given; an existing account keeps its stored
    // setting.
    account.check = check.value_or(isNew ? true : account.check);
    account.protocol = protocol.value_or(account.protocol);
    account.folder = imapFolder.value_or(account.folder);
    account.junk = junk.value_or(account.junk);
    account.screenDays = screenDays.value_or(account.screenDays);
    account.purge = purge.value_or(account.purge);
    accounts.setAccount(account);

    if (const auto error = GeneralSettingsFlow::checkAccount(account)) {
        err << error->message << '\n';
        return 1;
    }
    // Warnings are printed but do not stop the command.
    for (const auto &notice : GeneralSettingsFlow::warnings(false, false, false, accounts, QString()))
        err << notice.text << '\n';

    // Nothing is written before the account has passed; the marker goes with
    // the first write, so a store made here is never taken for an old one.
    if (!folder.ensureExists()) {
        err << "Unable to create the data folder " << folder.path() << '\n';
        return 1;
    }
    SettingsStore::setFailureHandler([&err](const QString &text) { err << text << '\n'; });
    // The password keys are captured before the write, so that passwords.place receives them as
    // they were before this write.
    const AccountPasswords::Keys12 before = AccountPasswords::storedKeys(store);
    QList<SettingsStore::Entry> entries, whereStored;
    MailboxAccounts::appendEntries(account, entries, whereStored);
    entries << SettingsStore::textEntry(Keys::Version161, QStringLiteral("161"));
    const bool saved = store.write(entries, whereStored);
    // The failure handler captures err by reference, so it is cleared before returning on this
    // path as well.
    if (!saved) {
        SettingsStore::setFailureHandler({});
        return 1;
    }
    // Then into the keyring when it is chosen (or, never chosen, answers);
    // a password the keyring does not take stays in the file.
    bool placed = false;
    // placed records whether the callback has already run; the loop is entered only when it has
    // not.
    passwords.place(store, before, accounts, options.values().useKeyring, [&](const QStringList &problems) {
        for (const QString &problem : problems)
            err << problem << '\n';
        placed = true;
        loop.quit();
    });
    if (!placed)
        loop.exec();
    SettingsStore::setFailureHandler({});

    // A protective rule is added only when the user name changed, a password is set, and the
    // account is checked.
    if (account.user != previousUser && !account.password.isEmpty() && account.check) {
        const auto rule = GeneralSettingsFlow::protectiveRule(account);
        const QString error = addHeaderRule(folder, rule.matches, rule.deleteOnMatch);
        if (!error.isEmpty()) {
            err << error << '\n';
            return 1;
        }
    }
    return 0;
}

int list(const DataFolder &folder, const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    // Only the single argument "--long" selects the long form.
    const bool longForm = arguments == QStringList{QStringLiteral("--long")};
    if (!arguments.isEmpty() && !longForm) {
        // When "--long" comes first, the offending argument is the second one, so "--long x"
        // reports x.
        const QString wrong = arguments.first() == u"--long" ? arguments.at(1) : arguments.first();
        err << "vexilo-cli accounts: unexpected argument " << wrong << '\n' << Cli::usage();
        return 2;
    }
    const SettingsStore store(folder.settingsFile());
    GeneralOptions options;
    MailboxAccounts accounts;
    accounts.readServerSettings(store, options);
    // Accounts 1 to 12 with neither a server nor a user are skipped. Each printed line holds the
    // number, the check flag, "*" when n equals accounts.which() (otherwise "-"), the server and
    // the user.
    for (int n = 1; n <= 12; ++n) {
        const MailboxAccount &a = accounts.account(n);
        if (a.server.isEmpty() && a.user.isEmpty())
            continue;
        out << n << '\t' << (a.check ? '1' : '0') << '\t' << (accounts.which() == n ? '*' : '-') << '\t'
            << Cli::field(a.server) << '\t' << Cli::field(a.user);
        if (longForm)
            out << '\t' << AccountPasswords::placeName(AccountPasswords::place(store, n)) << '\t'
                << MailboxAccounts::protocolText(a.protocol);
        out << '\n';
    }
    return 0;
}

} // namespace AccountCommand
