/*
 * Keeps a file of compact JSON lines, one per account, folder and Message-ID, and answers whether
 * an entry is in it. load() rereads the file only when its modification time or size changed,
 * rebuilding a set of keys that tookOut() consults. add() appends under a lock file and, once the
 * file holds more than MaxEntries lines, rewrites it with the newest KeptEntries lines while the
 * lock is still held.
 */
#include "MovedMail.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>

#include <optional>

namespace {

// Owner read and write only, for the appended file and its trimmed rewrite alike.
constexpr QFileDevice::Permissions PrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QByteArray toLine(const MovedMail::Entry &e)
{
    const QJsonObject o{
        {QStringLiteral("server"), e.server},
        {QStringLiteral("user"), e.user},
        {QStringLiteral("folder"), e.folder},
        {QStringLiteral("messageId"), QString::fromUtf8(e.messageId)},
    };
    // One entry per line is what load's line reading and the trimming rely on.
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<MovedMail::Entry> fromLine(const QByteArray &line)
{
    const QJsonDocument doc = QJsonDocument::fromJson(line);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    MovedMail::Entry e{o.value(QStringLiteral("server")).toString(),
                       o.value(QStringLiteral("user")).toString(),
                       o.value(QStringLiteral("folder")).toString(),
                       o.value(QStringLiteral("messageId")).toString().toUtf8()};
    // Lines without a Message-ID are rejected, just as add never writes them.
    if (e.messageId.isEmpty())
        return std::nullopt;
    return e;
}

} // namespace

MovedMail::MovedMail(const QString &dataFolder)
    : m_path(QDir(dataFolder).filePath(QStringLiteral("moved.jsonl"))), m_folder(dataFolder)
{}

// Fields joined by newlines with the server case-folded, so "MAIL" and "mail" give the same key;
// surrounding whitespace of the Message-ID is ignored.
QByteArray MovedMail::key(const Entry &e)
{
    // Message-IDs compare as sent; server and user as the account has them.
    return e.server.toCaseFolded().toUtf8() + '\n' + e.user.toUtf8() + '\n' + e.folder.toUtf8() + '\n' +
           e.messageId.trimmed();
}

void MovedMail::load()
{
    const QFileInfo info(m_path);
    // A missing file gives a null stamp and size -1, the same as the initial values, so a
    // never-written file is not opened at all.
    const QDateTime stamp = info.exists() ? info.lastModified() : QDateTime();
    const qint64 size = info.exists() ? info.size() : -1;
    if (stamp == m_loadedStamp && size == m_loadedSize)
        return;
    // Cleared and stamped before opening, so an unreadable file yields an empty set and is not
    // retried until it changes.
    m_keys.clear();
    m_lines = 0;
    m_loadedStamp = stamp;
    m_loadedSize = size;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(64 * 1024).trimmed();
        if (line.isEmpty())
            continue;
        // Counted before parsing, so malformed lines also count toward MaxEntries.
        ++m_lines;
        if (const auto e = fromLine(line))
            m_keys.insert(key(*e));
    }
}

bool MovedMail::tookOut(const Entry &entry)
{
    // An empty Message-ID never matches, without reading the file.
    if (entry.messageId.trimmed().isEmpty())
        return false;
    load();
    return m_keys.contains(key(entry));
}

QString MovedMail::add(const QList<Entry> &entries)
{
    QByteArray lines;
    for (const Entry &e : entries)
        if (!e.messageId.trimmed().isEmpty())
            lines += toLine(e);
    if (lines.isEmpty())
        return {};
    if (!QDir().mkpath(m_folder))
        return QStringLiteral("the folder %1 cannot be made").arg(QDir::toNativeSeparators(m_folder));
    // The window and the command line may both record at once.
    QLockFile lock(m_path + QStringLiteral(".lock"));
    lock.setStaleLockTime(60 * 1000);
    // A lock older than 60 s is taken over as stale; otherwise this waits up to 10 s.
    if (!lock.tryLock(10 * 1000))
        return QStringLiteral("the list of moved mail is in use by another Vexilo");
    QFile file(m_path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append))
        return file.errorString();
    file.setPermissions(PrivateFile);
    QByteArray out = lines;
    // A line cut short by a crash must not swallow the first of these.
    if (file.size() > 0 && file.seek(file.size() - 1) && file.read(1) != "\n")
        out.prepend('\n');
    if (file.write(out) != out.size() || !file.flush())
        return file.errorString();
    file.close();

    // Reloading counts every line, including those another process appended.
    load();
    if (m_lines <= MaxEntries)
        return {};
    // The oldest entries go: a message moved that long ago does not come
    // back.
    QFile in(m_path);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    QList<QByteArray> all = in.readAll().split('\n');
    in.close();
    all.removeAll(QByteArray());
    QSaveFile save(m_path);
    if (!save.open(QIODevice::WriteOnly))
        return save.errorString();
    save.setPermissions(PrivateFile);
    // Keeps the newest KeptEntries lines: with 20001 lines the start index is 5001, leaving 15000.
    for (qsizetype k = qMax<qsizetype>(0, all.size() - KeptEntries); k < all.size(); ++k)
        save.write(all.at(k) + '\n');
    if (!save.commit())
        return save.errorString();
    // Reloaded so the key set matches the trimmed file.
    load();
    return {};
}
