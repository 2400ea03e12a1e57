#include "FakeImapServer.h"

#include <QTimer>

Pop3Socket *FakeImapServer::makeSocket()
{
    const int session = m_opened++;
    m_written.resize(m_opened);
    m_positions.resize(m_opened);
    m_turns.resize(m_opened);
    return new FakeImapSocket(this, session);
}

QByteArray FakeImapServer::allWritten() const
{
    QByteArray all;
    for (const QByteArray &w : m_written)
        all += w;
    return all;
}

bool FakeImapServer::scriptsDone() const
{
    if (m_opened < m_scripts.size())
        return false;
    for (int i = 0; i < m_scripts.size(); ++i)
        if (m_positions.value(i) < m_scripts.at(i).size())
            return false;
    return true;
}

FakeImapSocket::FakeImapSocket(FakeImapServer *server, int session) : m_server(server), m_session(session) {}

void FakeImapSocket::later(void (Pop3Socket::*signal)())
{
    QTimer::singleShot(0, this, [this, signal] {
        if (!m_aborted)
            Q_EMIT(this->*signal)();
    });
}

void FakeImapSocket::problem(const QString &text)
{
    if (m_server->m_problem.isEmpty())
        m_server->m_problem = QStringLiteral("session %1: ").arg(m_session) + text;
}

void FakeImapSocket::connectToHost(const QString &host, quint16 port, bool tls)
{
    m_server->lastHost = host;
    m_server->lastPort = port;
    m_server->lastTls = tls;
    m_tls = tls;
    if (m_session >= m_server->m_scripts.size()) {
        QTimer::singleShot(0, this, [this] {
            if (!m_aborted)
                Q_EMIT failed(QStringLiteral("Connection refused"));
        });
        return;
    }
    QTimer::singleShot(0, this, [this] {
        if (m_aborted)
            return;
        m_connected = true;
        Q_EMIT ready();
        advance();
    });
}

void FakeImapSocket::startTls(const QString &)
{
    m_tls = true;
    later(&Pop3Socket::ready);
}

QByteArray FakeImapSocket::readLine(qint64 maxSize)
{
    if (maxSize < 2)
        return {};
    const auto end = m_inbound.indexOf('\n');
    const qint64 n = end < 0 ? m_inbound.size() : end + 1;
    const QByteArray out = m_inbound.left(qMin(n, maxSize - 1));
    m_inbound.remove(0, out.size());
    if (!m_endless.isEmpty() && m_inbound.size() < 64 * 1024 &&
        m_server->m_endlessSent < FakeImapServer::EndlessCap) {
        // The next part follows as soon as the client made room for it.
        QByteArray more;
        while (more.size() < 64 * 1024)
            more += m_endless;
        m_inbound += more;
        m_server->m_endlessSent += more.size();
    }
    return out;
}

void FakeImapSocket::write(const QByteArray &data)
{
    if (m_aborted)
        return;
    if (std::exchange(m_spoke, false))
        ++m_server->m_turns[m_session];
    m_server->m_written[m_session] += data;
    QTimer::singleShot(0, this, [this] { advance(); });
}

// The client's next line against a Command or Data step: false while the
// line is not complete yet, or when it differs (a problem is noted).
bool FakeImapSocket::expectLine(const FakeImapServer::Step &step, int pos)
{
    const QByteArray &written = m_server->m_written.at(m_session);
    const qsizetype end = written.indexOf("\r\n", m_consumed);
    if (end < 0)
        return false;
    QByteArray line = written.mid(m_consumed, end - m_consumed);
    if (step.kind == FakeImapServer::Step::Command) {
        const qsizetype space = line.indexOf(' ');
        const QByteArray tag = space > 0 ? line.left(space) : QByteArray();
        if (!tag.isEmpty() && line.mid(space + 1) == step.data) {
            m_openTags << tag;
            m_consumed = end + 2;
            return true;
        }
    } else if (line == step.data) {
        m_consumed = end + 2;
        return true;
    }
    problem(QStringLiteral("step %1: expected %2, client wrote %3")
                .arg(pos)
                .arg(QString::fromUtf8(step.data), QString::fromUtf8(line)));
    return false;
}

void FakeImapSocket::advance()
{
    if (m_aborted || !m_connected)
        return;
    const auto &script = m_server->m_scripts.at(m_session);
    int &pos = m_server->m_positions[m_session];
    bool sent = false;
    while (pos < script.size()) {
        const auto &step = script.at(pos);
        if (step.kind == FakeImapServer::Step::Send) {
            QByteArray data = step.data;
            if (data.startsWith('$')) {
                if (m_openTags.isEmpty()) {
                    problem(QStringLiteral("step %1: no command to answer").arg(pos));
                    break;
                }
                data = m_openTags.takeFirst() + data.mid(1);
            }
            m_inbound += data;
            sent = true;
        } else if (step.kind == FakeImapServer::Step::Command || step.kind == FakeImapServer::Step::Data) {
            if (!expectLine(step, pos))
                break;
        } else if (step.kind == FakeImapServer::Step::Quiet) {
            const QByteArray &written = m_server->m_written.at(m_session);
            if (written.size() != m_consumed)
                problem(QStringLiteral("step %1: client wrote more: %2")
                            .arg(pos)
                            .arg(QString::fromUtf8(written.mid(m_consumed).trimmed())));
        } else if (step.kind == FakeImapServer::Step::Close) {
            ++pos;
            if (sent)
                later(&Pop3Socket::readyRead);
            later(&Pop3Socket::disconnected);
            return;
        } else if (step.kind == FakeImapServer::Step::Endless) {
            m_endless = step.data;
            m_inbound += step.data;
            m_server->m_endlessSent += step.data.size();
            sent = true;
            break;
        } else {
            break; // hang: say nothing more
        }
        ++pos;
    }
    if (sent) {
        m_spoke = true;
        later(&Pop3Socket::readyRead);
    }
}
