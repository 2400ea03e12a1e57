#pragma once

#include <QByteArray>
#include <QObject>
#include <QSslSocket>

// The reference for the benchmark: the least a POP3 listing can do. After the
// TLS upgrade it writes USER, PASS, LIST, UIDL and every "TOP n 1" at once
// and counts the replies as they come; nothing is kept. Told the number of
// messages it skips STAT, which no real client can; with askCount it sends
// USER, PASS and STAT first and the rest once STAT has told the count.
class BareFetch : public QObject
{
    Q_OBJECT
public:
    BareFetch(quint16 port, QByteArray user, QByteArray password, int messages, bool askCount = false);
    void start();

Q_SIGNALS:
    void done(bool ok);

private:
    void onReadyRead();
    void onLine(const QByteArray &line);

    QSslSocket m_socket;
    quint16 m_port;
    QByteArray m_user;
    QByteArray m_password;
    int m_messages;
    void sendBatch(bool withLogin);

    bool m_askCount;
    enum { Greeting, Stls, Login, Batch } m_phase = Greeting;
    int m_repliesLeft = 0;
    int m_reply = 0; // index of the reply being read in the batch
    bool m_inBody = false;
};
