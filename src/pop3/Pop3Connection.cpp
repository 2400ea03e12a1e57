/*
 * Runs one POP3 socket as a queue of commands. send() queues a command, and pump() writes as many
 * as the pipelining window allows. onReadyRead() cuts the stream into lines, deliver() parses them
 * for the front in-flight command, and finishReply() hands the reply to that command's handler and
 * pumps again. Replies are matched to commands strictly in order. One timer covers both the wait
 * for readiness and any outstanding reply. A failure aborts the socket once and emits failed(); a
 * line nobody asked for, or a close while idle, emits lost() instead.
 */
#include "Pop3Connection.h"

#include "Pop3Socket.h"

namespace {

// One LF and then one CR are removed, so "abc\r\n" gives "abc".
QByteArray withoutLineEnd(QByteArray line)
{
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

QString shown(const QByteArray &bytes)
{
    // At most the first 100 bytes, read as Latin-1, for error texts.
    return QString::fromLatin1(withoutLineEnd(bytes.left(100)));
}

} // namespace

Pop3Connection::Pop3Connection(Pop3Socket *socket, QObject *parent) : QObject(parent), m_socket(socket)
{
    m_socket->setParent(this);
    m_timer.setSingleShot(true);
    m_timer.setInterval(1200 * 1000);
    connect(&m_timer, &QTimer::timeout, this,
            [this] { fail(Pop3Outcome::TimeOut, QStringLiteral("Operation timed out")); });
    connect(m_socket, &Pop3Socket::ready, this, &Pop3Connection::onSocketReady);
    connect(m_socket, &Pop3Socket::readyRead, this, &Pop3Connection::onReadyRead);
    connect(m_socket, &Pop3Socket::failed, this,
            [this](const QString &message) { fail(Pop3Outcome::SocketError, message); });
    // Bytes still buffered are read first, since the last reply may arrive together with the
    // close.
    connect(m_socket, &Pop3Socket::disconnected, this, [this] {
        if (m_dead)
            return;
        onReadyRead();
        if (m_dead)
            return;
        // A close with nothing outstanding is lost(); a close during a reply or a handshake is a
        // failure.
        if (isIdle() && !m_waitingReady) {
            abort();
            Q_EMIT lost();
        } else {
            fail(Pop3Outcome::SocketError, QStringLiteral("The server closed the connection"));
        }
    });
}

Pop3Connection::~Pop3Connection()
{
    // Set first, so that the socket's abort below reaches none of this object's handlers.
    m_dead = true;
    m_socket->disconnect(this);
    m_socket->abort();
}

void Pop3Connection::setWindow(int commands, qint64 bytes)
{
    // The window is at least one command and 64 bytes.
    m_maxCommands = qMax(1, commands);
    m_maxBytes = qMax<qint64>(64, bytes);
}

bool Pop3Connection::isEncrypted() const
{
    return m_socket->isEncrypted();
}

void Pop3Connection::open(const QString &host, quint16 port, bool tls, std::function<void()> onReady)
{
    m_onReady = std::move(onReady);
    // Until the socket is ready, pump() writes nothing, and the timer covers the connect.
    m_waitingReady = true;
    m_timer.start();
    m_socket->connectToHost(host, port, tls);
}

void Pop3Connection::startTls(const QString &host, std::function<void()> onDone)
{
    m_onReady = std::move(onDone);
    m_waitingReady = true;
    m_timer.start();
    m_socket->startTls(host);
}

void Pop3Connection::onSocketReady()
{
    if (m_dead || !m_waitingReady)
        return;
    m_waitingReady = false;
    m_timer.stop();
    // The handler is moved out before it runs, so it may set a new one, for example by calling
    // startTls. m_dispatching makes the commands it queues leave together in the pump() that
    // follows.
    auto done = std::move(m_onReady);
    m_onReady = nullptr;
    m_dispatching = true;
    if (done)
        done();
    m_dispatching = false;
    if (!m_dead)
        pump();
}

void Pop3Connection::send(Pop3Command command)
{
    if (m_dead)
        return;
    m_queue.push_back(std::move(command));
    // Commands queued by a reply handler leave together after it returns:
    // one write, one TLS record, instead of one per command.
    if (!m_waitingReady && !m_dispatching)
        pump();
}

void Pop3Connection::abort()
{
    if (m_dead)
        return;
    // Queued and in-flight commands are dropped without their handlers being called, and later
    // calls do nothing.
    m_dead = true;
    m_timer.stop();
    m_queue.clear();
    m_inflight.clear();
    m_socket->abort();
}

void Pop3Connection::fail(Pop3Outcome::Kind kind, QString text)
{
    if (m_dead)
        return;
    abort();
    Q_EMIT failed(Pop3Outcome::failure(kind, text));
}

void Pop3Connection::armTimer()
{
    // The timer runs only while a reply or readiness is awaited.
    if (m_inflight.empty() && !m_waitingReady)
        m_timer.stop();
    else if (!m_timer.isActive())
        m_timer.start();
}

void Pop3Connection::pump()
{
    QByteArray out;
    while (!m_dead && !m_queue.empty() && !m_barrier && !m_waitingReady) {
        const Pop3Command &next = m_queue.front();
        // The line plus CRLF, the same amount finishReply() subtracts.
        const qint64 size = next.line.size() + 2;
        // When nothing is in flight, the next command always goes. Further commands go only with
        // pipelining, when they are not exclusive, and while they fit the window. For example,
        // with a window of two commands, a third waits for a reply.
        if (!m_inflight.empty()) {
            if (!m_pipelining || next.exclusive)
                break;
            if (int(m_inflight.size()) >= m_maxCommands || m_inflightBytes + size > m_maxBytes)
                break;
        }
        Pop3Command cmd = std::move(m_queue.front());
        m_queue.pop_front();
        if (cmd.onSend) {
            // The listener learns of the command before it leaves, and may
            // abort the session right there.
            if (!out.isEmpty()) {
                m_socket->write(out);
                out.clear();
            }
            cmd.onSend();
            if (m_dead)
                return;
        }
        // A command with an empty line, the greeting, writes nothing but still goes in flight, so
        // the greeting is matched to it.
        if (!cmd.line.isEmpty()) {
            out += cmd.line;
            out += "\r\n";
            m_inflightBytes += size;
        }
        // An exclusive command stops the loop until its reply clears the barrier.
        m_barrier = cmd.exclusive;
        m_inflight.push_back(std::move(cmd));
    }
    if (!out.isEmpty())
        m_socket->write(out);
    armTimer();
}

void Pop3Connection::onReadyRead()
{
    while (!m_dead && m_socket->bytesAvailable() > 0) {
        // One more than the room left: readLine keeps a byte for its own
        // terminator, and a line stuck one byte short of LineChunk would
        // never be delivered while the socket buffers the rest without end.
        const QByteArray chunk = m_socket->readLine(LineChunk - m_line.size() + 1);
        if (chunk.isEmpty())
            break;
        m_line += chunk;
        if (m_line.endsWith('\n')) {
            const QByteArray line = std::exchange(m_line, {});
            deliver(line, true);
        } else if (m_line.size() >= LineChunk) {
            const QByteArray part = std::exchange(m_line, {});
            deliver(part, false);
        }
    }
}

void Pop3Connection::deliver(const QByteArray &bytes, bool complete)
{
    // Whether the previous piece ended a line; the terminator and dot-unstuffing apply only at the
    // start of a line.
    const bool startOfLine = !m_lineContinues;
    m_lineContinues = !complete;
    if (m_inflight.empty()) {
        // Nothing was asked: a server that says goodbye on its own (an idle
        // time-out) or talks out of turn cannot be trusted with commands.
        abort();
        Q_EMIT lost();
        return;
    }
    const Pop3Command &cmd = m_inflight.front();
    if (!m_inBody) {
        // A status line must arrive whole, within one chunk.
        if (!complete)
            return fail(Pop3Outcome::SocketError, QStringLiteral("The server's reply is too long"));
        const QByteArray line = withoutLineEnd(bytes);
        if (line.startsWith("+OK")) {
            m_reply.ok = true;
            m_reply.status = line.mid(3);
        } else if (line.startsWith("-ERR")) {
            m_reply.ok = false;
            m_reply.status = line.mid(4);
        } else {
            return fail(Pop3Outcome::SocketError,
                        QStringLiteral("Unexpected reply from the server: ") + shown(line));
        }
        // One blank after +OK or -ERR is removed.
        if (m_reply.status.startsWith(' '))
            m_reply.status.remove(0, 1);
        // A single-line command, or any negative reply, ends at its status line.
        if (cmd.kind == Pop3Command::Single || !m_reply.ok)
            return finishReply();
        m_inBody = true;
        return;
    }
    // Only a whole line that is exactly "." ends the body.
    if (startOfLine && complete && withoutLineEnd(bytes) == ".")
        return finishReply();
    QByteArray data = bytes;
    // Dot-unstuffing: "..x" becomes ".x".
    if (startOfLine && data.startsWith('.'))
        data.remove(0, 1);
    deliverBody(cmd, std::move(data), startOfLine, complete);
}

void Pop3Connection::deliverBody(const Pop3Command &cmd, QByteArray bytes, bool startOfLine, bool complete)
{
    switch (cmd.kind) {
    case Pop3Command::Single:
        break;
    case Pop3Command::Lines:
        // A Lines reply fails on a partial line, and its limit is read from limitNow at each line
        // when one is set.
        if (!complete)
            return fail(Pop3Outcome::SocketError, cmd.tooLong);
        m_reply.lines << withoutLineEnd(bytes);
        if (m_reply.lines.size() > (cmd.limitNow ? cmd.limitNow() : cmd.limit))
            return fail(Pop3Outcome::SocketError, cmd.tooLong);
        break;
    case Pop3Command::Raw:
        // A Raw reply keeps the line ends, and fails once the kept bytes pass the limit.
        m_reply.data += bytes;
        if (m_reply.data.size() > cmd.limit)
            return fail(Pop3Outcome::SocketError, cmd.tooLong);
        break;
    case Pop3Command::Header:
        // Every byte counts, the dropped ones too: a line that never ends,
        // in the header or after it, ends the session.
        m_headerRead += bytes.size();
        if (m_headerRead > MaxTopReplyBytes)
            return fail(Pop3Outcome::SocketError, cmd.tooLong);
        if (m_headerDone) {
            // The body line asked for with "TOP n 1" is dropped whatever its
            // length; a reply that goes on and on is not a TOP reply.
            if (complete && ++m_bodyLines > MaxBodyLinesAfterHeader)
                return fail(Pop3Outcome::SocketError, cmd.tooLong);
            break;
        }
        // The first empty line ends the header; what follows is only counted.
        if (startOfLine && complete && withoutLineEnd(bytes).isEmpty()) {
            m_headerDone = true;
            break;
        }
        if (startOfLine) {
            m_headerLine.clear();
            // Once the reply is truncated, every new line is dropped.
            m_dropHeaderLine = m_reply.truncated;
        }
        if (!m_dropHeaderLine) {
            // The check counts the kept lines without their line ends, plus the current line with
            // its line end. For example, with a limit of 100 and 90 bytes kept, a 20-byte line and
            // every later header line are dropped.
            if (m_headerKept + m_headerLine.size() + bytes.size() > cmd.limit) {
                // Past the kept size: this line and the rest of the header
                // are read and dropped, the lines before it stay.
                m_dropHeaderLine = true;
                m_reply.truncated = true;
                m_headerLine.clear();
            } else {
                m_headerLine += bytes;
            }
        }
        if (complete && !m_dropHeaderLine) {
            const QByteArray line = withoutLineEnd(std::exchange(m_headerLine, {}));
            m_headerKept += line.size();
            m_reply.lines << line;
        }
        break;
    }
}

void Pop3Connection::finishReply()
{
    Pop3Command cmd = std::move(m_inflight.front());
    m_inflight.pop_front();
    // Undoes what pump() added for this command.
    if (!cmd.line.isEmpty())
        m_inflightBytes -= cmd.line.size() + 2;
    if (cmd.exclusive)
        m_barrier = false;
    Pop3Reply reply = std::exchange(m_reply, {});
    m_inBody = false;
    m_headerDone = false;
    m_dropHeaderLine = false;
    m_headerLine.clear();
    m_headerKept = 0;
    m_headerRead = 0;
    m_bodyLines = 0;
    // Stopping and re-arming restarts the full wait for the next outstanding reply.
    m_timer.stop();
    armTimer();
    // Commands sent by the handler are written together by the pump() after it returns.
    m_dispatching = true;
    if (cmd.onReply)
        cmd.onReply(reply);
    m_dispatching = false;
    if (!m_dead)
        pump();
}
