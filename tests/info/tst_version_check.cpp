/*
 * Tests the update check in three layers. VersionFile parsing and its status texts are checked
 * directly. UpdateSite builds its URLs from the VEXILO_UPDATE_URL environment variable.
 * VersionCheck then runs against a local HttpServer that serves a temporary folder. Site lays out
 * that folder, starts the server and points the variable at it. Outcome attaches signal spies
 * before start and waits for either failed or finished. Tests that set the variable clear it
 * again, because later tests read the same variable.
 */
#include "HttpServer.h"
#include "info/UpdateSite.h"
#include "info/VersionCheck.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The bold first word lets the fetch test check that formats survive the download.
const QByteArray Notes = R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\b New\b0  in 1.9.8\par})";

// The maker's three documents in a folder served by a real HTTP server, and
// the update site pointed at it.
struct Site
{
    // The nested folder is created first so put can write at once. The variable is set from the
    // running server's URL, so it is set only after start.
    Site()
    {
        QDir(dir.path()).mkpath(QStringLiteral("version/spam"));
        if (!server.start())
            qWarning("%s", qPrintable(server.errorString()));
        qputenv("VEXILO_UPDATE_URL", server.url().toUtf8());
    }
    // Removing the variable lets later tests fall back to the default site.
    ~Site() { qunsetenv("VEXILO_UPDATE_URL"); }

    // A file that is never put makes the server answer 404, which the failure cases rely on. A
    // failed QVERIFY here returns from put only, not from the calling test.
    void put(const char *name, const QByteArray &content)
    {
        QFile file(dir.path() + QStringLiteral("/version/spam/") + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QTemporaryDir dir;
    // The server is declared after dir because members are initialised in declaration order, so
    // the folder exists before the server gets its path.
    HttpServer server{dir.path()};
};

// What one check reported.
struct Outcome
{
    // The spies connect here, so an Outcome must exist before start is called or early signals are
    // missed.
    explicit Outcome(VersionCheck &check)
        : failed(&check, &VersionCheck::failed), finished(&check, &VersionCheck::finished),
          errors(&check, &VersionCheck::fetchError)
    {}
    bool wait()
    {
        // Processes events for up to 20 seconds and returns false if neither result signal
        // arrived.
        return QTest::qWaitFor([this] { return failed.size() + finished.size() > 0; }, 20000);
    }
    // failed carries the Failure first and its message second; both accessors assume at least one
    // failed emission.
    VersionCheck::Failure failure() const { return failed.first().at(0).value<VersionCheck::Failure>(); }
    QString failureText() const { return failed.first().at(1).toString(); }

    QSignalSpy failed;
    QSignalSpy finished;
    QSignalSpy errors;
};

} // namespace

class TestVersionCheck : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void versionFile_data();
    void versionFile();
    void updateSiteFollowsTheEnvironment_data();
    void updateSiteFollowsTheEnvironment();
    void fetchesVersionAndNotesIntoMemory();
    void failures_data();
    void failures();
    void unreachableServerFails();
    void silentServerTimesOut();
    void secondStartWhileRunningIsRefusedAndCancelEndsQuietly();
};

void TestVersionCheck::versionFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("current");
    // The first line is the version and the second the date; later lines are ignored. CR, LF and
    // CRLF all end a line. The version is compared exactly as text, so a trailing blank, an added
    // letter or a lower number all count as not current.
    QTest::newRow("current, CR LF") << QByteArray("1.9.7\r\nMarch 3, 2026\r\nignored\r\n") << true << "1.9.7"
                                    << "March 3, 2026" << true;
    QTest::newRow("higher") << QByteArray("1.9.8\nJuly 4, 2026\n") << true << "1.9.8"
                            << "July 4, 2026" << false;
    QTest::newRow("lower") << QByteArray("1.9.5\nMay 2025") << true << "1.9.5"
                           << "May 2025" << false;
    QTest::newRow("trailing blank differs") << QByteArray("1.9.7 \nMay 2025") << true << "1.9.7 "
                                            << "May 2025" << false;
    QTest::newRow("letter case differs") << QByteArray("1.9.7A\r") << true << "1.9.7A"
                                         << "" << false;
    QTest::newRow("CR line ends") << QByteArray("1.9.8\rMay 2025\r") << true << "1.9.8"
                                  << "May 2025" << false;
    QTest::newRow("one line has an empty date") << QByteArray("1.9.8") << true << "1.9.8"
                                                << "" << false;
    // A leading byte order mark is dropped before the first line is read.
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF"
                                                   "1.9.7\n")
                                     << true << "1.9.7"
                                     << "" << true;
    // Empty input, or a blank first line, gives no file at all.
    QTest::newRow("empty") << QByteArray() << false << ""
                           << "" << false;
    QTest::newRow("blank first line") << QByteArray(" \r\n1.9.7\r\n") << false << ""
                                      << "" << false;
}

void TestVersionCheck::versionFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, usable);
    QFETCH(QString, version);
    QFETCH(QString, date);
    QFETCH(bool, current);
    const std::optional<VersionFile> file = VersionFile::parse(bytes);
    QCOMPARE(file.has_value(), usable);
    if (!usable)
        return;
    QCOMPARE(file->version, version);
    QCOMPARE(file->date, date);
    QCOMPARE(file->isCurrent(), current);
    // When current, the status names the running version. Otherwise both texts quote the version
    // and date from the file.
    if (current) {
        QCOMPARE(file->statusText(), QStringLiteral("You have the latest version - 1.9.7"));
    } else {
        QCOMPARE(file->statusText(), QStringLiteral("Out of date!  Last version was on ") + date);
        QCOMPARE(file->outOfDateText(),
                 QStringLiteral("Your version is out of date, the latest version is ") + version +
                     QStringLiteral(" last updated on ") + date);
    }
}

void TestVersionCheck::updateSiteFollowsTheEnvironment_data()
{
    QTest::addColumn<QByteArray>("environment");
    QTest::addColumn<QString>("versionFile");
    // Unset or blank means the default site. Otherwise the value is the base, with or without a
    // trailing slash, and the three documents sit under version/spam/.
    QTest::newRow("unset") << QByteArray() << "https://www.kestova.com/version/spam/ver.txt";
    QTest::newRow("blank") << QByteArray("  ") << "https://www.kestova.com/version/spam/ver.txt";
    QTest::newRow("host and port") << QByteArray("http://127.0.0.1:8080")
                                   << "http://127.0.0.1:8080/version/spam/ver.txt";
    QTest::newRow("folder with slash")
        << QByteArray("http://mirror.example/vexilo/") << "http://mirror.example/vexilo/version/spam/ver.txt";
}

void TestVersionCheck::updateSiteFollowsTheEnvironment()
{
    QFETCH(QByteArray, environment);
    QFETCH(QString, versionFile);
    if (environment.isNull())
        qunsetenv("VEXILO_UPDATE_URL");
    else
        qputenv("VEXILO_UPDATE_URL", environment);
    // The guard clears the variable even when a comparison fails and ends the test early.
    const auto unset = qScopeGuard([] { qunsetenv("VEXILO_UPDATE_URL"); });
    QCOMPARE(UpdateSite::versionFile().toString(), versionFile);
    QVERIFY(UpdateSite::releaseNotes().toString().endsWith(QStringLiteral("/version/spam/note.rtf")));
    QVERIFY(UpdateSite::updatePage().toString().endsWith(QStringLiteral("/version/spam/update.htm")));
}

void TestVersionCheck::fetchesVersionAndNotesIntoMemory()
{
    Site site;
    site.put("ver.txt", "1.9.8\r\nJuly 4, 2026\r\n");
    site.put("note.rtf", Notes);
    // Running from an empty temporary directory lets the last check show that both documents were
    // kept in memory and nothing was written to disk.
    QTemporaryDir workDir;
    const QString before = QDir::currentPath();
    QDir::setCurrent(workDir.path());
    const auto back = qScopeGuard([before] { QDir::setCurrent(before); });

    VersionCheck check;
    QSignalSpy opened(&check, &VersionCheck::connectionOpened);
    Outcome outcome(check);
    // start returns true when a check begins, and isRunning stays true until a result signal.
    QVERIFY(check.start());
    QVERIFY(check.isRunning());
    QVERIFY(outcome.wait());
    QVERIFY2(outcome.failed.isEmpty(),
             qPrintable(outcome.failed.isEmpty() ? QString() : outcome.failureText()));
    QVERIFY(!check.isRunning());
    const auto file = outcome.finished.first().at(0).value<VersionFile>();
    const auto notes = outcome.finished.first().at(1).value<RtfDocument>();
    QCOMPARE(file.version, QStringLiteral("1.9.8"));
    QCOMPARE(file.date, QStringLiteral("July 4, 2026"));
    QCOMPARE(notes.plainText(), QStringLiteral("New in 1.9.8"));
    QVERIFY(notes.paragraphs.first().runs.first().format.bold);
    // One connection is opened for each document fetched: the version file and the notes.
    QCOMPARE(opened.size(), 2);
    QVERIFY(outcome.errors.isEmpty());
    // Nothing was written where the program runs.
    QVERIFY(QDir(workDir.path()).isEmpty());
}

void TestVersionCheck::failures_data()
{
    QTest::addColumn<QByteArray>("versionFile"); // null: no such file, the server answers 404
    QTest::addColumn<QByteArray>("notes");
    QTest::addColumn<VersionCheck::Failure>("failure");
    QTest::addColumn<QString>("text"); // a part of the failure's text
    // A 404 on the version file gives VersionFile, and an empty file parses as Unusable. A 404 on
    // the notes gives ReleaseNotes, even when the version file is usable.
    QTest::newRow("version file missing")
        << QByteArray() << Notes << VersionCheck::Failure::VersionFile << "File not found";
    QTest::newRow("empty version file")
        << QByteArray("") << Notes << VersionCheck::Failure::Unusable << VersionCheck::unusableText();
    QTest::newRow("notes missing") << QByteArray("1.9.7\n") << QByteArray()
                                   << VersionCheck::Failure::ReleaseNotes << "File not found";
    // One byte past the limit, so the size check rejects the file rather than the parser.
    QTest::newRow("version file too large") << QByteArray(VersionCheck::MaxVersionFileBytes + 1, 'x') << Notes
                                            << VersionCheck::Failure::VersionFile << "too large";
}

void TestVersionCheck::failures()
{
    QFETCH(QByteArray, versionFile);
    QFETCH(QByteArray, notes);
    QFETCH(VersionCheck::Failure, failure);
    QFETCH(QString, text);
    Site site;
    // A null array means the file is never written, so the server answers 404.
    if (!versionFile.isNull())
        site.put("ver.txt", versionFile);
    if (!notes.isNull())
        site.put("note.rtf", notes);
    VersionCheck check;
    Outcome outcome(check);
    check.start();
    QVERIFY(outcome.wait());
    QCOMPARE(outcome.finished.size(), 0);
    QCOMPARE(outcome.failed.size(), 1);
    QCOMPARE(outcome.failure(), failure);
    QVERIFY2(outcome.failureText().contains(text), qPrintable(outcome.failureText()));
    // A failed fetch also reports the network's message; an unusable file
    // was fetched without one.
    QCOMPARE(outcome.errors.size(), failure == VersionCheck::Failure::Unusable ? 0 : 1);
    QVERIFY(!check.isRunning());
}

void TestVersionCheck::unreachableServerFails()
{
    quint16 port = 0;
    {
        // The probe closes at the end of the block, leaving a local port that nothing listens on,
        // so the check's connection fails.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    qputenv("VEXILO_UPDATE_URL", "http://127.0.0.1:" + QByteArray::number(port));
    const auto unset = qScopeGuard([] { qunsetenv("VEXILO_UPDATE_URL"); });
    VersionCheck check;
    Outcome outcome(check);
    check.start();
    QVERIFY(outcome.wait());
    QCOMPARE(outcome.failure(), VersionCheck::Failure::VersionFile);
    QCOMPARE(outcome.errors.size(), 1);
}

// A server that accepts the connection and never answers.
void TestVersionCheck::silentServerTimesOut()
{
    // Connections to this server are accepted but never answered, so only the check's timeout ends
    // the request.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    qputenv("VEXILO_UPDATE_URL", "http://127.0.0.1:" + QByteArray::number(silent.serverPort()));
    const auto unset = qScopeGuard([] { qunsetenv("VEXILO_UPDATE_URL"); });
    VersionCheck check;
    // The 300 ms timeout appears in the failure text as 0.3 seconds.
    check.setTimeout(std::chrono::milliseconds(300));
    Outcome outcome(check);
    check.start();
    QVERIFY(outcome.wait());
    QCOMPARE(outcome.failure(), VersionCheck::Failure::VersionFile);
    QVERIFY2(outcome.failureText().contains(QStringLiteral("did not answer within 0.3 seconds")),
             qPrintable(outcome.failureText()));
}

void TestVersionCheck::secondStartWhileRunningIsRefusedAndCancelEndsQuietly()
{
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    qputenv("VEXILO_UPDATE_URL", "http://127.0.0.1:" + QByteArray::number(silent.serverPort()));
    const auto unset = qScopeGuard([] { qunsetenv("VEXILO_UPDATE_URL"); });
    VersionCheck check;
    Outcome outcome(check);
    QVERIFY(check.start());
    // Waiting for the connection proves the first check is in flight before the second start is
    // tried.
    QVERIFY(QTest::qWaitFor([&] { return silent.hasPendingConnections(); }, 5000));
    QVERIFY(!check.start());
    check.cancel();
    QVERIFY(!check.isRunning());
    // The wait gives any late signal time to arrive after cancel; none may.
    QTest::qWait(200);
    QCOMPARE(outcome.failed.size() + outcome.finished.size() + outcome.errors.size(), 0);
    // After a cancel a new check may start.
    QVERIFY(check.start());
}

QTEST_GUILESS_MAIN(TestVersionCheck)
#include "tst_version_check.moc"
