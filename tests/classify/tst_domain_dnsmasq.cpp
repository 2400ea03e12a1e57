/*
 * Runs the classifier's domain check against a dnsmasq server of the test's own, and against a
 * bound socket that never answers. It checks which messages are marked, the unknown-domain count
 * and which domains end up in the bad and ok sets. init gives each test fresh settings with the
 * domain and unknown checks on and the ASCII monitor off, plus a new message list and DomainCheck.
 * mark attaches the resolver, appends one message per header text, marks them all and waits for
 * the classifier's idle signal, because the lookups finish asynchronously.
 */
#include "DnsmasqServer.h"

#include "classify/CaresResolver.h"
#include "classify/Classifier.h"
#include "classify/DomainCheck.h"
#include "classify/KnownSpammerList.h"
#include "classify/SpamSettings.h"
#include "mail/MessageList.h"

#include <QHostAddress>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

// The domain check against a real name server of the test's own.
class TestDomainDnsmasq : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void domainCheckMarksOnlyDomainsThatDoNotExist();
    void silentServerGivesNoVerdict();

private:
    void mark(const QStringList &froms, CaresResolver &resolver);
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SpamSettings> m_settings;
    KnownSpammerList m_known;
    std::unique_ptr<MessageList> m_list;
    std::unique_ptr<DomainCheck> m_domains;
};

void TestDomainDnsmasq::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_settings = std::make_unique<SpamSettings>(m_dir->path());
    TSpamOptions o;
    o.validDomains = true;
    o.unknownCheck = true;
    o.asciiMonitor = false;
    m_settings->setOptions(o);
    m_list = std::make_unique<MessageList>();
    m_domains = std::make_unique<DomainCheck>();
}

void TestDomainDnsmasq::mark(const QStringList &headers, CaresResolver &resolver)
{
    m_domains->setResolver(&resolver);
    for (const QString &h : headers)
        m_list->append(MessageRow::fromHeader(HeaderBlock(h.split(u'\n')), 500));
    Classifier classifier(*m_settings, m_known, *m_list);
    classifier.setDomainCheck(m_domains.get());
    QSignalSpy idle(&classifier, &Classifier::idle);
    // -1 marks every message in the list.
    classifier.MarkForDeletion(-1);
    // Marking ends only when the classifier signals idle, after the last DNS answer. The wait
    // allows 15 s.
    QVERIFY(idle.wait(15000));
}

void TestDomainDnsmasq::domainCheckMarksOnlyDomainsThatDoNotExist()
{
    if (!DnsmasqServer::isAvailable())
        QSKIP("dnsmasq is not installed");
    DnsmasqServer dns(
        {"--mx-host=mx.test,mail.mx.test,10", "--host-record=nomx.test,127.0.0.2", "--local=/test/"});
    QVERIFY2(dns.start(), qPrintable(dns.errorString()));
    CaresResolver resolver(dns.server());
    resolver.setQueryTimeout(5000);
    // "\n" separates header lines within one message.
    mark({"From: a@mx.test", "From: b@nomx.test", "From: c@gone.test", "From: d@GONE.test",
          "From: e@gone.test\nReply-To: r@mx.test", "From: f@mx.test\nReply-To: r@other-gone.test",
          "From: g@refused.example"},
         resolver);
    QCOMPARE(m_list->mark(0), -1); // MX
    QCOMPARE(m_list->mark(1), -1); // no MX, but the name exists
    QCOMPARE(m_list->mark(2), 0);  // no such domain
    QCOMPARE(m_list->mark(3), 0);  // the same, from the cache
    QCOMPARE(m_list->mark(4), -1); // only the differing reply domain is tested
    QCOMPARE(m_list->mark(5), 0);
    QCOMPARE(m_list->mark(6), -1); // refused: no verdict
    QCOMPARE(m_settings->options().unknownCount, QStringLiteral("2"));
    // The sets hold the domains in lower case.
    QCOMPARE(m_domains->lbBadDomains(), QSet<QString>({"gone.test", "other-gone.test"}));
    QCOMPARE(m_domains->lbOkDomains(), QSet<QString>({"mx.test", "nomx.test"}));
}

void TestDomainDnsmasq::silentServerGivesNoVerdict()
{
    QUdpSocket silent;
    QVERIFY(silent.bind(QHostAddress::LocalHost, 0));
    CaresResolver resolver(QStringLiteral("127.0.0.1:") + QString::number(silent.localPort()));
    // Each query gives NoVerdict after 300 ms, well within mark's 15 s wait.
    resolver.setQueryTimeout(300);
    mark({"From: a@slow.test", "From: b@slow.test"}, resolver);
    QCOMPARE(m_list->mark(0), -1);
    QCOMPARE(m_list->mark(1), -1);
    // With no verdict, nothing is marked, nothing is counted and neither set gains a domain.
    QCOMPARE(m_settings->options().unknownCount, QStringLiteral("0"));
    QVERIFY(m_domains->lbBadDomains().isEmpty());
    QVERIFY(m_domains->lbOkDomains().isEmpty());
}

QTEST_GUILESS_MAIN(TestDomainDnsmasq)
#include "tst_domain_dnsmasq.moc"
