/*
 * Forwards each loopback connection to a local target port and holds every chunk for a fixed delay
 * in each direction. For each accepted client an upstream socket is opened, and two pipes are
 * attached, one per direction, each owned by the socket it reads. A pipe queues each chunk with
 * its due time, and one single-shot timer writes out the due chunks in order. A disconnect is
 * queued as an empty chunk, so the close follows the data sent before it.
 */
#include "DelayProxy.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <deque>

namespace {

// One direction of one connection: chunks leave `delay` ms after arrival.
class DelayedPipe : public QObject
{
public:
    // Its parent is the source socket, so the pipe is deleted with that socket.
    DelayedPipe(QTcpSocket *from, QTcpSocket *to, int delay)
        : QObject(from), m_from(from), m_to(to), m_delay(delay)
    {
        m_clock.start();
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] { flush(); });
        connect(from, &QTcpSocket::readyRead, this, [this] { push(m_from->readAll()); });
        // A close travels with the same delay, behind the data before it.
        connect(from, &QTcpSocket::disconnected, this, [this] { push({}); });
    }

private:
    void push(const QByteArray &data)
    {
        // Due time is arrival plus the fixed delay, so the queue stays sorted and only the front
        // needs the timer. With a delay of 25, chunks at 100 and 110 fall due at 125 and 135.
        m_queue.push_back({m_clock.elapsed() + m_delay, data});
        // A running timer already covers an earlier front.
        if (!m_timer.isActive())
            m_timer.start(int(qMax<qint64>(0, m_queue.front().first - m_clock.elapsed())));
    }

    void flush()
    {
        const qint64 now = m_clock.elapsed();
        while (!m_queue.empty() && m_queue.front().first <= now) {
            // `m_to` becomes null once its socket is deleted, and the chunk is then dropped.
            if (m_to && m_queue.front().second.isEmpty())
                m_to->disconnectFromHost();
            else if (m_to)
                m_to->write(m_queue.front().second);
            m_queue.pop_front();
        }
        // Re-arms the timer for the next chunk still waiting.
        if (!m_queue.empty())
            m_timer.start(int(m_queue.front().first - now));
    }

    QTcpSocket *m_from;
    QPointer<QTcpSocket> m_to;
    int m_delay;
    QElapsedTimer m_clock;
    QTimer m_timer;
    std::deque<std::pair<qint64, QByteArray>> m_queue;
};

} // namespace

DelayProxy::DelayProxy(quint16 targetPort, int delayMs, QObject *parent)
    : QObject(parent), m_target(targetPort), m_delay(delayMs)
{
    connect(&m_server, &QTcpServer::newConnection, this, &DelayProxy::onNewConnection);
}

bool DelayProxy::listen()
{
    // Port 0 lets the system pick a free port, which `port()` then reports.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

void DelayProxy::onNewConnection()
{
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        // LowDelayOption turns off Nagle's algorithm, so short protocol lines are not held back
        // beyond the chosen delay.
        client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Upstream is a child of the client, so deleting the client also removes upstream and both
        // pipes.
        auto *upstream = new QTcpSocket(client);
        connect(upstream, &QTcpSocket::connected, upstream,
                [upstream] { upstream->setSocketOption(QAbstractSocket::LowDelayOption, 1); });
        upstream->connectToHost(QHostAddress::LocalHost, m_target);
        new DelayedPipe(client, upstream, m_delay);
        new DelayedPipe(upstream, client, m_delay);
        // Allows queued chunks one second to go out before the whole connection is deleted.
        connect(client, &QTcpSocket::disconnected, client,
                [client] { QTimer::singleShot(1000, client, &QObject::deleteLater); });
    }
}
