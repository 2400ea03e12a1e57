/*
 * Relays TCP between clients and a local server and can abort every relayed connection at once.
 * For each accepted client it opens its own socket to the server and copies bytes each way as they
 * arrive, recording what clients sent. It closes one side when the other disconnects or, for the
 * server side, fails.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <utility>

// Forwards each client to the server until told to cut every connection, as
// a network that drops them does.
class DroppingProxy : public QObject
{
public:
    explicit DroppingProxy(quint16 serverPort) : m_serverPort(serverPort)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = m_server.nextPendingConnection()) {
                // Both sockets are children of the proxy and stay in m_pairs after they close, so
                // they live until the proxy is destroyed.
                auto *upstream = new QTcpSocket(this);
                client->setParent(this);
                m_pairs << std::make_pair(client, upstream);
                connect(client, &QTcpSocket::readyRead, upstream, [this, client, upstream] {
                    const QByteArray bytes = client->readAll();
                    m_clientBytes += bytes;
                    upstream->write(bytes);
                });
                connect(upstream, &QTcpSocket::readyRead, client,
                        [client, upstream] { client->write(upstream->readAll()); });
                connect(client, &QTcpSocket::disconnected, upstream, &QTcpSocket::disconnectFromHost);
                connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
                connect(upstream, &QTcpSocket::errorOccurred, client, &QTcpSocket::disconnectFromHost);
                upstream->connectToHost(QStringLiteral("127.0.0.1"), m_serverPort);
            }
        });
    }
    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }
    // Counts every connection accepted so far, closed ones included.
    int connections() const { return int(m_pairs.size()); }
    // Everything the clients sent, in the order it came.
    const QByteArray &clientBytes() const { return m_clientBytes; }
    void dropAll()
    {
        for (auto &[client, upstream] : m_pairs) {
            // abort() closes at once and discards unsent data, so both ends see the connection
            // drop instead of a graceful close.
            client->abort();
            upstream->abort();
        }
    }

private:
    QTcpServer m_server;
    quint16 m_serverPort;
    QList<std::pair<QTcpSocket *, QTcpSocket *>> m_pairs;
    QByteArray m_clientBytes;
};
