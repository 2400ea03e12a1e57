/*
 * Tests the version check dialog against a real local HTTP server that serves files from a
 * temporary directory. The update site's address is passed through an environment variable. The
 * fixture writes the version file and notes under version/spam and shows the dialog with a
 * recording URL opener. Its check() presses the check button and waits until isChecking turns
 * false. The tests cover how the version file's contents turn into messages, status and title, and
 * what happens on failures such as no server, a 404, an empty file or missing notes. They also
 * cover how the notes' rich text and links are shown, and button presses while a fetch is still
 * running.
 */
#include "GuiTest.h"
#include "HttpServer.h"
#include "core/RecordingMessages.h"
#include "gui/info/TfrmAbout.h"
#include "gui/info/TfrmVersionCheck.h"
#include "info/UpdateSite.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QtTest>

using Kind = Messages::Kind;

namespace {

// The box of a check that reached no version file, in its exact words.
const QString NoConnection = QStringLiteral("Could not establish connection to internet.");

// RTF notes with a bold, coloured first paragraph and a plain second one naming a web address.
// notesShowBoldTextAndOpenTheirLinks checks both the formatting and that the address becomes a
// link.
const QByteArray Notes =
    R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}{\colortbl;\red200\green0\blue0;})"
    R"(\b\cf1 New in 1.9.8\b0\cf0\par Faster checks. Details at www.kestova.com/news.\par})";

// The maker's documents on a real HTTP server of the test's own, the update
// site pointed at it, and a version check dialog shown with the desktop
// replaced by a recorder.
struct Fixture
{
    // dir must exist before the server, which serves its path; the member order guarantees this. A
    // failed start only warns, so tests then fail on their checks instead of here.
    Fixture()
    {
        QDir(dir.path()).mkpath(QStringLiteral("version/spam"));
        if (!server.start())
            qWarning("%s", qPrintable(server.errorString()));
        // Set before the dialog is built. Tests that call useSite later still reach the new
        // address, so the site is read when a check starts.
        useSite(server.url());
        dialog =
            std::make_unique<TfrmVersionCheck>(TfrmVersionCheck::Context{messages, [this](const QUrl &url) {
                                                                             opened << url;
                                                                             return desktopOpens;
                                                                         }});
        dialog->show();
    }
    // Unset so the address does not carry over into the next test's fixture.
    ~Fixture() { qunsetenv("VEXILO_UPDATE_URL"); }

    static void useSite(const QString &url) { qputenv("VEXILO_UPDATE_URL", url.toUtf8()); }
    // QVERIFY returns from this void function on failure, so a file that cannot be opened is never
    // written.
    void put(const char *name, const QByteArray &content)
    {
        QFile file(dir.path() + QStringLiteral("/version/spam/") + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    template <typename T> T *find(const char *name) const { return GuiTest::child<T>(dialog.get(), name); }
    // Presses "Check version now" and waits until the check has ended.
    bool check()
    {
        find<QPushButton>("btCheck")->click();
        // qWaitFor returns false if the check still runs after 20 s, and each caller wraps the
        // result in QVERIFY.
        return QTest::qWaitFor([this] { return !dialog->isChecking(); }, 20000);
    }
    QString status() const { return find<QStatusBar>("StatusBar1")->currentMessage(); }
    QString title() const { return find<QLabel>("lblTitle")->text(); }
    bool checkEnabled() const { return find<QPushButton>("btCheck")->isEnabled(); }
    bool updateEnabled() const { return find<QPushButton>("btUpdate")->isEnabled(); }

    QTemporaryDir dir;
    HttpServer server{dir.path()};
    RecordingMessages messages;
    QList<QUrl> opened;
    bool desktopOpens = true;
    std::unique_ptr<TfrmVersionCheck> dialog;
};

// A port nobody listens on.
QString unreachable()
{
    // Listening on port 0 picks a free port. The probe closes when it goes out of scope, leaving
    // that port with no listener.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return QStringLiteral("http://127.0.0.1:") + QString::number(probe.serverPort());
}

} // namespace

class TestVersionDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startsReadyWithTheExplanationOverTheNotes();
    void checkedVersions_data();
    void checkedVersions();
    void failedChecks_data();
    void failedChecks();
    void failedNotesKeepTheButtons();
    void checkAgainAfterAFailure();
    void notesShowBoldTextAndOpenTheirLinks();
    void updatePage_data();
    void updatePage();
    void pressesWhileFetchingStartNothingAndCloseCancels();
};

void TestVersionDialog::startsReadyWithTheExplanationOverTheNotes()
{
    Fixture f;
    QCOMPARE(f.dialog->windowTitle(), QStringLiteral("Version Check"));
    QCOMPARE(f.title(), QStringLiteral("Version Check for Vexilo"));
    QCOMPARE(
        f.find<QLabel>("Panel1")->text(),
        QStringLiteral("Check to see if you have the latest version and also check for news about Vexilo.  "
                       "For this to work properly you need to have a live connection to the Internet."));
    QVERIFY(f.find<QLabel>("Panel1")->isVisible());
    QVERIFY(f.find<QTextBrowser>("richEd")->isReadOnly());
    QVERIFY(f.find<QTextBrowser>("richEd")->document()->isEmpty());
    QCOMPARE(f.find<QPushButton>("btCheck")->text(), QStringLiteral("Check version now"));
    QCOMPARE(f.find<QPushButton>("btUpdate")->text(), QStringLiteral("Goto update page"));
    QCOMPARE(f.find<QPushButton>("btClose")->text(), QStringLiteral("Close"));
    QVERIFY(f.checkEnabled());
    QVERIFY(!f.updateEnabled());
}

void TestVersionDialog::checkedVersions_data()
{
    QTest::addColumn<QByteArray>("versionFile");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("title");
    const int information = int(Kind::Information), warning = int(Kind::Warning);
    const QString outOfDate = QStringLiteral("Your version is out of date, the latest version is ");
    QTest::newRow("1.9.7") << QByteArray("1.9.7\r\nMarch 3, 2026\r\n") << information
                           << "You have the latest version - 1.9.7"
                           << "You have the latest version - 1.9.7"
                           << "Version Check for Vexilo";
    QTest::newRow("higher") << QByteArray("1.9.8\r\nJuly 4, 2026\r\n") << warning
                            << outOfDate + "1.9.8 last updated on July 4, 2026"
                            << "Out of date!  Last version was on July 4, 2026"
                            << "Out of date!";
    QTest::newRow("lower") << QByteArray("1.9.5\nMay 1, 2025\n") << warning
                           << outOfDate + "1.9.5 last updated on May 1, 2025"
                           << "Out of date!  Last version was on May 1, 2025"
                           << "Out of date!";
    QTest::newRow("1.9.7 with a blank")
        << QByteArray("1.9.7 \nMay 1, 2025\n") << warning << outOfDate + "1.9.7  last updated on May 1, 2025"
        << "Out of date!  Last version was on May 1, 2025"
        << "Out of date!";
    QTest::newRow("one line") << QByteArray("1.9.8") << warning << outOfDate + "1.9.8 last updated on "
                              << "Out of date!  Last version was on "
                              << "Out of date!";
}

void TestVersionDialog::checkedVersions()
{
    QFETCH(QByteArray, versionFile);
    QFETCH(int, kind);
    QFETCH(QString, box);
    QFETCH(QString, status);
    QFETCH(QString, title);
    Fixture f;
    f.put("ver.txt", versionFile);
    f.put("note.rtf", Notes);
    // The spy keeps every status message, because the progress texts are replaced before the check
    // ends.
    QSignalSpy statuses(f.find<QStatusBar>("StatusBar1"), &QStatusBar::messageChanged);
    QVERIFY(f.check());
    QCOMPARE(f.messages.entries(), (QList<RecordingMessages::Entry>{{Kind(kind), box}}));
    QCOMPARE(f.status(), status);
    QCOMPARE(f.title(), title);
    // After a successful check the check button is disabled and the update button is enabled.
    QVERIFY(!f.checkEnabled());
    QVERIFY(f.updateEnabled());
    QVERIFY(!f.find<QLabel>("Panel1")->isVisible());
    QVERIFY(!QApplication::overrideCursor());
    QStringList progress;
    for (const QList<QVariant> &change : std::as_const(statuses))
        progress << change.first().toString();
    QVERIFY2(progress.contains(QStringLiteral("Opening website")), qPrintable(progress.join(u'|')));
    QVERIFY2(progress.contains(QStringLiteral("Transferring version information")),
             qPrintable(progress.join(u'|')));
}

// Only the start of the status is compared, because the text after "Error : " comes from the
// network layer. An empty file shows the same unusable text in the box and the status.
void TestVersionDialog::failedChecks_data()
{
    QTest::addColumn<QString>("site");           // empty: the test's server
    QTest::addColumn<QByteArray>("versionFile"); // null: none, the server answers 404
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("status"); // how the status line begins
    QTest::newRow("unreachable server") << unreachable() << QByteArray() << NoConnection << "Error : ";
    QTest::newRow("404 page") << QString() << QByteArray() << NoConnection << "Error : ";
    QTest::newRow("empty version file")
        << QString() << QByteArray("") << VersionCheck::unusableText() << VersionCheck::unusableText();
}

void TestVersionDialog::failedChecks()
{
    QFETCH(QString, site);
    QFETCH(QByteArray, versionFile);
    QFETCH(QString, box);
    QFETCH(QString, status);
    Fixture f;
    // Applied after the fixture, so it replaces the test server's address for this check.
    if (!site.isEmpty())
        Fixture::useSite(site);
    if (!versionFile.isNull())
        f.put("ver.txt", versionFile);
    f.put("note.rtf", Notes);
    QVERIFY(f.check());
    QCOMPARE(f.messages.entries(), (QList<RecordingMessages::Entry>{{Kind::Error, box}}));
    QVERIFY2(f.status().startsWith(status), qPrintable(f.status()));
    QCOMPARE(f.title(), QStringLiteral("Version Check for Vexilo"));
    QVERIFY(f.checkEnabled());
    QVERIFY(!f.updateEnabled());
    QVERIFY(!f.find<QLabel>("Panel1")->isVisible());
    QVERIFY(f.find<QTextBrowser>("richEd")->document()->isEmpty());
    QVERIFY(!QApplication::overrideCursor());
}

// The version file is served but the notes are not, so the notes' 404 fails the check. The
// network's message appears in the box and after "Error : " in the status, and both buttons stay
// as they were before any check.
void TestVersionDialog::failedNotesKeepTheButtons()
{
    Fixture f;
    f.put("ver.txt", "1.9.8\nJuly 4, 2026\n");
    QVERIFY(f.check());
    const QStringList errors = f.messages.texts(Kind::Error);
    QCOMPARE(errors.size(), 1);
    // The network's own text, not the connection message.
    QVERIFY2(errors.first().contains(QStringLiteral("note.rtf")), qPrintable(errors.first()));
    QCOMPARE(f.messages.entries().size(), 1);
    QCOMPARE(f.status(), QStringLiteral("Error : ") + errors.first());
    QCOMPARE(f.title(), QStringLiteral("Version Check for Vexilo"));
    QVERIFY(f.checkEnabled());
    QVERIFY(!f.updateEnabled());
}

void TestVersionDialog::checkAgainAfterAFailure()
{
    // The first check has no files and fails with the connection message. The check button is
    // enabled again afterwards, so a second check can run once the files exist.
    Fixture f;
    QVERIFY(f.check());
    QCOMPARE(f.messages.texts(Kind::Error), QStringList{NoConnection});
    f.put("ver.txt", "1.9.7\n");
    f.put("note.rtf", Notes);
    f.messages.clear();
    QVERIFY(f.check());
    QCOMPARE(f.messages.texts(Kind::Information), QStringList{"You have the latest version - 1.9.7"});
    QVERIFY(!f.checkEnabled());
    QVERIFY(f.updateEnabled());
}

void TestVersionDialog::notesShowBoldTextAndOpenTheirLinks()
{
    Fixture f;
    f.put("ver.txt", "1.9.7\n");
    f.put("note.rtf", Notes);
    QVERIFY(f.check());
    QTextDocument *doc = f.find<QTextBrowser>("richEd")->document();
    QCOMPARE(doc->toPlainText(),
             QStringLiteral("New in 1.9.8\nFaster checks. Details at www.kestova.com/news."));
    const QTextBlock title = doc->firstBlock();
    const QTextCharFormat bold = title.begin().fragment().charFormat();
    QCOMPARE(title.begin().fragment().text(), QStringLiteral("New in 1.9.8"));
    QCOMPARE(bold.fontWeight(), int(QFont::Bold));
    QCOMPARE(bold.foreground().color(), QColor(200, 0, 0));
    QString href;
    for (auto it = title.next().begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isAnchor()) {
            QCOMPARE(it.fragment().text(), QStringLiteral("www.kestova.com/news"));
            href = it.fragment().charFormat().anchorHref();
        }
    QCOMPARE(href, QStringLiteral("https://www.kestova.com/news"));

    // A click on the address opens it in the browser.
    Q_EMIT f.find<QTextBrowser>("richEd")->anchorClicked(QUrl(href));
    QCOMPARE(f.opened, QList<QUrl>{QUrl(href)});
    // Anything but a web or mail address stays where it is.
    Q_EMIT f.find<QTextBrowser>("richEd")->anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
    QCOMPARE(f.opened.size(), 1);
}

void TestVersionDialog::updatePage_data()
{
    QTest::addColumn<bool>("desktopOpens");
    QTest::addColumn<QStringList>("errors");
    QTest::newRow("browser starts") << true << QStringList{};
    QTest::newRow("no browser") << false << QStringList{"Couldn't open web browser for home page"};
}

void TestVersionDialog::updatePage()
{
    QFETCH(bool, desktopOpens);
    QFETCH(QStringList, errors);
    Fixture f;
    f.desktopOpens = desktopOpens;
    f.put("ver.txt", "1.9.8\nJuly 4, 2026\n");
    f.put("note.rtf", Notes);
    QVERIFY(f.check());
    f.messages.clear();
    f.find<QPushButton>("btUpdate")->click();
    QCOMPARE(f.opened, QList<QUrl>{UpdateSite::updatePage()});
    // The update page lies under version/spam on the same site as the version file.
    QVERIFY(f.opened.first().toString().endsWith(QStringLiteral("/version/spam/update.htm")));
    QCOMPARE(f.messages.texts(Kind::Error), errors);
}

// A server that takes the connection and never answers keeps the fetch
// running while the buttons are pressed.
void TestVersionDialog::pressesWhileFetchingStartNothingAndCloseCancels()
{
    // Accepts connections but never reads or replies, so the fetch cannot finish by itself.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    Fixture f;
    Fixture::useSite(QStringLiteral("http://127.0.0.1:") + QString::number(silent.serverPort()));
    f.find<QPushButton>("btCheck")->click();
    QVERIFY(f.dialog->isChecking());
    // Waits until the first fetch's connection has reached the server before pressing again.
    QVERIFY(QTest::qWaitFor([&] { return silent.hasPendingConnections(); }, 5000));
    QTcpSocket *first = silent.nextPendingConnection();
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // A second press while the first check runs opens no second connection.
    f.find<QPushButton>("btCheck")->click();
    // Gives a second connection time to arrive, if the second press had started one.
    QTest::qWait(200);
    QVERIFY(!silent.hasPendingConnections());
    QVERIFY(f.dialog->isChecking());
    QCOMPARE(first->state(), QAbstractSocket::ConnectedState);

    // Closing cancels the fetch at once: the dialog is hidden, isChecking is false and the busy
    // cursor is gone. The socket's disconnect arrives later, so the next check polls.
    f.find<QPushButton>("btClose")->click();
    QVERIFY(!f.dialog->isVisible());
    QVERIFY(!f.dialog->isChecking());
    QVERIFY(!QApplication::overrideCursor());
    // The cancelled fetch closes its connection and reports nothing.
    QTRY_COMPARE(first->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(f.messages.entries().isEmpty());
}

QTEST_MAIN(TestVersionDialog)
#include "tst_version_dialog.moc"
