/*
 * Tests help, version and usage output: which stream each goes to, the exit status, and that every
 * command in the usage has its own help. It also checks that every option in each command's
 * synopsis appears in that help, the man page and the shell completion. listedCommands parses the
 * usage text itself, so the checks follow the command table without a hand-kept list. The last
 * cases start the built program to confirm that real streams and exit codes match the in-process
 * runs.
 */
#include "CliRun.h"
#include "cli/Cli.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

// The command names as the usage lists them, so a command added to the table
// without its help text is caught.
QStringList listedCommands()
{
    QStringList names;
    const QString usage = Cli::usage();
    // Matches lines that start with two spaces and then lowercase letters. Option lines ("
    // --...") fail because a hyphen is not in a-z, and the "Usage:" line fails because it has no
    // indent.
    const QRegularExpression line(QStringLiteral("^  ([a-z]+)"), QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(usage); it.hasNext();)
        names << it.next().captured(1);
    return names;
}

} // namespace

class TestCliHelp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void helpAndVersionGoToStandardOutput_data();
    void helpAndVersionGoToStandardOutput();
    void wrongHelpRequestIsAWrongCommandLine_data();
    void wrongHelpRequestIsAWrongCommandLine();
    void everyCommandHasItsOwnHelp();
    void everyOptionIsInTheHelpTheManPageAndTheCompletion();
    void helpAfterDoubleDashIsAnOperand();
    void executableKeepsItsStreamsAndExitCodes_data();
    void executableKeepsItsStreamsAndExitCodes();
};

void TestCliHelp::helpAndVersionGoToStandardOutput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("contains");
    const QString usage = QStringLiteral("Usage: vexilo-cli [--home DIR] COMMAND [OPTIONS]\n");
    const QString classify =
        QStringLiteral("Usage: vexilo-cli [--home DIR] classify [--explain] [--mailbox N] PATH...\n\n");
    QTest::newRow("--help") << QStringList{"--help"} << usage << "help COMMAND";
    // Help is given even though --home names a folder that does not exist.
    QTest::newRow("-h after --home") << QStringList{"--home", "/nowhere", "-h"} << usage << "--version";
    QTest::newRow("help alone") << QStringList{"help"} << usage << "  check ";
    // An empty `contains` row means the whole output must equal `start`, with nothing after the
    // version line.
    QTest::newRow("--version") << QStringList{"--version"}
                               << QStringLiteral("vexilo-cli " VEXILO_VERSION "\n") << QString();
    QTest::newRow("-V") << QStringList{"-V"} << QStringLiteral("vexilo-cli " VEXILO_VERSION "\n")
                        << QString();
    QTest::newRow("help classify") << QStringList{"help", "classify"} << classify << "  --mailbox N ";
    QTest::newRow("classify --help") << QStringList{"classify", "--explain", "--help"} << classify
                                     << "--explain";
    QTest::newRow("check -h") << QStringList{"check", "-h"}
                              << QStringLiteral("Usage: vexilo-cli [--home DIR] check ") << "--delete";
    // --help wins over an account number the command would otherwise refuse.
    QTest::newRow("account help ignores its wrong options")
        << QStringList{"account", "99", "--help"}
        << QStringLiteral("Usage: vexilo-cli [--home DIR] account N ") << "--password-stdin";
}

void TestCliHelp::helpAndVersionGoToStandardOutput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, start);
    QFETCH(QString, contains);
    const CliResult r = runCli(arguments);
    QCOMPARE(r.status, 0);
    QCOMPARE(r.err, QString());
    QVERIFY2(r.out.startsWith(start), qPrintable(r.out));
    QVERIFY2(r.out.contains(contains), qPrintable(r.out));
    // Every string contains "", so for these rows the exact comparison is what checks anything.
    if (contains.isEmpty())
        QCOMPARE(r.out, start);
}

void TestCliHelp::wrongHelpRequestIsAWrongCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("problem");
    QTest::newRow("unknown command") << QStringList{"help", "frobnicate"}
                                     << "vexilo-cli help: unknown command frobnicate\n";
    QTest::newRow("two commands") << QStringList{"help", "check", "classify"}
                                  << "vexilo-cli help: unexpected argument classify\n";
    QTest::newRow("help of an unknown command")
        << QStringList{"frobnicate", "--help"} << "vexilo-cli: unknown command frobnicate\n";
    // After the command, --version is an ordinary unexpected argument rather than a request.
    QTest::newRow("version after the command")
        << QStringList{"check", "--version"} << "vexilo-cli check: unexpected argument --version\n";
}

void TestCliHelp::wrongHelpRequestIsAWrongCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, problem);
    const CliResult r = runCli(arguments);
    QCOMPARE(r.status, 2);
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.startsWith(problem), qPrintable(r.err));
    QVERIFY(r.err.contains("Usage: vexilo-cli [--home DIR] COMMAND"));
}

void TestCliHelp::everyCommandHasItsOwnHelp()
{
    const QStringList names = listedCommands();
    QVERIFY(names.contains("classify") && names.contains("accounts"));
    for (const QString &name : names) {
        const CliResult r = runCli({"help", name});
        QCOMPARE(r.status, 0);
        const QStringList parts = r.out.split(QStringLiteral("\n\n"));
        // Each help has a synopsis, a blank line and then a description of more than 40
        // characters, so a bare synopsis fails.
        QVERIFY2(parts.size() >= 2 && parts.at(1).size() > 40, qPrintable(name + ": " + r.out));
    }
}

void TestCliHelp::everyOptionIsInTheHelpTheManPageAndTheCompletion()
{
    const auto read = [](const char *path) {
        QFile f(QStringLiteral(VEXILO_SOURCE_DIR) + QLatin1String(path));
        // qFatal aborts the whole test run, not just this test, when a source file cannot be
        // opened.
        if (!f.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", path);
        return QString::fromUtf8(f.readAll());
    };
    const QString man =
        read("/resources/man/vexilo-cli.1").replace(QStringLiteral("\\-"), QStringLiteral("-"));
    const QString completion = read("/resources/completion/vexilo-cli");
    const QRegularExpression option(QStringLiteral("--[a-z0-9-]+"));
    for (const QString &name : listedCommands()) {
        // Only the part after the first blank line is searched, so options that appear only in the
        // synopsis do not count as documented.
        const QString help = runCli({"help", name}).out.section(QStringLiteral("\n\n"), 1);
        for (auto it = option.globalMatch(Cli::synopsis(name)); it.hasNext();) {
            const QString o = it.next().captured();
            // The whole option, not the end of a longer one (--check in --no-check).
            const QRegularExpression word(QStringLiteral("(^|[^a-z-])") + QRegularExpression::escape(o) +
                                          QStringLiteral("($|[^a-z0-9-])"));
            QVERIFY2(help.contains(word), qPrintable(name + ": " + o + " not in its help"));
            QVERIFY2(man.contains(word), qPrintable(name + ": " + o + " not in the man page"));
            QVERIFY2(completion.contains(word), qPrintable(name + ": " + o + " not in the completion"));
        }
    }
}

void TestCliHelp::helpAfterDoubleDashIsAnOperand()
{
    // After "--", "--help" is a path to classify. Reading it fails, which is status 1, not help.
    const CliResult r = runCli({"--home", VEXILO_FIXTURES "/classify/home", "classify", "--", "--help"});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.startsWith("vexilo-cli: cannot read --help"), qPrintable(r.err));
}

void TestCliHelp::executableKeepsItsStreamsAndExitCodes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("onStandardOutput");
    QTest::newRow("version") << QStringList{"--version"} << 0 << true;
    QTest::newRow("help") << QStringList{"help", "accounts"} << 0 << true;
    // An unknown global option gives status 2, with the usage on standard error only.
    QTest::newRow("wrong command line") << QStringList{"--frobnicate"} << 2 << false;
}

void TestCliHelp::executableKeepsItsStreamsAndExitCodes()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(bool, onStandardOutput);
    QProcess process;
    process.start(QStringLiteral(VEXILO_CLI_BINARY), arguments);
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), status);
    const QByteArray out = process.readAllStandardOutput();
    const QByteArray err = process.readAllStandardError();
    // Exactly one of the two streams has output, and neither contains an escape character.
    QCOMPARE(out.isEmpty(), !onStandardOutput);
    QCOMPARE(err.isEmpty(), onStandardOutput);
    QVERIFY(!out.contains('\x1b') && !err.contains('\x1b'));
}

QTEST_GUILESS_MAIN(TestCliHelp)
#include "tst_cli_help.moc"
