#include "DataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sys/stat.h>

namespace {

// Group and other access off one file or folder, the owner's left as they
// are; a symbolic link (and whatever it points to) is not touched.
void tighten(const QString &path, QStringList &failed)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0 || S_ISLNK(st.st_mode) || (st.st_mode & 077) == 0)
        return;
    if (::chmod(name.constData(), st.st_mode & 07700) != 0)
        failed << path;
}

// Every file and folder below a folder, without following links.
void tightenContents(const QString &folder, QStringList &failed)
{
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        tighten(it.next(), failed);
}

} // namespace

DataFolder DataFolder::resolve(const QString &homeOverride)
{
    DataFolder folder;
    QString home = homeOverride;
    if (home.isEmpty())
        home = qEnvironmentVariable("VEXILO_HOME");
    if (!home.isEmpty()) {
        folder.m_path = QDir::cleanPath(QDir(home).absolutePath());
        folder.m_portable = true;
        return folder;
    }
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    folder.m_path = base + QStringLiteral("/vexilo");
    return folder;
}

QString DataFolder::homeOption(const QStringList &arguments)
{
    QString home;
    for (qsizetype i = 0; i < arguments.size() && arguments.at(i).startsWith(u'-'); ++i) {
        const QString &arg = arguments.at(i);
        if (arg == u"--home" && i + 1 < arguments.size())
            home = arguments.at(++i);
        else if (arg.startsWith(u"--home="))
            home = arg.mid(7);
    }
    return home;
}

DataFolder DataFolder::ofRunningProgram()
{
    return resolve(homeOption(QCoreApplication::arguments().mid(1)));
}

QString DataFolder::filePath(const QString &name) const
{
    return QDir(m_path).filePath(name);
}

QString DataFolder::settingsFile() const
{
    if (m_portable)
        return filePath(QStringLiteral("settings.ini"));
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/vexilo/settings.ini");
}

bool DataFolder::ensureExists(const QString &bundledDir) const
{
    QDir dir(m_path);
    if (dir.exists())
        return true;
    if (!QDir().mkpath(m_path))
        return false;
    const QDir bundled(bundledDir);
    if (bundledDir.isEmpty() || !bundled.exists())
        return true;
    const auto entries = bundled.entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo &fi : entries) {
        // A copy takes the mode of the installed file; a default is the
        // user's own file from now on.
        const QString copy = dir.filePath(fi.fileName());
        if (QFile::copy(fi.absoluteFilePath(), copy))
            QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    }
    return true;
}

QString DataFolder::bundledDataDir()
{
    // Beside an installed program first, wherever it was installed; then the
    // prefix it was built for; then the source tree of a build folder.
    if (QCoreApplication::instance()) {
        const QString beside =
            QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/vexilo"));
        if (QFileInfo::exists(beside + QStringLiteral("/known.lst")))
            return beside;
    }
    const QString installed = QStringLiteral(VEXILO_DATADIR);
    if (QFileInfo::exists(installed + QStringLiteral("/known.lst")))
        return installed;
    const QString source = QStringLiteral(VEXILO_SOURCE_DATADIR);
    if (QFileInfo::exists(source))
        return source;
    return installed;
}

QString DataFolder::installedProgramDir()
{
    // The data is <prefix>/share/vexilo, the programs <prefix>/bin.
    return QDir::cleanPath(QStringLiteral(VEXILO_DATADIR "/../../bin"));
}

int DataFolder::cleanUpEmlFiles() const
{
    static const QRegularExpression name(QStringLiteral("^msg_\\d+\\.eml$"));
    QDir dir(m_path);
    int removed = 0;
    const auto files = dir.entryList({QStringLiteral("msg_*.eml")}, QDir::Files | QDir::Hidden);
    for (const QString &f : files)
        if (name.match(f).hasMatch() && dir.remove(f))
            ++removed;
    return removed;
}

void DataFolder::makeNewFilesPrivate()
{
    ::umask(077);
}

QStringList DataFolder::programSubfolders()
{
    // The POP3 header cache and the deleted mail kept for the user.
    return {QStringLiteral("header-cache"), QStringLiteral("deleted")};
}

QStringList DataFolder::makePrivate() const
{
    QStringList failed;
    if (!m_portable) {
        // Both folders are the program's own, as is everything in them.
        const QString settingsFolder = QFileInfo(settingsFile()).absolutePath();
        for (const QString &folder : {settingsFolder, m_path}) {
            tighten(folder, failed);
            tightenContents(folder, failed);
        }
        return failed;
    }
    // The user's folder: its files (the settings store among them) and the
    // program's subfolders, not the folder itself nor folders of the user.
    const auto entries = QDir(m_path).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries)
        tighten(entry.filePath(), failed);
    for (const QString &name : programSubfolders()) {
        const QString folder = filePath(name);
        if (QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink()) {
            tighten(folder, failed);
            tightenContents(folder, failed);
        }
    }
    return failed;
}
