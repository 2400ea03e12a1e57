/*
 * Dispatches vexilo-cli. run reads the global options up to the first word without a leading dash,
 * takes that word as the command name, and looks it up in one static table of name, synopsis and
 * handler. The same table supplies the usage text and each synopsis, so a command added there
 * shows up in both. Help, --version and wrong command lines return before DataFolder::resolve is
 * called. The folder is resolved only for a command that actually runs. Input is standard input
 * unless setInput gave another device, and only the account handler receives it.
 */
#include "Cli.h"

#include "AccountCommand.h"
#include "CheckCommand.h"
#include "ClassifyCommand.h"
#include "CommandHelp.h"
#include "DeletedCommand.h"
#include "LearnCommand.h"
#include "StatsCommand.h"
#include "WatchCommand.h"
#include "core/DataFolder.h"
#include "core/InstanceGuard.h"

#include <QFile>

#include <functional>

namespace Cli {

namespace {

// Set by setInput; null selects the standard input below. It is never deleted here, so the caller
// keeps the device alive while it is set.
QIODevice *g_input = nullptr;

// Standard input unless a test gave another device.
QIODevice &input()
{
    if (g_input)
        return *g_input;
    // Opened on first use and then reused by every later call.
    static QFile in;
    if (!in.isOpen())
        in.open(stdin, QIODevice::ReadOnly);
    return in;
}

// One row of the command table. It holds the name matched against the first non-option word, the
// line shown in the usage, and the handler. The handler is given the resolved folder, the
// remaining arguments and the two streams, and returns the exit status.
struct Command
{
    const char *name;
    const char *synopsis;
    std::function<int(const DataFolder &, const QStringList &, QTextStream &, QTextStream &)> run;
};

const QList<Command> &commands()
{
    // Built once, on first call. The order here is the order of the usage lines. Only account also
    // receives the input device, for --password-stdin.
    static const QList<Command> list = {
        {"classify", "classify [--explain] [--mailbox N] PATH...",
         [](const DataFolder &folder, const QStringList &args, QTextStream &out, QTextStream &err) {
             return ClassifyCommand::run(folder, args, out, err);
         }},
        {"account",
         "account N [--server HOST[:PORT]] [--user NAME] [--password-stdin] [--check | --no-check]"
         " [--require-tls | --allow-plain] [--imap | --pop3] [--folder F] [--junk F] [--screen-days D]"
         " [--delete-for-good | --move-to-junk]",
         [](const DataFolder &folder, const QStringList &args, QTextStream &out, QTextStream &err) {
             return AccountCommand::run(folder, args, input(), out, err);
         }},
        {"accounts", "accounts [--long]",
         [](const DataFolder &folder, const QStringList &args, QTextStream &out, QTextStream &err) {
             return AccountCommand::list(folder, args, out, err);
         }},
        {"check", "check [--mailbox N | --all] [--explain] [--delete]",
         [](const DataFolder &folder, const QStringList &args, QTextStream &out, QTextStream &err) {
             return CheckCommand::run(folder, args, out, err);
         }},
        {"watch", "watch [--mailbox N | --all] [--explain] [--delete]",
         [](const DataFolder &folder, const QStringList &args, QTextStream &out, QTextStream &err) {
             return WatchCommand::run(folder, args, out, err);
         }},
        {"stats", "stats [--log FILE] [--mailbox NAME] [--between FIRST LAST]",
         [](const DataFolder &folder, const QStringList &args, QTextStream &out, QTextStream &err) {
             return StatsCommand::run(folder, args, out, err);
         }},
        {"deleted",
         "deleted [--mailbox N] [--restorable] | --export ID FILE | --restore ID | "
         "--purge [--older-than DAYS]",
         [](const DataFolder &folder, const QStringList &args, QTextStream &out, QTextStream &err) {
             return DeletedCommand::run(folder, args, out, err);
         }},
        {"learn", "learn --spam|--ham PATH... | --forget | --stats",
         [](const DataFolder &folder, const QStringList &args, QTextStream &out, QTextStream &err) {
             return LearnCommand::run(folder, args, out, err);
         }},
        {"score", "score PATH...",
         [](const DataFolder &folder, const QStringList &args, QTextStream &out, QTextStream &err) {
             return LearnCommand::score(folder, args, out, err);
         }},
    };
    return list;
}

} // namespace

QString synopsis(const QString &command)
{
    // Linear search over the table. The empty result doubles as "no such command" for callers such
    // as CommandHelp::run.
    for (const Command &c : commands())
        if (command == QLatin1String(c.name))
            return QLatin1String(c.synopsis);
    return QString();
}

int wrongUsage(QTextStream &err, const QString &command, const QString &problem)
{
    // With no command the prefix is just the program name, e.g. "vexilo-cli: no command given";
    // with one it becomes "vexilo-cli deleted: ...". The full usage always follows the problem.
    err << (command.isEmpty() ? QStringLiteral("vexilo-cli: ") : "vexilo-cli " + command + ": ") << problem
        << '\n'
        << usage();
    err.flush();
    return 2;
}

bool windowProgramRuns(const DataFolder &folder, QTextStream &err)
{
    if (!InstanceGuard::isRunning(folder.path()))
        return false;
    err << "Vexilo is running\n";
    return true;
}

void setInput(QIODevice *device)
{
    g_input = device;
}

QString field(QString text)
{
    // Characters are replaced in place on the copy, so the length is unchanged: "a\tb" becomes "a
    // b".
    for (QChar &c : text)
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    return text;
}

QString usage()
{
    QString text = QStringLiteral("Usage: vexilo-cli [--home DIR] COMMAND [OPTIONS]\n\nCommands:\n");
    for (const Command &c : commands())
        text += QStringLiteral("  ") + QLatin1String(c.synopsis) + u'\n';
    text += QStringLiteral("\n--home DIR names the data folder (default: $VEXILO_HOME, then the user's data "
                           "folder).\n"
                           "--help shows this text and --version the version; vexilo-cli help COMMAND "
                           "explains a command.\n");
    return text;
}

int run(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QString home;
    qsizetype i = 0;
    // Global options end at the first word without a leading dash. For "--home /x classify
    // --explain", i stops at 2 and "--explain" is left to the command.
    for (; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (arg == u"--home") {
            if (i + 1 >= arguments.size())
                return wrongUsage(err, QString(), QStringLiteral("--home needs a folder"));
            home = arguments.at(++i);
        } else if (arg.startsWith(u"--home=")) {
            // "--home=" is seven characters long, so mid(7) is the folder.
            home = arg.mid(7);
        } else if (arg == u"--help" || arg == u"-h") {
            out << usage();
            out.flush();
            return 0;
        } else if (arg == u"--version" || arg == u"-V") {
            out << CommandHelp::versionLine();
            out.flush();
            return 0;
        } else if (arg.startsWith(u'-')) {
            return wrongUsage(err, QString(), QStringLiteral("unknown option ") + arg);
        } else {
            break;
        }
    }
    // Reached when the line holds only global options, e.g. "--home /x" alone.
    if (i >= arguments.size())
        return wrongUsage(err, QString(), QStringLiteral("no command given"));
    const QString name = arguments.at(i);
    if (name == u"help")
        return CommandHelp::run(arguments.mid(i + 1), out, err);
    // "classify --help" shows that command's help. For an unknown name the synopsis is empty, so
    // the unknown-command error below is reported instead.
    if (CommandHelp::asked(arguments.mid(i + 1)) && !synopsis(name).isEmpty())
        return CommandHelp::run({name}, out, err);
    for (const Command &c : commands()) {
        if (name == QLatin1String(c.name)) {
            // Both streams are flushed whatever status the handler returned.
            const int status = c.run(DataFolder::resolve(home), arguments.mid(i + 1), out, err);
            out.flush();
            err.flush();
            return status;
        }
    }
    return wrongUsage(err, QString(), QStringLiteral("unknown command ") + name);
}

} // namespace Cli
