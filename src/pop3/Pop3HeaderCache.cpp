#include "Pop3HeaderCache.h"

Pop3HeaderCache &Pop3HeaderCache::shared()
{
    static Pop3HeaderCache cache;
    return cache;
}

QString Pop3HeaderCache::key(const QString &host, quint16 port, const QString &user)
{
    return serverKey(host, port) + QLatin1Char('\n') + user;
}

const Pop3HeaderCache::Entry *Pop3HeaderCache::find(const QString &mailbox, const QByteArray &uidl) const
{
    const auto box = m_mailboxes.constFind(mailbox);
    if (box == m_mailboxes.cend())
        return nullptr;
    const auto it = box->constFind(uidl);
    return it == box->cend() ? nullptr : &*it;
}

void Pop3HeaderCache::store(const QString &mailbox, Listing listing)
{
    m_mailboxes.insert(mailbox, std::move(listing));
}
void Pop3HeaderCache::forget(const QString &mailbox)
{
    m_mailboxes.remove(mailbox);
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
