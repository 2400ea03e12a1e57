#pragma once

#include <QByteArray>
#include <QObject>
#include <QSslSocket>

class QEventLoop;

// The reference for the benchmark: the least an IMAP client can do. It
// talks TLS from the first byte or upgrades with STARTTLS (without checking
// the certificate, which only makes it quicker), then writes LOGIN together
// with the first commands it is given and reads the answers only far enough
// to find the tagged one it waits for (line ends, literals skipped). Every
// call blocks on a local event loop.
class RawImapSession : public QObject
{
    Q_OBJECT
public:
    RawImapSession(quint16 port, QByteArray user, QByteArray password, bool implicitTls = false);

    // Writes `commands` (tagged lines, literals included) and waits for the
    // answer to `lastTag`; the first call connects and logs in first. False
    // when the session failed or the answer was not OK.
    bool run(const QByteArray &commands, const QByteArray &lastTag);
    // FETCH answers and command round trips (from the greeting on) so far.
    int fetches() const { return m_fetches; }
    int roundTrips() const { return m_roundTrips; }
    QByteArray lastLine() const { return m_lastLine; }

private:
    void logIn();
    void write(const QByteArray &data);
    void onReadyRead();
    void onLine(const QByteArray &line);
    void finish(bool ok);

    QSslSocket m_socket;
    quint16 m_port;
    bool m_implicitTls;
    QByteArray m_user;
    QByteArray m_password;
    QByteArray m_pending; // written once logged in
    QByteArray m_waitTag;
    QByteArray m_buffer;
    qsizetype m_offset = 0;
    qint64 m_literal = 0;
    enum { Closed, Greeting, StartTls, Open } m_phase = Closed;
    QEventLoop *m_loop = nullptr;
    bool m_ok = false;
    bool m_readSinceWrite = true; // the first command waits for its answer too
    int m_fetches = 0;
    int m_roundTrips = 0;
    QByteArray m_lastLine;
};
