#pragma once

#include "pop3/Pop3Socket.h"

#include <QByteArray>
#include <QList>

#include <functional>

// A POP3 server made of fuzz bytes. Byte 0 of the input holds the client's
// options (FuzzEntries::pop3); the rest is what the server sends, cut into
// pieces at each line holding only "~". The greeting piece goes out on
// connect, and the next piece once the client has written (one piece for all
// it writes in one go), or once the client has read a piece and written
// nothing. When the pieces run out the server hangs up, so a session can be
// cut anywhere; a new connection takes the pieces that are left. The IMAP
// entry uses the same server, the socket being the same seam.
class FuzzPop3Feed
{
public:
    explicit FuzzPop3Feed(QByteArrayView bytes);
    bool atEnd() const { return m_next >= m_pieces.size(); }
    QByteArray take() { return m_pieces.value(m_next++); }
    // All the pieces as one stream, as a reader sees them.
    QByteArray joined() const { return m_pieces.join(); }

    // Told of every write that reaches the server, and whether the stream
    // was encrypted then; for checks of what the client sends.
    std::function<void(QByteArrayView data, bool encrypted)> onWrite;
    // Above 0 while the client's side has work of its own pending (a keeper
    // answering later): no piece is sent for want of a write meanwhile.
    int busy = 0;

private:
    QList<QByteArray> m_pieces;
    qsizetype m_next = 0;
};

class FuzzPop3Socket : public Pop3Socket
{
    Q_OBJECT
public:
    explicit FuzzPop3Socket(FuzzPop3Feed &feed) : m_feed(feed) {}

    void connectToHost(const QString &host, quint16 port, bool tls) override;
    void startTls(const QString &host) override;
    bool isEncrypted() const override { return m_tls; }
    qint64 bytesAvailable() const override { return m_inbound.size(); }
    QByteArray readLine(qint64 maxSize) override;
    void write(const QByteArray &data) override;
    void abort() override { m_aborted = true; }

private:
    void later(std::function<void()> step);
    void deliver();
    void checkWaiting(quint64 piece);

    FuzzPop3Feed &m_feed;
    QByteArray m_inbound;
    bool m_tls = false;
    bool m_open = false;
    bool m_aborted = false;
    bool m_closed = false;
    bool m_wrote = false;
    bool m_answerPending = false;
    quint64 m_delivered = 0;
};
