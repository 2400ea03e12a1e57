/*
 * Drives the command line against a Dovecot server reached only through a proxy that can strip
 * STLS from the CAPA reply, and checks what the stored TLS setting of a mailbox does. init() gives
 * each test a fresh server, proxy and temporary home. cli() runs one command-line invocation with
 * that home, and stored() reads settings.ini back, so a test can see whether the setting is empty,
 * 1 or 0. Order matters in the first test: a check over TLS must store 1 before stripping turns
 * the next check into a refusal.
 */
#include "CliRun.h"
#include "DovecotServer.h"
#include "StripTlsProxy.h"
#include "cli/Cli.h"
#include "pop3/Pop3HeaderCache.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// A server that spoke TLS once must speak it again: an attacker in the
// middle who removes STLS from the capabilities gets nothing past CAPA.
class TestCliTls : public QObject
{
    Q_OBJECT

    std::unique_ptr<DovecotServer> m_server;
    std::unique_ptr<StripTlsProxy> m_proxy;
    std::unique_ptr<QTemporaryDir> m_home;

    // Prepends --home so every run shares the temporary settings and log; input goes to the run's
    // standard input, where --password-stdin reads it.
    CliResult cli(const QStringList &args, const QByteArray &input = {})
    {
        // Each run of the command line is a process of its own: it knows
        // nothing of the servers an earlier run met.
        Pop3HeaderCache::shared().clear();
        return runCli(QStringList{"--home", m_home->path()} + args, input);
    }

    // Opens the settings file anew on each call, so the value is whatever the last run wrote.
    QString stored(const SettingKey &key)
    {
        return SettingsStore(m_home->filePath(QStringLiteral("settings.ini"))).text(key);
    }

    // Points mailbox 1 at the proxy rather than the server, so stripping can be switched on later;
    // extra adds TLS choices such as --allow-plain.
    void addAccount(const QStringList &extra = {})
    {
        const CliResult r = cli(
            QStringList{"account", "1", "--server", m_proxy->address(), "--user", "bob", "--password-stdin"} +
                extra,
            "s3cret pw\n");
        QCOMPARE(r.status, 0);
    }

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<DovecotServer>(QStringLiteral("bob"), QStringLiteral("s3cret pw"));
        QVERIFY2(m_server->start({"From: a@example.org\nSubject: hi\n\nHello.\n"}),
                 qPrintable(m_server->errorString()));
        // Every later run in this process inherits this variable, which names the server's
        // certificate file.
        qputenv("VEXILO_CA_FILE", m_server->certificateFile().toLocal8Bit());
        m_proxy = std::make_unique<StripTlsProxy>(m_server->port());
        QVERIFY(m_proxy->listen());
        m_home = std::make_unique<QTemporaryDir>();
    }

    void onceTlsWasSeenAStrippedServerGetsNothingPastCapa()
    {
        addAccount();
        // A new account has no TLS setting yet: empty means no STLS offer has been seen.
        QCOMPARE(stored(Keys::tls(1)), QString());

        CliResult r = cli({"check"});
        QCOMPARE(r.status, 0);
        // The last thing the proxy sent began with a CAPA reply listing STLS, so this check went
        // the TLS way.
        QVERIFY(m_proxy->sent().last().startsWith("CAPA\r\nSTLS\r\n"));
        QCOMPARE(stored(Keys::tls(1)), QStringLiteral("1"));

        m_proxy->setStripping(true);
        r = cli({"check"});
        // Status 1 is a failed check; wrong command lines give 2, as the last test shows.
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(QLatin1String(
                     "TLS: the server did not offer STLS this time; the password was not sent")),
                 qPrintable(r.err));
        // Nothing after the CAPA reply went through: the session ended before any login command.
        QCOMPARE(m_proxy->sent().last(), QByteArray("CAPA\r\n"));
        QFile log(m_home->filePath(QStringLiteral("logfile.txt")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains(
            "ERROR TLS: the server did not offer STLS this time; the password was not sent FOR bob ON "));

        // The user may allow plain text on purpose; it stays allowed after
        // a TLS session, until required again.
        addAccount({"--allow-plain"});
        // --allow-plain replaces the stored 1 with 0, even though TLS was seen.
        QCOMPARE(stored(Keys::tls(1)), QStringLiteral("0"));
        r = cli({"check"});
        QCOMPARE(r.status, 0);
        // With 0 stored, the stripped server gets the password in plain text.
        QVERIFY(m_proxy->sent().last().contains("PASS s3cret pw"));
        m_proxy->setStripping(false);
        QCOMPARE(cli({"check"}).status, 0);
        // A session that offers STLS again leaves 0 in place; only --require-tls sets 1 again.
        QCOMPARE(stored(Keys::tls(1)), QStringLiteral("0"));
        addAccount({"--require-tls"});
        QCOMPARE(stored(Keys::tls(1)), QStringLiteral("1"));
    }

    void aServerThatNeverOfferedTlsIsLeftAlone()
    {
        // Stripping from the start means STLS is never seen, so the check succeeds and nothing is
        // stored.
        m_proxy->setStripping(true);
        addAccount();
        const CliResult r = cli({"check"});
        QCOMPARE(r.status, 0);
        QCOMPARE(stored(Keys::tls(1)), QString());
    }

    void theTlsChoicesExcludeEachOther()
    {
        const CliResult r =
            cli({"account", "1", "--server", "pop.x", "--user", "u", "--require-tls", "--allow-plain"});
        QCOMPARE(r.status, 2);
        QVERIFY(r.err.contains(QLatin1String("--require-tls and --allow-plain exclude each other")));
    }
};

QTEST_GUILESS_MAIN(TestCliTls)
#include "tst_cli_tls.moc"
