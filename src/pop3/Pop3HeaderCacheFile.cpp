/*
 * Keeps one mailbox's cached header listing per file. path() names the file by a hash of the
 * mailbox key. write() streams the listing in chunks into a QSaveFile and ends it with a SHA-256
 * of everything before it. read() returns an empty listing unless that hash, the header fields and
 * every entry check out. touch() and removeUnused() treat the modification time as a last-use
 * mark.
 */
#include "Pop3HeaderCacheFile.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr quint32 Magic = 0x56484331; // "VHC1"
constexpr quint32 Version = 1;
constexpr auto StreamVersion = QDataStream::Qt_6_4;
constexpr auto Hash = QCryptographicHash::Sha256;
constexpr int HashSize = 32;

constexpr QFile::Permissions PrivateFile = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions PrivateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

} // namespace

QString Pop3HeaderCacheFile::path(const QString &folder, const QString &mailbox)
{
    // The hex digest is cut to 32 characters, so the name has a fixed length and holds no mailbox
    // text; read() still compares the stored key, so two mailboxes sharing a name never read each
    // other's headers.
    const QByteArray name = QCryptographicHash::hash(mailbox.toUtf8(), Hash).toHex().left(32);
    return QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".headers"));
}

Pop3HeaderCache::Listing Pop3HeaderCacheFile::read(const QString &path, const QString &mailbox)
{
    QFile file(path);
    // A file too large, or too short to hold even the trailing hash, is treated like a missing
    // one: an empty listing.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileBytes || file.size() < HashSize)
        return {};
    const QByteArray bytes = file.readAll();
    if (bytes.size() != file.size())
        return {};
    // The hash at the end tells a complete, unchanged file from a damaged one.
    const QByteArrayView body(bytes.constData(), bytes.size() - HashSize);
    if (QCryptographicHash::hash(body, Hash) != bytes.right(HashSize))
        return {};

    // Wraps the body without copying it; bytes outlives the stream, so this stays valid.
    const QByteArray view = QByteArray::fromRawData(body.data(), body.size());
    QDataStream in(view);
    in.setVersion(StreamVersion);
    quint32 magic = 0, version = 0, count = 0;
    QString key;
    in >> magic >> version >> key >> count;
    // The count bound also keeps reserve() within MaxEntries when the other fields happen to pass.
    if (in.status() != QDataStream::Ok || magic != Magic || version != Version || key != mailbox ||
        count > quint32(Pop3HeaderCache::MaxEntries))
        return {};
    Pop3HeaderCache::Listing listing;
    listing.reserve(count);
    for (quint32 k = 0; k < count; ++k) {
        QByteArray uidl;
        Pop3HeaderCache::Entry entry;
        in >> uidl >> entry.size >> entry.truncated >> entry.lines;
        // One bad entry (empty or repeated UIDL, negative size) discards the whole file, not just
        // that entry.
        if (in.status() != QDataStream::Ok || uidl.isEmpty() || entry.size < 0 || listing.contains(uidl))
            return {};
        listing.insert(uidl, std::move(entry));
    }
    // Bytes left after the last entry mean the file does not have the layout write() produces.
    if (!in.atEnd())
        return {};
    return listing;
}

bool Pop3HeaderCacheFile::write(const QString &path, const QString &mailbox,
                                const Pop3HeaderCache::Listing &listing)
{
    const QString folder = QFileInfo(path).absolutePath();
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder))
        return false;
    // Made private here, and again should someone have opened it up.
    QFile::setPermissions(folder, PrivateFolder);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Before any byte of mail goes in.
    file.setPermissions(PrivateFile);
    // Written a message at a time, so that the file never sits in memory
    // beside the headers it holds.
    QCryptographicHash hash(Hash);
    QByteArray chunk;
    QDataStream out(&chunk, QIODevice::WriteOnly);
    out.setVersion(StreamVersion);
    // Rewinding the buffer after clear() makes the next entries start at offset 0 of the emptied
    // chunk.
    auto flush = [&] {
        hash.addData(chunk);
        file.write(chunk);
        chunk.clear();
        out.device()->seek(0);
    };
    out << Magic << Version << mailbox << quint32(listing.size());
    for (auto it = listing.cbegin(); it != listing.cend(); ++it) {
        out << it.key() << it.value().size << it.value().truncated << it.value().lines;
        // Memory holds about 64 KiB plus one entry's lines at a time.
        if (chunk.size() >= 64 * 1024)
            flush();
    }
    flush();
    file.write(hash.result());
    // QSaveFile replaces the old file only on a successful commit, so a failed write leaves the
    // previous file in place.
    return file.commit();
}

void Pop3HeaderCacheFile::remove(const QString &path)
{
    QFile::remove(path);
}

void Pop3HeaderCacheFile::touch(const QString &path)
{
    QFile file(path);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Touched at most once a day, so frequent checks do not rewrite the timestamp each time.
    if (QFileInfo(file).lastModified().addDays(1) < now && file.open(QIODevice::ReadWrite))
        file.setFileTime(now, QFileDevice::FileModificationTime);
}

void Pop3HeaderCacheFile::removeUnused(const QString &folder, int days)
{
    const QDateTime before = QDateTime::currentDateTimeUtc().addDays(-days);
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.headers")}, QDir::Files);
    for (const QFileInfo &file : files) {
        // With days at 60, a file last modified 61 days ago is deleted.
        if (file.lastModified() < before)
            QFile::remove(file.filePath());
    }
}
