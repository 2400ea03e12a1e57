/*
 * Runs the stats command in process through Cli::run against hand-written activity logs and checks
 * the tab-separated tallies it prints. check() and deletion() build log entries in the log's own
 * layout, and zeroDays() gives the seven empty day lines. Each data row pairs a log and options
 * with lines that must appear. Every run must print 7 day lines, 48 half-hour slot lines, one pie
 * line and the row's number of sender lines: days first from Sunday, slots from midnight, pie
 * last. Missing or unreadable logs and wrong options are checked for status and message.
 */
#include "cli/Cli.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Result
{
    // -1 marks a status that was never set.
    int status = -1;
    QString out, err;
};

// A check line as the log writes it, on 18 March 2003 (a Tuesday) unless told.
QString check(int count, const QString &mailbox = QStringLiteral("ann"),
              const QString &stamp = QStringLiteral("Tue 3/18/2003 9:05 PM"))
{
    // After the count fills %1, the two-string arg fills the lowest remaining markers, %2 and %3,
    // in one pass.
    return QStringLiteral("MAIL CHECK %1 msg(s) for \"%2\" on server pop.example.org at %3\r\n")
        .arg(count)
        .arg(mailbox, stamp);
}

QString deletion(const QString &sender, const QString &mailbox = QStringLiteral("ann"),
                 const QString &stamp = QStringLiteral("Tue 3/18/2003 9:06 PM"))
{
    // An indented five-line entry; only the sender, mailbox and stamp vary, while subject and size
    // are fixed.
    return "DELETE SPAM on " + stamp + "\r\n   Server:  pop.example.org Mailbox: " + mailbox +
           "\r\n   Subject: Offer\r\n   Sender:  " + sender +
           "\r\n   Size:    2048  Date: 3/18/2003 9:00:00 PM\r\n";
}

QStringList zeroDays()
{
    QStringList lines;
    for (const char *day : {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"})
        lines << QStringLiteral("day\t%1\t0\t0\t0").arg(QLatin1String(day));
    return lines;
}

} // namespace

// vexilo-cli stats over logs that show each rule of the statistics.
class TestStatsCommand : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

    Result runCli(const QStringList &arguments)
    {
        Result r;
        QTextStream out(&r.out), err(&r.err);
        // Output and error are captured into strings instead of the process streams.
        r.status = Cli::run(QStringList{"--home", m_home.path()} + arguments, out, err);
        return r;
    }

    void writeLog(const QString &name, const QString &text)
    {
        QFile f(m_home.filePath(name));
        // Truncate, so each data row's log replaces the one before it.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void statsPrintsTheTallies_data()
    {
        QTest::addColumn<QString>("log");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("expected"); // lines that must be printed
        QTest::addColumn<int>("senderLines");

        // For an empty log: zero days, 48 zero slots in half hours from 00:00 to 23:30 (s = 43
        // gives 21:30), and a pie of 0 and 0.
        QStringList empty = zeroDays();
        for (int s = 0; s < 48; ++s)
            empty << QStringLiteral("slot\t%1:%2\t0\t0\t0")
                         .arg(s / 2, 2, 10, QLatin1Char('0'))
                         .arg(s % 2 ? "30" : "00");
        empty << QStringLiteral("pie\t0\t0");
        QTest::newRow("empty log") << QString() << QStringList() << empty << 0;

        // One check of 5 and two deletions at 9:05 and 9:06 PM give 1, 5, 2 for the day and the
        // 21:00 slot; the pie is 5 - 2 = 3 and 2.
        QTest::newRow("one check of 5 and 2 deletions on one day")
            << check(5) + deletion("a@spam.example A") + deletion("b@spam.example") << QStringList()
            << QStringList{"day\tMonday\t0\t0\t0", "day\tTuesday\t1\t5\t2", "slot\t21:00\t1\t5\t2",
                           "domain\t2\tspam.example", "pie\t3\t2"}
            << 2;

        // The trailing space after the address is dropped, so all three deletions count as one
        // sender, and the pie is 3 - 3 = 0 and 3.
        QTest::newRow("a single sender")
            << check(3) + deletion("x@bulk.example ") + deletion("x@bulk.example ") +
                   deletion("x@bulk.example ")
            << QStringList()
            << QStringList{"sender\t3\tx@bulk.example", "domain\t3\tbulk.example", "pie\t0\t3"} << 1;

        // Sender k is deleted k times, 66 deletions in all; only the ten most frequent are
        // printed, so the sender deleted once drops out, while its domain still counts.
        QString eleven = check(100);
        for (int k = 1; k <= 11; ++k)
            for (int n = 0; n < k; ++n)
                eleven += deletion(QStringLiteral("s%1@d%1.example").arg(k, 2, 10, QLatin1Char('0')));
        QTest::newRow("eleven senders: the ten most frequent, most first")
            << eleven << QStringList() << QStringList{"sender\t11\ts11@d11.example", "domain\t2\td02.example"}
            << 10;

        // Addresses differing only in case make one domain with 2, but stay two sender lines,
        // keyed by lower-cased address and name.
        QTest::newRow("one domain under several real names")
            << deletion("bob@Spam.example Bob") + deletion("bob@spam.example Robert") << QStringList()
            << QStringList{"sender\t1\tbob@spam.example robert", "domain\t2\tspam.example"} << 2;

        // The mailbox filter in upper case matches the lower-case name: only the check of 7 and
        // one deletion count, so the pie is 6 and 1.
        QTest::newRow("mailbox filter, any case")
            << check(4, "ann") + check(7, "bob") + deletion("x@y.example", "bob") +
                   deletion("z@y.example", "ann")
            << QStringList{"--mailbox", "BOB"}
            << QStringList{"day\tTuesday\t1\t7\t1", "sender\t1\tx@y.example", "pie\t6\t1"} << 1;

        // A stamp without AM or PM is read as 24-hour: 14:40 falls in the 14:30 slot.
        QTest::newRow("24-hour stamps keep their time of day")
            << check(2, "ann", "Wed 3/19/2003 14:40") + deletion("q@r.example", "ann", "Wed 3/19/2003 14:41")
            << QStringList() << QStringList{"day\tWednesday\t1\t2\t1", "slot\t14:30\t1\t2\t1"} << 1;

        // Only the middle two checks fall in range, 2 + 4 = 6, both in the 09:00 slot.
        QTest::newRow("between two dates, both included")
            << check(1, "ann", "Mon 3/17/2003 9:00 AM") + check(2, "ann", "Tue 3/18/2003 9:00 AM") +
                   check(4, "ann", "Wed 3/19/2003 9:00 AM") + check(8, "ann", "Thu 3/20/2003 9:00 AM")
            << QStringList{"--between", "2003-03-18", "2003-03-19"}
            << QStringList{"day\tMonday\t0\t0\t0",   "day\tTuesday\t1\t2\t0", "day\tWednesday\t1\t4\t0",
                           "day\tThursday\t0\t0\t0", "slot\t09:00\t2\t6\t0",  "pie\t6\t0"}
            << 0;

        // The line with a non-numeric count is skipped, leaving one check of 1.
        QTest::newRow("a count that is not a number is dropped")
            << "MAIL CHECK lots msg(s) for \"ann\" on server a at Tue 3/18/2003 9:05 PM\r\n" + check(1)
            << QStringList() << QStringList{"day\tTuesday\t1\t1\t0"} << 0;
    }

    void statsPrintsTheTallies()
    {
        QFETCH(QString, log);
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, expected);
        writeLog(QStringLiteral("logfile.txt"), log);
        const Result r = runCli(QStringList{"stats"} + arguments);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.status, 0);
        QStringList lines = r.out.split(u'\n');
        // Output ends with a newline, so the split leaves an empty last element, taken off here.
        QCOMPARE(lines.takeLast(), QString());
        for (const QString &line : std::as_const(expected))
            QVERIFY2(lines.contains(line), qPrintable(line + " not in:\n" + r.out));
        QCOMPARE(lines.filter(QRegularExpression("^day\t")).size(), 7);
        QCOMPARE(lines.filter(QRegularExpression("^slot\t")).size(), 48);
        // QTEST compares against the senderLines column of the current row.
        QTEST(int(lines.filter(QRegularExpression("^sender\t")).size()), "senderLines");
        QCOMPARE(lines.filter(QRegularExpression("^pie\t")).size(), 1);
        // The order of the kinds: days from Sunday, slots from midnight, then the rest.
        QVERIFY(lines.at(0).startsWith("day\tSunday\t"));
        QVERIFY(lines.at(7).startsWith("slot\t00:00\t"));
        QVERIFY(lines.last().startsWith("pie\t"));
    }

    void logOptionNamesAnotherFile()
    {
        writeLog(QStringLiteral("logfile.txt"), check(1));
        writeLog(QStringLiteral("other.txt"), check(9));
        const Result r = runCli({"stats", "--log", m_home.filePath(QStringLiteral("other.txt"))});
        QCOMPARE(r.status, 0);
        // Only the other file's check of 9 is counted.
        QVERIFY(r.out.contains("day\tTuesday\t1\t9\t0\n"));
    }

    void failuresAndWrongUsage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing log")
            << QStringList{"--log", "/nonexistent/log.txt"} << 1
            << "The activity log file does not exist!  Either you have cleared/deleted the "
               "activity log or you have not yet begun to use Vexilo.\n";
        QTest::newRow("a folder as log")
            << QStringList{"--log", "/"} << 1 << "Could not open Activity log file for reading!\n";
        // Wrong command lines exit with 2; logs that cannot be read exit with 1.
        QTest::newRow("one date") << QStringList{"--between", "2003-03-18"} << 2
                                  << "--between needs two dates";
        QTest::newRow("not a date") << QStringList{"--between", "2003-02-30", "2003-03-01"} << 2
                                    << "--between takes two dates as YYYY-MM-DD";
        QTest::newRow("short date") << QStringList{"--between", "2003-3-1", "2003-03-01"} << 2
                                    << "--between takes two dates as YYYY-MM-DD";
        QTest::newRow("no name") << QStringList{"--mailbox"} << 2 << "--mailbox needs a name";
        QTest::newRow("unknown option") << QStringList{"--pie"} << 2 << "unknown option --pie";
    }

    void failuresAndWrongUsage()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const Result r = runCli(QStringList{"stats"} + arguments);
        QTEST(r.status, "status");
        // The message may come with or without the command's prefix.
        QVERIFY2(r.err.startsWith(error) || r.err.startsWith("vexilo-cli stats: " + error),
                 qPrintable(r.err));
        QCOMPARE(r.out, QString());
    }
};

QTEST_GUILESS_MAIN(TestStatsCommand)
#include "tst_stats_command.moc"
