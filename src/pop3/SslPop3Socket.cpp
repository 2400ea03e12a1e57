/*
 * Wraps a QSslSocket behind the Pop3Socket interface: it forwards reads, writes and readyRead, and
 * emits ready once a plain connection is up or the TLS handshake is done. It turns socket and
 * certificate errors into a single failed message. The m_failed flag lets only the first failure
 * of a connection be reported; connectToHost resets it and abort sets it. configureTls runs before
 * the encrypted connect and before startClientEncryption, since both use the configuration it
 * sets.
 */
#include "SslPop3Socket.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>

SslPop3Socket::SslPop3Socket(QObject *parent) : Pop3Socket(parent), m_socket(new QSslSocket(this))
{
    // Pipelined commands go out as they are written, not held back for the
    // acknowledgement of the previous segment.
    connect(m_socket, &QSslSocket::connected, this,
            [this] { m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1); });
    connect(m_socket, &QSslSocket::connected, this, [this] {
        // A plain connection is ready as soon as it connects; connectToHostEncrypted puts the
        // socket in client mode, so in that case ready waits for encrypted.
        if (!m_socket->isEncrypted() && m_socket->mode() == QSslSocket::UnencryptedMode)
            Q_EMIT ready();
    });
    connect(m_socket, &QSslSocket::encrypted, this, &Pop3Socket::ready);
    connect(m_socket, &QSslSocket::readyRead, this, &Pop3Socket::readyRead);
    connect(m_socket, &QSslSocket::sslErrors, this, &SslPop3Socket::onSslErrors);
    connect(m_socket, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (m_failed)
            return;
        // The server closing the connection is reported as disconnected rather than as a failure,
        // and it leaves m_failed unset.
        if (error == QAbstractSocket::RemoteHostClosedError) {
            Q_EMIT disconnected();
            return;
        }
        m_failed = true;
        // Only handshake and other TLS errors get the "TLS: " prefix and the server name; a
        // refused connection, for example, reports the socket's plain error text.
        const bool tls = error == QAbstractSocket::SslHandshakeFailedError ||
                         error == QAbstractSocket::SslInternalError ||
                         error == QAbstractSocket::SslInvalidUserDataError;
        Q_EMIT failed(tls ? QStringLiteral("TLS: ") + m_socket->errorString() + QStringLiteral(" (server ") +
                                m_host + QLatin1Char(')')
                          : m_socket->errorString());
    });
}

void SslPop3Socket::configureTls(const QString &host)
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    // With VerifyPeer and the host as the peer verify name, a certificate made out for another
    // name raises sslErrors, which onSslErrors turns into a failure.
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    config.setProtocol(QSsl::SecureProtocols);
    // A test (or a user with a private CA) adds a trust anchor without
    // touching the system's store.
    const QString caFile = qEnvironmentVariable("VEXILO_CA_FILE");
    if (!caFile.isEmpty()) {
        auto cas = config.caCertificates();
        cas << QSslCertificate::fromPath(caFile, QSsl::Pem);
        config.setCaCertificates(cas);
    }
    m_socket->setSslConfiguration(config);
    m_socket->setPeerVerifyName(host);
}

void SslPop3Socket::connectToHost(const QString &host, quint16 port, bool tls)
{
    m_host = host;
    // A new connection may report its own first failure, even after the previous one failed.
    m_failed = false;
    if (tls) {
        configureTls(host);
        m_socket->connectToHostEncrypted(host, port);
    } else {
        m_socket->connectToHost(host, port);
    }
}

void SslPop3Socket::startTls(const QString &host)
{
    m_host = host;
    configureTls(host);
    m_socket->startClientEncryption();
}

void SslPop3Socket::onSslErrors(const QList<QSslError> &errors)
{
    // Never ignored: a certificate that fails any check ends the connection.
    if (m_failed)
        return;
    m_failed = true;
    QStringList what;
    for (const QSslError &e : errors)
        what << e.errorString();
    // m_failed is already set here, so an error signal that follows the abort is not reported a
    // second time; the message lists every certificate error, joined by "; ".
    m_socket->abort();
    Q_EMIT failed(QStringLiteral("TLS: certificate of ") + m_host + QStringLiteral(" refused: ") +
                  what.join(QStringLiteral("; ")));
}

bool SslPop3Socket::isEncrypted() const
{
    return m_socket->isEncrypted();
}
qint64 SslPop3Socket::bytesAvailable() const
{
    return m_socket->bytesAvailable();
}
QByteArray SslPop3Socket::readLine(qint64 maxSize)
{
    return m_socket->readLine(maxSize);
}
void SslPop3Socket::write(const QByteArray &data)
{
    m_socket->write(data);
}
void SslPop3Socket::abort()
{
    // Set before aborting, so that the errors of an abort the client asked for are not reported as
    // failures.
    m_failed = true;
    m_socket->abort();
}
