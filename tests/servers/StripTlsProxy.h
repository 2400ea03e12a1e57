#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

// An attacker in the middle of a POP3 or IMAP connection, for tests: forwards
// each client on 127.0.0.1 to the real server and, while stripping, removes
// what offers TLS from the server's capabilities (POP3's STLS; IMAP's STARTTLS,
// and LOGINDISABLED so that a careless client would send its password) and
// refuses STLS or STARTTLS should a client ask. It records what every client
// sent, so a test can show that nothing went past the capability request.
class StripTlsProxy : public QObject
{
    Q_OBJECT
public:
    explicit StripTlsProxy(quint16 serverPort, QObject *parent = nullptr);
    ~StripTlsProxy() override;

    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

    void setStripping(bool on) { m_stripping = on; }
    // What each client connection sent, in order of the connections.
    const QList<QByteArray> &sent() const { return m_sent; }

    // A line from the server as the stripping attacker passes it on; empty
    // when it is dropped.
    static QByteArray stripped(const QByteArray &line);

private:
    void onConnection();

    QTcpServer m_server;
    quint16 m_serverPort;
    bool m_stripping = false;
    QList<QByteArray> m_sent;
};
