/*
 * Drives a minimal IMAP session, and each `run` call blocks on a local event loop. The first call
 * connects, either upgrading with STARTTLS or using TLS at once, and keeps the commands in
 * `m_pending` to write together with LOGIN. Later calls write at once. `onReadyRead` cuts the
 * stream into lines and skips literal bytes. `onLine` moves the phase from Greeting to StartTls to
 * Open and ends the wait at the awaited tagged line. `finish` stores the result and quits the
 * loop.
 */
#include "RawImapSession.h"

#include <QEventLoop>
#include <QTimer>

RawImapSession::RawImapSession(quint16 port, QByteArray user, QByteArray password, bool implicitTls)
    : m_port(port), m_implicitTls(implicitTls), m_user(std::move(user)), m_password(std::move(password))
{
    m_socket.setPeerVerifyMode(QSslSocket::VerifyNone);
    connect(&m_socket, &QSslSocket::readyRead, this, &RawImapSession::onReadyRead);
    // After STARTTLS the login goes at once; with TLS from the first byte it
    // waits for the greeting, as every client does.
    connect(&m_socket, &QSslSocket::encrypted, this, [this] {
        if (!m_implicitTls)
            logIn();
    });
    connect(&m_socket, &QSslSocket::disconnected, this, [this] { finish(false); });
    connect(&m_socket, &QSslSocket::errorOccurred, this, [this] { finish(false); });
}

bool RawImapSession::run(const QByteArray &commands, const QByteArray &lastTag)
{
    // The trailing space keeps tag "P1" from matching a line tagged "P1001".
    m_waitTag = lastTag + ' ';
    m_ok = false;
    if (m_phase == Closed) {
        m_pending = commands;
        m_phase = Greeting;
        m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        if (m_implicitTls)
            m_socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_port);
        else
            m_socket.connectToHost(QStringLiteral("127.0.0.1"), m_port);
    } else {
        write(commands);
    }
    QEventLoop loop;
    m_loop = &loop;
    // A ten-minute guard ends a stalled run with false.
    QTimer::singleShot(600 * 1000, &loop, [this] { finish(false); });
    loop.exec();
    // Cleared so a later disconnect only sets `m_ok` and quits no loop that has ended.
    m_loop = nullptr;
    return m_ok;
}

void RawImapSession::logIn()
{
    m_phase = Open;
    // LOGIN and the pending commands go in one write, saving a round trip. `exchange` empties
    // `m_pending`.
    write("L LOGIN \"" + m_user + "\" \"" + m_password + "\"\r\n" + std::exchange(m_pending, {}));
}

void RawImapSession::write(const QByteArray &data)
{
    // A round trip counts only when a write follows a read, so writes with no read between them
    // count once.
    if (std::exchange(m_readSinceWrite, false))
        ++m_roundTrips;
    m_socket.write(data);
}

void RawImapSession::onReadyRead()
{
    m_buffer += m_socket.readAll();
    m_readSinceWrite = true;
    while (true) {
        // Literal bytes are skipped without being searched for line ends. If the buffer lacks the
        // rest, the loop waits for more data.
        if (m_literal > 0) {
            const qint64 take = qMin<qint64>(m_literal, m_buffer.size() - m_offset);
            m_offset += take;
            m_literal -= take;
            if (m_literal > 0)
                break;
            continue;
        }
        // Parsing advances an offset, and the buffer is trimmed once at the end rather than after
        // each line.
        const qsizetype end = m_buffer.indexOf("\r\n", m_offset);
        if (end < 0)
            break;
        const QByteArray line = m_buffer.mid(m_offset, end - m_offset);
        m_offset = end + 2;
        onLine(line);
    }
    m_buffer.remove(0, m_offset);
    m_offset = 0;
}

void RawImapSession::onLine(const QByteArray &line)
{
    if (line.endsWith('}')) {
        const qsizetype open = line.lastIndexOf('{');
        // Takes N from "{N}" or "{N+}", so "{3012+}" gives 3012. The literal that follows is
        // skipped on the next pass.
        m_literal = line.mid(open + 1, line.size() - open - 2).replace('+', "").toLongLong();
    }
    if (line.startsWith("* ") && line.contains(" FETCH ("))
        ++m_fetches;
    // With TLS from the start the greeting is already encrypted, so LOGIN follows it.
    if (m_phase == Greeting && m_implicitTls && line.startsWith("* ")) {
        logIn();
    } else if (m_phase == Greeting && line.startsWith("* ")) {
        m_phase = StartTls;
        write("S STARTTLS\r\n");
    } else if (m_phase == StartTls && line.startsWith("S ")) {
        if (!line.startsWith("S OK"))
            return finish(false);
        // When the handshake ends, the `encrypted` handler sends LOGIN.
        m_socket.startClientEncryption();
    } else if (line.startsWith(m_waitTag)) {
        m_lastLine = line;
        finish(line.mid(m_waitTag.size()).startsWith("OK"));
    }
}

void RawImapSession::finish(bool ok)
{
    m_ok = ok;
    if (m_loop)
        m_loop->quit();
}
