#pragma once

#include "ImapRequest.h"
#include "ImapResponseReader.h"
#include "pop3/Pop3Outcome.h"

#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>

class Pop3Socket;

// One IMAP connection: reads the greeting, writes tagged commands (pipelined
// as they are queued, except behind an exclusive one or a literal waiting
// for its "+"), feeds what the server sends to a bounded response reader and
// hands every completion to its command by tag. Untagged responses go to
// untagged() whenever they come, in the middle of any command. Any network
// failure, protocol violation, unexpected BYE or time-out ends the
// connection and is reported once by failed().
class ImapConnection : public QObject
{
    Q_OBJECT
public:
    // Takes ownership of the socket.
    explicit ImapConnection(Pop3Socket *socket, QObject *parent = nullptr);
    ~ImapConnection() override;

    void open(const QString &host, quint16 port, bool tls,
              std::function<void(const ImapResponse &)> onGreeting);
    // Call from the OK to STARTTLS: fails when the server sent anything
    // after it in the clear.
    void startTls(const QString &host, std::function<void()> onDone);

    // A request with the next tag, literals sent without waiting up to the
    // limit set below.
    ImapRequest request(QByteArrayView name);
    void send(ImapRequest request);
    // A line for the command waiting after its "+" (IDLE's DONE).
    void answer(const QByteArray &line);

    // LITERAL+ (any size) or LITERAL- (4096) lets literals go without a "+".
    void setNonSynchronizingLimit(qint64 bytes) { m_nonSyncLimit = bytes; }
    // The longest wait for the server while something is outstanding,
    // counted from the last bytes it sent.
    void setTimeOut(int ms) { m_timer.setInterval(ms); }

    bool isOpen() const { return !m_dead; }
    bool isIdle() const { return m_queue.empty() && m_inflight.empty(); }
    bool isEncrypted() const;
    // Drops the connection without further signals.
    void abort();

    static constexpr qint64 ReadChunk = 64 * 1024;
    // Untagged responses in a row without a completion: a server that goes
    // on and on is not answering the command.
    static constexpr int MaxUntaggedInARow = 400000;

Q_SIGNALS:
    void failed(const Pop3Outcome &outcome);
    // The server closed the connection, or said BYE, while nothing was asked.
    void lost();
    void untagged(const ImapResponse &response);

private:
    struct Pending
    {
        ImapRequest request;
        QList<QByteArray> partsLeft; // literals waiting for a "+"
    };

    void onReadyRead();
    void dispatch();
    void handle(ImapResponse response);
    void onContinuation(const ImapResponse &response);
    void onCompletion(const ImapResponse &response);
    void onUntagged(const ImapResponse &response);
    void pump();
    void fail(Pop3Outcome::Kind kind, QString text);
    void onSocketReady();
    void armTimer();
    bool logoutInFlight() const;

    Pop3Socket *m_socket;
    ImapResponseReader m_reader;
    std::deque<ImapRequest> m_queue;
    std::deque<Pending> m_inflight;
    bool m_barrier = false;
    QTimer m_timer;
    bool m_dead = false;
    bool m_waitingReady = false;
    bool m_dispatching = false;
    bool m_awaitingGreeting = false;
    std::function<void()> m_onReady;
    std::function<void(const ImapResponse &)> m_onGreeting;
    quint64 m_nextTag = 0;
    qint64 m_nonSyncLimit = 0;
    int m_untaggedInARow = 0;
    QByteArray m_byeText;
};
