/*
 * Runs the leanest possible POP3 listing against a local port, as a timing reference. It takes the
 * greeting, sends STLS, and starts TLS on the next line. Once encrypted, it writes the whole batch
 * at once, or first USER, PASS and STAT when it must learn the count. onLine advances through the
 * phases Greeting, Stls, Login and Batch. In the batch it counts replies line by line and keeps
 * nothing. It emits done(true) after the last expected reply and done(false) on any socket error.
 */
#include "BareFetch.h"

#include <QSslConfiguration>

BareFetch::BareFetch(quint16 port, QByteArray user, QByteArray password, int messages, bool askCount)
    : m_port(port), m_user(std::move(user)), m_password(std::move(password)), m_messages(messages),
      m_askCount(askCount)
{
    connect(&m_socket, &QSslSocket::readyRead, this, &BareFetch::onReadyRead);
    // In askCount mode, three single-line replies are awaited: USER, PASS and STAT.
    connect(&m_socket, &QSslSocket::encrypted, this, [this] {
        if (!m_askCount)
            return sendBatch(true);
        m_phase = Login;
        m_repliesLeft = 3;
        m_socket.write("USER " + m_user + "\r\nPASS " + m_password + "\r\nSTAT\r\n");
    });
    connect(&m_socket, &QSslSocket::errorOccurred, this, [this] { Q_EMIT done(false); });
}

void BareFetch::start()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setPeerVerifyMode(QSslSocket::VerifyNone); // the reference measures the wire only
    m_socket.setSslConfiguration(config);
    m_socket.connectToHost(QStringLiteral("127.0.0.1"), m_port);
}

void BareFetch::sendBatch(bool withLogin)
{
    QByteArray batch = withLogin ? "USER " + m_user + "\r\nPASS " + m_password + "\r\n" : QByteArray();
    batch += "LIST\r\nUIDL\r\n";
    for (int n = 1; n <= m_messages; ++n)
        batch += "TOP " + QByteArray::number(n) + " 1\r\n";
    m_phase = Batch;
    // With login and 10 messages, 14 replies are awaited: USER, PASS, LIST, UIDL and ten TOP.
    // Without login, counting starts at index 2, so the first reply can already open a body.
    m_reply = withLogin ? 0 : 2; // USER and PASS, when sent, answer in single lines first
    m_repliesLeft = (withLogin ? 4 : 2) + m_messages;
    m_socket.write(batch);
}

void BareFetch::onReadyRead()
{
    while (m_socket.canReadLine())
        onLine(m_socket.readLine());
}

void BareFetch::onLine(const QByteArray &line)
{
    // The greeting's content is not checked: any first line leads to STLS.
    if (m_phase == Greeting) {
        m_phase = Stls;
        m_socket.write("STLS\r\n");
        return;
    }
    // Any reply to STLS starts the handshake; the encrypted handler then sends the commands.
    if (m_phase == Stls) {
        m_socket.startClientEncryption();
        return;
    }
    if (m_phase == Login) {
        if (--m_repliesLeft == 0) { // the STAT reply: "+OK count size"
            // The second space-separated field of "+OK count size"; a missing field gives 0.
            m_messages = line.split(' ').value(1).toInt();
            sendBatch(false);
        }
        return;
    }
    // USER and PASS are single lines, the rest multi-line.
    if (!m_inBody) {
        // From the third reply on, a "+OK" opens a multi-line body. USER, PASS and any status line
        // that is not "+OK" count as a whole reply.
        if (m_reply >= 2 && line.startsWith("+OK"))
            m_inBody = true;
        else if (--m_repliesLeft, ++m_reply, m_repliesLeft == 0)
            Q_EMIT done(true);
        return;
    }
    // A lone dot ends the body. QUIT is written without waiting for its answer.
    if (line == ".\r\n") {
        m_inBody = false;
        ++m_reply;
        if (--m_repliesLeft == 0) {
            m_socket.write("QUIT\r\n");
            Q_EMIT done(true);
        }
    }
}
