#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// What this run learned of its servers: the header lines of the last listing
// of each mailbox, by UIDL, so that listing a mailbox again fetches only the
// messages that are new; and each server's capabilities, so that a later
// session goes straight to STLS and its pipelined login.
class Pop3HeaderCache
{
public:
    struct Entry
    {
        QList<QByteArray> lines;
        bool truncated = false;
    };
    using Listing = QHash<QByteArray, Entry>;

    // The cache the program shares between all its clients.
    static Pop3HeaderCache &shared();

    static QString key(const QString &host, quint16 port, const QString &user);
    const Entry *find(const QString &mailbox, const QByteArray &uidl) const;
    // Replaces what is known of a mailbox by its latest listing.
    void store(const QString &mailbox, Listing listing);
    void forget(const QString &mailbox);
    void clear()
    {
        m_mailboxes.clear();
        m_servers.clear();
    }

    struct Server
    {
        bool stls = false;       // offered STLS before TLS: never again talk in clear
        bool pipelining = false; // took pipelined commands
    };
    static QString serverKey(const QString &host, quint16 port);
    const Server *server(const QString &key) const;
    void storeServer(const QString &key, const Server &server) { m_servers.insert(key, server); }

private:
    QHash<QString, Listing> m_mailboxes;
    QHash<QString, Server> m_servers;
};
