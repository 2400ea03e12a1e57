#include "FakePop3Server.h"

#include <QTimer>

Pop3Socket *FakePop3Server::makeSocket()
{
    const int session = m_opened++;
    m_written.resize(m_opened);
    m_positions.resize(m_opened);
    return new FakePop3Socket(this, session);
}

QByteArray FakePop3Server::allWritten() const
{
    QByteArray all;
    for (const QByteArray &w : m_written)
        all += w;
    return all;
}

bool FakePop3Server::scriptsDone() const
{
    if (m_opened < m_scripts.size())
        return false;
    for (int i = 0; i < m_scripts.size(); ++i)
        if (m_positions.value(i) < m_scripts.at(i).size())
            return false;
    return true;
}

FakePop3Socket::FakePop3Socket(FakePop3Server *server, int session) : m_server(server), m_session(session) {}

void FakePop3Socket::later(void (Pop3Socket::*signal)())
{
    QTimer::singleShot(0, this, [this, signal] {
        if (!m_aborted)
            Q_EMIT(this->*signal)();
    });
}

void FakePop3Socket::connectToHost(const QString &host, quint16 port, bool tls)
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

void FakePop3Socket::startTls(const QString &)
{
    m_tls = true;
    later(&Pop3Socket::ready);
}

QByteArray FakePop3Socket::readLine(qint64 maxSize)
{
    if (maxSize < 2)
        return {};
    auto end = m_inbound.indexOf('\n');
    const qint64 n = end < 0 ? m_inbound.size() : qMin<qint64>(end + 1, m_inbound.size());
    const QByteArray out = m_inbound.left(qMin(n, maxSize - 1));
    m_inbound.remove(0, out.size());
    if (!m_endless.isEmpty() && m_inbound.size() < 64 * 1024 &&
        m_server->m_endlessSent < FakePop3Server::EndlessCap) {
        // The next part follows as soon as the client made room for it.
        QByteArray more;
        while (more.size() < 64 * 1024)
            more += m_endless;
        m_inbound += more;
        m_server->m_endlessSent += more.size();
    }
    return out;
}

void FakePop3Socket::write(const QByteArray &data)
{
    if (m_aborted)
        return;
    m_server->m_written[m_session] += data;
    QTimer::singleShot(0, this, [this] { advance(); });
}

void FakePop3Socket::advance()
{
    if (m_aborted || !m_connected)
        return;
    const auto &script = m_server->m_scripts.at(m_session);
    int &pos = m_server->m_positions[m_session];
    const QByteArray &written = m_server->m_written.at(m_session);
    bool sent = false;
    while (pos < script.size()) {
        const auto &step = script.at(pos);
        if (step.kind == FakePop3Server::Step::Send) {
            m_inbound += step.data;
            sent = true;
        } else if (step.kind == FakePop3Server::Step::Expect) {
            const QByteArray have = written.mid(m_consumed, step.data.size());
            if (!step.data.startsWith(have)) {
                if (m_server->m_problem.isEmpty())
                    m_server->m_problem = QStringLiteral("session %1 step %2: expected %3, client wrote %4")
                                              .arg(m_session)
                                              .arg(pos)
                                              .arg(QString::fromLatin1(step.data.trimmed()),
                                                   QString::fromLatin1(written.mid(m_consumed).trimmed()));
                break;
            }
            if (have.size() < step.data.size())
                break; // not written yet
            m_consumed += step.data.size();
        } else if (step.kind == FakePop3Server::Step::Quiet) {
            if (written.size() != m_consumed && m_server->m_problem.isEmpty())
                m_server->m_problem = QStringLiteral("session %1 step %2: client wrote more: %3")
                                          .arg(m_session)
                                          .arg(pos)
                                          .arg(QString::fromLatin1(written.mid(m_consumed).trimmed()));
        } else if (step.kind == FakePop3Server::Step::Close) {
            ++pos;
            if (sent)
                later(&Pop3Socket::readyRead);
            later(&Pop3Socket::disconnected);
            return;
        } else if (step.kind == FakePop3Server::Step::Endless) {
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
    if (sent)
        later(&Pop3Socket::readyRead);
}
