#include "CheckCommand.h"

#include "ClassifyCommand.h"
#include "Cli.h"
#include "CliClassifier.h"
#include "activity/ActivityLog.h"
#include "core/DataFolder.h"
#include "core/Messages.h"
#include "core/Text.h"
#include "mail/MessageList.h"
#include "mailbox/ClassifierMarking.h"
#include "mailbox/KeptMail.h"
#include "mailbox/MailboxClients.h"
#include "mailbox/MailboxController.h"
#include "mailbox/MailboxUi.h"
#include "mailbox/Pop3Port.h"
#include "pop3/Pop3HeaderCache.h"
#include "settings/GeneralOptions.h"
#include "settings/MailboxAccounts.h"
#include "settings/SettingsStore.h"

#include <QDate>
#include <QEventLoop>

#include <memory>

namespace CheckCommand {

namespace {

// "There were N messages deleted", or moved to the Junk folder of an IMAP
// account; how they were moved, when it matters, goes to stderr first.
QString deletedLine(const Pop3Port &port, int count)
{
    const QString folder = port.movedTo();
    return folder.isEmpty() ? QStringLiteral("There were %1 messages deleted").arg(count)
                            : QStringLiteral("There were %1 messages moved to %2").arg(count).arg(folder);
}

// No window: every call is a no-op, and the mailbox is never asked for.
class QuietUi : public MailboxUi
{
public:
    bool isWindowVisible() const override { return false; }
    void disableAllButtons() override {}
    void enableAllButtons() override {}
    void setBusyExit() override {}
    void setIdleExit() override {}
    void setCheckFace() override {}
    void setStatus(const QString &) override {}
    void setTrayMenuEnabled(bool) override {}
    void setTrayCanceled() override {}
    void scrollToNewest() override {}
    void showProgress(const QString &, const QString &, const QString &) override {}
    void setProgressTitle(const QString &) override {}
    void setProgressMessage(const QString &) override {}
    void setProgressBar(int, int) override {}
    void hideProgressBar() override {}
    void hideProgress() override {}
    void stopAlarm() override {}
    bool pauseCheckTimer() override { return false; }
    void restoreCheckTimer(bool) override {}
    void updateAutomaticCaptions() override {}
    void openGeneralSettings() override {}
    std::optional<int> chooseMailbox(int) override { return std::nullopt; }
    void exitWhenEmpty() override {}
    bool launchMailProgram() override { return false; }
};

// Keeps the boxes' texts, so they follow the rows the check has.
class HeldMessages : public Messages
{
public:
    QStringList texts;
    void error(const QString &text) override { texts << text; }
    void warning(const QString &text) override { texts << text; }
    void information(const QString &text) override { texts << text; }
    bool confirm(const QString &text) override
    {
        texts << text;
        return false;
    }
    void unexpectedError(const QString &text) override { texts << text; }
    QString chooseFile(const FileChoice &) override { return {}; }
};

// Each line of `text` with `prefix` before it.
QString prefixLines(const QString &text, const QString &prefix)
{
    QString out;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i == lines.size() - 1 && lines.at(i).isEmpty())
            break; // after the last line end
        out += prefix + lines.at(i) + QLatin1Char('\n');
    }
    return out;
}

int wrongUsage(QTextStream &err, const QString &problem)
{
    return Cli::wrongUsage(err, QStringLiteral("check"), problem);
}

} // namespace

namespace {

// What checkMailbox returns when another program screens the mailbox: it was
// passed by, which fails a check of that one mailbox but not a visit of all.
constexpr int Skipped = -1;

// Checks mailbox n (0: the preferred one), prints its list and, with
// `remove`, deletes its marked messages and prints the new list.
int checkMailbox(const DataFolder &folder, SettingsStore &store, GeneralOptions &options,
                 MailboxAccounts &accounts, int n, bool explain, bool remove, QTextStream &out,
                 QTextStream &err)
{
    HeldMessages messages;
    SettingsStore::setFailureHandler([&messages](const QString &text) { messages.error(text); });
    MainState state;
    state.currentMailbox = n ? n : store.integer(Keys::Which);
    if (state.currentMailbox < 1 || state.currentMailbox > 12)
        state.currentMailbox = 1;
    state.minutesLeft = 0;
    state.treatAsAutomatic = true;
    // The mailbox asked for is checked whether or not it is ticked; the
    // tick is not stored.
    MailboxAccount target = accounts.account(state.currentMailbox);
    target.check = true;
    accounts.setAccount(target);
    // The mailbox asked for, or none: never another one in its place.
    if (Text::isBlank(target.user)) {
        err << "You need to enter your e-mail username in the settings.\n";
        SettingsStore::setFailureHandler({});
        return 1;
    }
    if (Text::isBlank(target.server)) {
        err << "You need to enter the name of your mail server in the settings.\n";
        SettingsStore::setFailureHandler({});
        return 1;
    }

    MessageList list;
    CliClassifier rules(folder, list);
    if (!rules.loadError().isEmpty()) {
        err << rules.loadError() << '\n';
        SettingsStore::setFailureHandler({});
        return 1;
    }
    Classifier &classifier = rules.classifier;

    // Each run is a new process: the headers seen by the last one are on disk.
    Pop3HeaderCache::shared().setFolder(Pop3HeaderCache::folderIn(folder.path()));
    MailboxClients clients(folder.path());
    Pop3Port &pop3 = clients.port();
    ClassifierMarking marking(classifier, rules.settings, accounts, pop3, messages);
    ActivityLog log(messages);
    // A blank path is the user's choice of no log.
    const QString logPath = options.values().logfile;
    if (!logPath.isEmpty())
        log.setPath(ActivityLog::applyNamingRule(logPath, options.values().logNaming, QDate::currentDate()));
    QuietUi ui;
    KeptMail kept(folder.path());
    MailboxController controller(
        {list, options, accounts, store, log, messages, pop3, marking, ui, state, &kept, &rules.learner});

    QEventLoop loop;
    auto flushMessages = [&] {
        for (const QString &text : std::as_const(messages.texts))
            err << text << '\n';
        messages.texts.clear();
    };
    auto printList = [&] {
        ClassifyCommand::writeList(list, classifier, explain, out);
        ClassifyCommand::reportLearnerError(classifier, err);
    };

    bool skipped = false;
    QObject::connect(&controller, &MailboxController::mailboxBusy, &loop, [&](int, const QString &note) {
        skipped = true;
        err << note << '\n';
    });
    bool ok = false;
    QObject::connect(&controller, &MailboxController::checkFinished, &loop, [&](bool success) {
        ok = success;
        loop.quit();
    });
    controller.btListClick();
    if (controller.isBusy())
        loop.exec();
    if (skipped) {
        SettingsStore::setFailureHandler({});
        return Skipped;
    }
    printList();
    bool failed = !ok || !messages.texts.isEmpty();
    flushMessages();
    if (failed || !remove) {
        SettingsStore::setFailureHandler({});
        return failed ? 1 : 0;
    }

    bool announced = false;
    QObject::connect(&controller, &MailboxController::messagesDeleted, &loop, [&](int count) {
        announced = true;
        if (const QString note = pop3.deletionNote(); !note.isEmpty())
            err << note << '\n';
        err.flush();
        out << deletedLine(pop3, count) << '\n';
        out.flush();
    });
    QObject::connect(&controller, &MailboxController::deleteFinished, &loop, [&](bool success) {
        ok = success;
        loop.quit();
    });
    controller.btDeleteClick();
    if (state.deleting || controller.isBusy())
        loop.exec();
    if (skipped) {
        SettingsStore::setFailureHandler({});
        return Skipped;
    }
    if (!announced && ok)
        out << deletedLine(pop3, 0) << '\n';
    else if (announced)
        printList();
    failed = !ok || !messages.texts.isEmpty();
    flushMessages();
    SettingsStore::setFailureHandler({});
    return failed ? 1 : 0;
}

} // namespace

int run(const DataFolder &folder, const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    bool explain = false, remove = false, all = false;
    int mailbox = 0;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (arg == u"--explain") {
            explain = true;
        } else if (arg == u"--delete") {
            remove = true;
        } else if (arg == u"--all") {
            all = true;
        } else if (arg == u"--mailbox") {
            bool ok = false;
            mailbox = i + 1 < arguments.size() ? arguments.at(++i).toInt(&ok) : 0;
            if (!ok || mailbox < 1 || mailbox > 12)
                return wrongUsage(err, QStringLiteral("--mailbox takes a number from 1 to 12"));
        } else {
            return wrongUsage(err, QStringLiteral("unexpected argument ") + arg);
        }
    }
    if (all && mailbox)
        return wrongUsage(err, QStringLiteral("--all and --mailbox exclude each other"));
    if (Cli::windowProgramRuns(folder, err))
        return 1;

    SettingsStore store(folder.settingsFile());
    GeneralOptions options;
    options.setDataFolder(folder.path());
    options.ReadGeneralSettings(store);
    MailboxAccounts accounts;
    accounts.readServerSettings(store, options);

    if (!all) {
        const int status = checkMailbox(folder, store, options, accounts, mailbox, explain, remove, out, err);
        return status == Skipped ? 1 : status;
    }

    // Every ticked mailbox in turn, as the automatic check visits them; one
    // that fails does not stop the others.
    int status = 0;
    for (int n = 1; n <= 12; ++n) {
        const MailboxAccount &account = accounts.account(n);
        if (!account.check || Text::isBlank(account.user) || Text::isBlank(account.server))
            continue;
        QString mailboxOut, mailboxErr;
        QTextStream o(&mailboxOut), e(&mailboxErr);
        if (const int result = checkMailbox(folder, store, options, accounts, n, explain, remove, o, e);
            result != 0 && result != Skipped)
            status = 1;
        o.flush();
        e.flush();
        out << prefixLines(mailboxOut, QString::number(n) + QLatin1Char('\t'));
        out.flush();
        err << prefixLines(mailboxErr, QStringLiteral("Mailbox %1: ").arg(n));
        err.flush();
    }
    return status;
}

} // namespace CheckCommand
