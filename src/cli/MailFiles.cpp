/*
 * Collects the messages under the paths a command was given. read sends each path to readFolder or
 * to readFile. readFolder treats a folder holding both cur and new as a Maildir and reads only
 * those two; any other folder is walked through its sorted entries, down into sub-folders but not
 * through links to folders. readFile loads a whole file and gives each piece from splitMbox to
 * visit. A failure is written to err and makes the result false, but the walk goes on past it.
 */
#include "MailFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <vector>

#include <dirent.h>

namespace MailFiles {

namespace {

bool isMaildir(const QString &folder)
{
    // Both must be folders: a folder with only cur is walked as a plain folder, so its tmp and
    // other entries are read too.
    return QFileInfo(folder + QStringLiteral("/cur")).isDir() &&
           QFileInfo(folder + QStringLiteral("/new")).isDir();
}

bool readFile(const QString &path, const std::function<void(Message &&)> &visit, QTextStream &err)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err << "vexilo-cli: cannot read " << path << ": " << file.errorString() << '\n';
        return false;
    }
    const QByteArray bytes = file.readAll();
    // Nothing of a file is visited when readAll stops short on an error.
    if (file.error() != QFileDevice::NoError) {
        err << "vexilo-cli: cannot read " << path << ": " << file.errorString() << '\n';
        return false;
    }
    for (QByteArray &message : splitMbox(bytes))
        visit({path, std::move(message)});
    return true;
}

bool readFolder(const QString &folder, const std::function<void(Message &&)> &visit, QTextStream &err,
                int depth)
{
    // A path given to read is depth 0, so a folder 33 levels below it is reported and left unread
    // while its siblings are still read.
    if (depth > 32) {
        err << "vexilo-cli: folders nested too deep at " << folder << '\n';
        return false;
    }
    bool ok = true;
    if (isMaildir(folder)) {
        for (const char *sub : {"cur", "new"}) {
            const QString dir = QDir(folder).filePath(QLatin1String(sub));
            for (const QString &name : sortedEntries(dir, FilesOnly))
                ok = readFile(QDir(dir).filePath(name), visit, err) && ok;
        }
        return ok;
    }
    for (const QString &name : sortedEntries(folder, FilesAndFolders)) {
        const QString path = QDir(folder).filePath(name);
        const QFileInfo info(path);
        if (info.isSymLink() && info.isDir())
            continue; // a link back up would never end
        ok = (info.isDir() ? readFolder(path, visit, err, depth + 1) : readFile(path, visit, err)) && ok;
    }
    return ok;
}

} // namespace

QList<QByteArray> splitMbox(const QByteArray &bytes)
{
    // Also when bytes is empty: an empty file still gives one, empty message.
    if (!bytes.startsWith("From "))
        return {bytes};
    QList<QByteArray> out;
    qsizetype start = 0;
    qsizetype pos = 0;
    // A "From " line only starts a new message after an empty line (or one holding just CR); one
    // inside a paragraph stays in its message.
    bool previousBlank = true;
    while (pos < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', pos);
        if (end < 0)
            end = bytes.size();
        const QByteArrayView line(bytes.constData() + pos, end - pos);
        // pos != 0 keeps the first line from closing an empty message before it.
        if (previousBlank && line.startsWith("From ") && pos != 0) {
            out << bytes.mid(start, pos - start);
            start = pos;
        }
        previousBlank = line.isEmpty() || line == "\r";
        pos = end + 1;
    }
    out << bytes.mid(start);
    // Each message without its "From " line.
    for (QByteArray &m : out) {
        // For "From a\nX\n\nFrom b\nY\n" the pieces are "X\n\n" and "Y\n"; a piece that is only a
        // "From " line with no line end becomes empty.
        const qsizetype nl = m.indexOf('\n');
        m = nl < 0 ? QByteArray() : m.mid(nl + 1);
    }
    return out;
}

QStringList sortedEntries(const QString &folder, Entries entries)
{
    // readdir's own file types save a stat per name, which is most of the
    // listing's cost for a folder of thousands of messages.
    const bool folders = entries == FilesAndFolders;
    std::vector<std::pair<QByteArray, QString>> byBytes;
    // A folder that cannot be opened gives an empty list, and nothing is reported.
    if (DIR *dir = ::opendir(QFile::encodeName(folder).constData())) {
        const auto closeDir = qScopeGuard([dir] { ::closedir(dir); });
        while (const dirent *entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            const QByteArray name(entry->d_name);
            // Both cases are looked up through QFileInfo, which follows a link to what it points
            // at.
            if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
                const QFileInfo info(folder + u'/' + QFile::decodeName(name));
                if (!info.isFile() && !(folders && info.isDir()))
                    continue;
            } else if (entry->d_type != DT_REG && !(folders && entry->d_type == DT_DIR)) {
                continue;
            }
            byBytes.emplace_back(name, QFile::decodeName(name));
        }
    }
    // Pairs compare their bytes first, so the order does not depend on the locale or on how the
    // names decode.
    std::sort(byBytes.begin(), byBytes.end());
    QStringList names;
    names.reserve(qsizetype(byBytes.size()));
    for (auto &[bytes, name] : byBytes)
        names << std::move(name);
    return names;
}

bool read(const QStringList &paths, const std::function<void(Message &&)> &visit, QTextStream &err)
{
    bool ok = true;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        // A path that does not exist is not a folder, so readFile reports it as unreadable.
        if (info.isDir())
            ok = readFolder(path, visit, err, 0) && ok;
        else
            ok = readFile(path, visit, err) && ok;
    }
    return ok;
}

} // namespace MailFiles
