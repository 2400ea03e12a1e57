/*
 * Finds the command line of the user's mail program. GetMailPath turns the desktop's mailto
 * handler id into an entry file with findDesktopEntry. It then reads that file's Exec line with
 * commandOfDesktopEntry, which undoes value escapes, splits by the entry quoting rules and expands
 * field codes. Failing that, it looks for the known executables on the environment's PATH. Each
 * result is built by joinCommand, so QProcess::splitCommand can split it again.
 */
#include "MailProgramPath.h"

#include "KeyFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace MailProgramPath {

const QList<KnownProgram> &knownPrograms()
{
    static const QList<KnownProgram> programs{
        {QStringLiteral("Thunderbird"), QStringLiteral("thunderbird")},
        {QStringLiteral("Evolution"), QStringLiteral("evolution")},
        {QStringLiteral("KMail"), QStringLiteral("kmail")},
        {QStringLiteral("Claws Mail"), QStringLiteral("claws-mail")},
        {QStringLiteral("Geary"), QStringLiteral("geary")},
        {QStringLiteral("Sylpheed"), QStringLiteral("sylpheed")},
        {QStringLiteral("Balsa"), QStringLiteral("balsa")},
    };
    return programs;
}

namespace {

// An id's dashes may stand for folder separators below "applications".
QString findBelow(const QString &folder, const QString &rest)
{
    const QString direct = folder + QLatin1Char('/') + rest;
    if (QFileInfo(direct).isFile())
        return direct;
    // Each dash after the first character is tried as a folder break. For "vendor-app.desktop" the
    // folder "vendor" is searched for "app.desktop", and further dashes recurse the same way.
    for (qsizetype dash = rest.indexOf(QLatin1Char('-')); dash > 0;
         dash = rest.indexOf(QLatin1Char('-'), dash + 1)) {
        const QString sub = folder + QLatin1Char('/') + rest.left(dash);
        if (QFileInfo(sub).isDir()) {
            const QString found = findBelow(sub, rest.mid(dash + 1));
            if (!found.isEmpty())
                return found;
        }
    }
    return {};
}

// The Exec value split into arguments as the desktop entry rules quote them:
// double quotes group, and inside them a backslash escapes ", `, $ and \.
QStringList execArguments(const QString &exec)
{
    QStringList out;
    QString current;
    bool inQuote = false;
    // Tracks whether an argument has begun, so "" yields an empty argument while a run of blanks
    // yields none.
    bool hasArgument = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (inQuote) {
            if (c == QLatin1Char('"')) {
                inQuote = false;
            } else if (c == QLatin1Char('\\') && i + 1 < exec.size() &&
                       QStringLiteral("\"`$\\").contains(exec.at(i + 1))) {
                current += exec.at(++i);
            } else {
                current += c;
            }
        } else if (c == QLatin1Char('"')) {
            inQuote = true;
            hasArgument = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (hasArgument)
                out << current;
            current.clear();
            hasArgument = false;
        } else {
            // Outside quotes a backslash is an ordinary character.
            current += c;
            hasArgument = true;
        }
    }
    if (hasArgument)
        out << current;
    return out;
}

} // namespace

QString findDesktopEntry(const QString &id, const QStringList &dataDirs)
{
    // An id must be a bare file name ending in .desktop; the first data folder that holds it wins.
    if (id.isEmpty() || id.contains(QLatin1Char('/')) || !id.endsWith(QLatin1String(".desktop")))
        return {};
    for (const QString &dir : dataDirs) {
        const QString found = findBelow(dir + QStringLiteral("/applications"), id);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

QString commandOfDesktopEntry(const QString &path)
{
    const KeyFile file = KeyFile::read(path);
    const KeyFile::Group *entry = file.group(QStringLiteral("Desktop Entry"));
    if (!entry)
        return {};
    QStringList arguments;
    // The escape layer of the key file is undone first and the Exec quoting second, the order the
    // desktop entry rules give.
    for (const QString &argument : execArguments(KeyFile::unescaped(entry->value(QStringLiteral("Exec"))))) {
        // A code standing alone is a whole argument: the file and address
        // codes leave nothing, the icon code leaves two arguments.
        if (argument == QLatin1String("%i")) {
            const QString icon = entry->value(QStringLiteral("Icon"));
            if (!icon.isEmpty())
                arguments << QStringLiteral("--icon") << icon;
            continue;
        }
        QString expanded;
        for (qsizetype i = 0; i < argument.size(); ++i) {
            // A percent sign that ends the argument is kept as written.
            if (argument.at(i) != QLatin1Char('%') || i + 1 == argument.size()) {
                expanded += argument.at(i);
                continue;
            }
            // A %i inside a longer argument is dropped along with the file codes.
            const QChar code = argument.at(++i);
            if (code == QLatin1Char('%'))
                expanded += QLatin1Char('%');
            else if (code == QLatin1Char('c'))
                expanded += KeyFile::unescaped(entry->value(QStringLiteral("Name")));
            else if (code == QLatin1Char('k'))
                expanded += path;
            else if (!QStringLiteral("fFuUdDnNivm").contains(code)) // not a field code: kept as written
                expanded += QLatin1Char('%') + code;
        }
        // An argument made only of dropped codes, such as "%U", leaves no argument at all, so
        // "mail %U" gives "mail".
        if (!expanded.isEmpty())
            arguments << expanded;
    }
    return joinCommand(arguments);
}

QString joinCommand(const QStringList &arguments)
{
    QStringList parts;
    for (const QString &argument : arguments) {
        // An empty argument is not plain, so it is quoted as "" and survives the split.
        const bool plain =
            !argument.isEmpty() && !argument.contains(QLatin1Char('"')) &&
            std::none_of(argument.begin(), argument.end(), [](QChar c) { return c.isSpace(); });
        if (plain) {
            parts << argument;
            continue;
        }
        QString quoted = argument;
        // QProcess::splitCommand reads three quotes inside a quoted argument as one literal quote,
        // so each quote becomes three: my "x" becomes "my """x"""".
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\"\""));
        parts << QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace MailProgramPath

QString GetMailPath(const UserEnvironment &environment)
{
    using namespace MailProgramPath;
    if (environment.mailtoHandler) {
        // The handler's id is trimmed. An id with no entry file, or an entry without a command,
        // falls through to the PATH search.
        const QString entry = findDesktopEntry(environment.mailtoHandler().trimmed(), environment.dataDirs);
        if (!entry.isEmpty()) {
            const QString command = commandOfDesktopEntry(entry);
            if (!command.isEmpty())
                return command;
        }
    }
    // findExecutable searches the process's own PATH when given no folders.
    if (environment.path.isEmpty())
        return {};
    for (const KnownProgram &program : knownPrograms()) {
        const QString found = QStandardPaths::findExecutable(program.executable, environment.path);
        if (!found.isEmpty())
            return joinCommand({found});
    }
    return {};
}
