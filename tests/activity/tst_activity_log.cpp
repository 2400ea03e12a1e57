/*
 * Tests the activity log writer against files in a temporary folder, reading each file back line
 * by line and comparing exact text. Every log comes from makeLog with one fixed clock, so each
 * record's stamp is known in advance. Whatever the logs report goes to one RecordingMessages
 * collector, emptied before each test, so a test can check which error was raised or that none
 * was. The naming test calls the static applyNamingRule directly and touches no file.
 */
#include "activity/ActivityLog.h"
#include "core/RecordingMessages.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestActivityLog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Shared by every log this object makes, which is why init must empty it before each test.
    RecordingMessages m_messages;

    // Drops one trailing CR LF before splitting, so a file whose lines all end in CR LF gives one
    // entry per line and no empty last entry; a file that cannot be opened gives an empty list.
    static QStringList linesOf(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QString text = QString::fromUtf8(f.readAll());
        if (text.endsWith(QLatin1String("\r\n")))
            text.chop(2);
        return text.split(QStringLiteral("\r\n"));
    }

    // Every record gets the same moment, Tuesday 18 March 2003 at 21:05, so expected lines can be
    // written out in full.
    std::unique_ptr<ActivityLog> makeLog(const QString &path)
    {
        auto log = std::make_unique<ActivityLog>(m_messages);
        log->setPath(path);
        log->setClock([] { return QDateTime(QDate(2003, 3, 18), QTime(21, 5)); });
        return log;
    }

private Q_SLOTS:
    // The expected date text "Tue 3/18/2003" is the US English form, so the default locale is
    // pinned before any test runs.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void init() { m_messages.clear(); }

    void oneLineRecordsHaveTheirExactForm()
    {
        const QString path = m_dir.filePath(QStringLiteral("records.txt"));
        auto log = makeLog(path);
        log->writeMailCheck(0, QStringLiteral("ann"), QStringLiteral("pop.example.org"));
        log->writeError(QStringLiteral("Operation timed out"), QStringLiteral("ann"),
                        QStringLiteral("pop.example.org"));
        log->writeModeChange(true);
        log->writeModeChange(false);
        // None of these four writes called OpenLogFile, and the log is not left open after them.
        QVERIFY(!log->isOpen());
        // The time part comes from the same locale's short time format, so the comparison does not
        // hard-code its spacing.
        const QString stamp = QStringLiteral("Tue 3/18/2003 ") +
                              QLocale().toString(QTime(21, 5), QLocale().timeFormat(QLocale::ShortFormat));
        QCOMPARE(linesOf(path),
                 (QStringList{"MAIL CHECK 0 msg(s) for \"ann\" on server pop.example.org at " + stamp,
                              "ERROR Operation timed out FOR ann ON pop.example.org AT " + stamp,
                              "Automatic mode enabled at " + stamp, "Automatic mode disabled at " + stamp}));
    }

    void deletionRunAppendsFiveLinesPerMessage()
    {
        const QString path = m_dir.filePath(QStringLiteral("deletions.txt"));
        auto log = makeLog(path);
        // Deletions are written only while the log is open, so this call is needed before the
        // loop.
        QVERIFY(log->OpenLogFile());
        for (int i = 0; i < 3; ++i)
            log->writeDeletion({QStringLiteral("Win\r\nMAIL CHECK 9"), QStringLiteral("x@spam.test"),
                                i == 0 ? QString() : QStringLiteral("X"), QStringLiteral("1234"),
                                QStringLiteral("3/18/2003 9:00 PM")},
                               QStringLiteral("pop.example.org"), QStringLiteral("ann"));
        log->CloseLogFile();
        const QStringList lines = linesOf(path);
        // Three messages of five lines each: 3 × 5 = 15.
        QCOMPARE(lines.size(), 15);
        for (int i = 0; i < 15; i += 5)
            QVERIFY(lines[i].startsWith(QLatin1String("DELETE SPAM on ")));
        QCOMPARE(lines[1], QStringLiteral("   Server:  pop.example.org Mailbox: ann"));
        // The CR and LF in the subject each become a space, so the subject cannot begin a line the
        // reader would take as a MAIL CHECK record.
        QCOMPARE(lines[2], QStringLiteral("   Subject: Win  MAIL CHECK 9")); // cannot forge a record
        QCOMPARE(lines[3], QStringLiteral("   Sender:  x@spam.test "));      // no real name: ends in a space
        QCOMPARE(lines[4], QStringLiteral("   Size:    1234  Date: 3/18/2003 9:00 PM"));
    }

    void deletionIsWrittenOnlyWhileTheLogIsOpen()
    {
        const QString path = m_dir.filePath(QStringLiteral("closed.txt"));
        auto log = makeLog(path);
        log->writeDeletion({}, QStringLiteral("s"), QStringLiteral("u"));
        QVERIFY(!QFile::exists(path));
    }

    // A null string and a string of only blanks and control characters both count as no path.
    void blankPathLogsNothing_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("empty") << QString();
        QTest::newRow("blanks") << QStringLiteral(" \r\n\b ");
    }
    void blankPathLogsNothing()
    {
        QFETCH(QString, path);
        auto log = makeLog(path);
        log->writeMailCheck(1, QStringLiteral("u"), QStringLiteral("s"));
        // A blank path makes OpenLogFile fail, and nothing is reported for it.
        QVERIFY(!log->OpenLogFile());
        QVERIFY(m_messages.entries().isEmpty());
    }

    void missingFolderIsCreatedOnTheFirstRecord()
    {
        // Neither folder a nor b exists yet; the first record must create both.
        const QString path = m_dir.filePath(QStringLiteral("a/b/log->txt"));
        auto log = makeLog(path);
        log->writeMailCheck(2, QStringLiteral("u"), QStringLiteral("s"));
        QCOMPARE(linesOf(path).size(), 1);
        log->writeMailCheck(3, QStringLiteral("u"), QStringLiteral("s"));
        QCOMPARE(linesOf(path).size(), 2); // appended, across opens
    }

    void uncreatableFolderIsReported()
    {
        // A plain file named "file" stands where a folder is needed, so creating "file/sub" has to
        // fail.
        QFile blocker(m_dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString folder = m_dir.filePath(QStringLiteral("file/sub"));
        auto log = makeLog(folder + QStringLiteral("/log->txt"));
        log->writeMailCheck(2, QStringLiteral("u"), QStringLiteral("s"));
        // The message quotes the folder, not the file, with two spaces before "Logging".
        QCOMPARE(
            m_messages.texts(Messages::Kind::Error),
            QStringList{"Unable to create directory = \"" + folder + "\"  Logging will not take place."});
        QVERIFY(!log->isOpen());
    }

    void namingRule_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("rule");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("name");
        // Month gives the month's short name and a two-digit year; Quarter gives Q, the quarter
        // (November is 4, April is 2) and the year. The folder is kept and only the name is
        // replaced, even when the path ends in a slash or has no folder.
        QTest::newRow("as is") << "/logs/logfile.txt" << int(LogNaming::AsIs) << QDate(2003, 3, 1)
                               << "/logs/logfile.txt";
        QTest::newRow("March") << "/logs/logfile.txt" << int(LogNaming::Month) << QDate(2003, 3, 1)
                               << "/logs/Mar03.txt";
        QTest::newRow("November quarter")
            << "/logs/logfile.txt" << int(LogNaming::Quarter) << QDate(2003, 11, 5) << "/logs/Q4_03.txt";
        QTest::newRow("April quarter")
            << "/logs/" << int(LogNaming::Quarter) << QDate(2003, 4, 30) << "/logs/Q2_03.txt";
        QTest::newRow("no folder") << "logfile.txt" << int(LogNaming::Month) << QDate(2026, 12, 12)
                                   << "Dec26.txt";
    }
    void namingRule()
    {
        QFETCH(QString, path);
        QFETCH(int, rule);
        QFETCH(QDate, today);
        QFETCH(QString, name);
        QCOMPARE(ActivityLog::applyNamingRule(path, LogNaming(rule), today), name);
    }
};

QTEST_GUILESS_MAIN(TestActivityLog)
#include "tst_activity_log.moc"
