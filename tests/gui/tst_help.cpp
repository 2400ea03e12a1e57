/*
 * Qt Test cases for the program's help. They cover the mapping from context numbers to topics and
 * check that every topic's page and anchor exist in the help folder. They also open help from the
 * Help button, the tray menu and F1 in the main window and in dialogs, check which window owns the
 * viewer and where it is placed, and close it with Escape. Most cases start a ProgramFixture,
 * trigger a command, then reach the viewer through the program's help system. Cases that open a
 * modal dialog queue their key presses and clicks on a zero-delay timer, because opening the
 * dialog does not return until the dialog closes.
 */
#include "HelpSystem.h"
#include "ProgramFixture.h"
#include "gui/settings/TfrmGeneral.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QtTest>

namespace {

// Returns an empty URL while no viewer exists yet, so a comparison fails on the value instead of
// dereferencing null. The const_cast is needed because only a const reference to the program is
// given.
QUrl shownSource(const VexiloProgram &program)
{
    HelpViewer *viewer = const_cast<VexiloProgram &>(program).help().viewer();
    // The source URL keeps its fragment, so the F1 cases can compare the page file name and the
    // anchor separately.
    return viewer ? viewer->findChild<QTextBrowser *>(QStringLiteral("helpBrowser"))->source() : QUrl();
}

} // namespace

class TestHelp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test function and every data row, pointing help at the pages in the source
    // tree rather than an installed copy.
    void init() { HelpSystem::setHelpFolder(QStringLiteral(VEXILO_SOURCE_DIR "/resources/help")); }
    // Clearing the folder after each test keeps a folder set inside a test, such as the empty
    // temporary one in missingPageNamesTheRealFile, from reaching the tests after it.
    void cleanup() { HelpSystem::setHelpFolder({}); }

    void contextNumbersOpenTheirTopic_data();
    void contextNumbersOpenTheirTopic();
    void everyTopicHasItsPageAndAnchor();
    void helpCommandsOpenTheMainTopic_data();
    void helpCommandsOpenTheMainTopic();
    void missingPageNamesTheRealFile();
    void f1OpensTheTopicOfTheFocusedControl();
    void f1InTheGeneralSettingsOpensItsTopic();
    void f1InADialogOpensThePageOfWhatIsShown_data();
    void f1InADialogOpensThePageOfWhatIsShown();
    void helpFromAModalDialogCanBeUsedWhileItIsOpen();
    void helpOpensWithinTheScreen_data();
    void helpOpensWithinTheScreen();
    void escapeClosesHelp();
};

// Each row pairs a context number with the topic expected for it. A topic may carry "#anchor" for
// a section of the page. The 4242 row expects the fallback Main_Window.
void TestHelp::contextNumbersOpenTheirTopic_data()
{
    QTest::addColumn<int>("context");
    QTest::addColumn<QString>("topic");
    QTest::newRow("check button") << 3010 << "Main_Window#check";
    QTest::newRow("rule editor text") << 2000 << "Rule_Editors";
    QTest::newRow("rule editor mark") << 2003 << "Rule_Editors";
    QTest::newRow("spam settings grids") << 2010 << "Spam_Settings";
    QTest::newRow("log file") << 2020 << "General_Settings#logfile";
    QTest::newRow("minutes") << 2040 << "General_Settings#automatic";
    QTest::newRow("exit after check") << 2080 << "General_Settings#automatic";
    QTest::newRow("alarm file") << 2303 << "General_Settings#alarm";
    QTest::newRow("unknown number") << 4242 << "Main_Window";
}

void TestHelp::contextNumbersOpenTheirTopic()
{
    QFETCH(int, context);
    QFETCH(QString, topic);
    QCOMPARE(HelpSystem::topicForContext(context), topic);
}

// Collects the pages that no context number leads to, plus the topic returned for every number
// from 2000 to 3100 inclusive (1101 lookups). Duplicates are removed so each page is opened once.
void TestHelp::everyTopicHasItsPageAndAnchor()
{
    QStringList topics = {
        QStringLiteral("General_Settings"), QStringLiteral("Spam_Settings"), QStringLiteral("Rule_Editors"),
        QStringLiteral("Statistics"),       QStringLiteral("About"),         QStringLiteral("index"),
        QStringLiteral("Learning"),         QStringLiteral("Deleted_Mail")};
    for (int context = 2000; context <= 3100; ++context)
        topics << HelpSystem::topicForContext(context);
    topics.removeDuplicates();
    // std::as_const keeps the range-for from detaching the implicitly shared list.
    for (const QString &topic : std::as_const(topics)) {
        QFile page(HelpSystem::pageFile(topic));
        // The failure message is the page's path, so a missing file is named in the test output.
        QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(page.fileName()));
        // section('#', 1) takes the text after the first '#'. For "General_Settings#logfile" it
        // gives "logfile", and the page must then contain id="logfile". For "Rule_Editors" it
        // gives an empty string, and only the page's existence is checked.
        const QString anchor = topic.section(QLatin1Char('#'), 1);
        if (!anchor.isEmpty())
            QVERIFY2(QString::fromUtf8(page.readAll()).contains(QStringLiteral("id=\"%1\"").arg(anchor)),
                     qPrintable(topic));
    }
}

void TestHelp::helpCommandsOpenTheMainTopic_data()
{
    QTest::addColumn<bool>("fromTray");
    QTest::newRow("Help button") << false;
    QTest::newRow("tray menu Help") << true;
}

// Each row takes a different route to the same command: the tray action "Help1" or the btHelp tool
// button. Both must open Main_Window.html without raising any message.
void TestHelp::helpCommandsOpenTheMainTopic()
{
    QFETCH(bool, fromTray);
    ProgramFixture f(true);
    f.start();
    if (fromTray)
        f.main()->trayIcon()->action(QStringLiteral("Help1"))->trigger();
    else
        f.find<QToolButton>("btHelp")->click();
    HelpViewer *viewer = f.program->help().viewer();
    QVERIFY(viewer);
    QVERIFY(viewer->isVisible());
    // A non-modal viewer leaves the main window usable while help is open.
    QVERIFY(!viewer->isModal());
    QCOMPARE(QFileInfo(viewer->currentPage()).fileName(), QStringLiteral("Main_Window.html"));
    QVERIFY(f.messages.entries().isEmpty());
}

// Runs after init, so the empty temporary folder replaces the real help folder for this test only.
// The automatic preset makes sure a running check timer is present to test.
void TestHelp::missingPageNamesTheRealFile()
{
    QTemporaryDir empty;
    HelpSystem::setHelpFolder(empty.path());
    ProgramFixture f;
    f.preset(QStringLiteral("General/Automatic"), QStringLiteral("1"));
    f.start();
    f.find<QToolButton>("btHelp")->click();
    // The error names the full path the program tried, and the text ends with a period after
    // ".html".
    QCOMPARE(f.messages.texts(Messages::Kind::Error),
             QStringList{QStringLiteral("Unable to open help file - ") + empty.path() +
                         QStringLiteral("/Main_Window.html.")});
    QVERIFY(f.main()->checkTrigger()->isActive()); // the automatic check goes on
}

void TestHelp::f1OpensTheTopicOfTheFocusedControl()
{
    ProgramFixture f;
    f.start();
    QTRY_VERIFY(f.main()->isVisible());
    QApplication::setActiveWindow(f.main());
    // Waiting until the main window is active lets the F1 key event reach the focused control
    // rather than being dropped.
    QTRY_VERIFY(f.main()->isActiveWindow());
    auto *btList = f.find<QToolButton>("btList");
    btList->setFocus();
    QTest::keyClick(btList, Qt::Key_F1);
    QCOMPARE(shownSource(*f.program).fileName(), QStringLiteral("Main_Window.html"));
    // The fragment "check" is the anchor the 3010 row expects for Main_Window.
    QCOMPARE(shownSource(*f.program).fragment(), QStringLiteral("check"));
}

void TestHelp::f1InTheGeneralSettingsOpensItsTopic()
{
    ProgramFixture f;
    f.start();
    TfrmGeneral *dialog = f.program->generalDialog();
    // Whatever opens the general dialog does not return until the dialog closes, so the F1 press
    // is queued here to run inside the dialog's event loop. reject() then ends that loop and lets
    // the test reach its comparison.
    QTimer::singleShot(0, dialog, [dialog] {
        QApplication::setActiveWindow(dialog);
        QTest::keyClick(dialog, Qt::Key_F1);
        dialog->reject();
    });
    f.main()->btGeneralClick();
    QCOMPARE(shownSource(*f.program).fileName(), QStringLiteral("General_Settings.html"));
}

void TestHelp::f1InADialogOpensThePageOfWhatIsShown_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("page");
    QTest::newRow("Deleted e-mail window") << "btDeletedClick"
                                           << "Deleted_Mail.html";
    QTest::newRow("Learning page of the spam settings") << "btSpamSetupClick"
                                                        << "Learning.html";
}

// Each row names a main-window slot that opens a modal dialog, and the help page F1 must open from
// it.
void TestHelp::f1InADialogOpensThePageOfWhatIsShown()
{
    QFETCH(QString, command);
    QFETCH(QString, page);
    ProgramFixture f;
    f.start();
    // Read while the dialog is open: help asked for from a modal dialog is
    // that dialog's window and closes with it.
    QUrl shown;
    // Capturing by reference works because the lambda runs, and finishes, before invokeMethod
    // returns.
    QTimer::singleShot(0, f.main(), [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        // If no modal dialog is open when the timer fires, nothing is pressed and shown stays
        // empty, so the comparison below fails.
        if (!dialog)
            return;
        QApplication::setActiveWindow(dialog);
        QWidget *focus = dialog;
        // In the spam settings, a control of the Learning page has the focus.
        if (auto *learning = dialog->findChild<QWidget *>(QStringLiteral("pgLearning"))) {
            // The tab is switched first so the Learning page is visible; a widget on a hidden tab
            // page cannot take the focus.
            auto *tabs = dialog->findChild<QTabWidget *>();
            tabs->setCurrentIndex(tabs->indexOf(learning));
            focus = learning->findChild<QCheckBox *>(QStringLiteral("cbLearn"));
            focus->setFocus();
        }
        QTest::keyClick(focus, Qt::Key_F1);
        shown = shownSource(*f.program);
        // Rejecting ends the dialog's modal loop, which lets invokeMethod return.
        qobject_cast<QDialog *>(dialog)->reject();
    });
    // Calling by name only works for slots and invokables. An unknown command makes invokeMethod
    // return false, which fails the test.
    QVERIFY(QMetaObject::invokeMethod(f.main(), command.toLatin1().constData()));
    QCOMPARE(shown.fileName(), page);
    QVERIFY(f.messages.entries().isEmpty());
}

void TestHelp::helpFromAModalDialogCanBeUsedWhileItIsOpen()
{
    ProgramFixture f;
    f.start();
    TfrmGeneral *dialog = f.program->generalDialog();
    bool belongs = false;
    bool active = false;
    // The flags are filled in while the dialog is open, because the viewer belongs to the dialog
    // and is closed with it.
    QTimer::singleShot(0, dialog, [&] {
        QApplication::setActiveWindow(dialog);
        dialog->findChild<QPushButton *>(QStringLiteral("btHelp"))->click();
        HelpViewer *viewer = f.program->help().viewer();
        // The viewer must be owned by the dialog and still be a separate top-level window, shown
        // at once.
        belongs = viewer->parentWidget() == dialog && viewer->isWindow() && viewer->isVisible();
        // The dialog's modality does not block it: it takes the focus.
        active = QTest::qWaitFor([viewer] { return viewer->isActiveWindow(); }, 2000);
        dialog->reject();
    });
    f.main()->btGeneralClick();
    QVERIFY(belongs);
    QVERIFY(active);
    // Asked for from the main window again, help is the program's own window.
    f.main()->btHelpClick();
    // With no parent, the viewer no longer depends on the closed dialog.
    QCOMPARE(f.program->help().viewer()->parentWidget(), nullptr);
    QVERIFY(f.program->help().viewer()->isVisible());
}

// One row covers a viewer the user made larger than the screen. The other covers an opener sitting
// in the bottom-right corner of the screen.
void TestHelp::helpOpensWithinTheScreen_data()
{
    QTest::addColumn<bool>("oversized");
    QTest::addColumn<bool>("openerInTheCorner");
    QTest::newRow("left larger than the screen") << true << false;
    QTest::newRow("asked for from a window in the corner") << false << true;
}

void TestHelp::helpOpensWithinTheScreen()
{
    QFETCH(bool, oversized);
    QFETCH(bool, openerInTheCorner);
    ProgramFixture f;
    f.start();
    QTRY_VERIFY(f.main()->isVisible());
    // availableGeometry excludes panels and docks, so the viewer must fit in the usable area only.
    const QRect available = f.main()->screen()->availableGeometry();
    if (openerInTheCorner) {
        f.main()->resize(500, 200);
        // right() is x + width - 1. On an available area at 0,0 of size 1920x1040, the window
        // moves to 1419,839 and touches the bottom-right corner.
        f.main()->move(available.right() - 500, available.bottom() - 200);
    }
    f.main()->btHelpClick();
    HelpViewer *viewer = f.program->help().viewer();
    QVERIFY(viewer && viewer->isVisible());
    if (oversized) {
        // The user made it larger than the screen, closed it and opens it
        // again.
        viewer->resize(available.size() + QSize(300, 300));
        viewer->close();
        f.main()->btHelpClick();
        QVERIFY(viewer->isVisible());
    }
    // frameGeometry includes the window decoration, so the whole window must fit. On failure the
    // message prints x,y and width x height.
    QVERIFY2(available.contains(viewer->frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(viewer->frameGeometry().x())
                            .arg(viewer->frameGeometry().y())
                            .arg(viewer->frameGeometry().width())
                            .arg(viewer->frameGeometry().height())));
    // Still large enough to read.
    QVERIFY(viewer->height() >= 300);
}

// Escape must only hide the viewer: the same pointer is checked again at the end and has to be
// shown by the next request.
void TestHelp::escapeClosesHelp()
{
    ProgramFixture f;
    f.start();
    f.main()->btHelpClick();
    HelpViewer *viewer = f.program->help().viewer();
    QVERIFY(viewer && viewer->isVisible());
    QApplication::setActiveWindow(viewer);
    QTRY_VERIFY(viewer->isActiveWindow());
    auto *browser = viewer->findChild<QTextBrowser *>(QStringLiteral("helpBrowser"));
    // The key goes to the browser because it holds the focus, which is where a user's Escape would
    // land.
    browser->setFocus();
    QTest::keyClick(browser, Qt::Key_Escape);
    QVERIFY(!viewer->isVisible());
    // It opens again at the next request.
    f.main()->btHelpClick();
    QVERIFY(viewer->isVisible());
}

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestHelp)
#include "tst_help.moc"
