#pragma once

#include "Pop3Command.h"
#include "Pop3Outcome.h"

#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>

class Pop3Socket;

// One POP3 connection: writes commands, pipelined in bounded windows when the
// server allows it, and hands each reply to its command in order. Memory stays
// bounded whatever the server sends. Any network failure, protocol violation
// or time-out ends the connection and is reported once by failed().
class Pop3Connection : public QObject
{
    Q_OBJECT
public:
    // Takes ownership of the socket.
    explicit Pop3Connection(Pop3Socket *socket, QObject *parent = nullptr);
    ~Pop3Connection() override;

    void open(const QString &host, quint16 port, bool tls, std::function<void()> onReady);
    // Call only with nothing outstanding (after the "+OK" to STLS).
    void startTls(const QString &host, std::function<void()> onDone);
    void send(Pop3Command command);

    void setPipelining(bool on) { m_pipelining = on; }
    bool pipelining() const { return m_pipelining; }
    void setWindow(int commands, qint64 bytes);
    // The longest wait for the server while something is outstanding: the
    // connect, the TLS handshake, or one reply (counted from the last reply).
    void setTimeOut(int ms) { m_timer.setInterval(ms); }

    bool isOpen() const { return !m_dead; }
    bool isIdle() const { return m_queue.empty() && m_inflight.empty(); }
    bool isEncrypted() const;
    // Drops the connection without further signals.
    void abort();

    static constexpr qint64 LineChunk = 64 * 1024;
    static constexpr int MaxBodyLinesAfterHeader = 1000;
    static constexpr qint64 MaxTopReplyBytes = 32 * 1024 * 1024;

Q_SIGNALS:
    void failed(const Pop3Outcome &outcome);
    // The server closed the connection, or spoke, while nothing was asked.
    void lost();

private:
    void onReadyRead();
    void deliver(const QByteArray &bytes, bool complete);
    void deliverBody(const Pop3Command &cmd, QByteArray bytes, bool startOfLine, bool complete);
    void finishReply();
    void pump();
    void fail(Pop3Outcome::Kind kind, QString text); // by value: text may live in a dropped command
    void onSocketReady();
    void armTimer();

    Pop3Socket *m_socket;
    std::deque<Pop3Command> m_queue;
    std::deque<Pop3Command> m_inflight;
    qint64 m_inflightBytes = 0;
    bool m_barrier = false;
    bool m_pipelining = false;
    int m_maxCommands = 1000;
    qint64 m_maxBytes = 64 * 1024;
    QTimer m_timer;
    bool m_dead = false;
    bool m_waitingReady = false;
    bool m_dispatching = false;
    std::function<void()> m_onReady;

    // Reading state.
    QByteArray m_line;
    bool m_lineContinues = false;
    bool m_inBody = false;
    Pop3Reply m_reply;
    bool m_headerDone = false;
    bool m_dropHeaderLine = false;
    QByteArray m_headerLine;
    qint64 m_headerKept = 0;
    qint64 m_headerRead = 0;
    int m_bodyLines = 0;
};
