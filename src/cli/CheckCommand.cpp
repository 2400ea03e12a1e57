/*
 * Runs the `check` command. `parseOptions` reads the flags, and `run` stops when the window
 * program is running, then loads the stored settings. It checks either one mailbox or each ticked
 * mailbox from 1 to 12. For each mailbox, `checkMailbox` builds a `CheckSession`, runs its check
 * to the end on a local event loop through `runJob`, and prints the list. When asked, and only
 * after a clean check, it runs the deletion the same way. Under --all, each mailbox writes into
 * its own string streams, which `prefixLines` tags before they reach out and err.
 */
#include "CheckCommand.h"

#include "CheckSession.h"
#include "Cli.h"
#include "StoredSettings.h"
#include "core/DataFolder.h"
#include "core/Text.h"
#include "settings/GeneralOptions.h"
#include "settings/MailboxAccounts.h"
#include "settings/SettingsStore.h"

#include <QEventLoop>

namespace CheckCommand {

namespace {

// What checkMailbox returns when another program screens the mailbox: it was
// passed by, which fails a check of that one mailbox but not a visit of all.
constexpr int Skipped = -1;

// Runs the session's check or deletion to its end.
CheckSession::Result runJob(CheckSession &session, void (CheckSession::*job)())
{
    QEventLoop loop;
    CheckSession::Result result = CheckSession::Result::Failed;
    // Connected before the job starts. `CheckSession` posts `done()` through the event loop, so it
    // arrives only once `loop.exec()` runs, and the lambda quits the loop with the result in hand.
    QObject::connect(&session, &CheckSession::done, &loop, [&](CheckSession::Result r) {
        result = r;
        loop.quit();
    });
    (session.*job)();
    loop.exec();
    return result;
}

// Checks mailbox n (0: the preferred one), prints its list and, with
// `remove`, deletes its marked messages and prints the new list.
int checkMailbox(const DataFolder &folder, SettingsStore &store, GeneralOptions &options, int n, bool explain,
                 bool remove, QTextStream &out, QTextStream &err)
{
    CheckSession session(folder, store, options, n, explain);
    if (const int problem = session.prepare(err))
        return problem;
    CheckSession::Result result = runJob(session, &CheckSession::check);
    // A passed-by mailbox prints no list, but the held note saying why still goes to err.
    if (result == CheckSession::Result::Skipped) {
        session.flushMessages(err);
        return Skipped;
    }
    session.printList(out, err);
    // Any held text counts as failure, even a warning or information box, as does any result other
    // than Ok.
    bool failed = session.flushMessages(err) || result != CheckSession::Result::Ok;
    // A failed check never goes on to deletion.
    if (failed || !remove)
        return failed ? 1 : 0;

    bool announced = false;
    // Prints as soon as the server has taken the messages. err is flushed before out, so the note
    // and the count line come out in that order.
    QObject::connect(&session, &CheckSession::deleted, &session, [&](int count) {
        announced = true;
        if (const QString note = session.deletionNote(); !note.isEmpty())
            err << note << '\n';
        err.flush();
        out << session.deletedLine(count) << '\n';
        out.flush();
    });
    result = runJob(session, &CheckSession::remove);
    if (result == CheckSession::Result::Skipped) {
        session.flushMessages(err);
        return Skipped;
    }
    const bool ok = result == CheckSession::Result::Ok;
    // If no `deleted` signal came but the job succeeded, a zero count is reported. After a real
    // deletion, the new list is printed instead.
    if (!announced && ok)
        out << session.deletedLine(0) << '\n';
    else if (announced)
        session.printList(out, err);
    failed = session.flushMessages(err) || !ok;
    return failed ? 1 : 0;
}

} // namespace

QString prefixLines(const QString &text, const QString &prefix)
{
    QString out;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // For example, "a\nb\n" splits into "a", "b" and "". The trailing empty piece is dropped,
        // so each line is prefixed once and an empty text yields nothing. A text without a final
        // line end still gets one.
        if (i == lines.size() - 1 && lines.at(i).isEmpty())
            break; // after the last line end
        out += prefix + lines.at(i) + QLatin1Char('\n');
    }
    return out;
}

std::optional<int> parseOptions(const QString &command, const QStringList &arguments, Options &options,
                                QTextStream &err)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (arg == u"--explain") {
            options.explain = true;
        } else if (arg == u"--delete") {
            options.remove = true;
        } else if (arg == u"--all") {
            options.all = true;
        } else if (arg == u"--mailbox") {
            bool ok = false;
            // `--mailbox` as the last argument leaves `ok` false, so it is a usage error. 0 is
            // refused here, although the field uses 0 for the preferred mailbox.
            options.mailbox = i + 1 < arguments.size() ? arguments.at(++i).toInt(&ok) : 0;
            if (!ok || options.mailbox < 1 || options.mailbox > 12)
                return Cli::wrongUsage(err, command, QStringLiteral("--mailbox takes a number from 1 to 12"));
        } else {
            return Cli::wrongUsage(err, command, QStringLiteral("unexpected argument ") + arg);
        }
    }
    // Reached only when every argument was known, so this check sees the complete options.
    if (options.all && options.mailbox)
        return Cli::wrongUsage(err, command, QStringLiteral("--all and --mailbox exclude each other"));
    return std::nullopt;
}

int run(const DataFolder &folder, const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    Options o;
    if (const auto status = parseOptions(QStringLiteral("check"), arguments, o, err))
        return *status;
    if (Cli::windowProgramRuns(folder, err))
        return 1;

    StoredSettings settings(folder);
    SettingsStore &store = settings.store;
    GeneralOptions &options = settings.options;
    MailboxAccounts &accounts = settings.accounts;

    if (!o.all) {
        const int status = checkMailbox(folder, store, options, o.mailbox, o.explain, o.remove, out, err);
        // With a single mailbox, being passed by means the mailbox asked for was not checked, so
        // it counts as an error.
        return status == Skipped ? 1 : status;
    }

    // Every ticked mailbox in turn, as the automatic check visits them; one
    // that fails does not stop the others.
    int status = 0;
    for (int n = 1; n <= 12; ++n) {
        const MailboxAccount &account = accounts.account(n);
        // Mailboxes that are unticked or lack a user or server are passed over without a word.
        if (!account.check || Text::isBlank(account.user) || Text::isBlank(account.server))
            continue;
        QString mailboxOut, mailboxErr;
        QTextStream o2(&mailboxOut), e(&mailboxErr);
        // A Skipped mailbox does not fail the run, but any other nonzero result makes the final
        // status 1.
        if (const int result = checkMailbox(folder, store, options, n, o.explain, o.remove, o2, e);
            result != 0 && result != Skipped)
            status = 1;
        // The string streams are flushed before `prefixLines` reads the strings they fill.
        o2.flush();
        e.flush();
        out << prefixLines(mailboxOut, QString::number(n) + QLatin1Char('\t'));
        out.flush();
        err << prefixLines(mailboxErr, QStringLiteral("Mailbox %1: ").arg(n));
        err.flush();
    }
    return status;
}

} // namespace CheckCommand
