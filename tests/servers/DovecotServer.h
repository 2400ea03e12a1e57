#pragma once

#include "Maildir.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QProcess;

// A private Dovecot for tests: POP3 (with STLS), POP3S, IMAP (with STARTTLS)
// and IMAPS on free 127.0.0.1 ports, one user, a Maildir of given messages
// that both protocols serve, and a self-signed certificate made for the run.
// It runs as the calling user (root's runs drop to the Dovecot package's own
// users) and dies with the test process; the destructor stops it and removes
// every file.
class DovecotServer
{
public:
    explicit DovecotServer(QString user = QStringLiteral("bob"), QString password = QStringLiteral("secret"));
    ~DovecotServer();
    DovecotServer(const DovecotServer &) = delete;
    DovecotServer &operator=(const DovecotServer &) = delete;

    // Starts with these messages (line ends as LF or CRLF); false with
    // errorString() when Dovecot did not come up.
    bool start(const QList<QByteArray> &messages = {});
    void stop();
    bool isRunning() const;
    QString errorString() const { return m_error; }

    QString user() const { return m_user; }
    QString password() const { return m_password; }
    quint16 port() const { return m_port; }
    quint16 sslPort() const { return m_sslPort; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString sslAddress() const { return QStringLiteral("127.0.0.1:%1").arg(m_sslPort); }
    quint16 imapPort() const { return m_imapPort; }
    quint16 imapsPort() const { return m_imapsPort; }
    QString imapAddress() const { return QStringLiteral("127.0.0.1:%1").arg(m_imapPort); }
    QString imapsAddress() const { return QStringLiteral("127.0.0.1:%1").arg(m_imapsPort); }
    // The certificate to trust (as VEXILO_CA_FILE).
    QString certificateFile() const { return m_dir.filePath(QStringLiteral("cert.pem")); }
    QString logText() const;
    // TOP commands served in the sessions that have ended, from Dovecot's
    // logout lines (written a moment after the session's end).
    int topsServed() const;
    // Before start(): how Dovecot makes UIDLs; "%v" gives every message the
    // same one, as a broken server would.
    void setUidlFormat(const QString &format) { m_uidlFormat = format; }

    // Before start(): the capabilities the IMAP server announces, before and
    // after login, in place of Dovecot's own (a leading "+" adds to them).
    // Hiding an extension does not switch its command off.
    void setImapCapability(const QString &capability) { m_imapCapability = capability; }
    // Before start(): Dovecot's own list without these names (MOVE, UIDPLUS,
    // IDLE, SPECIAL-USE, ...), so a client takes its fallbacks.
    void hideImapCapabilities(const QStringList &names);
    // What this Dovecot announces after login when nothing is hidden.
    static QStringList defaultImapCapabilities();
    // Before start(): the folder LIST marks \Junk, made when missing
    // (default "Junk"); empty for none, so a client has to make its own.
    void setJunkFolder(const QString &name) { m_junkFolder = name; }
    QString junkFolder() const { return m_junkFolder; }
    // Before start(): the personal namespace's prefix, such as "INBOX."
    // (default none). Folder names in this class never carry it.
    void setNamespacePrefix(const QString &prefix) { m_namespacePrefix = prefix; }
    // Before start(): IMAP and POP3 also take XOAUTH2 and OAUTHBEARER, with
    // tokens checked at this introspection URL (an OAuthServer's).
    void setOAuthIntrospection(const QString &url) { m_oauthIntrospection = url; }

    // Between sessions: add a message after the others, remove one by its
    // position (0 = message number 1), and read what is left, in order, as
    // stored (LF line ends).
    void addMessage(const QByteArray &message);
    bool removeMessage(int index);
    QList<QByteArray> messages() const;

    // The store of every folder, between sessions or while one runs (see
    // Maildir): folders by name without the namespace prefix, INBOX first.
    QStringList folders() const { return m_maildir.folders(); }
    QList<QByteArray> messages(const QString &folder) const;
    // Each message with its flags, whether it is still new (not yet taken as
    // \Recent) and its UID, in UID order.
    QList<Maildir::Message> stored(const QString &folder) const { return m_maildir.messages(folder); }
    // Flags are system flags (\Seen, \Deleted, ...); without any the message
    // arrives in new/ as delivered mail does. False for a missing folder.
    bool addMessage(const QString &folder, const QByteArray &message, const QStringList &flags = {},
                    const QDateTime &received = {})
    {
        return m_maildir.addMessage(folder, message, flags, received);
    }
    Maildir &maildir() { return m_maildir; }
    // The folder's UIDVALIDITY as Dovecot recorded it; 0 before any session
    // opened the folder.
    quint32 uidValidity(const QString &folder) const { return m_maildir.uidValidity(folder); }
    // Gives the folder a new, higher UIDVALIDITY, as a server that rebuilt
    // its index does, so every UID a client kept of it is void: through
    // doveadm while the server runs, on disk (numbering the messages afresh)
    // while it is stopped. False with errorString() when that failed.
    bool renewUidValidity(const QString &folder);

    // A message as POP3 sends it: CRLF line ends.
    static QByteArray onWire(const QByteArray &message);

    // Writes the certificates of these servers into `file` and makes it the
    // one the client trusts (VEXILO_CA_FILE), for tests with several
    // mailboxes. False when a file could not be read or written.
    static bool trustAll(const QList<const DovecotServer *> &servers, const QString &file);

private:
    QStringList messageFiles() const;
    bool tryStart();

    QString m_user;
    QString m_password;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    quint16 m_sslPort = 0;
    quint16 m_imapPort = 0;
    quint16 m_imapsPort = 0;
    Maildir m_maildir;
    QString m_uidlFormat = QStringLiteral("%08Xu%08Xv");
    QString m_imapCapability;
    QString m_junkFolder = QStringLiteral("Junk");
    QString m_namespacePrefix;
    QString m_oauthIntrospection;
    QString m_error;
};
