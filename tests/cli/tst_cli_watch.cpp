/*
 * Runs `vexilo-cli watch` as a separate process against a Dovecot server and follows its standard
 * output and error as they grow. init() starts the server with three messages, writes a subject
 * list and makes mailbox 1 an IMAP mailbox on it. Each test starts a Watch, then polls the
 * collected text through rows(), outHas() or errHas() until the expected lines appear. Messages
 * added on the server meanwhile stand for arrivals. endWatch() sends SIGTERM and checks, from the
 * server's log, that every IMAP session of the test user logged out.
 */
#include "CliRun.h"
#include "DovecotServer.h"
#include "DroppingProxy.h"
#include "pop3/Pop3HeaderCache.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The Message-ID is the subject in hex, so each distinct subject gives a distinct ID.
QByteArray message(const QByteArray &from, const QByteArray &subject)
{
    return "From: " + from + "\nTo: bob@example.org\nSubject: " + subject +
           "\nDate: Mon, 1 Jun 2026 10:00:00 +0000\nMessage-ID: <" + subject.toHex() +
           "@example.org>\n\nHello.\n";
}

// Listed as numbers 1 to 3; the expected rows below mark the second with 0 and the other two with
// 1.
const QList<QByteArray> Mailbox = {
    message("Ann <ann@example.org>", "lunch"),
    message("x@spam.test", "cheap offer"),
    message("carl@example.net", "minutes"),
};

// Takes the text after "Subject: " (9 characters) up to the next newline in each stored message;
// message() always writes both.
QStringList subjects(const DovecotServer &server, const QString &folder)
{
    QStringList out;
    for (const Maildir::Message &m : server.stored(folder)) {
        const qsizetype at = m.content.indexOf("Subject: ");
        out << QString::fromUtf8(m.content.mid(at + 9, m.content.indexOf('\n', at) - at - 9));
    }
    return out;
}

// The message lines of a listing: (mailbox,) number, mark and subject.
QStringList rows(const QString &out)
{
    // Other lines, such as move summaries, are dropped. An 8-field line keeps fields 0, 1, 2 and
    // 7, so a row for the second message under --all becomes "1 2 0 cheap offer"; a 7-field line
    // keeps fields 0, 1 and 6.
    QStringList values;
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() == 8) // led by the mailbox number under --all
            values << fields.at(0) + u' ' + fields.at(1) + u' ' + fields.at(2) + u' ' + fields.at(7);
        else if (fields.size() == 7)
            values << fields.at(0) + u' ' + fields.at(1) + u' ' + fields.at(6);
    }
    return values;
}

} // namespace

// `vexilo-cli watch` on IMAP mailboxes of a real Dovecot: the listing as
// `check` prints it, arrivals as they come, moves, a connection that drops
// and comes back, and a polite end on SIGTERM.
class TestCliWatch : public QObject, CliHome
{
    Q_OBJECT

    std::unique_ptr<DovecotServer> m_server;

    // The CLI's own log in the temporary home; a missing file reads as empty.
    QByteArray logText()
    {
        QFile log(m_home->filePath("logfile.txt"));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

    // Appends the test user's name and takes the password on standard input; the command must
    // print no error and exit 0.
    void setAccount(int n, const QStringList &args)
    {
        const CliResult r = cli(QStringList{"account", QString::number(n)} + args +
                                    QStringList{"--user", "bob", "--password-stdin"},
                                "s3cret pw\n");
        QCOMPARE(r.err, QString());
        QCOMPARE(r.status, 0);
    }

    // The watch as its own process, so SIGTERM reaches it as it would.
    struct Watch
    {
        QProcess process;
        QString out, err;
        // Appends only what arrived since the last call, so out and err hold everything written so
        // far.
        void read()
        {
            out += QString::fromUtf8(process.readAllStandardOutput());
            err += QString::fromUtf8(process.readAllStandardError());
        }
    };
    // The watch gets the same --home as the in-process cli() runs, so both share settings and log.
    void startWatch(Watch &w, const QStringList &args)
    {
        w.process.start(QStringLiteral(VEXILO_CLI_BINARY),
                        QStringList{"--home", m_home->path(), "watch"} + args);
        QVERIFY(w.process.waitForStarted());
    }
    // Reads fresh output first, so a QTRY loop around this sees text that arrives later; errHas
    // does the same for standard error.
    static bool outHas(Watch &w, const QString &text)
    {
        w.read();
        return w.out.contains(text);
    }
    static bool errHas(Watch &w, const QString &text)
    {
        w.read();
        return w.err.contains(text);
    }
    void endWatch(Watch &w)
    {
        // Only server log lines written from here on are looked at, so logouts from earlier
        // sessions do not count.
        const qsizetype before = m_server->logText().size();
        w.process.terminate(); // SIGTERM
        // The event loop runs meanwhile: a proxy in this process passes the goodbyes on.
        QTRY_COMPARE_WITH_TIMEOUT(w.process.state(), QProcess::NotRunning, 20000);
        w.read();
        QCOMPARE(w.process.exitStatus(), QProcess::NormalExit);
        // Exit code 0 with a normal exit: SIGTERM ends the watch as a clean run.
        QCOMPARE(w.process.exitCode(), 0);
        // Every session said goodbye, the check's and the watching one's.
        QTRY_VERIFY_WITH_TIMEOUT(m_server->logText().mid(before).count(QLatin1String("Logged out")) >= 2,
                                 5000);
        // After the signal, any line about the test user's IMAP sessions must be a logout, so no
        // session ended another way.
        for (const QString &line : m_server->logText().mid(before).split(u'\n'))
            QVERIFY2(!line.contains(QLatin1String("imap(bob)")) || line.contains(QLatin1String("Logged out")),
                     qPrintable(line));
    }

private Q_SLOTS:
    void init()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The header cache is shared in this process; emptying its folder and entries keeps an
        // earlier test's state out.
        Pop3HeaderCache::shared().setFolder(QString());
        Pop3HeaderCache::shared().clear();
        m_server = std::make_unique<DovecotServer>(QStringLiteral("bob"), QStringLiteral("s3cret pw"));
        QVERIFY2(m_server->start(Mailbox), qPrintable(m_server->errorString()));
        qputenv("VEXILO_CA_FILE", m_server->certificateFile().toLocal8Bit());
        m_home = std::make_unique<QTemporaryDir>();
        writeFile("subj.lst", "6,2\r\n1,1,Contains\r\n2,1,offer\r\n3,1,No\r\n4,1,Yes\r\n5,1,0\r\n");
        // Mailbox 1 is the real server's IMAP mailbox; a test may point it elsewhere.
        setAccount(1, {"--imap", "--server", m_server->imapAddress()});
    }

    void arrivalsAreListedAndMarkedAsTheyCome_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("listing");
        QTest::addColumn<QStringList>("arrivals");
        QTest::addColumn<QStringList>("inbox");
        // Rows read as number, mark and subject; both offers are marked 0 and the rest 1, in the
        // listing and among arrivals alike.
        QTest::newRow("listing only")
            << QStringList{} << QStringList{"1 1 lunch", "2 0 cheap offer", "3 1 minutes"}
            << QStringList{"4 1 agenda", "5 0 another offer"}
            << QStringList{"lunch", "cheap offer", "minutes", "agenda", "another offer"};
        // Each line led by the mailbox number, as check --all leads it.
        QTest::newRow("--all") << QStringList{"--all"}
                               << QStringList{"1 1 1 lunch", "1 2 0 cheap offer", "1 3 1 minutes"}
                               << QStringList{"1 4 1 agenda", "1 5 0 another offer"}
                               << QStringList{"lunch", "cheap offer", "minutes", "agenda", "another offer"};
        // The listing, the move and the list after it, as check --delete
        // prints them; then arrivals numbered on from that list.
        QTest::newRow("--delete") << QStringList{"--delete"}
                                  << QStringList{"1 1 lunch", "2 0 cheap offer", "3 1 minutes", "1 1 lunch",
                                                 "2 1 minutes"}
                                  << QStringList{"3 1 agenda", "4 0 another offer"}
                                  << QStringList{"lunch", "minutes", "agenda"};
    }
    void arrivalsAreListedAndMarkedAsTheyCome()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, listing);
        QFETCH(QStringList, arrivals);
        QFETCH(QStringList, inbox);
        // Only the --delete row moves mail to Junk.
        const bool remove = args.contains(QStringLiteral("--delete"));
        Watch w;
        startWatch(w, args);
        // The comma operator reads new output before each comparison, so each retry compares the
        // latest text.
        QTRY_COMPARE_WITH_TIMEOUT((w.read(), rows(w.out)), listing, 20000);
        // Delivered right after the listing: whether before the IDLE or
        // during it, each is screened once.
        QVERIFY(m_server->addMessage(QStringLiteral("INBOX"), message("dan@example.net", "agenda")));
        // The first arrival must be listed on its own before the second is delivered.
        QTRY_COMPARE_WITH_TIMEOUT((w.read(), rows(w.out)), listing + arrivals.mid(0, 1), 10000);
        QVERIFY(m_server->addMessage(QStringLiteral("INBOX"), message("y@spam.test", "another offer")));
        QTRY_COMPARE_WITH_TIMEOUT((w.read(), rows(w.out)), listing + arrivals, 10000);
        if (remove) {
            // Once at the start, once for the arrival.
            QTRY_COMPARE_WITH_TIMEOUT((w.read(), w.out.count(QLatin1String("moved to Junk\n"))), 2, 10000);
            // The summary follows the last arrival's row, so it reports that arrival's move.
            QVERIFY2(w.out.endsWith(QLatin1String("another offer\nThere were 1 messages moved to Junk\n")),
                     qPrintable(w.out));
            QCOMPARE(subjects(*m_server, QStringLiteral("Junk")),
                     (QStringList{"cheap offer", "another offer"}));
        }
        // In the --delete row the two offers are gone from INBOX and the other three remain.
        QCOMPARE(subjects(*m_server, QStringLiteral("INBOX")), inbox);

        // The watched mailbox is not another program's to screen meanwhile.
        QTRY_VERIFY(
            cli({"check"}).err.contains(QLatin1String("Mailbox 1 is being checked by another Vexilo")));

        endWatch(w);
        QCOMPARE(w.err, QString());
        // Each screening is a check in the log, as a timed visit is.
        QVERIFY2(logText().count("MAIL CHECK 1 msg(s)") >= 1, logText().constData());
    }

    void aDroppedConnectionComesBackWithLogRecords()
    {
        // A proxy in this process forwards to the server's IMAP port and can cut all its
        // connections at once.
        DroppingProxy proxy(m_server->imapPort());
        QVERIFY(proxy.listen());
        setAccount(1, {"--server", proxy.address()});
        Watch w;
        startWatch(w, {});
        // The check's connection, then the watching one's.
        QTRY_COMPARE_WITH_TIMEOUT(proxy.connections(), 2, 20000);
        // Both connections are counted before the cut, so the watching one is among those dropped.
        proxy.dropAll();
        QTRY_VERIFY_WITH_TIMEOUT(
            errHas(w, QStringLiteral("The connection that watches for new mail dropped")), 5000);
        // This message arrives while nothing watches, so it must be found once the watch is back.
        QVERIFY(m_server->addMessage(QStringLiteral("INBOX"), message("dan@example.net", "agenda")));
        // The first wait is a few seconds.
        QTRY_VERIFY_WITH_TIMEOUT(errHas(w, QStringLiteral("New mail is watched again\n")), 20000);
        // Row 4 marked 1: numbered after the three from init(), and screened after the
        // reconnection.
        QTRY_VERIFY_WITH_TIMEOUT(outHas(w, QStringLiteral("4\t1\t")), 10000);
        endWatch(w);
        const QByteArray log = logText();
        // The drop and the recovery are logged once each.
        QCOMPARE(log.count("ERROR New mail is not watched: "), 1);
        QCOMPARE(
            log.count(QByteArray("NOTE New mail is watched again FOR bob ON " + proxy.address().toUtf8())),
            1);
        // The statistics read the log as before.
        const CliResult stats = cli({"stats"});
        QCOMPARE(stats.err, QString());
        QCOMPARE(stats.status, 0);
    }

    void mailboxesThatCannotBeWatched_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");
        QTest::addColumn<QString>("out");
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << "unexpected argument --bogus"
                                        << "";
        QTest::newRow("--all with --mailbox")
            << QStringList{"--all", "--mailbox", "1"} << 2 << "--all and --mailbox exclude each other"
            << "";
        QTest::newRow("mailbox out of range") << QStringList{"--mailbox", "13"} << 2 << "1 to 12"
                                              << "";
        QTest::newRow("POP3") << QStringList{"--mailbox", "2"} << 1 << "A POP3 mailbox cannot be watched"
                              << "";
        // Listed as check lists it, then left: the server offers no IDLE.
        QTest::newRow("no IDLE") << QStringList{"--mailbox", "3"} << 1 << "does not offer IDLE"
                                 << "1\t1\t";
        QTest::newRow("--all: none of them")
            << QStringList{"--all"} << 1 << "Mailbox 2: A POP3 mailbox cannot be watched"
            << "3\t1\t1\t";
    }
    void mailboxesThatCannotBeWatched()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, err);
        QFETCH(QString, out);
        // A second server with IDLE hidden from its capabilities: an IMAP mailbox that cannot be
        // watched.
        DovecotServer plain(QStringLiteral("bob"), QStringLiteral("s3cret pw"));
        plain.hideImapCapabilities({QStringLiteral("IDLE")});
        QVERIFY2(plain.start({message("eve@example.net", "news")}), qPrintable(plain.errorString()));
        const QString ca = m_home->filePath("ca.pem");
        // Mailboxes 2 and 3 are checked in one run, so both servers must be trusted together.
        QVERIFY(DovecotServer::trustAll({m_server.get(), &plain}, ca));
        // With mailbox 1 left out of checking, only 2 (POP3) and 3 (no IDLE) are checked, so --all
        // finds none to watch.
        setAccount(1, {"--no-check"});
        setAccount(2, {"--pop3", "--server", m_server->address(), "--check"});
        setAccount(3, {"--imap", "--server", plain.imapAddress(), "--check"});
        const CliResult r = cli(QStringList{"watch"} + args);
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
        // An empty expected output requires none at all; otherwise it must appear, such as
        // "1\t1\t" for mailbox 3's single message, marked 1.
        QVERIFY2(out.isEmpty() ? r.out.isEmpty() : r.out.contains(out), qPrintable(r.out));
        QCOMPARE(r.status, status);
    }
};

QTEST_GUILESS_MAIN(TestCliWatch)
#include "tst_cli_watch.moc"
