/*
 * Fills a UserEnvironment either from the process environment, using the XDG base directory
 * defaults when variables are missing or invalid, or from a given home folder for fixtures. The
 * mailto handler is a function, so xdg-mime runs only when it is called.
 */
#include "UserEnvironment.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace {

// For example, "/usr/share/::rel:/opt//x" gives {"/usr/share", "/opt/x"}.
QStringList folderList(const QString &value)
{
    QStringList out;
    for (const QString &dir : value.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir)) // relative entries are invalid in XDG lists
            out << QDir::cleanPath(dir);
    return out;
}

} // namespace

std::optional<QString> UserEnvironment::defaultHandler(const QString &mimeType)
{
    // findExecutable searches PATH; without xdg-mime the answer is unknown, not empty.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (tool.isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(tool, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    // A desktop that does not answer quickly cannot say.
    if (!process.waitForFinished(3000)) {
        // A process still running after three seconds is killed, then given up to a second to end.
        process.kill();
        process.waitForFinished(1000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    // Only the first line is kept, trimmed. Empty output means the desktop names no handler, which
    // differs from nothing.
    return QString::fromUtf8(process.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
}

UserEnvironment UserEnvironment::fromSystem()
{
    UserEnvironment env;
    // HOME wins; QDir::homePath is used only when HOME is unset.
    env.home = qEnvironmentVariable("HOME", QDir::homePath());
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative or empty XDG_CONFIG_HOME is ignored.
    env.configHome = QDir::isAbsolutePath(config) ? config : env.home + QStringLiteral("/.config");
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    env.dataDirs << (QDir::isAbsolutePath(dataHome) ? dataHome : env.home + QStringLiteral("/.local/share"));
    QStringList dataDirs = folderList(qEnvironmentVariable("XDG_DATA_DIRS"));
    // When XDG_DATA_DIRS holds no absolute folder, the standard pair is used.
    if (dataDirs.isEmpty())
        dataDirs = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    env.dataDirs << dataDirs;
    env.path = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // Each call of the handler runs xdg-mime again.
    env.mailtoHandler = [] {
        return defaultHandler(QStringLiteral("x-scheme-handler/mailto")).value_or(QString());
    };
    return env;
}

UserEnvironment UserEnvironment::inHome(const QString &home, const QStringList &path,
                                        const QString &mailtoHandler)
{
    UserEnvironment env;
    env.home = home;
    env.configHome = home + QStringLiteral("/.config");
    env.dataDirs = {home + QStringLiteral("/.local/share")};
    env.path = path;
    env.mailtoHandler = [mailtoHandler] { return mailtoHandler; };
    return env;
}
