/*
 * Lists the existing folders to search for a program, PATH first, with each real folder appearing
 * once. It also decides whether a found file is the wanted program, including Flatpak commands
 * named by application id.
 */
#include "ProgramPlaces.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

// Shared by the system Flatpak folder and the user's own one.
const QString FlatpakCommands = QStringLiteral("flatpak/exports/bin");

} // namespace

namespace ProgramPlaces {

QStringList systemFolders()
{
    return {QStringLiteral("/usr/lib"), QStringLiteral("/usr/local/lib"), QStringLiteral("/opt"),
            QStringLiteral("/snap/bin"), QStringLiteral("/var/lib/") + FlatpakCommands};
}

QStringList folders(const UserEnvironment &environment, const QStringList &system)
{
    QStringList candidates;
    for (const QString &folder : environment.path)
        if (QDir::isAbsolutePath(folder)) // a relative PATH entry means wherever the program runs
            candidates << folder;
    candidates << system;
    if (!environment.dataDirs.isEmpty())
        candidates << environment.dataDirs.constFirst() + QLatin1Char('/') + FlatpakCommands;
    QStringList out;
    QSet<QString> seen;
    for (const QString &folder : candidates) {
        const QFileInfo info(folder);
        if (!info.isDir())
            continue;
        // Duplicates are detected by canonical path, but the cleaned spelling met first is what
        // gets kept, so /bin listed before /usr/bin stays /bin.
        const QString real = info.canonicalFilePath();
        if (seen.contains(real))
            continue;
        seen.insert(real);
        out << QDir::cleanPath(folder);
    }
    return out;
}

bool isProgram(const QString &path, const QString &name)
{
    const QFileInfo file(path);
    const QString fileName = file.fileName();
    if (fileName.compare(name, Qt::CaseInsensitive) == 0)
        return true;
    // Flatpak names its commands after the application id.
    if (!file.path().endsWith(QLatin1Char('/') + FlatpakCommands) || !fileName.contains(QLatin1Char('.')))
        return false;
    // Compares the last dot-separated part: "org.mozilla.Thunderbird" matches "thunderbird".
    return fileName.section(QLatin1Char('.'), -1).compare(name, Qt::CaseInsensitive) == 0;
}

} // namespace ProgramPlaces
