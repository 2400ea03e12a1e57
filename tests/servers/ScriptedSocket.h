#pragma once

#include "ScriptedServer.h"
#include "pop3/Pop3Socket.h"

#include <QTimer>

#include <utility>

// The client's socket seam with a ScriptedServer behind it: plays the
// session's script step by step, sending what the server says, waiting for
// what the client must write, and closing, hanging or sending an endless
// line where the script says so. Matching a client's line to an Expect,
// Command or Data step is the fake server's own (expect()); so is filling
// in what a sent line answers (answer()). Header only, like ScriptedServer.
class ScriptedSocket : public Pop3Socket
{
public:
    using Step = ScriptedServer::Step;

    ScriptedSocket(ScriptedServer *server, int session) : m_server(server), m_session(session) {}

    void connectToHost(const QString &host, quint16 port, bool tls) override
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
    void startTls(const QString &) override
    {
        m_tls = true;
        later(&Pop3Socket::ready);
    }
    bool isEncrypted() const override { return m_tls; }
    qint64 bytesAvailable() const override { return m_inbound.size(); }
    // As QIODevice::readLine, which the real socket is: at most maxSize - 1
    // bytes, nothing when maxSize is below 2.
    QByteArray readLine(qint64 maxSize) override
    {
        if (maxSize < 2)
            return {};
        const auto end = m_inbound.indexOf('\n');
        const qint64 n = end < 0 ? m_inbound.size() : end + 1;
        const QByteArray out = m_inbound.left(qMin(n, maxSize - 1));
        m_inbound.remove(0, out.size());
        if (!m_endless.isEmpty() && m_inbound.size() < 64 * 1024 &&
            m_server->m_endlessSent < ScriptedServer::EndlessCap) {
            // The next part follows as soon as the client made room for it.
            QByteArray more;
            while (more.size() < 64 * 1024)
                more += m_endless;
            m_inbound += more;
            m_server->m_endlessSent += more.size();
        }
        return out;
    }
    void write(const QByteArray &data) override
    {
        if (m_aborted)
            return;
        if (std::exchange(m_spoke, false))
            ++m_server->m_turns[m_session];
        m_server->m_written[m_session] += data;
        QTimer::singleShot(0, this, [this] { advance(); });
    }
    void abort() override { m_aborted = true; }

protected:
    // The client's next writing against an Expect, Command or Data step:
    // true when it matched (and m_consumed moved past it), false while it is
    // not complete yet or when it differs (a problem is noted).
    virtual bool expect(const Step &step, int pos) = 0;
    // What a Send step's data becomes on the wire; false (a problem noted)
    // when it cannot be sent.
    virtual bool answer(QByteArray &, int) { return true; }

    const QByteArray &written() const { return m_server->m_written.at(m_session); }
    void problem(const QString &text)
    {
        if (m_server->m_problem.isEmpty())
            m_server->m_problem = QStringLiteral("session %1: ").arg(m_session) + text;
    }

    qint64 m_consumed = 0; // bytes of written() matched by expectations

private:
    void later(void (Pop3Socket::*signal)())
    {
        QTimer::singleShot(0, this, [this, signal] {
            if (!m_aborted)
                Q_EMIT(this->*signal)();
        });
    }

    void advance()
    {
        if (m_aborted || !m_connected)
            return;
        const auto &script = m_server->m_scripts.at(m_session);
        int &pos = m_server->m_positions[m_session];
        bool sent = false;
        while (pos < script.size()) {
            const Step &step = script.at(pos);
            if (step.kind == Step::Send) {
                QByteArray data = step.data;
                if (!answer(data, pos))
                    break;
                m_inbound += data;
                sent = true;
            } else if (step.kind == Step::Expect || step.kind == Step::Command || step.kind == Step::Data) {
                if (!expect(step, pos))
                    break;
            } else if (step.kind == Step::Quiet) {
                if (written().size() != m_consumed)
                    problem(QStringLiteral("step %1: client wrote more: %2")
                                .arg(pos)
                                .arg(QString::fromUtf8(written().mid(m_consumed).trimmed())));
            } else if (step.kind == Step::Close) {
                ++pos;
                if (sent)
                    later(&Pop3Socket::readyRead);
                later(&Pop3Socket::disconnected);
                return;
            } else if (step.kind == Step::Endless) {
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

    ScriptedServer *m_server;
    int m_session;
    QByteArray m_inbound;
    QByteArray m_endless; // the unit of an endless line being sent
    bool m_spoke = false; // the server sent something since the client last wrote
    bool m_tls = false;
    bool m_aborted = false;
    bool m_connected = false;
};
