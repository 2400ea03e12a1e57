/*
 * Drives the command line end to end against a real Dovecot. init gives every slot a fresh server
 * holding the four Mailbox messages, a fresh home, and the same subject rule and known-spammer
 * list. The tests cover the listing and marks a check prints, the header cache reused across runs,
 * logging, deletion, the failure texts, and exit codes: 2 for a usage error, 1 for a failure. They
 * also cover visiting every mailbox with --all, a settings save that races a check, mailbox locks
 * and the instance guard. The cli, writeFile and m_home helpers come from CliHome.
 */
#include "CliRun.h"
#include "DovecotServer.h"
#include "classify/SpamSettings.h"
#include "cli/Cli.h"
#include "core/FileLock.h"
#include "core/InstanceGuard.h"
#include "pop3/Pop3HeaderCache.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

QByteArray message(const QByteArray &from, const QByteArray &subject,
                   const QByteArray &to = "bob@example.org")
{
    return "From: " + from + "\nTo: " + to + "\nSubject: " + subject +
           "\nDate: Mon, 1 Jun 2026 10:00:00 +0000\nMessage-ID: <" + subject.toHex() +
           "@example.org>\n\nHello.\n";
}

// In server order. The check marks these 1, 0, 2 and 1, one message for each rule the setup
// exercises.
const QList<QByteArray> Mailbox = {
    message("Ann <ann@example.org>", "lunch"),
    message("x@spam.test", "cheap offer"),
    message("Known <k@known.test>", "hello again"),
    message("carl@example.net", "minutes"),
};

} // namespace

// The command line end to end against a real Dovecot.
class TestCliMailbox : public QObject, CliHome
{
    Q_OBJECT

    std::unique_ptr<DovecotServer> m_server;

    // Takes one tab-separated field from each line; empty lines and lines starting with a space
    // are left out. For a line "1\t0\t…\tcheap offer", index 1 gives "0" and index 6 the subject.
    QStringList column(const QString &out, int index)
    {
        QStringList values;
        for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts))
            if (!line.startsWith(u' '))
                values << line.section(u'\t', index, index);
        return values;
    }

private Q_SLOTS:
    void init()
    {
        // Fixed so the printed output does not depend on the machine's locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_server = std::make_unique<DovecotServer>(QStringLiteral("bob"), QStringLiteral("s3cret pw"));
        QVERIFY2(m_server->start(Mailbox), qPrintable(m_server->errorString()));
        qputenv("VEXILO_CA_FILE", m_server->certificateFile().toLocal8Bit());
        // A new home per slot, so no settings, log or header cache carries over.
        m_home = std::make_unique<QTemporaryDir>();
        // A subject rule, a known spammer; the account's protective rule
        // comes from the account command.
        writeFile("subj.lst", "6,2\r\n1,1,Contains\r\n2,1,offer\r\n3,1,No\r\n4,1,Yes\r\n5,1,0\r\n");
        writeFile("known.lst", "k@known.test\r\n");
    }

    void accountThenCheckListsTheMailbox()
    {
        CliResult r =
            cli({"account", "1", "--server", m_server->address(), "--user", "bob", "--password-stdin"},
                "s3cret pw\r\nignored second line\n");
        QCOMPARE(r.status, 0);
        QCOMPARE(r.err, QString());

        r = cli({"accounts"});
        QCOMPARE(r.out, "1\t1\t*\t" + m_server->address() + "\tbob\n");
        // The listing never shows the password.
        QVERIFY(!r.out.contains(QLatin1String("s3cret")));

        r = cli({"check"});
        QCOMPARE(r.status, 0);
        QCOMPARE(column(r.out, 6), (QStringList{"lunch", "cheap offer", "hello again", "minutes"}));
        // The guessed protective rule questions; the subject rule deletes;
        // the known spammer gets the black check.
        QCOMPARE(column(r.out, 1), (QStringList{"1", "0", "2", "1"}));
        QVERIFY(r.out.startsWith("1\t1\t"));

        QFile log(m_home->filePath("logfile.txt"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray record =
            "MAIL CHECK 4 msg(s) for \"bob\" on server " + m_server->address().toUtf8() + " at ";
        QVERIFY(log.readAll().startsWith(record));
        QFile subjects(m_home->filePath("subj.lst"));
        QVERIFY(subjects.open(QIODevice::ReadOnly));
        QVERIFY(subjects.readAll().contains("5,1,1\r\n")); // the hit count was saved
    }

    void checkAgainFetchesNoHeaderItHasSeenAndMarksAfresh()
    {
        QCOMPARE(cli({"account", "1", "--server", m_server->address(), "--user", "bob", "--password-stdin"},
                     "s3cret pw\n")
                     .status,
                 0);
        CliResult r = cli({"check"});
        QCOMPARE(r.status, 0);
        // QTRY waits until all four headers have been fetched with TOP, one per message.
        QTRY_COMPARE(m_server->topsServed(), 4);
        QVERIFY(QDir(m_home->filePath("header-cache")).exists());

        // The next run is a new process: nothing in memory, the cache on disk.
        Pop3HeaderCache::shared().setFolder(QString());
        // A rule changed since: it applies at once to the kept headers.
        writeFile("subj.lst", "6,2\r\n1,1,Contains\r\n2,1,lunch\r\n3,1,No\r\n4,1,Yes\r\n5,1,0\r\n");
        m_server->addMessage(message("dan@example.net", "agenda"));
        r = cli({"check"});
        QCOMPARE(r.status, 0);
        QCOMPARE(column(r.out, 6), (QStringList{"lunch", "cheap offer", "hello again", "minutes", "agenda"}));
        // The rule now matches "lunch", so lunch turns 0 and cheap offer falls back to 1, although
        // both headers come from the cache.
        QCOMPARE(column(r.out, 1), (QStringList{"0", "1", "2", "1", "1"}));
        // The wait lets a late TOP be counted; only the new "agenda" message is fetched.
        QTest::qWait(300);
        QCOMPARE(m_server->topsServed(), 5); // the new message's only
    }

    void aLogPathBlankedOnPurposeWritesNoLog()
    {
        QCOMPARE(cli({"account", "1", "--server", m_server->address(), "--user", "bob", "--password-stdin"},
                     "s3cret pw\n")
                     .status,
                 0);
        // An empty Logfile setting, rather than a missing one, turns logging off.
        SettingsStore(m_home->filePath("settings.ini")).setText(Keys::Logfile, QString());
        QCOMPARE(cli({"check"}).status, 0);
        QVERIFY(!QFile::exists(m_home->filePath("logfile.txt")));
    }

    void checkDeleteRemovesExactlyTheMarkedMessages()
    {
        QCOMPARE(cli({"account", "2", "--server", m_server->address(), "--user", "bob", "--password-stdin"},
                     "s3cret pw\n")
                     .status,
                 0);
        CliResult r = cli({"check", "--mailbox", "2", "--delete"});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.contains("There were 2 messages deleted\n"), qPrintable(r.out));
        // Keeps what follows the deletion line: the listing of what is left.
        const QString after = r.out.section(QStringLiteral("There were 2 messages deleted\n"), 1);
        QCOMPARE(column(after, 6), (QStringList{"lunch", "minutes"}));
        const QList<QByteArray> left = m_server->messages();
        // The two messages marked 0 and 2 are deleted; lunch and minutes stay, in their order.
        QCOMPARE(left.size(), 2);
        QVERIFY(left[0].contains("Subject: lunch"));
        QVERIFY(left[1].contains("Subject: minutes"));

        QFile log(m_home->filePath("logfile.txt"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = log.readAll().split('\n');
        QCOMPARE(std::count_if(lines.begin(), lines.end(),
                               [](const QByteArray &l) { return l.startsWith("DELETE SPAM on "); }),
                 2);
        // The log ends lines with CRLF, so splitting at LF leaves the "\r".
        QVERIFY(lines.contains("   Subject: cheap offer\r"));

        r = cli({"accounts"});
        QVERIFY(r.out.startsWith("2\t1\t-\t"));
        r = cli({"check", "--mailbox", "2", "--delete"});
        QCOMPARE(r.status, 0);
        // A second run deletes nothing, because neither message left carries a deleting mark.
        QVERIFY(r.out.endsWith("There were 0 messages deleted\n"));
    }

    void failuresUseTheWindowsTexts_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("text");
        // An empty server means the fixture's own server. Port 1 on localhost has nothing
        // listening, so the connection is refused.
        QTest::newRow("wrong password") << ""
                                        << "wrong"
                                        << "Unable to connect to your mailbox - \"bob\".";
        QTest::newRow("refused") << "127.0.0.1:1"
                                 << "s3cret pw"
                                 << "Unable to connect to your remote POP Server";
    }
    void failuresUseTheWindowsTexts()
    {
        QFETCH(QString, server);
        QFETCH(QString, password);
        QFETCH(QString, text);
        const QString address = server.isEmpty() ? m_server->address() : server;
        // The account itself saves with status 0; the failure has to show in the check.
        QCOMPARE(cli({"account", "1", "--server", address, "--user", "bob", "--password-stdin"},
                     password.toUtf8() + "\n")
                     .status,
                 0);
        const CliResult r = cli({"check"});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(text), qPrintable(r.err));
    }

    void accountRefusesAnIncompleteAccountAndWritesNothing()
    {
        const CliResult r = cli({"account", "3", "--server", "pop.example.org", "--user", "carl"});
        QCOMPARE(r.status, 1);
        // Without a password nothing is saved, not even an empty settings.ini.
        QCOMPARE(r.err, QStringLiteral("Mailbox 3 - there is no password set\n"));
        QVERIFY(!QFile::exists(m_home->filePath("settings.ini")));
        QCOMPARE(cli({"accounts"}).out, QString());
        // Mailbox 13 is a usage error (status 2), not a failure.
        QCOMPARE(cli({"account", "13", "--server", "x", "--user", "y"}).status, 2);
        // Mailbox 5 was never set, so the check asks for a user name.
        const CliResult empty = cli({"check", "--mailbox", "5"});
        QCOMPARE(empty.status, 1);
        QCOMPARE(empty.err, QStringLiteral("You need to enter your e-mail username in the settings.\n"));
        QCOMPARE(cli({"check", "--bogus"}).status, 2);
    }

    // The visit of every ticked mailbox for cron: mailbox 1 (bob, the
    // fixture's), 2 with a wrong password, 3 (carl); 4 ticked but without a
    // user name is passed over without a word.
    void checkAllVisitsEveryTickedMailboxAndGoesOnAfterAFailure()
    {
        DovecotServer third(QStringLiteral("carl"), QStringLiteral("pw3"));
        QVERIFY2(third.start({message("x@spam.test", "another offer"), message("d@example.org", "notes")}),
                 qPrintable(third.errorString()));
        QTemporaryDir certs;
        // Both servers must be trusted in the same run, through the file made in the temporary
        // folder.
        QVERIFY(DovecotServer::trustAll({m_server.get(), &third}, certs.filePath(QStringLiteral("ca.pem"))));
        const auto account = [this](const char *n, const QString &server, const char *user, const char *pw) {
            QCOMPARE(cli({"account", n, "--server", server, "--user", user, "--password-stdin"}, pw).status,
                     0);
        };
        account("1", m_server->address(), "bob", "s3cret pw\n");
        account("2", m_server->address(), "bob", "wrong\n");
        account("3", third.address(), "carl", "pw3\n");
        SettingsStore(m_home->filePath("settings.ini"))
            .setText(Keys::server(4), QStringLiteral("pop.example.org"));

        CliResult r = cli({"check", "--all"});
        // One mailbox failed, so the whole visit ends with status 1, although the others were
        // checked.
        QCOMPARE(r.status, 1);
        const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
        // Four lines come from mailbox 1 and two from mailbox 3; mailbox 2 writes only to stderr.
        QCOMPARE(lines.size(), 6);
        for (int i = 0; i < lines.size(); ++i)
            QVERIFY2(lines[i].startsWith(i < 4 ? "1\t" : "3\t"), qPrintable(lines[i]));
        // After the prefix, each line is what check --mailbox N prints.
        QCOMPARE(lines[4].section(u'\t', 1), cli({"check", "--mailbox", "3"}).out.section(u'\n', 0, 0));
        // A single error line, for mailbox 2 alone.
        QVERIFY2(r.err.startsWith("Mailbox 2: ") && r.err.count(u'\n') == 1, qPrintable(r.err));
        QVERIFY(r.err.contains("Unable to connect to your mailbox - \"bob\"."));

        r = cli({"check", "--all", "--delete"});
        QCOMPARE(r.status, 1);
        // Mailbox 1 loses cheap offer and hello again; mailbox 3 loses "another offer" to the
        // subject rule.
        QVERIFY(r.out.contains("1\tThere were 2 messages deleted\n"));
        QVERIFY(r.out.contains("3\tThere were 1 messages deleted\n"));
        QCOMPARE(m_server->messages().size(), 2);
        QCOMPARE(third.messages().size(), 1);

        // --all and --mailbox together are a usage error.
        QCOMPARE(cli({"check", "--all", "--mailbox", "1"}).status, 2);
    }

    // The window (or a user's command) saves a rule and a counter while a
    // timed check waits for the server: the check's later save keeps both.
    void aCheckKeepsWhatAnotherProgramSavedWhileItRan()
    {
        QCOMPARE(cli({"account", "1", "--server", m_server->address(), "--user", "bob", "--password-stdin"},
                     "s3cret pw\n")
                     .status,
                 0);
        bool savedMeanwhile = false;
        // The timer fires only once the check's run spins the event loop while it waits for the
        // server. The other program therefore reads and saves between the check's read and its
        // save.
        QTimer::singleShot(0, [&] {
            SpamSettings other(m_home->path());
            QCOMPARE(other.readSettings(), QString());
            QCOMPARE(other.gridSubject().cell(1, 5), QStringLiteral("0")); // the check has not saved yet
            other.gridSubject().appendRule({{}, "Contains", "newsletter", "No", "Yes", "0"});
            other.bumpNonAscii();
            QCOMPARE(other.Savesettings(), QString());
            savedMeanwhile = true;
        });
        const CliResult r = cli({"check"});
        QCOMPARE(r.status, 0);
        QVERIFY(savedMeanwhile);

        SpamSettings after(m_home->path());
        QCOMPARE(after.readSettings(), QString());
        // Row 1 keeps its word and gets the check's hit. Row 2 is the other program's rule, and
        // the count from bumpNonAscii is 1: the check merged both saves instead of overwriting
        // them.
        QCOMPARE(after.gridSubject().cell(1, 2), QStringLiteral("offer"));
        QCOMPARE(after.gridSubject().cell(1, 5), QStringLiteral("1")); // the check's hit
        QCOMPARE(after.gridSubject().cell(2, 2), QStringLiteral("newsletter"));
        QCOMPARE(after.options().asciiCount, QStringLiteral("1"));
    }

    void aMailboxAnotherProgramChecksIsPassedBy()
    {
        QCOMPARE(cli({"account", "1", "--server", m_server->address(), "--user", "bob", "--password-stdin"},
                     "s3cret pw\n")
                     .status,
                 0);
        // The lock the test holds stands for another program checking mailbox 1.
        const FileLock held(FileLock::mailboxLock(m_home->path(), 1), FileLock::Mode::Try);
        QVERIFY(held.isLocked());
        CliResult r = cli({"check", "--delete"});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.out, QString());
        // For a single mailbox the lock is a failure: status 1 and no listing.
        QCOMPARE(r.err, QStringLiteral("Mailbox 1 is being checked by another Vexilo\n"));
        // A visit of every mailbox passes it by without failing.
        r = cli({"check", "--all"});
        // With --all the same text comes with the mailbox prefix, and the exit is still 0.
        QCOMPARE(r.status, 0);
        QCOMPARE(r.err, QStringLiteral("Mailbox 1: Mailbox 1 is being checked by another Vexilo\n"));
        // No header was fetched and no message was deleted.
        QCOMPARE(m_server->topsServed(), 0);
        QCOMPARE(m_server->messages().size(), Mailbox.size());
    }

    void refusesWhileTheWindowProgramRuns()
    {
        // Claiming the instance as the window program would makes both the check and the account
        // command refuse with status 1.
        InstanceGuard window(m_home->path());
        QVERIFY(window.claim());
        for (const QStringList &args : {QStringList{"check"}, QStringList{"account", "1", "--server", "x",
                                                                          "--user", "y", "--no-check"}}) {
            const CliResult r = cli(args);
            QCOMPARE(r.status, 1);
            QCOMPARE(r.err, QStringLiteral("Vexilo is running\n"));
        }
    }
};

QTEST_GUILESS_MAIN(TestCliMailbox)
#include "tst_cli_mailbox.moc"
