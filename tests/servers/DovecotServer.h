#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QProcess;

// A private Dovecot for tests: POP3 (with STLS) and POP3S on free 127.0.0.1
// ports, one user, a Maildir of given messages and a self-signed certificate
// made for the run. It runs as the calling user (root's runs drop to the
// Dovecot package's own users) and dies with the test process; the destructor
// stops it and removes every file.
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
    // The certificate to trust (as VEXILO_CA_FILE).
    QString certificateFile() const { return m_dir.filePath(QStringLiteral("cert.pem")); }
    QString logText() const;
    // TOP commands served in the sessions that have ended, from Dovecot's
    // logout lines (written a moment after the session's end).
    int topsServed() const;
    // Before start(): how Dovecot makes UIDLs; "%v" gives every message the
    // same one, as a broken server would.
    void setUidlFormat(const QString &format) { m_uidlFormat = format; }

    // Between sessions: add a message after the others, remove one by its
    // position (0 = message number 1), and read what is left, in order, as
    // stored (LF line ends).
    void addMessage(const QByteArray &message);
    bool removeMessage(int index);
    QList<QByteArray> messages() const;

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
    int m_counter = 0;
    QString m_uidlFormat = QStringLiteral("%08Xu%08Xv");
    QString m_error;
};
