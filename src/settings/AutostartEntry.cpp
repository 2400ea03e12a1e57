/*
 * Builds, reads and writes a desktop autostart entry for this program. The constructor fixes the
 * program to start (an installed copy instead of one in a build folder) and the optional data
 * folder; contents() turns both into the Exec line. isEnabled() reads an existing file, and
 * setEnabled() writes it atomically or removes it. defaultFile() gives the usual per-user
 * autostart location.
 */
#include "AutostartEntry.h"

#include "core/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// An Exec argument as the desktop entry format wants it: quoted when it holds
// a reserved character, with ", `, $ and \ escaped inside the quotes.
QString execArgument(const QString &arg)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument is quoted so that it still counts as an argument.
    bool quote = arg.isEmpty();
    for (const QChar c : arg)
        quote = quote || reserved.contains(c);
    QString text = arg;
    // Field codes (%f, %u ...) are not meant: a literal % is written twice.
    text.replace(u'%', QStringLiteral("%%"));
    if (!quote)
        return text;
    QString quoted;
    for (const QChar c : text) {
        // Example: `a b$` needs quotes because of the space, and the `$` gets a backslash; after
        // the doubling below the file holds `"a b\\$"`.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    // Inside a value of the file format a backslash itself is escaped again.
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    return u'"' + quoted + u'"';
}

// A program inside a build folder comes and goes with that folder.
bool inBuildFolder(const QString &program)
{
    // Walks up from the program's folder; cdUp fails at the root, which ends the search with
    // false.
    for (QDir dir = QFileInfo(program).absoluteDir();;) {
        if (dir.exists(QStringLiteral("CMakeCache.txt")))
            return true;
        if (!dir.cdUp())
            return false;
    }
}

bool switchedOff(const QString &key, const QString &value)
{
    return (key == u"Hidden" && value == u"true") ||
           (key == u"X-GNOME-Autostart-enabled" && value == u"false");
}

} // namespace

AutostartEntry::AutostartEntry(const QString &program, QString file, QString dataFolder)
    : m_program(programToStart(program)), m_file(std::move(file)), m_dataFolder(std::move(dataFolder))
{}

QString AutostartEntry::runningDataFolder()
{
    const DataFolder folder = DataFolder::ofRunningProgram();
    // A non-portable data folder gives an empty string, so contents() writes no --home option.
    return folder.isPortable() ? folder.path() : QString();
}

QString AutostartEntry::programToStart(const QString &program, const QStringList &searchPath)
{
    // The search only runs for a program in a build folder. The first folder in the search path
    // with an executable of the same name outside a build folder wins; otherwise the given path
    // stays.
    if (!inBuildFolder(program))
        return program;
    const QString name = QFileInfo(program).fileName();
    for (const QString &folder : searchPath) {
        const QString installed = QStandardPaths::findExecutable(name, {folder});
        if (!installed.isEmpty() && !inBuildFolder(installed))
            return installed;
    }
    return program;
}

QStringList AutostartEntry::programSearchPath()
{
    // Empty PATH entries are dropped, and the installed program folder goes last, so a match on
    // PATH comes first.
    QStringList folders = qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts);
    folders << DataFolder::installedProgramDir();
    return folders;
}

QString AutostartEntry::defaultFile()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, like an unset one, and ~/.config is used instead.
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/vexilo.desktop");
}

QString AutostartEntry::trayOption()
{
    return QStringLiteral("--tray");
}

bool AutostartEntry::isEnabled() const
{
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // Only keys in the [Desktop Entry] section count; keys in any other section are skipped.
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inEntry = line == u"[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // equals > 0 skips lines with no key, such as blank lines or lines starting with '='.
        if (inEntry && equals > 0 && switchedOff(line.left(equals).trimmed(), line.mid(equals + 1).trimmed()))
            return false;
    }
    // A missing or unreadable file counts as off, and a readable one counts as on unless a key
    // switches it off.
    return true;
}

QString AutostartEntry::contents() const
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Vexilo\n"
                          "Comment=Check the POP3 mailboxes for spam from the system tray\n"
                          "Exec=") +
           execArgument(m_program) +
           (m_dataFolder.isEmpty() ? QString() : QStringLiteral(" --home ") + execArgument(m_dataFolder)) +
           u' ' + trayOption() +
           QStringLiteral("\n"
                          "Icon=vexilo\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n");
}

bool AutostartEntry::setEnabled(bool on, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    // Turning autostart off deletes the file; a file that is already gone counts as success.
    if (!on) {
        QFile file(m_file);
        if (file.exists() && !file.remove())
            return fail(QStringLiteral("Unable to remove %1: %2").arg(m_file, file.errorString()));
        return true;
    }
    if (!QDir().mkpath(QFileInfo(m_file).absolutePath()))
        return fail(QStringLiteral("Unable to create the folder %1").arg(QFileInfo(m_file).absolutePath()));
    QSaveFile file(m_file);
    // Readable by all, as the desktop's entries are, whatever the umask of
    // this program: it holds no secret.
    constexpr auto everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier entry untouched.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(everyone) ||
        file.write(contents().toUtf8()) < 0 || !file.commit())
        return fail(QStringLiteral("Unable to write %1: %2").arg(m_file, file.errorString()));
    return true;
}
