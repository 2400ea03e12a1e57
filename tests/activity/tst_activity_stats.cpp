/*
 * Tests the reading side of the activity log: StampReader taking a stamp apart, ActivityLogReader
 * turning log bytes into LogRecords, and ActivityStats tallying those records. Most tests pass
 * bytes through readBytes, which wraps them in an in-memory buffer, so damaged input never needs a
 * file. One test writes a real file with ActivityLog and reads it back, tying the writer's format
 * to the reader's. The default locale is US English because the stamps in the data are written in
 * that form.
 */
#include "activity/ActivityLog.h"
#include "activity/ActivityLogReader.h"
#include "activity/ActivityStats.h"
#include "activity/StampReader.h"
#include "core/RecordingMessages.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The log reader, the stamps it takes apart and the tallies over what it read.
class TestActivityStats : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The buffer's size is passed as the total. A status other than Ok only warns, so callers
    // still get whatever records were filled, which may be none.
    static LogRecords readBytes(const QByteArray &bytes)
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        LogRecords records;
        ActivityLogReader reader;
        const auto status = reader.read(buffer, bytes.size(), records);
        if (status != ActivityLogReader::Status::Ok)
            qWarning("read failed");
        return records;
    }

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Each row gives the whole stamp, the date and time text expected, and the dates parsed from
    // them. The rows show a leading day name being dropped and the time text being the last word
    // plus any AM or PM; an unreadable part stays as text but parses to an invalid QDate or QTime.
    void stampIsTakenApartAsWritten_data()
    {
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<QString>("dateText");
        QTest::addColumn<QString>("timeText");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        const QDate d(2003, 3, 18);
        QTest::newRow("12-hour") << "Tue 3/18/2003 9:05 PM"
                                 << "3/18/2003"
                                 << "9:05 PM" << d << QTime(21, 5);
        // A narrow no-break space before PM must split the same way as an ordinary space.
        QTest::newRow("narrow space before PM") << QString("Tue 3/18/2003 9:05\u202FPM") << "3/18/2003"
                                                << QString("9:05\u202FPM") << d << QTime(21, 5);
        QTest::newRow("24-hour") << "Tue 3/18/2003 21:05"
                                 << "3/18/2003"
                                 << "21:05" << d << QTime(21, 5);
        QTest::newRow("date with spaces") << "Tue 18 Mar 2003 09:30"
                                          << "18 Mar 2003"
                                          << "09:30" << d << QTime(9, 30);
        QTest::newRow("ISO date") << "Tue 2003-03-18 0:00"
                                  << "2003-03-18"
                                  << "0:00" << d << QTime(0, 0);
        QTest::newRow("no day name") << "3/18/2003 9:05 AM"
                                     << "3/18/2003"
                                     << "9:05 AM" << d << QTime(9, 5);
        QTest::newRow("empty") << ""
                               << ""
                               << "" << QDate() << QTime();
        // With only one word after the day name, that word becomes the time and the date text is
        // empty.
        QTest::newRow("one word after the day") << "Tue garbage"
                                                << ""
                                                << "garbage" << QDate() << QTime();
        QTest::newRow("unreadable date") << "Tue 99/99/2003 9:05 PM"
                                         << "99/99/2003"
                                         << "9:05 PM" << QDate() << QTime(21, 5);
    }

    void stampIsTakenApartAsWritten()
    {
        QFETCH(QString, stamp);
        StampReader reader;
        const LogStamp s = reader.read(stamp);
        QTEST(s.dateText, "dateText");
        QTEST(s.timeText, "timeText");
        QTEST(s.date, "date");
        QTEST(s.time, "time");
    }

    void recordsWrittenByTheLogAreReadBack()
    {
        const QString path = m_dir.filePath(QStringLiteral("written.txt"));
        RecordingMessages messages;
        ActivityLog log(messages);
        log.setPath(path);
        log.setClock([] { return QDateTime(QDate(2003, 3, 18), QTime(21, 5)); });
        // The mailbox holds quotes of its own; see what comes back below.
        log.writeMailCheck(5, QStringLiteral("Ann \"at\" home"), QStringLiteral("pop.example.org"));
        log.writeError(QStringLiteral("timed out"), QStringLiteral("ann"), QStringLiteral("pop.example.org"));
        log.writeModeChange(true);
        QVERIFY(log.OpenLogFile());
        // This subject begins with "MAIL CHECK", yet the reader still counts only two checks.
        log.writeDeletion({QStringLiteral("MAIL CHECK 9 msg(s) in the subject"),
                           QStringLiteral("Spam@Example.COM"), QStringLiteral("Spam King"),
                           QStringLiteral("1234"), QStringLiteral("3/18/2003")},
                          QStringLiteral("pop.example.org"), QStringLiteral("ann"));
        // A message moved to Junk is a deletion as well; where it went is
        // a line the reader passes over.
        log.writeDeletion({QStringLiteral("moved"), QStringLiteral("a@b.test"), {}, QStringLiteral("9"), {},
                           QStringLiteral("Junk")},
                          QStringLiteral("imap.example.org"), QStringLiteral("ann"));
        log.writeMailCheck(2, QStringLiteral("ann"), QStringLiteral("imap.example.org"));
        log.CloseLogFile();

        LogRecords records;
        QCOMPARE(ActivityLogReader().readFile(path, records), ActivityLogReader::Status::Ok);
        // Two checks, the one for 5 messages and the last one for 2; the subject line did not add
        // a third.
        QCOMPARE(records.checks.size(), 2);
        QCOMPARE(records.checks.last().count, 2);
        const CheckRecord &c = records.checks.first();
        QCOMPARE(c.count, 5);
        // Only the text up to the first quote inside the mailbox comes back: `Ann "at" home` gives
        // "Ann".
        QCOMPARE(c.mailbox, QStringLiteral("Ann"));
        QCOMPARE(c.server, QStringLiteral("pop.example.org"));
        QCOMPARE(c.when.date, QDate(2003, 3, 18));
        QCOMPARE(c.when.time, QTime(21, 5));
        QCOMPARE(records.deletions.size(), 2);
        // The domain is the part of the address after '@'.
        QCOMPARE(records.deletions.last().domain, QStringLiteral("b.test"));
        QCOMPARE(records.deletions.last().size, QStringLiteral("9"));
        const DeletionRecord &d = records.deletions.first();
        QCOMPARE(d.server, QStringLiteral("pop.example.org"));
        QCOMPARE(d.mailbox, QStringLiteral("ann"));
        QCOMPARE(d.size, QStringLiteral("1234"));
        // The sender is lower-cased, with the address and the real name joined by one space.
        QCOMPARE(d.sender, QStringLiteral("spam@example.com spam king"));
        QCOMPARE(d.domain, QStringLiteral("example.com"));
        QCOMPARE(d.when.date, QDate(2003, 3, 18));
    }

    // Each row gives the bytes, the expected numbers of checks and deletions, and the expected
    // list of distinct mailboxes in order of first appearance.
    void damagedLogGivesWhatCanBeRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("checks");
        QTest::addColumn<int>("deletions");
        QTest::addColumn<QStringList>("mailboxes");
        const QByteArray check =
            "MAIL CHECK 3 msg(s) for \"ann\" on server pop.a at Tue 3/18/2003 9:05 PM\r\n";
        const QByteArray deletion =
            "DELETE SPAM on Tue 3/18/2003 9:06 PM\r\n   Server:  pop.a Mailbox: ann\r\n"
            "   Subject: hi\r\n   Sender:  x@y.com X\r\n   Size:    12  Date: today\r\n";
        QTest::newRow("0-byte file") << QByteArray() << 0 << 0 << QStringList();
        // A bare marker with no other fields still counts as a record, and its mailbox is the
        // empty string.
        QTest::newRow("too few fields")
            << QByteArray("MAIL CHECK 4\nDELETE SPAM\n") << 1 << 1 << QStringList{""};
        // Extra quoted values and words are passed over; the mailbox is the first quoted value.
        QTest::newRow("too many fields")
            << QByteArray(
                   "MAIL CHECK 3 msg(s) for \"ann\" \"x\" on server a b c at Tue 3/18/2003 9:05 PM x y\n")
            << 1 << 0 << QStringList{"ann"};
        QTest::newRow("cut last line")
            << check + "MAIL CHECK 4 msg(s) for \"bob\" on ser" << 2 << 0 << QStringList{"ann", "bob"};
        // A deletion missing its last three lines still counts, and the check that follows is not
        // swallowed into it.
        QTest::newRow("deletion cut short, next record kept")
            << QByteArray("DELETE SPAM on Tue 3/18/2003 9:06 PM\r\n   Server:  pop.a Mailbox: ann\r\n") +
                   check
            << 1 << 1 << QStringList{"ann"};
        QTest::newRow("deletion at the end of the file")
            << check + "DELETE SPAM on Tue" << 1 << 1 << QStringList{"ann"};
        const QByteArray nul(1, '\0');
        // NUL bytes survive into the mailbox as QChar(0); a line with no stamp still counts as a
        // check.
        QTest::newRow("NUL bytes") << "MAIL CHECK 2 msg(s) for \"a" + nul + "b\" on" + nul + " server x at " +
                                          nul + "\n" + check
                                   << 2 << 0 << QStringList{"a" + QString(QChar(0)) + "b", "ann"};
        // Bytes that are not valid UTF-8 are read as windows-1252, giving the same mailbox as the
        // UTF-8 row below.
        QTest::newRow("invalid UTF-8 read as windows-1252")
            << QByteArray("MAIL CHECK 1 msg(s) for \"j\xe9r\xf4me\" on server x at Tue 3/18/2003 9:05 PM\n")
            << 1 << 0 << QStringList{QString::fromUtf8("jérôme")};
        QTest::newRow("UTF-8")
            << QByteArray("MAIL CHECK 1 msg(s) for \"jérôme\" on server x at Tue 3/18/2003 9:05 PM\n") << 1
            << 0 << QStringList{QString::fromUtf8("jérôme")};
        // A count that is not a number drops the whole line, leaving only the check after it.
        QTest::newRow("count not a number")
            << QByteArray("MAIL CHECK x msg(s) for \"a\" on server x at now\n") + check << 1 << 0
            << QStringList{"ann"};
        // Lone CRs and bare LFs both end lines; the empty lines they make give no records.
        QTest::newRow("lone CRs and bare LFs")
            << QByteArray("\r\r\n\n") + check + deletion + "\r" << 1 << 1 << QStringList{"ann"};
        // "ANN" matches "ann", so the mailbox list keeps only the first spelling: three checks,
        // two mailboxes.
        QTest::newRow("mailboxes compared without case")
            << check + QByteArray(check).replace("\"ann\"", "\"ANN\"") +
                   QByteArray(check).replace("ann", "bob")
            << 3 << 0 << QStringList{"ann", "bob"};
        QTest::newRow("random bytes")
            << QByteArray::fromHex("00ff10fe0d0a0dff80c0c1f5") << 0 << 0 << QStringList();
        // A 50 MB line before the records does not stop what follows from being read.
        QTest::newRow("50 MB line") << QByteArray(50 * 1024 * 1024, 'M') + "\n" + check + deletion << 1 << 1
                                    << QStringList{"ann"};
        // The marker at the end of the huge line gives no record; only the check after it counts.
        QTest::newRow("50 MB line ending in a record marker")
            << QByteArray(50 * 1024 * 1024, ' ') + "MAIL CHECK 7 msg(s)\n" + check << 1 << 0
            << QStringList{"ann"};
    }

    void damagedLogGivesWhatCanBeRead()
    {
        QFETCH(QByteArray, bytes);
        const LogRecords records = readBytes(bytes);
        QTEST(int(records.checks.size()), "checks");
        QTEST(int(records.deletions.size()), "deletions");
        QTEST(records.mailboxes, "mailboxes");
    }

    // A path that does not exist gives Missing, while a folder, which exists but cannot be read as
    // a file, gives CannotOpen.
    void missingAndUnreadableFilesAreTold()
    {
        LogRecords records;
        ActivityLogReader reader;
        QCOMPARE(reader.readFile(m_dir.filePath(QStringLiteral("none.txt")), records),
                 ActivityLogReader::Status::Missing);
        QCOMPARE(reader.readFile(m_dir.path(), records), ActivityLogReader::Status::CannotOpen);
        QCOMPARE(ActivityLogReader::errorText(ActivityLogReader::Status::Missing),
                 QStringLiteral("The activity log file does not exist!  Either you have cleared/deleted the "
                                "activity log or you have not yet begun to use Vexilo."));
        QCOMPARE(ActivityLogReader::errorText(ActivityLogReader::Status::CannotOpen),
                 QStringLiteral("Could not open Activity log file for reading!"));
    }

    void progressReachesTheSizeAndCanStopTheReading()
    {
        QByteArray bytes;
        // About 75 bytes × 40000 lines is roughly 3 MB, enough for progress to be reported more
        // than once.
        for (int i = 0; i < 40000; ++i)
            bytes += "MAIL CHECK 1 msg(s) for \"ann\" on server pop.a at Tue 3/18/2003 9:05 PM\r\n";
        QList<qint64> seen;
        ActivityLogReader reader;
        reader.setProgress([&](qint64 done, qint64 total) {
            seen << done;
            // Returning true lets the reading go on; here it does so only while the reported total
            // is the buffer's size.
            return total == bytes.size();
        });
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        LogRecords records;
        QCOMPARE(reader.read(buffer, bytes.size(), records), ActivityLogReader::Status::Ok);
        QCOMPARE(records.checks.size(), 40000);
        QVERIFY(seen.size() > 1);
        // Reported positions never go back, and the last one is exactly the size.
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
        QCOMPARE(seen.last(), qint64(bytes.size()));

        // A callback that returns false stops the reading.
        reader.setProgress([](qint64, qint64) { return false; });
        buffer.seek(0);
        QCOMPARE(reader.read(buffer, bytes.size(), records), ActivityLogReader::Status::Cancelled);
        // records still held 40000 checks from the first read, so the cancelled read must have
        // emptied them rather than leaving a partial result.
        QVERIFY(records.checks.isEmpty());
    }

    void topTenRanksByCountThenTextDescending()
    {
        QStringList texts;
        // s00 appears once, s01 twice and so on up to s11, twelve times.
        for (int i = 0; i < 12; ++i)
            for (int n = 0; n <= i; ++n)
                texts << QStringLiteral("s%1").arg(i, 2, 10, QLatin1Char('0'));
        // Fourteen empty strings would rank third, yet they are not among the results, so empty
        // texts are not ranked.
        texts << QString() << QString() << QString() << QString() << QString() << QString() << QString()
              << QString() << QString() << QString() << QString() << QString() << QString() << QString();
        texts << QStringList(10001, QStringLiteral("many")) << QStringList(9999, QStringLiteral("fewer"));
        texts << QStringLiteral("tie-a") << QStringLiteral("tie-b");
        const QList<RankedText> top = ActivityStats::topTen(texts);
        QCOMPARE(top.size(), 10);
        QCOMPARE(top.at(0), (RankedText{10001, QStringLiteral("many")}));
        QCOMPARE(top.at(1), (RankedText{9999, QStringLiteral("fewer")}));
        // The order runs many (10001), fewer (9999), s11 (12), s10 (11), and down to s04 (5) in
        // tenth place.
        QCOMPARE(top.at(2), (RankedText{12, QStringLiteral("s11")}));
        QCOMPARE(top.at(9), (RankedText{5, QStringLiteral("s04")}));
        const QList<RankedText> ties = ActivityStats::topTen({"tie-a", "tie-b", "tie-c"});
        // On equal counts the text sorts descending, so tie-c comes before tie-b and tie-a.
        QCOMPARE(ties.first().text, QStringLiteral("tie-c"));
    }

    void previousMonthsAndDays_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("months");
        QTest::addColumn<QDate>("start");
        // A day past the end of the target month is clamped to that month's last day: 31 March
        // less one month is 28 February, or the 29th in a leap year.
        QTest::newRow("31 March less one month") << QDate(2026, 3, 31) << 1 << QDate(2026, 2, 28);
        QTest::newRow("leap year") << QDate(2024, 3, 31) << 1 << QDate(2024, 2, 29);
        QTest::newRow("into last year") << QDate(2026, 1, 15) << 1 << QDate(2025, 12, 15);
        QTest::newRow("twelve months") << QDate(2026, 12, 12) << 12 << QDate(2025, 12, 12);
    }

    void previousMonthsAndDays()
    {
        QFETCH(QDate, today);
        QFETCH(int, months);
        QTEST(ActivityStats::monthsBack(today, months), "start");
        // One day before 1 March 2026 is 28 February, since 2026 is not a leap year.
        QCOMPARE(ActivityStats::daysBack(QDate(2026, 3, 1), 1), QDate(2026, 2, 28));
    }

    void unreadableDatesCountAtTheCurrentMoment()
    {
        // The first stamp can be neither a date nor a time, so that record is placed at the moment
        // passed to compute.
        const QByteArray log = "MAIL CHECK 2 msg(s) for \"ann\" on server a at Tue 99/99/99 25:99\n"
                               "MAIL CHECK 3 msg(s) for \"ann\" on server a at Tue 3/18/2003 9:05 PM\n";
        const LogRecords records = readBytes(log);
        const QDateTime now(QDate(2026, 12, 12), QTime(10, 40)); // a Saturday
        StatsFilter filter;
        filter.end = now;
        ActivityTallies t = ActivityStats::compute(records, filter, now);
        QCOMPARE(t.checkRows, (QList<qsizetype>{0, 1}));
        // Slot 6 falls on now's Saturday; its tally comes from the undated record alone, since the
        // dated one is a Tuesday at 21:05.
        QCOMPARE(t.byDayOfWeek[6], (Tally{1, 2, 0}));
        // 10:40 falls in half-hour slot 10 × 2 + 1 = 21; 21:05 would be slot 42.
        QCOMPARE(t.byHalfHour[21], (Tally{1, 2, 0}));
        // Points follow file order, so the undated record's point at now's date comes first.
        QCOMPARE(t.checksPerDay, (QList<DayPoint>{{now.date(), 1}, {QDate(2003, 3, 18), 1}}));
        // Before the moment the window was opened, such a record is out of range.
        filter.end = now.addSecs(-1);
        t = ActivityStats::compute(records, filter, now);
        QCOMPARE(t.checkRows, (QList<qsizetype>{1}));
    }

    void dayByDayGroupsRunsOfEqualDates()
    {
        QByteArray log;
        for (const char *day : {"3/18/2003", "3/18/2003", "3/19/2003", "3/18/2003"})
            log += QByteArray("MAIL CHECK 0 msg(s) for \"a\" on server a at Tue ") + day + " 9:05 PM\n";
        log += "MAIL CHECK 4 msg(s) for \"a\" on server a at Thu 3/20/2003 9:05 PM\n";
        const QDateTime now(QDate(2026, 1, 1), QTime(0, 0));
        StatsFilter filter;
        filter.end = now;
        const ActivityTallies t = ActivityStats::compute(readBytes(log), filter, now);
        // Only neighbouring records with equal dates are merged, so the 18th after the 19th starts
        // a new point; nothing is sorted.
        QCOMPARE(t.checksPerDay, (QList<DayPoint>{{QDate(2003, 3, 18), 2},
                                                  {QDate(2003, 3, 19), 1},
                                                  {QDate(2003, 3, 18), 1},
                                                  {QDate(2003, 3, 20), 1}}));
        // Only the 20th had messages found; days whose count is 0 give no point.
        QCOMPARE(t.foundPerDay, (QList<DayPoint>{{QDate(2003, 3, 20), 4}}));
    }
};

QTEST_GUILESS_MAIN(TestActivityStats)
#include "tst_activity_stats.moc"
