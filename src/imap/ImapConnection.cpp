/*
 * Drives one IMAP connection over a Pop3Socket. open() holds every queued command until the socket
 * is ready and the greeting is read. pump() then writes requests from the queue into the in-flight
 * list until a barrier stops it. onReadyRead() feeds the socket's bytes to the reader, and
 * handle() routes each finished response: completions to their command by tag, "+" to the last
 * command written, untagged ones out through untagged(). One timer covers the greeting, the TLS
 * handshake and outstanding commands. m_dead turns every later call into nothing once the
 * connection ends. Handlers run with m_dispatching set, so commands they queue leave in a single
 * write after they return.
 */
#include "ImapConnection.h"

#include "pop3/Pop3Socket.h"

#include <algorithm>
#include <iterator>

namespace {

QString unexpected(const QString &what)
{
    return QStringLiteral("Unexpected reply from the server: ") + what;
}

} // namespace

ImapConnection::ImapConnection(Pop3Socket *socket, QObject *parent) : QObject(parent), m_socket(socket)
{
    m_socket->setParent(this);
    m_timer.setSingleShot(true);
    // 1200 s, that is 20 minutes, until setTimeOut() changes it.
    m_timer.setInterval(1200 * 1000);
    connect(&m_timer, &QTimer::timeout, this,
            [this] { fail(Pop3Outcome::TimeOut, QStringLiteral("Operation timed out")); });
    connect(m_socket, &Pop3Socket::ready, this, &ImapConnection::onSocketReady);
    connect(m_socket, &Pop3Socket::readyRead, this, &ImapConnection::onReadyRead);
    connect(m_socket, &Pop3Socket::failed, this,
            [this](const QString &message) { fail(Pop3Outcome::SocketError, message); });
    // Whatever arrived together with the close is read first, so a last completion or BYE is still
    // handled. After that the close counts as a loss and not as a failure only when LOGOUT is
    // outstanding, or when nothing was asked and no handshake or greeting is pending.
    connect(m_socket, &Pop3Socket::disconnected, this, [this] {
        if (m_dead)
            return;
        onReadyRead();
        if (m_dead)
            return;
        if (logoutInFlight() || (isIdle() && !m_waitingReady && !m_awaitingGreeting)) {
            abort();
            Q_EMIT lost();
            return;
        }
        QString text = QStringLiteral("The server closed the connection");
        if (!m_byeText.isEmpty())
            text += QStringLiteral(": ") + QString::fromUtf8(m_byeText);
        fail(Pop3Outcome::SocketError, text);
    });
}

ImapConnection::~ImapConnection()
{
    // Set before the socket is aborted, so no signal raised while it is torn down reaches a
    // handler of this half-destroyed object.
    m_dead = true;
    m_socket->disconnect(this);
    m_socket->abort();
}

bool ImapConnection::isEncrypted() const
{
    return m_socket->isEncrypted();
}

void ImapConnection::open(const QString &host, quint16 port, bool tls,
                          std::function<void(const ImapResponse &)> onGreeting)
{
    m_onGreeting = std::move(onGreeting);
    // Both waits hold pump(): the queue stays put until onSocketReady() clears one wait and
    // handle() clears the other with the greeting.
    m_awaitingGreeting = true;
    m_waitingReady = true;
    m_timer.start();
    m_socket->connectToHost(host, port, tls);
}

void ImapConnection::startTls(const QString &host, std::function<void()> onDone)
{
    // Whatever follows the OK in the clear could have been put there by
    // someone in the middle, to be read as if it came over TLS.
    if (m_reader.hasResponse() || m_reader.hasPartial() || m_socket->bytesAvailable() > 0)
        return fail(Pop3Outcome::SocketError,
                    QStringLiteral("TLS: the server sent more in the clear after STARTTLS"));
    m_onReady = std::move(onDone);
    m_waitingReady = true;
    m_timer.start();
    m_socket->startTls(host);
}

void ImapConnection::onSocketReady()
{
    if (m_dead || !m_waitingReady)
        return;
    m_waitingReady = false;
    m_timer.stop();
    // Taken out of the member before it is called, so it runs at most once, and a handler that
    // starts another handshake can store its own callback.
    auto done = std::exchange(m_onReady, nullptr);
    m_dispatching = true;
    if (done)
        done();
    m_dispatching = false;
    if (m_dead)
        return;
    pump();
    armTimer();
}

ImapRequest ImapConnection::request(QByteArrayView name)
{
    // Tags run A1, A2, ... and are never reused on one connection, so a completion can name at
    // most one command.
    ImapRequest r("A" + QByteArray::number(++m_nextTag), name);
    r.command.setNonSynchronizingLimit(m_nonSyncLimit);
    return r;
}

void ImapConnection::send(ImapRequest request)
{
    if (m_dead)
        return;
    m_queue.push_back(std::move(request));
    // Commands queued by a handler leave together after it returns: one
    // write, one TLS record.
    if (!m_dispatching)
        pump();
}

void ImapConnection::answer(const QByteArray &line)
{
    if (!m_dead)
        m_socket->write(line + "\r\n");
}

void ImapConnection::abort()
{
    if (m_dead)
        return;
    m_dead = true;
    m_timer.stop();
    m_queue.clear();
    m_inflight.clear();
    m_socket->abort();
}

void ImapConnection::fail(Pop3Outcome::Kind kind, QString text)
{
    if (m_dead)
        return;
    abort();
    Q_EMIT failed(Pop3Outcome::failure(kind, text));
}

void ImapConnection::armTimer()
{
    if (m_inflight.empty() && !m_waitingReady && !m_awaitingGreeting)
        m_timer.stop();
    else if (!m_timer.isActive())
        m_timer.start();
}

// LOGOUT is answered: everything sent before it has been.
bool ImapConnection::logoutInFlight() const
{
    return !m_inflight.empty() && m_inflight.front().request.logout;
}

void ImapConnection::pump()
{
    QByteArray out;
    // The previous value is restored at the end, so a pump() started from inside a handler leaves
    // m_dispatching set. While the loop runs, send() from an onSend handler only queues, and the
    // loop picks the request up on its next turn.
    const bool wasDispatching = std::exchange(m_dispatching, true);
    while (!m_dead && !m_queue.empty() && !m_barrier && !m_waitingReady && !m_awaitingGreeting) {
        ImapRequest request = std::move(m_queue.front());
        m_queue.pop_front();
        if (request.onSend) {
            // The listener learns of the command before it leaves, and may
            // end the session right there.
            if (!out.isEmpty())
                m_socket->write(std::exchange(out, {}));
            request.onSend();
            if (m_dead)
                return;
        }
        QList<QByteArray> parts = request.command.parts();
        out += parts.takeFirst();
        // A command with literal parts keeps the others back until its last part is written. For
        // example, LOGIN with a 6-byte literal waiting for "+" keeps its literal in partsLeft. An
        // exclusive command keeps them back until its completion.
        m_barrier = request.exclusive || !parts.isEmpty();
        m_inflight.push_back({std::move(request), std::move(parts)});
    }
    m_dispatching = wasDispatching;
    if (!out.isEmpty())
        m_socket->write(out);
    armTimer();
}

void ImapConnection::onReadyRead()
{
    while (!m_dead && m_socket->bytesAvailable() > 0) {
        // At most one line, or ReadChunk bytes of a longer one, at a time, so a large literal
        // reaches the reader in bounded pieces.
        const QByteArray chunk = m_socket->readLine(ReadChunk + 1);
        if (chunk.isEmpty())
            break;
        // The server is sending: the wait starts again.
        if (m_timer.isActive())
            m_timer.start();
        const bool ok = m_reader.feed(chunk);
        // What was complete before a refused response still counts: a NO
        // followed by garbage reads as the NO.
        dispatch();
        if (m_dead)
            return;
        if (!ok)
            return fail(Pop3Outcome::SocketError, m_reader.error());
    }
}

void ImapConnection::dispatch()
{
    while (!m_dead && m_reader.hasResponse())
        handle(m_reader.takeResponse());
}

void ImapConnection::handle(ImapResponse response)
{
    if (m_awaitingGreeting) {
        m_awaitingGreeting = false;
        // An untagged greeting with any status but NO or BAD is handed to onGreeting. Any other
        // first response fails the connection.
        if (!response.isUntagged() || response.status.isEmpty() || response.status == "NO" ||
            response.status == "BAD")
            return fail(Pop3Outcome::SocketError, unexpected(QStringLiteral("no greeting")));
        m_timer.stop();
        m_dispatching = true;
        if (m_onGreeting)
            m_onGreeting(response);
        m_dispatching = false;
        if (!m_dead)
            pump();
        return;
    }
    switch (response.kind) {
    case ImapResponse::Kind::Continuation:
        return onContinuation(response);
    case ImapResponse::Kind::Tagged:
        return onCompletion(response);
    case ImapResponse::Kind::Untagged:
        return onUntagged(response);
    }
}

void ImapConnection::onContinuation(const ImapResponse &response)
{
    // Only the last command written can wait for a "+": nothing leaves
    // behind a literal or an exclusive command.
    if (!m_barrier || m_inflight.empty())
        return fail(Pop3Outcome::SocketError, unexpected(QStringLiteral("a \"+\" nobody waited for")));
    Pending &p = m_inflight.back();
    // Each "+" releases one literal. After the last one a non-exclusive command lifts the barrier
    // and the queue moves on, while an exclusive one keeps it until its completion.
    if (!p.partsLeft.isEmpty()) {
        m_socket->write(p.partsLeft.takeFirst());
        if (p.partsLeft.isEmpty() && !p.request.exclusive) {
            m_barrier = false;
            pump();
        }
        return;
    }
    if (!p.request.onContinuation)
        return fail(Pop3Outcome::SocketError, unexpected(QStringLiteral("a \"+\" nobody waited for")));
    // A copy: the handler may end the connection, and the command with it.
    const auto handler = p.request.onContinuation;
    m_dispatching = true;
    const std::optional<QByteArray> line = handler(response);
    m_dispatching = false;
    if (m_dead)
        return;
    // The handler returns nothing to refuse the "+", or an empty line to write nothing now and
    // stay waiting.
    if (!line)
        return fail(Pop3Outcome::SocketError, unexpected(QStringLiteral("a \"+\" nobody waited for")));
    // Nothing now: the command answers later (IDLE).
    if (line->isEmpty())
        return;
    m_socket->write(*line + "\r\n");
}

void ImapConnection::onCompletion(const ImapResponse &response)
{
    // Any in-flight command may match, not only the oldest one.
    auto it = std::find_if(m_inflight.begin(), m_inflight.end(),
                           [&](const Pending &p) { return response.completes(p.request.command.tag()); });
    if (it == m_inflight.end()) {
        // A stray completion while nothing is outstanding ends the connection as lost and not as
        // failed.
        if (isIdle()) {
            abort();
            Q_EMIT lost();
            return;
        }
        return fail(Pop3Outcome::SocketError,
                    unexpected(QStringLiteral("a completion of a command never sent: ") +
                               QString::fromUtf8(response.tag.left(40))));
    }
    // Only the last command written can hold the barrier, so completing an earlier one leaves the
    // barrier in place.
    if (std::next(it) == m_inflight.end())
        m_barrier = false;
    ImapRequest request = std::move(it->request);
    m_inflight.erase(it);
    m_untaggedInARow = 0;
    // Stopping first and then arming restarts the full interval when other commands are still
    // outstanding.
    m_timer.stop();
    armTimer();
    m_dispatching = true;
    if (request.onDone)
        request.onDone(response);
    m_dispatching = false;
    if (!m_dead)
        pump();
}

void ImapConnection::onUntagged(const ImapResponse &response)
{
    // 400000 untagged responses with no completion between them end the connection.
    if (++m_untaggedInARow > MaxUntaggedInARow)
        return fail(Pop3Outcome::SocketError, QStringLiteral("The server's reply is too long"));
    if (response.isBye())
        m_byeText = response.text;
    m_dispatching = true;
    Q_EMIT untagged(response);
    m_dispatching = false;
    // A BYE while LOGOUT is outstanding is the expected answer and ends nothing here.
    if (m_dead || !response.isBye() || logoutInFlight())
        return;
    if (m_inflight.empty()) {
        // A kept session the server ended on its own (an idle time-out).
        abort();
        Q_EMIT lost();
        return;
    }
    QString text = QStringLiteral("The server ended the session during ") +
                   QString::fromLatin1(m_inflight.front().request.name);
    if (!response.text.isEmpty())
        text += QStringLiteral(": ") + response.message();
    fail(Pop3Outcome::NegativeReply, text);
}
