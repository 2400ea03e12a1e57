/*
 * Tests ImapIdler, which keeps a session open on a folder and reports new messages through its
 * arrived signal. Each test starts from init, which launches a DovecotServer holding two messages
 * and points VEXILO_CA_FILE at its certificate so the client's TLS login is accepted; cleanup
 * destroys that server. setUp copies the server's address and credentials into the idler's
 * ImapClient. check runs a separate header fetch to learn the UIDVALIDITY and highest UID that
 * idler.start then takes as its starting point. The last test replaces the real server with a
 * FakeImapServer script, to pin down exactly which commands the idler writes and when.
 */
#include "DovecotServer.h"
#include "DroppingProxy.h"
#include "FakeImapServer.h"
#include "imap/ImapIdler.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Builds a small test message whose number appears in the sender, subject, Message-ID and body, so
// every message is distinct; sample(3) has the subject "message 3".
QByteArray sample(int n)
{
    const QByteArray k = QByteArray::number(n);
    return "From: Sender " + k + " <s" + k + "@example.com>\nTo: bob@example.com\nSubject: message " + k +
           "\nDate: Mon, 1 Jun 2026 10:00:00 +0000\nMessage-ID: <" + k + "@example.com>\n\nBody " + k + "\n";
}

// Collects the subjects of a batch in arrival order, taking only header lines that begin with
// "Subject: " and dropping that 9-character prefix, so an arrival carrying "Subject: message 3"
// gives {"message 3"}.
QStringList subjects(const QList<ImapArrival> &arrivals)
{
    QStringList out;
    for (const ImapArrival &a : arrivals)
        for (const QByteArray &line : a.headerLines)
            if (line.startsWith("Subject: "))
                out << QString::fromUtf8(line.mid(9));
    return out;
}

} // namespace

// Watching a folder for arrivals: against a real Dovecot for what a server
// does, and a scripted one for the IDLE's renewal and a BYE in the middle.
class TestImapIdler : public QObject
{
    Q_OBJECT

    std::unique_ptr<DovecotServer> m_server;

    // The header cache is set to null so every run asks the server rather than reusing headers
    // seen earlier; the 10 second timeout keeps a stuck step within the tests' waits.
    void setUp(ImapIdler &idler, const QString &address)
    {
        idler.client().Server = address;
        idler.client().UserName = m_server->user();
        idler.client().Password = m_server->password();
        idler.client().TimeOut = 10;
        idler.client().setHeaderCache(nullptr);
    }

    // The UIDVALIDITY and highest UID a check of the folder found.
    std::pair<quint32, quint32> check(const QString &address)
    {
        // A client of its own, so the idler under test starts with no state left from this fetch.
        ImapClient client;
        client.Server = address;
        client.UserName = m_server->user();
        client.Password = m_server->password();
        client.setHeaderCache(nullptr);
        QSignalSpy done(&client, &ImapClient::finished);
        client.FetchHeaders();
        // A timeout after 20 seconds or any outcome other than success gives {0, 0}, which then
        // fails the caller's comparison of the last UID; the outcome is the second argument of
        // finished.
        if (!done.wait(20000) || done.first().at(1).value<Pop3Outcome>() != Pop3Outcome::success())
            return {0, 0};
        // The highest UID is taken from the last listed message; an empty folder gives n of 0 and
        // a UID of 0.
        const int n = client.RemoteInfo().count();
        return {client.uidValidity(), n ? client.message(n - 1).uid : 0};
    }

private Q_SLOTS:
    void init()
    {
        // A fresh server for each test holds messages 1 and 2, so UIDs 1 and 2 are taken before a
        // test adds any.
        m_server = std::make_unique<DovecotServer>();
        QVERIFY2(m_server->start({sample(1), sample(2)}), qPrintable(m_server->errorString()));
        qputenv("VEXILO_CA_FILE", m_server->certificateFile().toLocal8Bit());
    }
    void cleanup() { m_server.reset(); }

    void arrivalsAreFetchedAboveTheLastUidSeen()
    {
        const auto [validity, last] = check(m_server->imapAddress());
        QCOMPARE(last, 2u);
        // Delivered between the check and the IDLE: still announced.
        QVERIFY(m_server->addMessage(QStringLiteral("INBOX"), sample(3)));

        ImapIdler idler;
        setUp(idler, m_server->imapAddress());
        QSignalSpy arrived(&idler, &ImapIdler::arrived);
        QSignalSpy watching(&idler, &ImapIdler::watching);
        // Starting from the checked validity and last UID 2 means the idler must fetch everything
        // above UID 2, including message 3 delivered before it connected.
        idler.start(validity, last);
        QTRY_COMPARE_WITH_TIMEOUT(arrived.size(), 1, 10000);
        // watching is emitted once, when the idler first begins idling.
        QCOMPARE(watching.size(), 1);
        auto batch = arrived.takeFirst().at(0).value<QList<ImapArrival>>();
        QCOMPARE(subjects(batch), QStringList{"message 3"});
        QCOMPARE(batch.first().uid, 3u);
        // The reported size is the size the server counts, as DovecotServer::onWire gives it, not
        // the size of sample(3) as built here.
        QCOMPARE(batch.first().size, DovecotServer::onWire(sample(3)).size());
        QVERIFY(batch.first().internalDate.isValid());
        QVERIFY(idler.client().loggedInOverTls());

        // Delivered while idling: announced within seconds, the store unchanged.
        QTRY_VERIFY_WITH_TIMEOUT(m_server->logText().contains(QLatin1String("IDLE")) || idler.isWatching(),
                                 5000);
        // These two are added only once the idler is idling or the server log shows an IDLE, so
        // they must reach it as announcements during IDLE rather than through the first fetch.
        QVERIFY(m_server->addMessage(QStringLiteral("INBOX"), sample(4)));
        QVERIFY(m_server->addMessage(QStringLiteral("INBOX"), sample(5)));
        QTRY_VERIFY_WITH_TIMEOUT(!arrived.isEmpty(), 5000);
        batch = arrived.takeFirst().at(0).value<QList<ImapArrival>>();
        QStringList seen = subjects(batch);
        // The two deliveries may be announced in one batch or in two, depending on when the server
        // reports each; a second batch is awaited only when the first held fewer than two.
        if (seen.size() < 2) {
            QTRY_VERIFY_WITH_TIMEOUT(!arrived.isEmpty(), 5000);
            seen += subjects(arrived.takeFirst().at(0).value<QList<ImapArrival>>());
        }
        QCOMPARE(seen, (QStringList{"message 4", "message 5"}));
        QCOMPARE(idler.lastUid(), 5u);
        // No flags on any stored message and messages 3 to 5 still new: watching neither marked
        // anything seen nor took \Recent from them.
        for (const Maildir::Message &m : m_server->stored(QStringLiteral("INBOX"))) {
            QVERIFY(m.flags.isEmpty()); // nothing read
            if (m.uid >= 3)
                QVERIFY(m.isNew); // no \Recent taken
        }

        // Stopping says goodbye.
        QSignalSpy stopped(&idler, &ImapIdler::stopped);
        idler.stop();
        QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, 5000);
        // The server's own log line shows a LOGOUT reached it rather than the socket simply
        // closing.
        QTRY_VERIFY_WITH_TIMEOUT(m_server->logText().contains(QLatin1String("Logged out")), 5000);
    }

    void aDroppedConnectionComesBackAfterAWait()
    {
        // The proxy sits between idler and server so connections can be cut while the server stays
        // up.
        DroppingProxy proxy(m_server->imapPort());
        QVERIFY(proxy.listen());
        ImapIdler idler;
        setUp(idler, proxy.address());
        // The first wait after a drop is 200 ms and later waits grow to at most 800 ms, short
        // enough for this test's timeouts.
        idler.setRetryWaits(200, 800);
        QSignalSpy arrived(&idler, &ImapIdler::arrived);
        QSignalSpy dropped(&idler, &ImapIdler::dropped);
        QSignalSpy restored(&idler, &ImapIdler::restored);
        QSignalSpy watching(&idler, &ImapIdler::watching);
        // Only UIDs above 2 are wanted, so only message 3 is expected after the reconnection.
        idler.start(0, 2);
        QTRY_COMPARE_WITH_TIMEOUT(watching.size(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(idler.isWatching(), 5000);

        proxy.dropAll();
        // Delivered while the connection is down: fetched once it is back.
        QVERIFY(m_server->addMessage(QStringLiteral("INBOX"), sample(3)));
        QTRY_COMPARE_WITH_TIMEOUT(dropped.size(), 1, 5000);
        QVERIFY(!dropped.first().at(0).toString().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(restored.size(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(arrived.size(), 1, 5000);
        QCOMPARE(subjects(arrived.first().at(0).value<QList<ImapArrival>>()), QStringList{"message 3"});
        QCOMPARE(dropped.size(), 1);
        // Still one watching after the reconnection: a restored session is reported by restored,
        // not by a second watching.
        QCOMPARE(watching.size(), 1);
        QCOMPARE(idler.nextWaitMs(), 200); // the waits start over once back

        // While the server stays away, the waits grow up to their cap and
        // the drop is told once.
        const int before = proxy.connections();
        // With the server stopped each reconnection through the proxy fails, so the idler keeps
        // retrying with growing waits.
        m_server->stop();
        proxy.dropAll();
        QTRY_COMPARE_WITH_TIMEOUT(dropped.size(), 2, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(idler.nextWaitMs(), 800, 5000);
        // One more attempt after the capped wait; a loop that did not wait
        // would have made hundreds by now.
        const int atCap = proxy.connections();
        QTRY_VERIFY_WITH_TIMEOUT(proxy.connections() > atCap, 5000);
        // Five connections leave room for a few attempts at growing waits, while a loop retrying
        // without any wait would go far beyond it.
        QVERIFY2(proxy.connections() - before <= 5,
                 qPrintable(QString::number(proxy.connections() - before)));
        // Failed reconnections are not reported as new drops, and there is no restore while the
        // server is away.
        QCOMPARE(dropped.size(), 2);
        QCOMPARE(restored.size(), 1);
    }

    // Two ways a start can fail, each with text the unavailable reason must contain: a server
    // whose capability list hides IDLE, and a wrong password.
    void aServerWithoutIdleCannotBeWatched_data()
    {
        QTest::addColumn<bool>("withIdle");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no IDLE") << false << QStringLiteral("secret") << "does not offer IDLE";
        QTest::newRow("login refused") << true << "wrong"
                                       << "refused";
    }
    void aServerWithoutIdleCannotBeWatched()
    {
        QFETCH(bool, withIdle);
        QFETCH(QString, password);
        QFETCH(QString, reason);
        // The no-IDLE row replaces the server init started with one that hides IDLE; the other row
        // keeps init's server and only changes the password.
        if (!withIdle) {
            m_server = std::make_unique<DovecotServer>();
            m_server->hideImapCapabilities({QStringLiteral("IDLE")});
            QVERIFY2(m_server->start({sample(1)}), qPrintable(m_server->errorString()));
            qputenv("VEXILO_CA_FILE", m_server->certificateFile().toLocal8Bit());
        }
        ImapIdler idler;
        setUp(idler, m_server->imapAddress());
        idler.client().Password = password;
        QSignalSpy unavailable(&idler, &ImapIdler::unavailable);
        QSignalSpy watching(&idler, &ImapIdler::watching);
        idler.start(0, 0);
        QTRY_COMPARE_WITH_TIMEOUT(unavailable.size(), 1, 10000);
        QVERIFY2(unavailable.first().at(0).toString().contains(reason),
                 qPrintable(unavailable.first().at(0).toString()));
        QCOMPARE(watching.size(), 0);
        // After unavailable the idler is stopped instead of retrying, and it never emitted
        // watching.
        QVERIFY(idler.isStopped());
    }

    // The IDLE ends with DONE before the renewal is due and starts again; a
    // BYE in the middle of it is a drop, and the session comes back.
    void idleIsRenewedAndAByeIsADrop()
    {
        using F = FakeImapServer;
        using Script = ScriptedServer::Script;
        // Login shared by both sessions: AUTHENTICATE PLAIN with the scripted credentials, a
        // read-only EXAMINE reporting UIDVALIDITY 7 and UIDNEXT 3, and a UID FETCH 3:* answered
        // only with UID 2, which the idler must not report since it starts from last UID 2; a
        // range n:* always includes the highest message.
        const Script login{F::S("* OK [CAPABILITY IMAP4rev1 IDLE AUTH=PLAIN SASL-IR] hi"),
                           F::C("AUTHENTICATE PLAIN " + QByteArray("\0bob\0secret", 11).toBase64()),
                           F::S("$ OK Logged in"),
                           F::C("EXAMINE \"INBOX\""),
                           F::S("* 2 EXISTS"),
                           F::S("* OK [UIDVALIDITY 7] UIDs valid"),
                           F::S("* OK [UIDNEXT 3] next"),
                           F::S("$ OK [READ-ONLY] done"),
                           F::C("UID FETCH 3:* (UID FLAGS RFC822.SIZE INTERNALDATE BODY.PEEK[HEADER])"),
                           F::S("* 2 FETCH (UID 2 FLAGS ())"),
                           F::S("$ OK done")};
        F server;
        // First session: the first IDLE is ended by DONE when the 300 ms renewal comes due, and
        // the second gets a BYE and the connection closes, which must count as a drop carrying the
        // BYE's text.
        server.addSession(login + Script{F::C("IDLE"), F::S("+ idling"), F::D("DONE"), F::S("$ OK"),
                                         F::C("IDLE"), F::S("+ idling"), F::S("* BYE going down"),
                                         F::closeNow()});
        // Second session: an EXISTS during IDLE makes the idler send DONE and fetch above UID 2,
        // giving message 3 whose 17-byte header literal is "Subject: late" (13 bytes) plus two
        // CRLFs; it then idles again until a renewal and finally the stop, which ends with LOGOUT.
        server.addSession(login + Script{F::C("IDLE"),
                                         F::S("+ idling"),
                                         F::S("* 3 EXISTS"),
                                         F::D("DONE"),
                                         F::S("$ OK"),
                                         F::C("UID FETCH 3:* (UID FLAGS RFC822.SIZE INTERNALDATE "
                                              "BODY.PEEK[HEADER])"),
                                         F::S("* 3 FETCH (UID 3 FLAGS () RFC822.SIZE 40 INTERNALDATE "
                                              "\"01-Jun-2026 10:00:00 +0000\" BODY[HEADER] {17}"),
                                         F::Raw("Subject: late\r\n\r\n)\r\n"),
                                         F::S("$ OK done"),
                                         F::C("IDLE"),
                                         F::S("+ idling"),
                                         F::D("DONE"),
                                         F::S("$ OK"),
                                         F::C("IDLE"),
                                         F::S("+ idling"),
                                         F::D("DONE"),
                                         F::S("$ OK"),
                                         F::C("LOGOUT"),
                                         F::S("* BYE"),
                                         F::S("$ OK")});
        ImapIdler idler;
        idler.client().Server = QStringLiteral("mail.example.com:143");
        idler.client().UserName = QStringLiteral("bob");
        idler.client().Password = QStringLiteral("secret");
        idler.client().setHeaderCache(nullptr);
        // Each connection the client opens gets a socket from the fake server, which plays its
        // sessions in the order they were added.
        idler.client().setSocketFactory([&server] { return server.makeSocket(); });
        // A 300 ms renewal makes the DONE-and-IDLE cycle happen within the test; retry waits of 50
        // and 100 ms let the second session begin soon after the BYE.
        idler.setRenewMs(300);
        idler.setRetryWaits(50, 100);
        QSignalSpy dropped(&idler, &ImapIdler::dropped);
        QSignalSpy restored(&idler, &ImapIdler::restored);
        QSignalSpy arrived(&idler, &ImapIdler::arrived);
        idler.start(7, 2);
        QTRY_COMPARE_WITH_TIMEOUT(dropped.size(), 1, 5000);
        QVERIFY2(dropped.first().at(0).toString().contains(QLatin1String("going down")),
                 qPrintable(dropped.first().at(0).toString()));
        QTRY_COMPARE_WITH_TIMEOUT(restored.size(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(arrived.size(), 1, 5000);
        QCOMPARE(subjects(arrived.first().at(0).value<QList<ImapArrival>>()), QStringList{"late"});
        // The renewal's DONE, then the goodbye's.
        QTRY_VERIFY_WITH_TIMEOUT(server.written(1).count("DONE") == 2, 5000);
        // Renewal is pushed far out before stopping, so no further DONE and IDLE beyond what the
        // script expects is sent before the stop.
        idler.setRenewMs(60000);
        QSignalSpy stopped(&idler, &ImapIdler::stopped);
        idler.stop();
        QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, 5000);
        // Both sessions must have been played to their end; problem() says where the client
        // differed from the script.
        QVERIFY2(server.scriptsDone(), qPrintable(server.problem()));
    }
};

QTEST_GUILESS_MAIN(TestImapIdler)
#include "tst_imap_idler.moc"
