#include "DnsmasqServer.h"

#include "ServerProcess.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QThread>
#include <QUdpSocket>

namespace {

// A port that is free for UDP and TCP on 127.0.0.1 right now.
quint16 freePort()
{
    // Binding UDP to port 0 gets a port chosen by the system, which is then tried for TCP too.
    // After 50 failed tries the function returns 0.
    for (int attempt = 0; attempt < 50; ++attempt) {
        QUdpSocket udp;
        if (!udp.bind(QHostAddress::LocalHost, 0))
            continue;
        QTcpServer tcp;
        // Both sockets close when they go out of scope, which frees the port for dnsmasq.
        if (tcp.listen(QHostAddress::LocalHost, udp.localPort()))
            return udp.localPort();
    }
    return 0;
}

// The server listens once its port can no longer be bound.
bool portTaken(quint16 port)
{
    // True only when neither UDP nor TCP can bind the port.
    QUdpSocket udp;
    QTcpServer tcp;
    return !udp.bind(QHostAddress::LocalHost, port) && !tcp.listen(QHostAddress::LocalHost, port);
}

} // namespace

DnsmasqServer::DnsmasqServer(QStringList options) : m_options(std::move(options)) {}

DnsmasqServer::~DnsmasqServer()
{
    stop();
}

bool DnsmasqServer::isAvailable()
{
    return QFileInfo(QString::fromLatin1(kBinary)).isExecutable();
}

QString DnsmasqServer::server() const
{
    return QStringLiteral("127.0.0.1:") + QString::number(m_port);
}

bool DnsmasqServer::start()
{
    // Ends any running process and resets m_port before starting again.
    stop();
    // Another process may take the free port before dnsmasq binds it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const quint16 port = freePort();
        if (port == 0) {
            m_error = QStringLiteral("no free port on 127.0.0.1");
            continue;
        }
        if (startOnce(port))
            return true;
    }
    return false;
}

bool DnsmasqServer::startOnce(quint16 port)
{
    // An empty config file, no resolv or hosts files, and logging to stderr merged with the
    // output. The server then answers only from m_options, and a failure's text can be read back.
    QStringList args{
        QStringLiteral("--keep-in-foreground"),
        QStringLiteral("--conf-file=/dev/null"),
        QStringLiteral("--no-resolv"),
        QStringLiteral("--no-hosts"),
        QStringLiteral("--no-poll"),
        QStringLiteral("--listen-address=127.0.0.1"),
        QStringLiteral("--bind-interfaces"),
        QStringLiteral("--port=") + QString::number(port),
        QStringLiteral("--pid-file="),
        QStringLiteral("--log-facility=-"),
    };
    args << m_options;
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QString::fromLatin1(kBinary), args);
    if (!m_process.waitForStarted(5000)) {
        m_error = m_process.errorString();
        return false;
    }
    // Polls every 10 ms for up to five seconds, failing early if the process exits.
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        if (m_process.state() != QProcess::Running) {
            m_error = QStringLiteral("dnsmasq ended: ") + QString::fromLocal8Bit(m_process.readAll());
            return false;
        }
        if (portTaken(port)) {
            m_port = port;
            return true;
        }
        QThread::msleep(10);
    }
    m_error = QStringLiteral("dnsmasq did not listen: ") + QString::fromLocal8Bit(m_process.readAll());
    // A process that never listened is stopped, so the next attempt starts clean.
    stop();
    return false;
}

void DnsmasqServer::stop()
{
    stopServerProcess(m_process);
    m_port = 0;
}
