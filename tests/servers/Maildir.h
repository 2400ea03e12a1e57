#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The mail of a test server as Dovecot keeps it on disk, read and changed
// directly by tests: Maildir++ folders (".Name" under the root, "." between
// levels, names in UTF-8), flags in each file's name, and the UIDs and
// UIDVALIDITY of Dovecot's dovecot-uidlist. Folder names are the IMAP names
// without the namespace prefix; "INBOX" (any case) is the root.
class Maildir
{
public:
    struct Message
    {
        QByteArray content; // as stored (LF line ends)
        // IMAP names: \Seen, \Answered, \Flagged, \Deleted, \Draft and the
        // keywords Dovecot recorded, in that order.
        QStringList flags;
        // Still in new/: no session has taken it as \Recent yet.
        bool isNew = false;
        quint32 uid = 0; // 0 until Dovecot has seen the message
        QString path;
    };

    explicit Maildir(QString root = {}) : m_root(std::move(root)) {}
    QString root() const { return m_root; }

    // The folder's directory; empty for a name with "/" or a ".." level.
    QString folderPath(const QString &folder) const;
    // INBOX first, then every other folder by name.
    QStringList folders() const;
    bool hasFolder(const QString &folder) const;
    bool createFolder(const QString &folder);
    bool isSubscribed(const QString &folder) const;

    // The folder's messages in UID order; those Dovecot has not seen yet
    // follow in the order their names give.
    QList<Message> messages(const QString &folder) const;
    // Adds a message after the others: in new/ without flags, else in cur/
    // with them (system flags only). A valid `received` becomes the file's
    // time, which Dovecot reports as INTERNALDATE. False when the folder is
    // missing or a flag is not a system flag.
    bool addMessage(const QString &folder, const QByteArray &message, const QStringList &flags = {},
                    const QDateTime &received = {});
    // Replaces the system flags of the message at `index` (moving it to
    // cur/); keywords are kept.
    bool setFlags(const QString &folder, int index, const QStringList &flags);
    bool removeMessage(const QString &folder, int index);

    // From the folder's dovecot-uidlist; 0 before Dovecot opened the folder.
    quint32 uidValidity(const QString &folder) const;
    // Removes what makes the folder's UIDs (dovecot-uidlist and its index),
    // so Dovecot numbers it afresh under a new UIDVALIDITY. Only while no
    // server runs on it.
    bool forgetUids(const QString &folder, const QString &indexRoot);

    static QByteArray flagLetters(const QStringList &flags, bool *ok = nullptr);

private:
    QStringList files(const QString &folder) const;
    void adopt(const QString &path) const;

    QString m_root;
    int m_counter = 0;
};
