/*
 * Runs the test's oauth-server script under python3, waits for it to announce its port on standard
 * output, then drives it through one-line commands on its standard input, each answered by one
 * line. start() stops any earlier run first, so an object can be started again; m_port stays 0
 * until the port line is read. command() refuses when the process is not running and counts a
 * reply beginning with '?' as a refusal. mint() and stats() parse the reply as a JSON object and
 * give empty results when the command fails.
 */
#include "OAuthServer.h"

#include "ServerProcess.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>

OAuthServer::OAuthServer(QString user, QString clientId)
    : m_user(std::move(user)), m_clientId(std::move(clientId))
{}

OAuthServer::~OAuthServer()
{
    stop();
}

QString OAuthServer::url() const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(m_port);
}

bool OAuthServer::start()
{
    stop();
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    if (python.isEmpty())
        python = QStringLiteral("python3");
    // "-u" keeps python's output unbuffered, so the port line reaches the pipe at once; the second
    // length goes in seconds, e.g. 250 ms gives "0.25".
    m_process.start(python, {QStringLiteral("-u"), QStringLiteral(VEXILO_SERVERS "/oauth-server"),
                             QStringLiteral("--user"), m_user, QStringLiteral("--client-id"), m_clientId,
                             QStringLiteral("--second"), QString::number(m_secondMs / 1000.0)});
    if (!m_process.waitForStarted(5000)) {
        m_error = QStringLiteral("python3 did not start: ") + m_process.errorString();
        return false;
    }
    static const QRegularExpression listening(QStringLiteral(R"(Listening on port (\d+))"));
    const QDeadlineTimer deadline(10000);
    // Lines other than the port announcement are read and skipped; a script that exits ends the
    // wait early instead of after ten seconds.
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        if (!m_process.canReadLine()) {
            m_process.waitForReadyRead(100);
            continue;
        }
        const QRegularExpressionMatch m = listening.match(QString::fromLocal8Bit(m_process.readLine()));
        if (m.hasMatch()) {
            m_port = m.captured(1).toUShort();
            return true;
        }
    }
    m_error = QStringLiteral("the OAuth provider did not listen");
    stop();
    return false;
}

void OAuthServer::stop()
{
    // Closing standard input gives the script end of input before stopServerProcess terminates it.
    if (m_process.state() != QProcess::NotRunning)
        m_process.closeWriteChannel();
    stopServerProcess(m_process);
    m_port = 0;
}

bool OAuthServer::command(const QByteArray &line, QByteArray *answer)
{
    if (m_process.state() != QProcess::Running)
        return false;
    // One line out, one line back: replies are matched to commands only by order, so a command
    // that times out can leave its late reply to be read by the next one.
    m_process.write(line + '\n');
    const QDeadlineTimer deadline(5000);
    while (!m_process.canReadLine()) {
        if (deadline.hasExpired() || m_process.state() != QProcess::Running)
            return false;
        m_process.waitForReadyRead(100);
    }
    const QByteArray reply = m_process.readLine().trimmed();
    if (answer)
        *answer = reply;
    return !reply.startsWith('?');
}

bool OAuthServer::setDeviceOutcome(DeviceOutcome outcome, int pendingPolls)
{
    const char *name = outcome == DeviceOutcome::Approve ? "approve"
                       : outcome == DeviceOutcome::Deny  ? "deny"
                                                         : "expire";
    // The pending count is sent only when the outcome was accepted.
    return command(QByteArray("device ") + name) &&
           command("device-pending " + QByteArray::number(pendingPolls));
}

OAuthServer::Tokens OAuthServer::mint()
{
    QByteArray reply;
    if (!command("mint", &reply))
        return {};
    // A reply that is not JSON gives an empty object, so both tokens come back empty.
    const QJsonObject o = QJsonDocument::fromJson(reply).object();
    return {o.value(QLatin1String("access_token")).toString(),
            o.value(QLatin1String("refresh_token")).toString()};
}

QJsonObject OAuthServer::stats()
{
    QByteArray reply;
    return command("stats", &reply) ? QJsonDocument::fromJson(reply).object() : QJsonObject();
}
