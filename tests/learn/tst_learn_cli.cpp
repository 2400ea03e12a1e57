/*
 * Drives the command-line program through runCli with its own --home folder per test, and checks
 * the exit status, standard output and error text. Fixtures are written to disk as Maildir
 * folders, mbox files and single .eml files. learn, score, classify, learn --stats and learn
 * --forget then run in sequence against one home, so each call sees the store the earlier ones
 * left. Status 0 is success, 1 is a read or store failure after which the rest still runs, and 2
 * is a rejected command line with usage text.
 */
#include "LearnFixtures.h"

#include "../cli/CliRun.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace LearnFixtures;

namespace {

// Missing parent folders are made first. A failing QVERIFY returns only from this helper, so the
// calling test keeps running with the failure already recorded.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A Maildir with messages in cur and new, and a file in tmp that is not
// delivered yet.
void makeMaildir(const QString &dir, int first, int count, bool spam)
{
    // Odd indexes go to cur and even ones to new; count 5 puts 0, 2 and 4 in new and 1 and 3 in
    // cur. The tmp file is not a delivered message, so a learn run over the folder must count just
    // the count messages.
    for (int i = 0; i < count; ++i)
        writeFile(dir + (i % 2 ? "/cur/" : "/new/") + QString::number(first + i) + ".host:2,S",
                  spam ? spamBytes(first + i) : hamBytes(first + i));
    writeFile(dir + "/tmp/partial", "Subject: not yet\r\n");
}

// Each message gets an mbox "From " separator line before it and a blank line after it, and its
// CRLF line ends become LF.
QByteArray mbox(int first, int count, bool spam)
{
    QByteArray out;
    for (int i = first; i < first + count; ++i)
        out += "From sender@example.org Sun Dec 13 01:00:00 2026\n" +
               (spam ? spamBytes(i) : hamBytes(i)).replace("\r\n", "\n") + "\n";
    return out;
}

} // namespace

class TestLearnCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void learnsFromMaildirMboxAndFilesAndCounts()
    {
        QTemporaryDir dir;
        const QString home = dir.filePath("home");
        // These 5 Maildir messages plus the 4 in spam.mbox give the 9 spam counted below; the tmp
        // file adds nothing.
        makeMaildir(dir.filePath("Maildir"), 0, 5, true);
        writeFile(dir.filePath("spam.mbox"), mbox(100, 4, true));
        writeFile(dir.filePath("mail/a/one.eml"), hamBytes(1));
        writeFile(dir.filePath("mail/b/two.mbox"), mbox(2, 3, false));
        // The message under the hidden folder must not be read. The --ham run counts one.eml plus
        // the 3 messages of two.mbox, 4 in all.
        writeFile(dir.filePath("mail/.hidden/three.eml"), hamBytes(9));

        CliResult r =
            runCli({"--home", home, "learn", "--spam", dir.filePath("Maildir"), dir.filePath("spam.mbox")});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QStringLiteral(
                            "Learned 9 messages as spam: 9 new, 0 moved from wanted, 0 learned before\n"));
        r = runCli({"--home", home, "learn", "--ham", dir.filePath("mail")});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QStringLiteral(
                            "Learned 4 messages as wanted: 4 new, 0 moved from spam, 0 learned before\n"));
        // The same mbox again as wanted: moved.
        r = runCli({"--home", home, "learn", "--ham", dir.filePath("spam.mbox")});
        QCOMPARE(r.out, QStringLiteral(
                            "Learned 4 messages as wanted: 0 new, 4 moved from spam, 0 learned before\n"));

        r = runCli({"--home", home, "learn", "--stats"});
        QCOMPARE(r.status, 0);
        // spam 5 is the 9 learned less the 4 moved, and wanted 8 is the 4 learned plus the 4
        // moved. The token count after it is not checked.
        QVERIFY2(r.out.startsWith(QStringLiteral("spam\t5\nwanted\t8\ntokens\t")), qPrintable(r.out));

        r = runCli({"--home", home, "learn", "--forget"});
        QCOMPARE(r.status, 0);
        r = runCli({"--home", home, "learn", "--stats"});
        // After --forget, the message counts and the token count are all zero.
        QCOMPARE(r.out, QStringLiteral("spam\t0\nwanted\t0\ntokens\t0\n"));
    }

    void anUnreadablePathIsReportedAndTheRestLearned()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("one.eml"), spamBytes(1));
        const CliResult r = runCli({"--home", dir.filePath("home"), "learn", "--spam",
                                    dir.filePath("missing.eml"), dir.filePath("one.eml")});
        // The missing path gives status 1 and an error line, yet the readable file is still
        // learned and reported on standard output.
        QCOMPARE(r.status, 1);
        QVERIFY(r.err.contains("cannot read"));
        QVERIFY(r.out.startsWith("Learned 1 messages as spam"));
    }

    void scoreWritesOneLinePerMessageAndNeverLearns()
    {
        QTemporaryDir dir;
        const QString home = dir.filePath("home");
        writeFile(dir.filePath("probe/a.eml"), spamBytes(900));
        writeFile(dir.filePath("probe/b.mbox"), mbox(900, 1, false));
        // With no trained store, each line shows "-" in place of a score. Lines are numbered 1 and
        // 2 in file order, and the run must not create learn.db.
        CliResult r = runCli({"--home", home, "score", dir.filePath("probe")});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QStringLiteral("1\t-\t%1\n2\t-\t%2\n")
                            .arg(dir.filePath("probe/a.eml"), dir.filePath("probe/b.mbox")));
        QVERIFY(!QFile::exists(home + "/learn.db")); // scoring made no store

        // 50 messages of each kind reach the training minimum. Their numbers 0..49 do not include
        // the probe's 900.
        makeMaildir(dir.filePath("spam"), 0, 50, true);
        makeMaildir(dir.filePath("ham"), 0, 50, false);
        QCOMPARE(runCli({"--home", home, "learn", "--spam", dir.filePath("spam")}).status, 0);
        QCOMPARE(runCli({"--home", home, "learn", "--ham", dir.filePath("ham")}).status, 0);
        r = runCli({"--home", home, "score", dir.filePath("probe")});
        QCOMPARE(r.status, 0);
        // A score line is the index, then a score with exactly three decimals, then the path.
        static const QRegularExpression line(QStringLiteral(R"(^(\d+)\t(\d\.\d{3})\t(.+)$)"));
        const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        const auto spam = line.match(lines.at(0)), ham = line.match(lines.at(1));
        QVERIFY2(spam.hasMatch() && ham.hasMatch(), qPrintable(r.out));
        QVERIFY(spam.captured(2).toDouble() > 0.9);
        QVERIFY(ham.captured(2).toDouble() < 0.1);

        // classify applies the score and, like score, learns nothing.
        const QString before = runCli({"--home", home, "learn", "--stats"}).out;
        // classify --explain must leave the store as it found it, which the stats taken before and
        // after compare.
        r = runCli({"--home", home, "classify", "--explain", dir.filePath("probe/a.eml")});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.startsWith("1\t1\t"), qPrintable(r.out));
        QVERIFY(r.out.contains("Question :  Learned score "));
        QCOMPARE(runCli({"--home", home, "learn", "--stats"}).out, before);
    }

    void aDamagedStoreIsReported()
    {
        QTemporaryDir dir;
        const QString home = dir.filePath("home");
        // 4096 'z' bytes are not a readable store. score and --stats exit with 1, classify still
        // exits 0 and marks without the score, and --forget replaces the file so --stats works
        // again.
        writeFile(home + "/learn.db", QByteArray(4096, 'z'));
        writeFile(dir.filePath("a.eml"), spamBytes(1));
        CliResult r = runCli({"--home", home, "score", dir.filePath("a.eml")});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains("cannot be read"), qPrintable(r.err));
        r = runCli({"--home", home, "learn", "--stats"});
        QCOMPARE(r.status, 1);
        r = runCli({"--home", home, "classify", dir.filePath("a.eml")});
        QCOMPARE(r.status, 0); // marked without the score
        QVERIFY(r.err.contains("without the learned score"));
        r = runCli({"--home", home, "learn", "--forget"});
        QCOMPARE(r.status, 0);
        QCOMPARE(runCli({"--home", home, "learn", "--stats"}).status, 0);
    }

    // Each row must be rejected with status 2 and usage text. The rows cover no kind or two kinds,
    // no path, a path after --forget, an unknown option, and score with no path or with an option.
    void wrongCommandLines_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no choice") << QStringList{"learn", "x"};
        QTest::newRow("two choices") << QStringList{"learn", "--spam", "--ham", "x"};
        QTest::newRow("no path") << QStringList{"learn", "--spam"};
        QTest::newRow("path after forget") << QStringList{"learn", "--forget", "x"};
        QTest::newRow("unknown option") << QStringList{"learn", "--wanted", "x"};
        QTest::newRow("score without path") << QStringList{"score"};
        QTest::newRow("score option") << QStringList{"score", "--train", "x"};
    }
    void wrongCommandLines()
    {
        QFETCH(QStringList, arguments);
        QTemporaryDir dir;
        const CliResult r = runCli(QStringList{"--home", dir.path()} + arguments);
        QCOMPARE(r.status, 2);
        QVERIFY(r.err.contains("Usage:"));
    }
};

QTEST_GUILESS_MAIN(TestLearnCli)
#include "tst_learn_cli.moc"
