/*
 * Starts Python's http.server on a port it picks itself and learns that port from the server's
 * startup line. start() stops any earlier run, launches the server and reads its stdout for up to
 * 10 s; stop() hands the process to stopServerProcess and clears the port.
 */
#include "HttpServer.h"

#include "ServerProcess.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QStandardPaths>

HttpServer::HttpServer(QString root) : m_root(std::move(root)) {}

HttpServer::~HttpServer()
{
    stop();
}

QString HttpServer::url() const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(m_port);
}

bool HttpServer::start()
{
    stop();
    // Port 0: the server binds a free port itself and names it in its first
    // line, so no other process can take the port in between.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // Debian's own Python starts fastest; any python3 on the path serves.
    QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    if (python.isEmpty())
        python = QStringLiteral("python3");
    // -u makes Python's output unbuffered, so the startup line reaches the pipe at once rather
    // than when a buffer fills.
    m_process.start(python, {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                             QStringLiteral("0"), QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                             QStringLiteral("--directory"), m_root});
    if (!m_process.waitForStarted(5000)) {
        m_error = QStringLiteral("python3 did not start: ") + m_process.errorString();
        return false;
    }
    static const QRegularExpression serving(QStringLiteral(R"(Serving HTTP on \S+ port (\d+))"));
    QByteArray output;
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(100);
        output += m_process.readAllStandardOutput();
        const QRegularExpressionMatch m = serving.match(QString::fromLocal8Bit(output));
        if (m.hasMatch()) {
            m_port = m.captured(1).toUShort();
            return true;
        }
    }
    m_error = QStringLiteral("the HTTP server did not listen: ") + QString::fromLocal8Bit(output) +
              QString::fromLocal8Bit(m_process.readAllStandardError());
    stop();
    return false;
}

void HttpServer::stop()
{
    stopServerProcess(m_process);
    // A zero port shows through port() and url() that no server runs.
    m_port = 0;
}
