/*
 * Tests CaresResolver's MX lookups against a dnsmasq server started once for the whole test case,
 * and against a fake UDP server that can reply with a chosen response code or stay silent. Each
 * test queues queries with queryMx, spins the event loop with the QTRY macros until the callbacks
 * have run, then checks the Answer values collected in an Answers object. m_dns is shared by every
 * test: initTestCase starts it and cleanupTestCase resets it, and localResolver points a resolver
 * at it with a 5 s limit. The later tests pin down delivery rules: a callback never runs inside
 * queryMx and runs at most once, cancelAll and destruction drop pending callbacks, and a callback
 * may delete the resolver.
 */
#include "classify/CaresResolver.h"

#include "DnsmasqServer.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <memory>

using Answer = DomainResolver::Answer;

namespace {

// A UDP "server" inside the test: it answers every query with one response
// code and no records, or never answers at all (a negative code).
class FakeDnsServer : public QObject
{
    Q_OBJECT
public:
    explicit FakeDnsServer(int rcode) : m_rcode(rcode)
    {
        // Port 0 lets the system pick a free loopback port, and server() reads it back.
        m_socket.bind(QHostAddress::LocalHost, 0);
        // Replies go out only while the test spins the event loop, because answer runs from
        // readyRead.
        connect(&m_socket, &QUdpSocket::readyRead, this, &FakeDnsServer::answer);
    }
    // Gives the "host:port" text that the CaresResolver constructor takes.
    QString server() const { return QStringLiteral("127.0.0.1:") + QString::number(m_socket.localPort()); }
    // Counts every datagram received, including those left unanswered, so a test can prove that a
    // query reached the server.
    int queries = 0;

private Q_SLOTS:
    void answer()
    {
        // Drains every queued datagram in one call, because readyRead is not raised again for
        // datagrams that are already waiting.
        while (m_socket.hasPendingDatagrams()) {
            const QNetworkDatagram query = m_socket.receiveDatagram();
            ++queries;
            QByteArray reply = query.data();
            // A DNS header is 12 bytes, so a shorter datagram has no flags to change and is
            // dropped, as is every query when the code is negative.
            if (m_rcode < 0 || reply.size() < 12)
                continue;
            // The reply is the query with its flags changed, keeping its ID and question and zero
            // record counts, so the resolver sees a response with no records.
            reply[2] = char(reply[2] | 0x80);                      // QR: a response
            // For example, code 5 puts 0101 in the low four bits, and code 0 gives a success reply
            // with no records, which later tests expect to come out as NoMx.
            reply[3] = char((reply[3] & 0xF0) | (m_rcode & 0x0F)); // RA off, the code
            // makeReply addresses the datagram back to the sender's address and port.
            m_socket.writeDatagram(query.makeReply(reply));
        }
    }

private:
    QUdpSocket m_socket;
    int m_rcode;
};

// Collects the answers of one resolver.
struct Answers
{
    // Answers in the order their callbacks ran.
    QList<Answer> got;
    DomainResolver::Callback add()
    {
        // The lambda captures this, so the Answers object must outlive every callback that can
        // still run.
        return [this](Answer a) { got << a; };
    }
};

} // namespace

class TestCaresResolver : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<DnsmasqServer> m_dns;

    std::unique_ptr<CaresResolver> localResolver()
    {
        auto resolver = std::make_unique<CaresResolver>(m_dns->server());
        resolver->setQueryTimeout(5000);
        return resolver;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!DnsmasqServer::isAvailable())
            QSKIP("dnsmasq is not installed");
        // --local=/test/ makes dnsmasq answer for .test itself, so unknown .test names get "no
        // such domain" instead of being forwarded. The second MX host is the ASCII form that the
        // non-ASCII test row expects.
        m_dns = std::make_unique<DnsmasqServer>(QStringList{
            u"--mx-host=mx.test,mail.mx.test,10"_qs,
            u"--mx-host=xn--bcher-kva.test,mail.mx.test,10"_qs,
            u"--host-record=nomx.test,127.0.0.2"_qs,
            u"--local=/test/"_qs,
        });
        QVERIFY2(m_dns->start(), qPrintable(m_dns->errorString()));
    }
    void cleanupTestCase() { m_dns.reset(); }

    void answersFollowTheServer_data()
    {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<Answer>("answer");
        QTest::newRow("mx record") << u"mx.test"_qs << Answer::HasMx;
        // The expected HasMx shows that blanks, letter case and a final dot are normalized before
        // the query goes out.
        QTest::newRow("any case, final dot, blanks") << u" MX.Test. "_qs << Answer::HasMx;
        // Only the ASCII form of this name is known to the server, so HasMx proves that the name
        // was converted before the query.
        QTest::newRow("non-ascii name in ascii form") << u"bücher.test"_qs << Answer::HasMx;
        QTest::newRow("name without mx") << u"nomx.test"_qs << Answer::NoMx;
        QTest::newRow("no such domain") << u"unknown.test"_qs << Answer::NoSuchDomain;
        QTest::newRow("refused by the server") << u"other.example"_qs << Answer::NoVerdict;
        QTest::newRow("not a domain") << u"John Smith"_qs << Answer::NoVerdict;
        QTest::newRow("empty label") << u"a..test"_qs << Answer::NoVerdict;
        QTest::newRow("empty") << QString() << Answer::NoVerdict;
    }
    void answersFollowTheServer()
    {
        QFETCH(QString, domain);
        QFETCH(Answer, answer);
        auto resolver = localResolver();
        Answers answers;
        resolver->queryMx(domain, answers.add());
        // Waits until exactly one answer has arrived.
        QTRY_COMPARE(answers.got.size(), 1);
        QCOMPARE(answers.got.first(), answer);
    }

    void serverGivenByHostNameIsLookedUp()
    {
        // The host name must be looked up before either query can be sent. Both queries are queued
        // before that lookup has finished.
        CaresResolver resolver(u"localhost:"_qs + QString::number(m_dns->port()));
        resolver.setQueryTimeout(5000);
        Answers answers;
        resolver.queryMx(u"mx.test"_qs, answers.add());
        resolver.queryMx(u"unknown.test"_qs, answers.add());
        // The order of the two answers is not asserted, so the checks use contains.
        QTRY_COMPARE(answers.got.size(), 2);
        QVERIFY(answers.got.contains(Answer::HasMx));
        QVERIFY(answers.got.contains(Answer::NoSuchDomain));
    }

    void faultsGiveNoVerdict_data()
    {
        QTest::addColumn<int>("rcode");
        QTest::newRow("server failure") << 2;
        QTest::newRow("refused") << 5;
        // A negative code makes the fake never reply, so only the 1000 ms limit can end the query.
        QTest::newRow("never answers") << -1;
    }
    void faultsGiveNoVerdict()
    {
        QFETCH(int, rcode);
        FakeDnsServer fake(rcode);
        CaresResolver resolver(fake.server());
        resolver.setQueryTimeout(1000);
        Answers answers;
        resolver.queryMx(u"mx.test"_qs, answers.add());
        // A 10 s wait leaves ample room beyond the 1000 ms query limit.
        QTRY_COMPARE_WITH_TIMEOUT(answers.got.size(), 1, 10000);
        QCOMPARE(answers.got.first(), Answer::NoVerdict);
        // This proves that the NoVerdict came after the query was sent, not from a failure before
        // sending.
        QVERIFY(fake.queries >= 1);
    }

    void nothingListeningGivesNoVerdict()
    {
        quint16 port = 0;
        {
            // The probe claims a free port and releases it when it leaves this block, which leaves
            // a port with nothing listening.
            QUdpSocket probe;
            QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
            port = probe.localPort();
        }
        CaresResolver resolver(u"127.0.0.1:"_qs + QString::number(port));
        resolver.setQueryTimeout(2000);
        Answers answers;
        resolver.queryMx(u"mx.test"_qs, answers.add());
        QTRY_COMPARE_WITH_TIMEOUT(answers.got.size(), 1, 10000);
        QCOMPARE(answers.got.first(), Answer::NoVerdict);
    }

    void unusableServerTextGivesNoVerdict_data()
    {
        QTest::addColumn<QString>("server");
        QTest::newRow("port not a number") << u"127.0.0.1:dns"_qs;
        // 70000 is above the largest UDP port, 65535.
        QTest::newRow("port out of range") << u"127.0.0.1:70000"_qs;
        QTest::newRow("no host") << u":53"_qs;
        QTest::newRow("unclosed bracket") << u"[::1:53"_qs;
        // The .invalid top-level domain is reserved so that it never resolves.
        QTest::newRow("unknown host name") << u"no-such-host.invalid"_qs;
    }
    void unusableServerTextGivesNoVerdict()
    {
        QFETCH(QString, server);
        CaresResolver resolver(server);
        resolver.setQueryTimeout(2000);
        Answers answers;
        resolver.queryMx(u"mx.test"_qs, answers.add());
        QTRY_COMPARE_WITH_TIMEOUT(answers.got.size(), 1, 10000);
        QCOMPARE(answers.got.first(), Answer::NoVerdict);
        // When the server text cannot be used, the resolver records why in serverError.
        QVERIFY(!resolver.serverError().isEmpty());
    }

    void callbackNeverRunsInsideQueryMx()
    {
        auto resolver = localResolver();
        // The second name is not a valid domain, so its answer is known at once. It must still be
        // posted, not called directly.
        for (const QString &domain : {u"mx.test"_qs, u"not a domain"_qs}) {
            bool inside = true;
            bool ran = false;
            // inside is still true until queryMx returns, so a callback run from within queryMx
            // fails this check.
            resolver->queryMx(domain, [&](Answer) {
                QVERIFY(!inside);
                ran = true;
            });
            inside = false;
            QTRY_VERIFY(ran);
        }
    }

    void cancelAllDropsPendingCallbacks()
    {
        auto resolver = localResolver();
        Answers cancelled;
        resolver->queryMx(u"mx.test"_qs, cancelled.add());
        resolver->queryMx(u"not a domain"_qs, cancelled.add()); // answer already posted
        // This drops both the query in flight and the answer that was already posted.
        resolver->cancelAll();
        // A later query still works, and its answer comes after the ones
        // that were dropped would have.
        Answers later;
        resolver->queryMx(u"nomx.test"_qs, later.add());
        resolver->queryMx(u"mx.test"_qs, later.add());
        QTRY_COMPARE(later.got.size(), 2);
        // The later answers come in the order their queries were issued.
        QCOMPARE(later.got, (QList<Answer>{Answer::NoMx, Answer::HasMx}));
        // This is checked only after the later answers arrived, so the dropped callbacks have had
        // their chance to run.
        QVERIFY(cancelled.got.isEmpty());
    }

    void callbackRunsAtMostOnce()
    {
        // The server answers after the time limit has already given no verdict.
        FakeDnsServer late(0);
        CaresResolver resolver(late.server());
        // A limit of 0 makes NoVerdict come before the fake's success reply can arrive.
        resolver.setQueryTimeout(0);
        Answers answers;
        resolver.queryMx(u"mx.test"_qs, answers.add());
        QTRY_COMPARE(answers.got.size(), 1);
        QCOMPARE(answers.got.first(), Answer::NoVerdict);
        // A second query's answer comes after the late answer to the first.
        Answers probe;
        resolver.setQueryTimeout(5000);
        resolver.queryMx(u"mx.test"_qs, probe.add());
        QTRY_COMPARE(probe.got.size(), 1);
        // The fake's code 0 reply with no records gives NoMx.
        QCOMPARE(probe.got.first(), Answer::NoMx);
        // Two or more queries prove that the late reply to the first query was sent. The unchanged
        // count shows that it did not run the first callback again.
        QVERIFY(late.queries >= 2);
        QCOMPARE(answers.got.size(), 1);
    }

    void destroyingWithPendingQueriesIsSafe()
    {
        FakeDnsServer silent(-1);
        Answers dropped;
        {
            CaresResolver resolver(silent.server());
            resolver.queryMx(u"mx.test"_qs, dropped.add());
            // Waiting until the query arrives makes the resolver die with a query in flight.
            QTRY_VERIFY(silent.queries >= 1);
            resolver.queryMx(u"not a domain"_qs, dropped.add()); // answer already posted
        }
        {
            auto resolver = localResolver();
            // The resolver is destroyed right after queueing, before dnsmasq can answer.
            resolver->queryMx(u"mx.test"_qs, dropped.add());
        }
        // Proof that the event loop ran past where the dropped answers would
        // have come.
        auto resolver = localResolver();
        Answers later;
        resolver->queryMx(u"mx.test"_qs, later.add());
        QTRY_COMPARE(later.got.size(), 1);
        QVERIFY(dropped.got.isEmpty());
    }

    void callbackMayDestroyTheResolver()
    {
        FakeDnsServer silent(-1);
        // QPointer turns null when the resolver is deleted, which lets the test see the deletion.
        QPointer<CaresResolver> resolver = new CaresResolver(silent.server());
        // Both queries time out after about 200 ms, so both callbacks fall due together.
        resolver->setQueryTimeout(200);
        int calls = 0;
        // Both time out together; the first callback deletes the resolver.
        for (int i = 0; i < 2; ++i) {
            resolver->queryMx(u"mx.test"_qs, [&](Answer) {
                ++calls;
                delete resolver.data();
            });
        }
        QTRY_VERIFY(resolver.isNull());
        // A count of one means the second callback was dropped once its resolver was gone.
        QCOMPARE(calls, 1);
    }
};

// Runs under QCoreApplication, which provides the event loop that the sockets and timers need
// without a GUI.
QTEST_GUILESS_MAIN(TestCaresResolver)
#include "tst_cares_resolver.moc"
