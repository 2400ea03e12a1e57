/*
 * Tests TmsRemotePOP against a live Dovecot server. init starts a fresh server with five sample
 * messages for every test and cleanup destroys it, so each test begins with the same mailbox.
 * Session pairs a client with its own header cache and turns an asynchronous operation into a
 * result by waiting for the finished signal. The tests check that header listings match with and
 * without pipelining, that ProcessFlagged applies flagged deletions and retrievals, that a mailbox
 * changed in between loses nothing, and that an untrusted certificate is refused over both POP3S
 * and STLS.
 */
#include "DovecotServer.h"
#include "pop3/TmsRemotePOP.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Every message has a folded header line, a body line starting with a dot and a line holding a
// lone dot, so dot-stuffing and the end marker are exercised on the wire. The Date seconds come
// from n % 10 so they stay two digits: n = 3 gives "10:00:03".
QList<QByteArray> sampleMessages(int count)
{
    QList<QByteArray> out;
    for (int n = 1; n <= count; ++n) {
        out << "From: Sender " + QByteArray::number(n) + " <s" + QByteArray::number(n) +
                   "@example.com>\nTo: bob@example.com\nSubject: message " + QByteArray::number(n) +
                   "\nX-Folded: first part\n\tsecond part\nDate: Mon, 1 Jun 2026 10:00:0" +
                   QByteArray::number(n % 10) + " +0000\nMessage-ID: <" + QByteArray::number(n) +
                   "@example.com>\n\nBody of message " + QByteArray::number(n) +
                   "\n.a line with a leading dot\n.\nlast line\n";
    }
    return out;
}

// Keeps the lines before the first empty line, split on '\n'. The folded continuation stays a line
// of its own, so message 1 yields seven lines: From, To, Subject, X-Folded, the tab line, Date and
// Message-ID.
QList<QByteArray> headerLines(const QByteArray &message)
{
    QList<QByteArray> lines;
    for (const QByteArray &l : message.split('\n')) {
        if (l.isEmpty())
            break;
        lines << l;
    }
    return lines;
}

} // namespace

class TestPop3Dovecot : public QObject
{
    Q_OBJECT

    struct Session
    {
        TmsRemotePOP client;
        Pop3HeaderCache cache;
        // An empty address means the server's plain port. Tests pass the POP3S address instead.
        explicit Session(const DovecotServer &server, const QString &address = {})
        {
            client.Server = address.isEmpty() ? server.address() : address;
            client.UserName = server.user();
            client.Password = server.password();
            client.TimeOut = 10;
            // Each Session has its own empty cache, so headers one session fetched cannot spare
            // another session's fetches.
            client.setHeaderCache(&cache);
        }
        // The spy exists before the operation starts, so even an early finished emission is
        // caught. After 20 s the wait gives up with a SocketError outcome, so the test fails a
        // comparison instead of hanging. Otherwise the result is the second argument of the first
        // finished signal.
        Pop3Outcome run(void (TmsRemotePOP::*op)())
        {
            QSignalSpy done(&client, &TmsRemotePOP::finished);
            (client.*op)();
            if (!done.wait(20000))
                return Pop3Outcome::failure(Pop3Outcome::SocketError, QStringLiteral("test: no end"));
            return done.first().at(1).value<Pop3Outcome>();
        }
    };

    std::unique_ptr<DovecotServer> m_server;

private Q_SLOTS:
    void init()
    {
        // A new server per test, so deletions made in one test never reach the next.
        m_server = std::make_unique<DovecotServer>();
        QVERIFY2(m_server->start(sampleMessages(5)), qPrintable(m_server->errorString()));
        // Points the client at the test server's certificate. untrustedCertificateIsRefused unsets
        // this and expects a TLS failure.
        qputenv("VEXILO_CA_FILE", m_server->certificateFile().toLocal8Bit());
    }
    void cleanup() { m_server.reset(); }

    void fetchListsTheMailboxTheSameWithAndWithoutPipelining()
    {
        Session piped(*m_server);
        QCOMPARE(piped.run(&TmsRemotePOP::FetchHeaders), Pop3Outcome::success());
        Session oneByOne(*m_server);
        oneByOne.client.setPipeliningAllowed(false);
        oneByOne.client.KeepConnected = true;
        QCOMPARE(oneByOne.run(&TmsRemotePOP::FetchHeaders), Pop3Outcome::success());
        QVERIFY(!oneByOne.client.pipelining());
        QVERIFY(oneByOne.client.encrypted()); // STLS on the plain port

        const auto sent = m_server->messages();
        QCOMPARE(piped.client.MessageCount(), 5);
        QCOMPARE(piped.client.RemoteInfo().count(), 5);
        for (int i = 0; i < 5; ++i) {
            const auto &item = piped.client.RemoteInfo().at(i);
            // The listed size is compared with onWire's form of the message, not with the bytes
            // passed to start.
            QCOMPARE(item.size(), DovecotServer::onWire(sent.at(i)).size());
            QCOMPARE(item.rawLines(), headerLines(sent.at(i)));
            QVERIFY(!item.uidl().isEmpty());
            const auto &other = oneByOne.client.RemoteInfo().at(i);
            QCOMPARE(other.rawLines(), item.rawLines());
            QCOMPARE(other.size(), item.size());
            QCOMPARE(other.uidl(), item.uidl());
        }
        // Index 2 is the third message, so its subject is "message 3".
        QCOMPARE(piped.client.RemoteInfo().at(2).headers().value(u"Subject"), QStringLiteral("message 3"));
    }

    void deletedMessagesGoAtQuitAndTheRestStays()
    {
        const auto before = m_server->messages();
        Session s(*m_server);
        QVERIFY(s.run(&TmsRemotePOP::FetchHeaders).ok());
        // Indices are zero-based: messages 1 and 4 are flagged, so indices 1, 2 and 4 must
        // survive. OnDeleting fires once for each of them.
        s.client.FlagDelete(0);
        s.client.FlagDelete(3);
        QSignalSpy deleting(&s.client, &TmsRemotePOP::OnDeleting);
        QCOMPARE(s.run(&TmsRemotePOP::ProcessFlagged), Pop3Outcome::success());
        QCOMPARE(deleting.size(), 2);
        QCOMPARE(m_server->messages(), (QList<QByteArray>{before[1], before[2], before[4]}));
    }

    void changedMailboxDeletesNothing()
    {
        Session s(*m_server);
        QVERIFY(s.run(&TmsRemotePOP::FetchHeaders).ok());
        // Removing message 1 after the listing shifts every message number. The UIDL now at number
        // 3 no longer matches the one listed, so the client aborts and the flagged message stays.
        QVERIFY(m_server->removeMessage(0)); // another program took message 1
        s.client.FlagDelete(2);
        QCOMPARE(s.run(&TmsRemotePOP::ProcessFlagged),
                 Pop3Outcome::failure(Pop3Outcome::SocketError, "IDs are different"));
        QCOMPARE(m_server->messages().size(), 4);
    }

    void retrieveSavesTheMessageExactlyAsSent()
    {
        Session s(*m_server);
        QVERIFY(s.run(&TmsRemotePOP::FetchHeaders).ok());
        QByteArray saved;
        connect(&s.client, &TmsRemotePOP::OnUserMessageSave, [&](int i, const QByteArray &b) {
            QCOMPARE(i, 1);
            saved = b;
        });
        s.client.FlagRetrieve(1);
        QCOMPARE(s.run(&TmsRemotePOP::ProcessFlagged), Pop3Outcome::success());
        // The saved bytes equal the message as onWire gives it. Retrieving deletes nothing, so all
        // five remain.
        QCOMPARE(saved, DovecotServer::onWire(m_server->messages().at(1)));
        QCOMPARE(m_server->messages().size(), 5);
    }

    void tlsWithTrustedCertificate_data()
    {
        QTest::addColumn<bool>("pop3s");
        QTest::newRow("POP3S") << true;
        QTest::newRow("STLS") << false;
    }
    void tlsWithTrustedCertificate()
    {
        QFETCH(bool, pop3s);
        // The test's POP3S port is not 995, so the client is told which port
        // speaks TLS from the first byte.
        Session s(*m_server, pop3s ? m_server->sslAddress() : m_server->address());
        s.client.KeepConnected = true;
        if (pop3s)
            s.client.setTlsPorts({m_server->sslPort()});
        QCOMPARE(s.run(&TmsRemotePOP::FetchHeaders), Pop3Outcome::success());
        QVERIFY(s.client.encrypted());
        QCOMPARE(s.client.RemoteInfo().count(), 5);
    }

    void untrustedCertificateIsRefused_data() { tlsWithTrustedCertificate_data(); }
    // Runs once for POP3S and once for STLS. Without the certificate file the handshake must fail
    // with exactly one OnError. The text starts with "TLS: " and names the host. The server log
    // shows no login for bob, so no credentials went out.
    void untrustedCertificateIsRefused()
    {
        QFETCH(bool, pop3s);
        qunsetenv("VEXILO_CA_FILE");
        Session s(*m_server, pop3s ? m_server->sslAddress() : m_server->address());
        if (pop3s)
            s.client.setTlsPorts({m_server->sslPort()});
        QSignalSpy errors(&s.client, &TmsRemotePOP::OnError);
        const auto outcome = s.run(&TmsRemotePOP::FetchHeaders);
        QCOMPARE(outcome.kind, Pop3Outcome::SocketError);
        QVERIFY2(outcome.text.startsWith("TLS: "), qPrintable(outcome.text));
        QVERIFY2(outcome.text.contains("127.0.0.1"), qPrintable(outcome.text));
        QCOMPARE(errors.size(), 1);
        QVERIFY(!m_server->logText().contains("Login: user=<bob>"));
    }
};

QTEST_GUILESS_MAIN(TestPop3Dovecot)
#include "tst_pop3_dovecot.moc"
