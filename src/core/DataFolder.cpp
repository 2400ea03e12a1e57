#include "DataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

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
    for (const QFileInfo &fi : entries)
        QFile::copy(fi.absoluteFilePath(), dir.filePath(fi.fileName()));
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
