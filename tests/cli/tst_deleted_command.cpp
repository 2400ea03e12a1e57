/*
 * Checks kept copies of deleted mail through the CLI. A check with --delete against a Dovecot
 * server keeps a copy of each message it deletes, and the deleted command lists, exports and
 * purges those copies. init() starts the server with four messages and writes a subject list and a
 * known-senders list. Some tests fill a KeptMail store directly and run the CLI on its folder
 * through cli_in(). Other tests confirm that nothing is deleted when no copy can be kept, that 0
 * keep days deletes without copies, and that bad command lines exit with 2.
 */
#include "CliRun.h"
#include "DovecotServer.h"
#include "cli/Cli.h"
#include "mailbox/KeptMail.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every message ends with a line that begins with a dot, so an export shows whether the
// dot-stuffing of the transfer was undone.
QByteArray message(const QByteArray &from, const QByteArray &subject)
{
    return "From: " + from + "\nTo: bob@example.org\nSubject: " + subject +
           "\nDate: Mon, 1 Jun 2026 10:00:00 +0000\nMessage-ID: <" + subject.toHex() +
           "@example.org>\n\nHello.\n.a line that begins with a dot\n";
}

// Listed as 1 to 4; the deletion run removes the second and third, leaving two on the server.
const QList<QByteArray> Mailbox = {
    message("Ann <ann@example.org>", "lunch"),
    message("Offers <x@spam.test>", "cheap offer"),
    message("Known <k@known.test>", "hello again"),
    message("carl@example.net", "minutes"),
};

QStringList lines(const QString &out)
{
    return out.split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

// Kept deleted mail end to end: a deletion run against a real Dovecot keeps
// what it deletes, and "deleted" lists, exports and purges it.
class TestDeletedCommand : public QObject, CliHome
{
    Q_OBJECT

    std::unique_ptr<DovecotServer> m_server;

    QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }

    // Mailbox 2 rather than 1, so the tests can see that kept copies record the right mailbox
    // number.
    void setUpAccount()
    {
        QCOMPARE(cli({"account", "2", "--server", m_server->address(), "--user", "bob", "--password-stdin"},
                     "pw\n")
                     .status,
                 0);
    }

private Q_SLOTS:
    void init()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_server = std::make_unique<DovecotServer>(QStringLiteral("bob"), QStringLiteral("pw"));
        QVERIFY2(m_server->start(Mailbox), qPrintable(m_server->errorString()));
        qputenv("VEXILO_CA_FILE", m_server->certificateFile().toLocal8Bit());
        m_home = std::make_unique<QTemporaryDir>();
        writeFile("subj.lst", "6,2\r\n1,1,Contains\r\n2,1,offer\r\n3,1,No\r\n4,1,Yes\r\n5,1,0\r\n");
        writeFile("known.lst", "k@known.test\r\n");
    }

    void deletionKeepsExactlyTheDeletedMessagesAndDeletedListsThem()
    {
        setUpAccount();
        CliResult r = cli({"check", "--mailbox", "2", "--delete"});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.contains("There were 2 messages deleted\n"), qPrintable(r.out + r.err));
        // Four messages minus the two deleted.
        QCOMPARE(m_server->messages().size(), 2);

        r = cli({"deleted"});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.err, QString());
        const QStringList listed = lines(r.out);
        QCOMPARE(listed.size(), 2);
        QMap<QString, QStringList> bySubject;
        for (const QString &line : listed) {
            const QStringList f = line.split(u'\t');
            // Field 0 is the id, 1 the time, 2 the mailbox, 3 the size, 4 the sender address, 5
            // the real name and 7 the subject; field 6 only has to be non-empty.
            QCOMPARE(f.size(), 8);
            QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$").match(f[1]).hasMatch(),
                     qPrintable(f[1]));
            QCOMPARE(f[2], QStringLiteral("2"));
            bySubject.insert(f[7], f);
        }
        // QMap keys come sorted, so this holds whatever order the listing used.
        QCOMPARE(bySubject.keys(), QStringList({"cheap offer", "hello again"}));
        const QStringList offer = bySubject.value("cheap offer");
        // The "Offers <...>" From header is split into address and name.
        QCOMPARE(offer[4], QStringLiteral("x@spam.test"));
        QCOMPARE(offer[5], QStringLiteral("Offers"));
        QVERIFY(!offer[6].isEmpty());
        // Newest first: the later deletion has the higher id.
        QVERIFY(listed[0].section(u'\t', 0, 0).toInt() > listed[1].section(u'\t', 0, 0).toInt());

        // The exact bytes the server sent, dot-stuffing removed.
        const QString file = m_home->filePath("offer.eml");
        QCOMPARE(cli({"deleted", "--export", offer[0], file}).status, 0);
        QCOMPARE(readFile(file), DovecotServer::onWire(Mailbox[1]));
        // The size column equals the byte count of that exact text.
        QCOMPARE(offer[3].toLongLong(), DovecotServer::onWire(Mailbox[1]).size());
        // The known sender's message was deleted as well, and its copy exports just as exactly.
        const QString known = bySubject.value("hello again")[0];
        QCOMPARE(cli({"deleted", "--export", known, file}).status, 0);
        QCOMPARE(readFile(file), DovecotServer::onWire(Mailbox[2]));

        QCOMPARE(lines(cli({"deleted", "--mailbox", "2"}).out).size(), 2);
        // A mailbox with no kept mail prints nothing at all.
        QCOMPARE(cli({"deleted", "--mailbox", "1"}).out, QString());
    }

    void exportToStandardOutputAndUnknownIds()
    {
        QTemporaryDir dir;
        KeptMail kept(dir.path());
        KeptMessage m;
        m.mailbox = 1;
        m.subject = QStringLiteral("binary");
        // The explicit length 26 keeps bytes past the NUL, where a plain C string would stop: 19
        // header bytes, 3 raw bytes and " end".
        const QByteArray bytes("Subject: binary\r\n\r\n\x00\xff\x80 end\r\n", 26);
        QCOMPARE(kept.keep(m, bytes), QString());

        // A separate process, so standard output is read as raw bytes and compared byte for byte.
        QProcess cli;
        cli.start(QStringLiteral(VEXILO_CLI_BINARY),
                  {"--home", dir.path(), "deleted", "--export", QString::number(m.id), "-"});
        QVERIFY(cli.waitForFinished(20000));
        QCOMPARE(cli.exitCode(), 0);
        QCOMPARE(cli.readAllStandardOutput(), bytes);

        cli.start(QStringLiteral(VEXILO_CLI_BINARY),
                  {"--home", dir.path(), "deleted", "--export", "99", "-"});
        QVERIFY(cli.waitForFinished(20000));
        QCOMPARE(cli.exitCode(), 1);
        QCOMPARE(cli.readAllStandardError(), QByteArray("No kept message 99\n"));
        QCOMPARE(cli.readAllStandardOutput(), QByteArray());

        // An id that is not a number is reported like an unknown one, and no file is created.
        const CliResult r = cli_in(dir.path(), {"deleted", "--export", "abc", dir.filePath("x")});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, QStringLiteral("No kept message abc\n"));
        QVERIFY(!QFile::exists(dir.filePath("x")));
    }

    void keptFolderThatCannotBeWrittenDeletesNothing()
    {
        setUpAccount();
        // A plain file takes the name the kept folder needs, so no copy can be kept.
        writeFile("deleted", "a file where the folder belongs");
        const CliResult r = cli({"check", "--mailbox", "2", "--delete"});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(
                     "2 marked message(s) were left on the server, because no copy of them could be kept"),
                 qPrintable(r.err));
        QVERIFY(r.out.contains("There were 0 messages deleted\n"));
        // All four messages stay on the server.
        QCOMPARE(m_server->messages(), Mailbox);
        const QByteArray log = readFile(m_home->filePath("logfile.txt"));
        // One error line per marked message, and no deletion record at all.
        QCOMPARE(log.count("ERROR Message "), 2);
        QVERIFY(!log.contains("DELETE SPAM on "));
        QCOMPARE(readFile(m_home->filePath("deleted")), QByteArray("a file where the folder belongs"));
    }

    void keepingSwitchedOffDeletesWithoutCopies()
    {
        setUpAccount();
        // Zero keep days switches copies off entirely.
        QVERIFY(SettingsStore(m_home->filePath("settings.ini")).setInteger(Keys::KeepDeletedDays, 0));
        QVERIFY(cli({"check", "--mailbox", "2", "--delete"}).out.contains("There were 2 messages deleted\n"));
        QVERIFY(!QFile::exists(m_home->filePath("deleted")));
        QCOMPARE(cli({"deleted"}).out, QString());
    }

    void purgeRemovesAllOrWhatIsOlderThanTheDays()
    {
        QTemporaryDir dir;
        KeptMail kept(dir.path());
        const QDateTime now = QDateTime::currentDateTime();
        for (int age : {40, 20, 1}) {
            // The clock only sets each copy's keep time, 40, 20 and 1 days back.
            kept.setClock([&] { return now.addDays(-age); });
            KeptMessage m;
            m.subject = QStringLiteral("aged %1").arg(age);
            QCOMPARE(kept.keep(m, "Subject: x\r\n\r\n"), QString());
        }
        // Purging older than 30 days removes the 40-day copy and prints nothing.
        CliResult r = cli_in(dir.path(), {"deleted", "--purge", "--older-than", "30"});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QString());
        r = cli_in(dir.path(), {"deleted"});
        QCOMPARE(lines(r.out).size(), 2);
        // Newest first: the copy kept 1 day back leads.
        QVERIFY(r.out.startsWith("3\t"));
        // 10 days also removes the 20-day copy, leaving one.
        QCOMPARE(cli_in(dir.path(), {"deleted", "--purge", "--older-than", "10"}).status, 0);
        QCOMPARE(lines(cli_in(dir.path(), {"deleted"}).out).size(), 1);
        // Without --older-than every copy goes.
        QCOMPARE(cli_in(dir.path(), {"deleted", "--purge"}).status, 0);
        QCOMPARE(cli_in(dir.path(), {"deleted"}).out, QString());
    }

    void wrongCommandLinesAreExitTwo_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("mailbox 13") << QStringList{"deleted", "--mailbox", "13"};
        QTest::newRow("older-than alone") << QStringList{"deleted", "--older-than", "3"};
        QTest::newRow("negative days") << QStringList{"deleted", "--purge", "--older-than", "-1"};
        QTest::newRow("export without file") << QStringList{"deleted", "--export", "1"};
        QTest::newRow("export and purge") << QStringList{"deleted", "--export", "1", "f", "--purge"};
        QTest::newRow("stray word") << QStringList{"deleted", "all"};
    }
    void wrongCommandLinesAreExitTwo()
    {
        QFETCH(QStringList, args);
        const CliResult r = cli(args);
        QCOMPARE(r.status, 2);
        // Each usage error starts with the command's name.
        QVERIFY(r.err.startsWith("vexilo-cli deleted: "));
    }

private:
    CliResult cli_in(const QString &home, const QStringList &args)
    {
        return runCli(QStringList{"--home", home} + args);
    }
};

QTEST_GUILESS_MAIN(TestDeletedCommand)
#include "tst_deleted_command.moc"
