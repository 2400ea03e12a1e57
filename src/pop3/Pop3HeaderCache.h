#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// The header lines of the last listing of each mailbox in this run, by UIDL,
// so that listing a mailbox again fetches only the messages that are new.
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
    void clear() { m_mailboxes.clear(); }

private:
    QHash<QString, Listing> m_mailboxes;
};
