#include "Pop3HeaderCache.h"

#include "Pop3HeaderCacheFile.h"

#include <QDir>
#include <QFileInfo>

Pop3HeaderCache &Pop3HeaderCache::shared()
{
    static Pop3HeaderCache cache;
    return cache;
}

qint64 Pop3HeaderCache::cost(const QByteArray &uidl, const Entry &entry)
{
    qint64 bytes = uidl.size();
    for (const QByteArray &line : entry.lines)
        bytes += line.size() + 2;
    return bytes;
}

void Pop3HeaderCache::setFolder(const QString &folder)
{
    if (folder == m_folder)
        return;
    m_folder = folder;
    m_mailboxes.clear();
}

QString Pop3HeaderCache::folderIn(const QString &dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("header-cache"));
}

QString Pop3HeaderCache::key(const QString &host, quint16 port, const QString &user)
{
    return serverKey(host, port) + QLatin1Char('\n') + user;
}

const Pop3HeaderCache::Listing &Pop3HeaderCache::load(const QString &mailbox)
{
    auto box = m_mailboxes.find(mailbox);
    if (box == m_mailboxes.end()) {
        // Read once, when the mailbox is first listed: start-up reads nothing.
        Listing listing;
        if (!m_folder.isEmpty())
            listing = Pop3HeaderCacheFile::read(Pop3HeaderCacheFile::path(m_folder, mailbox), mailbox);
        box = m_mailboxes.insert(mailbox, std::move(listing));
    }
    return *box;
}

const Pop3HeaderCache::Entry *Pop3HeaderCache::find(const QString &mailbox, const QByteArray &uidl,
                                                    qint64 size)
{
    const Listing &box = load(mailbox);
    const auto it = box.constFind(uidl);
    // A message whose size changed under its UIDL is not the one whose
    // headers were kept.
    return it == box.cend() || it->size != size ? nullptr : &*it;
}

namespace {

bool sameMessages(const Pop3HeaderCache::Listing &a, const Pop3HeaderCache::Listing &b)
{
    if (a.size() != b.size())
        return false;
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        const auto other = b.constFind(it.key());
        if (other == b.cend() || other->size != it->size || other->truncated != it->truncated ||
            other->lines != it->lines)
            return false;
    }
    return true;
}

} // namespace

void Pop3HeaderCache::store(const QString &mailbox, Listing listing)
{
    if (m_folder.isEmpty()) {
        m_mailboxes.insert(mailbox, std::move(listing));
        return;
    }
    const QString path = Pop3HeaderCacheFile::path(m_folder, mailbox);
    // An unchanged mailbox is not written again at every check.
    const auto known = m_mailboxes.constFind(mailbox);
    const bool unchanged =
        known != m_mailboxes.cend() && sameMessages(*known, listing) && QFileInfo::exists(path);
    if (!unchanged) {
        if (listing.isEmpty())
            Pop3HeaderCacheFile::remove(path);
        else
            Pop3HeaderCacheFile::write(path, mailbox, listing);
    } else {
        Pop3HeaderCacheFile::touch(path);
    }
    // Once a run: the files of mailboxes nobody checks any more would stay
    // for good, each up to its bound.
    if (!m_prunedUnused) {
        m_prunedUnused = true;
        Pop3HeaderCacheFile::removeUnused(m_folder, UnusedDays);
    }
    // The other mailboxes wait on disk: memory holds one mailbox's headers.
    m_mailboxes.clear();
    m_mailboxes.insert(mailbox, std::move(listing));
}

void Pop3HeaderCache::forget(const QString &mailbox)
{
    m_mailboxes.remove(mailbox);
    if (!m_folder.isEmpty())
        Pop3HeaderCacheFile::remove(Pop3HeaderCacheFile::path(m_folder, mailbox));
}

QString Pop3HeaderCache::serverKey(const QString &host, quint16 port)
{
    return host.toLower() + u':' + QString::number(port);
}

const Pop3HeaderCache::Server *Pop3HeaderCache::server(const QString &key) const
{
    const auto it = m_servers.constFind(key);
    return it == m_servers.constEnd() ? nullptr : &it.value();
}
