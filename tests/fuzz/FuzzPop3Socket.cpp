#include "FuzzPop3Socket.h"

#include <QTimer>

#include <utility>

FuzzPop3Feed::FuzzPop3Feed(QByteArrayView bytes)
{
    static constexpr QByteArrayView Cut("\n~\n");
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype at = bytes.indexOf(Cut, from);
        if (at < 0) {
            m_pieces << bytes.sliced(from).toByteArray();
            break;
        }
        m_pieces << bytes.sliced(from, at + 1 - from).toByteArray();
        from = at + Cut.size();
    }
}

void FuzzPop3Socket::later(std::function<void()> step)
{
    QTimer::singleShot(0, this, [this, step = std::move(step)] {
        if (!m_aborted)
            step();
    });
}

void FuzzPop3Socket::connectToHost(const QString &, quint16, bool tls)
{
    m_tls = tls;
    later([this] {
        if (m_feed.atEnd())
            return Q_EMIT failed(QStringLiteral("Connection refused"));
        m_open = true;
        Q_EMIT ready();
        deliver();
    });
}

void FuzzPop3Socket::startTls(const QString &)
{
    later([this] {
        m_tls = true;
        Q_EMIT ready();
    });
}

QByteArray FuzzPop3Socket::readLine(qint64 maxSize)
{
    const qsizetype end = m_inbound.indexOf('\n');
    const qsizetype n = end < 0 ? m_inbound.size() : end + 1;
    const QByteArray out = m_inbound.left(qMin<qint64>(n, maxSize));
    m_inbound.remove(0, out.size());
    return out;
}

void FuzzPop3Socket::write(const QByteArray &data)
{
    if (m_aborted || !m_open || m_closed)
        return;
    if (m_feed.onWrite)
        m_feed.onWrite(data, m_tls);
    m_wrote = true;
    // One piece answers all that the client writes in one go, even when it
    // takes several writes.
    if (std::exchange(m_answerPending, true))
        return;
    later([this] {
        m_answerPending = false;
        deliver();
    });
}

void FuzzPop3Socket::deliver()
{
    if (m_closed)
        return;
    m_wrote = false;
    if (m_feed.atEnd()) {
        m_closed = true;
        Q_EMIT disconnected();
        return;
    }
    m_inbound += m_feed.take();
    Q_EMIT readyRead();
    checkWaiting(++m_delivered);
}

// A client that read the piece and still waits gets the next one; one that
// wrote meanwhile got it already, and the pieces it brought are not this
// check's to follow. While the client's side is busy elsewhere, it is not
// waiting for the server yet.
void FuzzPop3Socket::checkWaiting(quint64 piece)
{
    later([this, piece] {
        if (m_wrote || piece != m_delivered)
            return;
        if (m_feed.busy > 0)
            return checkWaiting(piece);
        deliver();
    });
}
