/*
 * Tests the classify command, mostly in process through runCli against the fixture data folder and
 * messages, and once each through the built program with QProcess. Each case checks the exit
 * status, what went to each stream, and the tab-separated rows. In those rows the second column is
 * the mark and the third is the listed size. Two cases call ClassifyCommand's listedSize and
 * readMessageFile directly to pin how a message file is sized and how much of its header is kept.
 * initTestCase fixes the time zone and locale first, because the listed dates depend on both.
 */
#include "CliRun.h"
#include "cli/ClassifyCommand.h"
#include "cli/Cli.h"
#include "cli/MessageReader.h"
#include "mail/HeaderBlock.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Fixture data folder passed as --home; the next line is the folder of .eml files to classify.
// Both are built from the VEXILO_FIXTURES macro path.
const QString Home = QStringLiteral(VEXILO_FIXTURES "/classify/home");
const QString Messages = QStringLiteral(VEXILO_FIXTURES "/classify/messages");

// Runs the vexilo-cli program itself with the data folder `home`.
void runExecutable(QProcess &process, const QString &home, const QStringList &arguments)
{
    // The environment is copied from this process and only VEXILO_HOME is added, so the child sees
    // the same system settings as the test.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VEXILO_HOME", home);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VEXILO_CLI_BINARY), arguments);
    // QVERIFY in a helper returns only from the helper: a timeout marks the test failed, but the
    // caller's checks still run on whatever the process left.
    QVERIFY(process.waitForFinished(20000));
}

} // namespace

class TestClassifyCommand : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Dates are listed in local time and in the default locale's short form, as 1/2/2023
        // 10:00:00 AM. Fixing both keeps the expected rows the same on every machine.
        qputenv("TZ", "UTC");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void classifyListsTheFolderInNameOrderWithMarks();
    void explainFollowsEachMessageWithItsReasons();
    void unreadableFileIsReportedAndTheOthersListed();
    void ruleFileThatCannotBeLoadedGivesItsTextAndNoList();
    void missingKnownListIsEmptyAndNothingIsWritten();
    void wrongCommandLineGivesUsage_data();
    void wrongCommandLineGivesUsage();
    void listedSizeCountsBareLineFeedsAsTwoBytes();
    void messageFileIsReadUpToTheEndOfItsHeader_data();
    void messageFileIsReadUpToTheEndOfItsHeader();
    void executableWritesTheListToStandardOutput();
    void ruleFileWithTooFewColumnsStillMarks();
};

void TestClassifyCommand::classifyListsTheFolderInNameOrderWithMarks()
{
    // The folder is given and then one of its own files again. That file is listed twice, as rows
    // 5 and 6, so duplicates are kept and the folder's entries come first in name order.
    const CliResult r = runCli({"--home", Home, "classify", Messages, Messages + "/05-plain.eml"});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.err, QString());
    // Splitting on line feeds leaves an empty last string, so the trailing "" asserts the output
    // ends in a newline. Empty fields stay as nothing between two tabs, and -1 is the mark where
    // no rule matched.
    QCOMPARE(r.out.split(u'\n'),
             QStringList({
                 "1\t9\t130\tfriend@example.org\tFriend\t1/2/2023 10:00:00 AM\tYou are a winner",
                 "2\t0\t152\tprizes@lottery.example.com\tPrize Office\t1/3/2023 11:30:00 AM\tWinner winner",
                 "3\t2\t86\tbulk@spam.example.net\t\t\tSpecial offer",
                 "4\t0\t120\trene@shop.example.xx\tRen\u00e9\t\tCaf\u00e9 menu",
                 "5\t-1\t122\tcolleague@example.com\t\t1/4/2023 9:15:00 AM\tMinutes",
                 "6\t-1\t122\tcolleague@example.com\t\t1/4/2023 9:15:00 AM\tMinutes",
                 "",
             }));
}

void TestClassifyCommand::explainFollowsEachMessageWithItsReasons()
{
    const QString file = Messages + "/03-known.eml";
    // The --home=DIR and --mailbox N forms are accepted as well as --home DIR and --mailbox=N. The
    // --explain lines follow their row, indented by two spaces.
    CliResult r = runCli({"--home=" + Home, "classify", "--explain", "--mailbox", "2", file});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out.split(u'\n'),
             QStringList({
                 "1\t2\t86\tbulk@spam.example.net\t\t\tSpecial offer",
                 "  Message from bulk@spam.example.net",
                 "  Subject of   Special offer",
                 "  ",
                 "  Question :  Subject Contains \"offer\" ",
                 "  Question :  Header \"someone@example.org\" To does not contain \"me@example.net\" ",
                 "  Delete   :  E-mail \"bulk@spam.example.net\" is on the KNOWN SPAMMER BLACKLIST (you may "
                 "edit if "
                 "this is in error)",
                 "",
             }));
    // The header rule belongs to mailbox 2 only.
    r = runCli({"--home", Home, "classify", "--explain", "--mailbox=3", file});
    // Same message under mailbox 3: the header rule's reason must be gone, while the run itself
    // still succeeds.
    QVERIFY(!r.out.contains("To does not contain"));
}

void TestClassifyCommand::unreadableFileIsReportedAndTheOthersListed()
{
    const QString missing = Messages + "/no-such-message.eml";
    const CliResult r = runCli({"--home", Home, "classify", missing, Messages + "/05-plain.eml"});
    // An unreadable path gives status 1 and is named on standard error. The other file is still
    // listed, numbered 1 because only listed files count.
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(missing), qPrintable(r.err));
    QCOMPARE(r.out.count(u'\n'), 1);
    QVERIFY(r.out.startsWith("1\t-1\t"));
}

void TestClassifyCommand::ruleFileThatCannotBeLoadedGivesItsTextAndNoList()
{
    QTemporaryDir home;
    QFile subj(home.filePath("subj.lst"));
    QVERIFY(subj.open(QIODevice::WriteOnly));
    // Bytes that do not form a rule list. classify must stop before listing anything and report
    // the file by its full path.
    subj.write("garbage\r\n");
    subj.close();
    const CliResult r = runCli({"--home", home.path(), "classify", Messages});
    QCOMPARE(r.status, 1);
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err, "File contains no data or corrupt file " + home.filePath("subj.lst") + "\n");
}

void TestClassifyCommand::missingKnownListIsEmptyAndNothingIsWritten()
{
    QTemporaryDir home;
    // An empty data folder: with no known list the message gets no mark (-1). The check below
    // shows the run created no file there, hidden ones included.
    const CliResult r = runCli({"--home", home.path(), "classify", Messages + "/03-known.eml"});
    QCOMPARE(r.status, 0);
    QVERIFY(r.out.startsWith("1\t-1\t"));
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

// Every row must end in status 2 with the general usage on standard error, whether the fault is
// before the command, in its options or in a value.
void TestClassifyCommand::wrongCommandLineGivesUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no command") << QStringList{"--home", Home};
    QTest::newRow("home without folder") << QStringList{"--home"};
    QTest::newRow("unknown command") << QStringList{"frobnicate"};
    QTest::newRow("no path") << QStringList{"classify", "--explain"};
    QTest::newRow("mailbox too large") << QStringList{"classify", "--mailbox", "13", Messages};
    QTest::newRow("mailbox not a number") << QStringList{"classify", "--mailbox=x", Messages};
    QTest::newRow("unknown option") << QStringList{"classify", "--fast", Messages};
}

void TestClassifyCommand::wrongCommandLineGivesUsage()
{
    QFETCH(QStringList, arguments);
    const CliResult r = runCli(arguments);
    QCOMPARE(r.status, 2);
    QCOMPARE(r.out, QString());
    QVERIFY(r.err.contains("Usage: vexilo-cli [--home DIR] COMMAND"));
}

void TestClassifyCommand::listedSizeCountsBareLineFeedsAsTwoBytes()
{
    // A bare LF counts as CR LF. "a\r\nb\nc\n" is 7 bytes with two bare LFs, so 9; the CR LF pair
    // already counts its own 2.
    QCOMPARE(ClassifyCommand::listedSize("a\r\nb\nc\n"), qint64(9));
    QCOMPARE(ClassifyCommand::listedSize("\n"), qint64(2));
    QCOMPARE(ClassifyCommand::listedSize(""), qint64(0));
}

void TestClassifyCommand::messageFileIsReadUpToTheEndOfItsHeader_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("headerBytes"); // what is kept
    // The kept part ends just after the empty line: "A: 1\r\nB: 2\r\n" is 12 bytes, plus "\r\n"
    // makes 14. In the next rows, "A: 1\n\n" keeps 6, a file with no empty line keeps all 10, and
    // a leading "\r\n" keeps 2.
    QTest::newRow("CR LF header, LF body") << QByteArray("A: 1\r\nB: 2\r\n\r\nbody\nmore\n") << 14;
    QTest::newRow("LF only") << QByteArray("A: 1\n\nbody\n\n") << 6;
    QTest::newRow("no empty line") << QByteArray("A: 1\nB: 2") << 10;
    QTest::newRow("empty header") << QByteArray("\r\nA: body\n") << 2;
    QTest::newRow("empty file") << QByteArray() << 0;
    // CR CR LF is a line holding a CR: the header goes on.
    QTest::newRow("line of a lone CR") << QByteArray("A: 1\n\r\r\nB: 2\n\nbody") << 14;
    // The empty line straddles the reads: 64 KiB blocks.
    const QByteArray longHeader = "X: " + QByteArray(65530, 'x') + "\r\n\r\nbody\n";
    // "X: " plus 65530 bytes ends at offset 65532, and its CR LF takes 65533 and 65534. The empty
    // line's CR is then byte 65535, the last of the first block, and its LF is byte 65536, the
    // first of the next. Keeping 65537 bytes proves the search carries across the block boundary.
    QTest::newRow("empty line across two blocks") << longHeader << 65537;
    const QByteArray unended = "X: " + QByteArray(200000, 'y');
    // 200003 bytes runs past three full 64 KiB blocks without an empty line, so all of it is kept.
    QTest::newRow("header of several blocks without an end") << unended << int(unended.size());
}

void TestClassifyCommand::messageFileIsReadUpToTheEndOfItsHeader()
{
    QFETCH(QByteArray, file);
    QFETCH(int, headerBytes);
    QTemporaryDir dir;
    const QString path = dir.filePath("message.eml");
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();

    ClassifyCommand::MessageFile message;
    QString error;
    QVERIFY(ClassifyCommand::readMessageFile(path, message, error));
    QCOMPARE(message.header, file.left(headerBytes));
    // The size is always taken from the whole file, never from the kept header. Parsing the kept
    // part must give the same header lines as parsing the full file, so cutting off the body loses
    // nothing.
    QCOMPARE(message.listedSize, ClassifyCommand::listedSize(file));
    QCOMPARE(HeaderBlock::fromMessage(message.header).lines(), HeaderBlock::fromMessage(file).lines());

    // A failed read returns false and fills error. message is reused here, so only the result and
    // the text are checked.
    QVERIFY(!ClassifyCommand::readMessageFile(dir.filePath("missing.eml"), message, error));
    QVERIFY(!error.isEmpty());
}

void TestClassifyCommand::executableWritesTheListToStandardOutput()
{
    QProcess process;
    runExecutable(process, Home, {"classify", Messages + "/02-winner.eml"});
    QCOMPARE(process.exitCode(), 0);
    const QByteArray out = process.readAllStandardOutput();
    // Same row the in-process run gives for this file, numbered 1 because it is the only file, and
    // written by the real program to its standard output.
    QVERIFY2(out.startsWith("1\t0\t152\tprizes@lottery.example.com\tPrize Office\t"), out.constData());
    QVERIFY(out.endsWith("\tWinner winner\n"));
}

void TestClassifyCommand::ruleFileWithTooFewColumnsStillMarks()
{
    // Four columns: no "Del?" and no "Hits" cell, which a match raises.
    QTemporaryDir home;
    QFile subj(home.filePath("subj.lst"));
    QVERIFY(subj.open(QIODevice::WriteOnly));
    subj.write("4,3\r\n1,1,Contains\r\n2,1,Winner\r\n3,1,No\r\n1,2,Ends with\r\n2,2,menu\r\n");
    subj.close();
    QProcess process;
    runExecutable(process, home.path(), {"classify", Messages + "/02-winner.eml"});
    // Checked before the exit code, because a crash would leave no exit code worth comparing.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    // A missing "Del?" is not "Yes": the question mark.
    const QByteArray out = process.readAllStandardOutput();
    // Mark 1 from the Winner subject rule, where the fixture home gives this message 0.
    QVERIFY2(out.startsWith("1\t1\t152\tprizes@lottery.example.com\t"), out.constData());
}

QTEST_GUILESS_MAIN(TestClassifyCommand)
#include "tst_classify_command.moc"
