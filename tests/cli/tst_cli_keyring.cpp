/*
 * Tests the command line with the desktop keyring. An account saved with a password on standard
 * input records that the keyring is used and leaves the password out of settings.ini. The listings
 * name the keyring, and checks log in with the password from it. initTestCase starts one Dovecot
 * holding one message and hands its certificate over through the environment. Every slot shares
 * one home directory, so the second slot reads the account the first one saved. That slot locks
 * the keyring for the rest of the session, so it has to run last.
 */
#include "CliRun.h"
#include "DovecotServer.h"
#include "SecretService.h"
#include "cli/Cli.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The command line with the desktop keyring: a private gnome-keyring on a
// session bus of its own (tests/servers/keyring-session runs this test),
// and a real Dovecot.
class TestCliKeyring : public QObject
{
    Q_OBJECT

    std::unique_ptr<DovecotServer> m_server;
    // One home for the whole run, not one per slot: the locked-keyring slot checks the mailbox the
    // first slot saved.
    QTemporaryDir m_home;

    CliResult cli(const QStringList &args, const QByteArray &input = {})
    {
        // Every run is pointed at the temporary home, so settings, log and keyring choice all land
        // there.
        return runCli(QStringList{"--home", m_home.path()} + args, input);
    }

    QString stored(const SettingKey &key)
    {
        // A fresh store each call, so it reads what the last run wrote to settings.ini.
        return SettingsStore(m_home.filePath(QStringLiteral("settings.ini"))).text(key);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(SecretService::available(), "run this test through keyring-session");
        m_server = std::make_unique<DovecotServer>(QStringLiteral("bob"), QStringLiteral("s3cret pw"));
        QVERIFY2(m_server->start({"From: a@example.org\nSubject: hi\n\nHello.\n"}),
                 qPrintable(m_server->errorString()));
        qputenv("VEXILO_CA_FILE", m_server->certificateFile().toLocal8Bit());
    }

    void theAccountsPasswordGoesIntoTheKeyringAndChecksUseIt()
    {
        CliResult r =
            cli({"account", "1", "--server", m_server->address(), "--user", "bob", "--password-stdin"},
                "s3cret pw\n");
        QCOMPARE(r.status, 0);
        QCOMPARE(r.err, QString());
        // A keyring answered at the first save: it is chosen.
        QCOMPARE(stored(Keys::UseKeyring), QStringLiteral("1"));
        // An empty text here means no password was written to the file.
        QCOMPARE(stored(Keys::passwd(1)), QString());

        r = cli({"accounts"});
        QCOMPARE(r.out, "1\t1\t*\t" + m_server->address() + "\tbob\n");
        r = cli({"accounts", "--long"});
        QCOMPARE(r.out, "1\t1\t*\t" + m_server->address() + "\tbob\tkeyring\tpop3\n");

        r = cli({"check"});
        QCOMPARE(r.status, 0);
        // The subject "hi" in the output shows the keyring's password logged in.
        QVERIFY2(r.out.contains(QLatin1String("\thi")), qPrintable(r.out + r.err));

        // Changing the account without a new password keeps its password
        // in the keyring.
        r = cli({"account", "1", "--server", m_server->address(), "--user", "bob", "--no-check"});
        QCOMPARE(r.status, 0);
        QCOMPARE(stored(Keys::passwd(1)), QString());
        QCOMPARE(cli({"check", "--mailbox", "1"}).status, 0);
    }

    // Last: the keyring stays locked for the rest of the session.
    void aLockedKeyringGivesTheReasonAndNoLogin()
    {
        // Counting logins before and after proves the check stopped without ever reaching the
        // server.
        const int logins = m_server->logText().count(QLatin1String("Login: user=<bob>"));
        QVERIFY(SecretService::lockLoginKeyring());
        const CliResult r = cli({"check"});
        QCOMPARE(r.status, 1);
        QVERIFY2(
            r.err.contains(QLatin1String("The desktop keyring did not give the password for mailbox 1: ")),
            qPrintable(r.err));
        QCOMPARE(m_server->logText().count(QLatin1String("Login: user=<bob>")), logins);
        QFile log(m_home.filePath(QStringLiteral("logfile.txt")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("ERROR The desktop keyring did not give the password for mailbox 1"));
    }
};

QTEST_GUILESS_MAIN(TestCliKeyring)
#include "tst_cli_keyring.moc"
