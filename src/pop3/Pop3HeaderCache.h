#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// What is known of the servers: the header lines of the last listing of
// each mailbox, by UIDL and with the size LIST gave, so that listing a
// mailbox again fetches only the messages that are new; and each server's
// capabilities, so that a later session goes straight to STLS and its
// pipelined login. With a folder set, the headers are also kept on disk, one
// file per server and user, so that a new process re-checking a mailbox
// fetches nothing it has seen; only the mailbox last listed stays in memory.
class Pop3HeaderCache
{
public:
    struct Entry
    {
        QList<QByteArray> lines;
        bool truncated = false;
        qint64 size = 0; // as LIST gave it
    };
    using Listing = QHash<QByteArray, Entry>;

    // Bounds of what one mailbox keeps: the header bytes (lines and UIDLs)
    // and the number of messages. Messages beyond them are fetched each time.
    static constexpr qint64 MaxBytes = 64 * 1024 * 1024;
    static constexpr int MaxEntries = 100000;
    static qint64 cost(const QByteArray &uidl, const Entry &entry);
    // Tighter bounds, for tests.
    void setLimits(qint64 bytes, int entries)
    {
        m_maxBytes = qMin(bytes, MaxBytes);
        m_maxEntries = qMin(entries, MaxEntries);
    }
    qint64 maxBytes() const { return m_maxBytes; }
    int maxEntries() const { return m_maxEntries; }

    // The cache the program shares between all its clients.
    static Pop3HeaderCache &shared();

    // Where the mailboxes' files live; empty (the default) keeps everything
    // in memory only.
    void setFolder(const QString &folder);
    // The cache's folder inside a data folder.
    static QString folderIn(const QString &dataFolder);
    QString folder() const { return m_folder; }

    static QString key(const QString &host, quint16 port, const QString &user);
    // The headers of the message with this UIDL, when the message still has
    // the size they were fetched at.
    const Entry *find(const QString &mailbox, const QByteArray &uidl, qint64 size);
    // Replaces what is known of a mailbox by its latest listing; entries of
    // messages that left the server go with it.
    void store(const QString &mailbox, Listing listing);
    void forget(const QString &mailbox);
    void clear()
    {
        m_mailboxes.clear();
        m_servers.clear();
    }

    // A mailbox file neither written nor read for this long belongs to no
    // account any more (or to one that was not checked for months: it is
    // fetched again).
    static constexpr int UnusedDays = 60;

    struct Server
    {
        bool stls = false;       // offered STLS before TLS: never again talk in clear
        bool pipelining = false; // took pipelined commands
    };
    static QString serverKey(const QString &host, quint16 port);
    const Server *server(const QString &key) const;
    void storeServer(const QString &key, const Server &server) { m_servers.insert(key, server); }

private:
    const Listing &load(const QString &mailbox);

    QString m_folder;
    qint64 m_maxBytes = MaxBytes;
    int m_maxEntries = MaxEntries;
    QHash<QString, Listing> m_mailboxes;
    QHash<QString, Server> m_servers;
    bool m_prunedUnused = false;
};
