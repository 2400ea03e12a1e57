#include "ProgramFixture.h"

#include "MailboxSession.h"
#include "MarkPictureModel.h"
#include "MessageListView.h"
#include "PictureButton.h"
#include "TfrmDeletedMail.h"
#include "TfrmWhichMailbox.h"
#include "classify/SpamSettings.h"
#include "core/DateText.h"
#include "gui/rules/TfrmMarkForDeletion.h"
#include "gui/rules/TfrmOptionsMain.h"
#include "gui/settings/TfrmGeneral.h"
#include "mail/MessageList.h"
#include "pop3/TmsRemotePOP.h"
#include "settings/GeneralOptions.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <stdexcept>

using Command = TfrmMain::Command;

namespace {

MessageRow row(const QString &subject)
{
    MessageRow r;
    r.subject = subject;
    r.sender = QStringLiteral("someone@example.org");
    r.size = 1234;
    return r;
}

const char *const MessageButtons[] = {"btMark", "btDelete", "btRemark", "btResetAll", "btLaunch"};

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstStartUsesDefaultGeometryAndColumns();
    void firstStartShowsOnlyTheIdleButtons();
    void captions_data();
    void captions();
    void listIsReadOnlyUnsortedWithRightAlignedSize();
    void storedWindowValuesApply_data();
    void storedWindowValuesApply();
    void subjectColumnTakesTheRoomTheWindowGains_data();
    void subjectColumnTakesTheRoomTheWindowGains();
    void sysTrayStart_data();
    void sysTrayStart();
    void exitButtonHidesOrEnds_data();
    void exitButtonHidesOrEnds();
    void minimiseHidesOnlyIntoATray_data();
    void minimiseHidesOnlyIntoATray();
    void closeStoresWidthsAndGeometry();
    void trayExitSkipsWindowValuesButStoresOptions();
    void busyExitButtonCancels();
    void messageButtonsFollowTheList();
    void letterKeysRunCommands_data();
    void letterKeysRunCommands();
    void letterKeysActOnTheRowsTheUserSelected();
    void markPicturesStayReadableOnASelectedRow();
    void markForDeletionMakesDeleteRulesFromTheSelection();
    void buttonCaptionsBreakAtSpacesOnly();
    void whichMailboxOpensCentredOnTheScreen();
    void lastColumnReachesTheEdgeAndAnEmptyListNeverScrolls();
    void freshInstallLogsAndSoundsWithoutOpeningSettings();
    void commandFailureShowsTheErrorBoxAndStopsTheAlarm();
    void deletedMailOpensFromTheSettingsBarAndTheTray();
    void automaticModeAtStart_data();
    void automaticModeAtStart();
    void trayMenuSwitchesAutomaticMode();
    void settingsDialogsPauseTheAutomaticCheck();
    void generalSettingsChooseTheMailboxOfTheNextCheck();
    void splashClosesAfterStart();
    void startRemovesLeftoverMessageFiles();
    void unwritableStoreIsReported();
};

void TestMainWindow::firstStartUsesDefaultGeometryAndColumns()
{
    ProgramFixture f;
    QCOMPARE(f.start(), VexiloProgram::StartResult::Running);
    QTRY_VERIFY(f.main()->isVisible());
    // The default size as far as the screen lets it fit, title bar included.
    const QRect available = f.main()->screen()->availableGeometry();
    const QSize size = QSize(900, 560).boundedTo(available.size() - QSize(0, 32));
    QCOMPARE(f.main()->size(), size);
    QCOMPARE(f.main()->pos(), QPoint(std::min(10, available.right() + 1 - size.width()), 10));
    const QHeaderView *header = f.main()->listView()->header();
    QCOMPARE(header->sectionSize(MessageList::SenderColumn), 190);
    QCOMPARE(header->sectionSize(MessageList::RealNameColumn), 130);
    // Size and Date are widened to fit their content in the window's font.
    const QFontMetrics fm(f.main()->listView()->font());
    QVERIFY(header->sectionSize(3) > fm.horizontalAdvance(QStringLiteral("9999999")));
    const QString date = DateText::listDate(QDateTime(QDate(2026, 12, 28), QTime(20, 58, 58)));
    QVERIFY(header->sectionSize(4) > fm.horizontalAdvance(date));
    QVERIFY(header->sectionSize(4) >= 130);
    // The subject takes the rest: every column is seen whole.
    QCOMPARE(header->sectionViewportPosition(4) + header->sectionSize(4),
             f.main()->listView()->viewport()->width());
    QVERIFY2(header->sectionSize(0) >= fm.horizontalAdvance(QStringLiteral("Your invoice for the order")),
             qPrintable(QString::number(header->sectionSize(0))));
    QCOMPARE(f.main()->currentMailbox(), 1);
    QCOMPARE(f.main()->minutesLeft(), 10);
    QVERIFY(!f.main()->checkTrigger()->isActive());
    QVERIFY(!f.main()->trayIcon()->isActive());
    QCOMPARE(f.main()->windowTitle(), QStringLiteral("Vexilo"));
    QVERIFY(f.messages.entries().isEmpty());
}

void TestMainWindow::firstStartShowsOnlyTheIdleButtons()
{
    ProgramFixture f;
    f.start();
    QTRY_VERIFY(f.main()->isVisible());
    for (const char *name : MessageButtons)
        QVERIFY2(!f.find<QToolButton>(name)->isVisible(), name);
    for (const char *name : {"btList", "btOptions", "btExit"})
        QVERIFY2(f.find<QToolButton>(name)->isVisible(), name);
    QVERIFY(f.find<QLabel>("lblAd")->isVisible());
    QVERIFY(!f.find<QWidget>("popup1")->isVisible());
}

void TestMainWindow::captions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    const char *const rows[][2] = {
        {"btList", "&Check e-mail"},
        {"btOptions", "&Settings && Stats"},
        {"btExit", "E&xit"},
        {"btMark", "&Mark msgs"},
        {"btDelete", "&Delete marked msgs"},
        {"btRemark", "&Auto mark msgs"},
        {"btResetAll", "&Reset all marks"},
        {"btLaunch", "&Launch e-mail program"},
        {"btGeneral", "&General settings"},
        {"btSpamSetup", "S&pam settings"},
        {"btStats", "S&tats"},
        {"btDeleted", "&Deleted e-mail"},
        {"btAbout", "A&bout"},
        {"btBlammo", "Smash it"},
        {"btHelp", "&Help"},
        {"lblTitle", "Vexilo"},
        {"lblAd", "Vexilo - eliminate junk e-mail!"},
        {"StatusPanel0", "Right click for more options, double click to mark"},
        {"Why1", "Why was this e-mail marked?"},
        {"AddDomain1", "Add selected sender(s) domain to spam list"},
        {"AddMessages1", "Add selected message(s) to spam list"},
        {"AddCountry1", "Add country to spam list"},
        {"AddException1", "Add selected sender(s) to exceptions list"},
        {"ViewHeaders1", "View selected message(s) headers"},
        {"ViewBody1", "View body of one message"},
    };
    for (const auto &r : rows)
        QTest::newRow(r[0]) << QString::fromLatin1(r[0]) << QString::fromLatin1(r[1]);
}

void TestMainWindow::captions()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    ProgramFixture f;
    f.start();
    QObject *o = f.main()->findChild<QObject *>(name);
    QVERIFY(o);
    if (auto *b = qobject_cast<QToolButton *>(o))
        QCOMPARE(b->text(), caption);
    else if (auto *l = qobject_cast<QLabel *>(o))
        QCOMPARE(l->text(), caption);
    else
        QCOMPARE(qobject_cast<QAction *>(o)->text(), caption);
}

void TestMainWindow::listIsReadOnlyUnsortedWithRightAlignedSize()
{
    ProgramFixture f;
    f.start();
    QTreeView *view = f.find<QTreeView>("ListView1");
    QVERIFY(view);
    QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(view->selectionMode(), QAbstractItemView::ExtendedSelection);
    QVERIFY(!view->isSortingEnabled());
    QVERIFY(!view->header()->sectionsClickable());
    QVERIFY(view->uniformRowHeights());
    f.main()->messageList()->append(row(QStringLiteral("one")));
    f.main()->messageList()->setMark(0, 2);
    const QModelIndex size = view->model()->index(0, MessageList::SizeColumn);
    QCOMPARE(size.data().toString(), QStringLiteral("1234"));
    QVERIFY(size.data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
    QCOMPARE(view->model()->flags(size) & Qt::ItemIsEditable, Qt::ItemFlags());
    const QModelIndex subject = view->model()->index(0, MessageList::SubjectColumn);
    QVERIFY(!subject.data(Qt::DecorationRole).value<QIcon>().isNull());
}

void TestMainWindow::storedWindowValuesApply_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("col1");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<int>("expectedWidth");
    QTest::addColumn<int>("expectedCol1"); // -1: fills the list's width
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const int defaultWidth = std::min(900, available.width());
    QTest::newRow("stored") << "50"
                            << "500"
                            << "300" << QPoint(50, 20) << 500 << 300;
    QTest::newRow("not numbers keep the defaults")
        << "x"
        << "wide"
        << "?" << QPoint(std::min(10, available.right() + 1 - defaultWidth), 20) << defaultWidth << -1;
    QTest::newRow("off every screen comes back") << "-5000"
                                                 << "500"
                                                 << "300" << QPoint(10, 10) << 500 << 300;
    QTest::newRow("wider than the screen is made to fit")
        << "50"
        << "5000"
        << "300" << QPoint(available.left(), 20) << available.width() << 300;
}

void TestMainWindow::storedWindowValuesApply()
{
    QFETCH(QString, left);
    QFETCH(QString, width);
    QFETCH(QString, col1);
    QFETCH(QPoint, pos);
    QFETCH(int, expectedWidth);
    QFETCH(int, expectedCol1);
    ProgramFixture f;
    f.preset(QStringLiteral("FormLeft"), left);
    f.preset(QStringLiteral("FormTop"), QStringLiteral("20"));
    f.preset(QStringLiteral("FormWidth"), width);
    f.preset(QStringLiteral("FormHeight"), QStringLiteral("300"));
    f.preset(QStringLiteral("Column/col1"), col1);
    f.start();
    QTRY_VERIFY(f.main()->isVisible());
    QCOMPARE(f.main()->pos(), pos);
    QCOMPARE(f.main()->size(), QSize(expectedWidth, 300));
    const QHeaderView *header = f.main()->listView()->header();
    if (expectedCol1 < 0)
        QCOMPARE(header->sectionViewportPosition(4) + header->sectionSize(4),
                 f.main()->listView()->viewport()->width());
    else
        QCOMPARE(header->sectionSize(0), expectedCol1);
}

void TestMainWindow::subjectColumnTakesTheRoomTheWindowGains_data()
{
    QTest::addColumn<QList<int>>("changes"); // window widths in pixels, in turn
    QTest::newRow("wider") << QList<int>{+300};
    QTest::newRow("narrower") << QList<int>{-120};
    QTest::newRow("narrower than the subject can give, then back") << QList<int>{-600, +600};
    QTest::newRow("wider in steps") << QList<int>{+100, +50, -30};
}

void TestMainWindow::subjectColumnTakesTheRoomTheWindowGains()
{
    QFETCH(QList<int>, changes);
    ProgramFixture f;
    f.preset(QStringLiteral("FormWidth"), QStringLiteral("780"));
    f.start();
    QTRY_VERIFY(f.main()->isVisible());
    QHeaderView *header = f.main()->listView()->header();
    QList<int> before;
    for (int c = 0; c < MessageList::ColumnCount; ++c)
        before << header->sectionSize(c);
    const int viewportBefore = f.main()->listView()->viewport()->width();
    int width = f.main()->width();
    for (int change : changes) {
        width += change;
        f.main()->resize(width, f.main()->height());
        QCoreApplication::processEvents();
    }
    const int gained = f.main()->listView()->viewport()->width() - viewportBefore;
    QCOMPARE(header->sectionSize(0), before.at(0) + gained);
    for (int c = 1; c < MessageList::ColumnCount; ++c)
        QCOMPARE(header->sectionSize(c), before.at(c));
    QCOMPARE(header->sectionViewportPosition(4) + header->sectionSize(4),
             f.main()->listView()->viewport()->width());
}

void TestMainWindow::sysTrayStart_data()
{
    QTest::addColumn<bool>("trayAvailable");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("exitCaption");
    QTest::newRow("with a tray") << true << false << "&Hide";
    QTest::newRow("without a tray") << false << true << "E&xit";
}

void TestMainWindow::sysTrayStart()
{
    QFETCH(bool, trayAvailable);
    QFETCH(bool, shown);
    QFETCH(QString, exitCaption);
    ProgramFixture f(trayAvailable);
    f.preset(QStringLiteral("General/SysTray"), QStringLiteral("1"));
    f.start();
    QVERIFY(f.main()->sysTray());
    QCOMPARE(f.main()->trayIcon()->isActive(), trayAvailable);
    QCOMPARE(f.find<QToolButton>("btExit")->text(), exitCaption);
    if (shown) {
        QTRY_VERIFY(f.main()->isVisible());
    } else {
        // The posted request to show would have run by the time the window
        // comes forward on request.
        QMetaObject::invokeMethod(f.main(), &TfrmMain::ShowMainScreen1Click, Qt::QueuedConnection);
        QTRY_VERIFY(f.main()->isVisible());
        f.main()->hideApplication();
        QVERIFY(!f.main()->isVisible());
    }
}

void TestMainWindow::exitButtonHidesOrEnds_data()
{
    sysTrayStart_data();
}

void TestMainWindow::exitButtonHidesOrEnds()
{
    QFETCH(bool, trayAvailable);
    ProgramFixture f(trayAvailable);
    f.preset(QStringLiteral("General/SysTray"), QStringLiteral("1"));
    f.start();
    QSignalSpy finished(f.program.get(), &VexiloProgram::finished);
    f.main()->showApplication();
    QVERIFY(f.main()->isVisible());
    f.find<QToolButton>("btExit")->click();
    if (trayAvailable) {
        QVERIFY(!f.main()->isVisible());
        QCOMPARE(finished.count(), 0);
        QVERIFY(!f.stored(QStringLiteral("Column"), QStringLiteral("col1")));
    } else {
        QCOMPARE(finished.count(), 1);
        QVERIFY(f.stored(QStringLiteral("Column"), QStringLiteral("col1")));
    }
}

void TestMainWindow::minimiseHidesOnlyIntoATray_data()
{
    QTest::addColumn<bool>("trayAvailable");
    QTest::newRow("with a tray") << true;
    QTest::newRow("without a tray") << false;
}

void TestMainWindow::minimiseHidesOnlyIntoATray()
{
    QFETCH(bool, trayAvailable);
    ProgramFixture f(trayAvailable);
    f.preset(QStringLiteral("General/SysTray"), QStringLiteral("1"));
    f.start();
    f.main()->showApplication();
    QTRY_VERIFY(f.main()->isVisible());
    f.main()->showMinimized();
    if (trayAvailable) {
        QTRY_VERIFY(!f.main()->isVisible());
        f.main()->trayIcon()->action(QStringLiteral("ShowMainScreen1"))->trigger();
        QVERIFY(f.main()->isVisible());
        QVERIFY(!f.main()->isMinimized());
    } else {
        QTest::qWait(50); // a posted hide would have run
        QVERIFY(f.main()->isVisible());
    }
}

void TestMainWindow::closeStoresWidthsAndGeometry()
{
    ProgramFixture f;
    f.start();
    QTRY_VERIFY(f.main()->isVisible());
    QSignalSpy finished(f.program.get(), &VexiloProgram::finished);
    QHeaderView *header = f.main()->listView()->header();
    f.main()->move(30, 40);
    f.main()->resize(700, 500);
    const int dateWidth = header->sectionSize(4);
    header->resizeSection(0, 250);
    header->resizeSection(3, 90);
    QVERIFY(f.main()->close());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(f.stored(QStringLiteral("Column"), QStringLiteral("col1")), QStringLiteral("250"));
    QCOMPARE(f.stored(QStringLiteral("Column"), QStringLiteral("col4")), QStringLiteral("90"));
    QCOMPARE(f.stored(QStringLiteral("Column"), QStringLiteral("col5")), QString::number(dateWidth));
    QCOMPARE(f.stored({}, QStringLiteral("FormLeft")), QStringLiteral("30"));
    QCOMPARE(f.stored({}, QStringLiteral("FormTop")), QStringLiteral("40"));
    QCOMPARE(f.stored({}, QStringLiteral("FormWidth")), QStringLiteral("700"));
    QCOMPARE(f.stored({}, QStringLiteral("FormHeight")), QStringLiteral("500"));
    QCOMPARE(f.stored(QStringLiteral("General"), QStringLiteral("Minutes")), QStringLiteral("10"));
}

void TestMainWindow::trayExitSkipsWindowValuesButStoresOptions()
{
    ProgramFixture f(true);
    f.preset(QStringLiteral("General/SysTray"), QStringLiteral("1"));
    f.start();
    QSignalSpy finished(f.program.get(), &VexiloProgram::finished);
    f.main()->listView()->header()->resizeSection(0, 250);
    f.main()->trayIcon()->action(QStringLiteral("Exit1"))->trigger();
    QCOMPARE(finished.count(), 1);
    QVERIFY(!f.stored(QStringLiteral("Column"), QStringLiteral("col1")));
    QVERIFY(!f.stored({}, QStringLiteral("FormWidth")));
    QCOMPARE(f.stored(QStringLiteral("General"), QStringLiteral("SysTray")), QStringLiteral("1"));
    // The window closing later (program end) stores nothing more.
    f.main()->close();
    QCOMPARE(finished.count(), 1);
    QVERIFY(!f.stored(QStringLiteral("Column"), QStringLiteral("col1")));
}

void TestMainWindow::busyExitButtonCancels()
{
    ProgramFixture f(true);
    f.start();
    QSignalSpy cancel(f.main(), &TfrmMain::cancelRequested);
    QSignalSpy finished(f.program.get(), &VexiloProgram::finished);
    QAction *exit1 = f.main()->trayIcon()->action(QStringLiteral("Exit1"));
    auto *btExit = f.find<QToolButton>("btExit");

    f.main()->messageList()->append(row(QStringLiteral("half listed")));
    f.main()->state().checkInProgress = true;
    f.main()->disableAllButtons();
    f.main()->setBusy();
    QCOMPARE(btExit->text(), QStringLiteral("Cancel"));
    QCOMPARE(exit1->text(), QStringLiteral("Cancel"));

    exit1->trigger();
    QCOMPARE(cancel.count(), 1);
    QCOMPARE(finished.count(), 0);
    QVERIFY(f.main()->messageList()->isEmpty());
    QVERIFY(!f.main()->checkInProgress());
    QVERIFY(f.find<QToolButton>("btList")->isEnabled());

    f.main()->setIdle();
    QCOMPARE(btExit->text(), QStringLiteral("E&xit"));
    QCOMPARE(exit1->text(), QStringLiteral("Exit"));
}

void TestMainWindow::messageButtonsFollowTheList()
{
    ProgramFixture f;
    f.start();
    QTRY_VERIFY(f.main()->isVisible());
    auto *lblAd = f.find<QLabel>("lblAd");
    f.main()->disableAllButtons();
    QVERIFY(!f.find<QToolButton>("btList")->isEnabled());
    QVERIFY(!f.find<QToolButton>("btOptions")->isEnabled());
    f.main()->enableAllButtons();
    QVERIFY(f.find<QToolButton>("btList")->isEnabled());
    QVERIFY(lblAd->isVisible()); // an empty list shows no message buttons

    f.main()->messageList()->append(row(QStringLiteral("one")));
    f.main()->enableAllButtons();
    for (const char *name : MessageButtons)
        QVERIFY2(f.find<QToolButton>(name)->isVisible(), name);
    QVERIFY(!lblAd->isVisible());

    f.main()->disableAllButtons();
    for (const char *name : MessageButtons)
        QVERIFY2(!f.find<QToolButton>(name)->isVisible(), name);
    QVERIFY(lblAd->isVisible());
}

void TestMainWindow::letterKeysRunCommands_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QString>("expected");
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    QTest::newRow("C checks") << int(Qt::Key_C) << none << false << "Check";
    QTest::newRow("C with Ctrl does nothing")
        << int(Qt::Key_C) << Qt::KeyboardModifiers(Qt::ControlModifier) << false << "";
    QTest::newRow("C with Shift does nothing")
        << int(Qt::Key_C) << Qt::KeyboardModifiers(Qt::ShiftModifier) << false << "";
    QTest::newRow("C with Alt does nothing")
        << int(Qt::Key_C) << Qt::KeyboardModifiers(Qt::AltModifier) << false << "";
    QTest::newRow("M marks") << int(Qt::Key_M) << none << false << "Mark";
    QTest::newRow("D deletes, also with an empty list") << int(Qt::Key_D) << none << false << "Delete";
    QTest::newRow("L launches") << int(Qt::Key_L) << none << false << "Launch";
    QTest::newRow("R resets") << int(Qt::Key_R) << none << false << "ResetMarks";
    QTest::newRow("A marks again") << int(Qt::Key_A) << none << false << "AutoMark";
    QTest::newRow("other letters do nothing") << int(Qt::Key_Q) << none << false << "";
    QTest::newRow("no second check while busy") << int(Qt::Key_C) << none << true << "";
    QTest::newRow("no deletion while busy") << int(Qt::Key_D) << none << true << "";
    QTest::newRow("X cancels while busy") << int(Qt::Key_X) << none << true << "Cancel";
}

void TestMainWindow::letterKeysRunCommands()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, busy);
    QFETCH(QString, expected);
    ProgramFixture f;
    f.start();
    QTRY_VERIFY(f.main()->isVisible());
    QStringList ran;
    const std::pair<Command, const char *> commands[] = {
        {Command::Check, "Check"},           {Command::Mark, "Mark"},
        {Command::Delete, "Delete"},         {Command::Launch, "Launch"},
        {Command::ResetMarks, "ResetMarks"}, {Command::AutoMark, "AutoMark"},
    };
    for (const auto &[command, name] : commands)
        f.main()->setCommand(command, [&ran, name = name] { ran << QString::fromLatin1(name); });
    connect(f.main(), &TfrmMain::cancelRequested, this, [&ran] { ran << QStringLiteral("Cancel"); });
    if (busy) {
        f.main()->disableAllButtons();
        f.main()->setBusy();
    }
    // The list has the focus; the window sees the key first.
    QTest::keyRelease(f.main()->listView(), Qt::Key(key), modifiers);
    QCOMPARE(ran.join(QLatin1Char(',')), expected);
}

void TestMainWindow::letterKeysActOnTheRowsTheUserSelected()
{
    ProgramFixture f;
    f.start();
    QTRY_VERIFY(f.main()->isVisible());
    for (const char *subject : {"Lose 30 pounds...", "Make money fast!!!", "Re: lunch"})
        f.main()->messageList()->append(row(QString::fromLatin1(subject)));
    f.main()->enableAllButtons();
    MessageListView *view = f.main()->listView();
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, 0));
    QList<QList<int>> seen;
    for (Command c : {Command::Mark, Command::ResetMarks, Command::Delete})
        f.main()->setCommand(c, [&] { seen << f.main()->selectedRows(); });
    // The press of each letter must not move the selection (no type-ahead):
    // "m" would select "Make money fast!!!", "r" "Re: lunch".
    for (Qt::Key key : {Qt::Key_M, Qt::Key_R, Qt::Key_D})
        QTest::keyClick(view, key);
    QCOMPARE(seen, (QList<QList<int>>{{0}, {0}, {0}}));
}

void TestMainWindow::markForDeletionMakesDeleteRulesFromTheSelection()
{
    ProgramFixture f;
    f.start();
    QTRY_VERIFY(f.main()->isVisible());
    for (const char *subject : {"Re: Fwd: Cheap stuff", "Lunch", "Cheap stuff again"})
        f.main()->messageList()->append(row(QString::fromLatin1(subject)));
    MessageListView *view = f.main()->listView();
    view->selectionModel()->select(view->model()->index(0, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);

    QStringList offered;
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<TfrmMarkForDeletion *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Mark e-mail for deletion"));
        auto *grid = dialog->findChild<QTableWidget *>(QStringLiteral("sgMessages"));
        QCOMPARE(grid->rowCount(), 250);
        for (int c = 0; c < 3; ++c)
            offered << grid->item(0, c)->text() << grid->item(1, c)->text();
        // Only the subject rule is wanted.
        dialog->findChild<QCheckBox *>(QStringLiteral("cbFrom"))->setChecked(false);
        dialog->findChild<QPushButton *>(QStringLiteral("btOK"))->click();
    });
    f.main()->findChild<QAction *>(QStringLiteral("AddMessages1"))->trigger();
    QCOMPARE(offered,
             (QStringList{"Subject", "Cheap stuff", "From", "someone@example.org", "Real name", ""}));
    const TRuleTable &subjects = f.program->spamSettings().gridSubject();
    QCOMPARE(subjects.cell(1, subjects.whatColumn()), QStringLiteral("Contains"));
    QCOMPARE(subjects.cell(1, subjects.whatColumn() + 1), QStringLiteral("Cheap stuff"));
    // The list was marked again: both cheap messages now go.
    QCOMPARE(f.main()->messageList()->mark(0), 0);
    QCOMPARE(f.main()->messageList()->mark(1), -1);
    QCOMPARE(f.main()->messageList()->mark(2), 0);
    QVERIFY(QFile::exists(f.home.filePath(QStringLiteral("subj.lst"))));
}

void TestMainWindow::markPicturesStayReadableOnASelectedRow()
{
    for (int mark = 0; mark <= 14; ++mark) {
        const QIcon icon = MarkPictureModel::picture(mark);
        const QImage normal = icon.pixmap(16, QIcon::Normal).toImage();
        const QImage selected = icon.pixmap(16, QIcon::Selected).toImage();
        QCOMPARE(selected.size(), normal.size());
        // Every solid pixel of the picture is drawn unchanged, not tinted.
        int solid = 0;
        for (int y = 0; y < normal.height(); ++y)
            for (int x = 0; x < normal.width(); ++x)
                if (qAlpha(normal.pixel(x, y)) == 255) {
                    ++solid;
                    QCOMPARE(selected.pixel(x, y), normal.pixel(x, y));
                }
        QVERIFY2(solid > 0, qPrintable(QString::number(mark)));
    }
}

void TestMainWindow::buttonCaptionsBreakAtSpacesOnly()
{
    const QFontMetrics fm(QApplication::font());
    // Too narrow for "Check e-mail" on one line, wide enough for "Check e-".
    const int narrow = fm.horizontalAdvance(QStringLiteral("Check e-"));
    QCOMPARE(PictureButton::captionLines(QStringLiteral("&Check e-mail"), fm, narrow),
             (QStringList{QStringLiteral("&Check"), QStringLiteral("e-mail")}));

    ProgramFixture f;
    f.start();
    QTRY_VERIFY(f.main()->isVisible());
    f.main()->messageList()->append(row(QStringLiteral("one")));
    f.main()->enableAllButtons();
    const auto buttons = f.main()->findChildren<PictureButton *>();
    QVERIFY(buttons.size() >= 14);
    for (PictureButton *b : buttons) {
        b->resize(b->sizeHint());
        const QStringList lines = b->captionLines();
        QVERIFY2(lines.size() <= 2, qPrintable(b->text()));
        QCOMPARE(lines.join(QLatin1Char(' ')), b->text().simplified());
    }
}

void TestMainWindow::whichMailboxOpensCentredOnTheScreen()
{
    MailboxAccounts accounts;
    RecordingMessages messages;
    TfrmWhichMailbox dialog(accounts, messages);
    dialog.show();
    const QPoint centre = dialog.screen()->availableGeometry().center();
    QVERIFY((dialog.frameGeometry().center() - centre).manhattanLength() <= 2);
}

void TestMainWindow::lastColumnReachesTheEdgeAndAnEmptyListNeverScrolls()
{
    ProgramFixture f;
    f.start();
    QTRY_VERIFY(f.main()->isVisible());
    MessageListView *view = f.main()->listView();
    QCOMPARE(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    f.main()->resize(1200, 440);
    QTRY_COMPARE(view->header()->sectionViewportPosition(4) + view->header()->sectionSize(4),
                 view->viewport()->width());
    f.main()->messageList()->append(row(QStringLiteral("one")));
    QCOMPARE(view->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    // Rows enough for the vertical scroll bar: the subject makes room for
    // it, so nothing scrolls sideways.
    for (int i = 0; i < 100; ++i)
        f.main()->messageList()->append(row(QStringLiteral("more")));
    QTRY_VERIFY(view->verticalScrollBar()->isVisible());
    QTRY_COMPARE(view->header()->sectionViewportPosition(4) + view->header()->sectionSize(4),
                 view->viewport()->width());
    QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
    f.main()->messageList()->clear();
    QCOMPARE(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

void TestMainWindow::freshInstallLogsAndSoundsWithoutOpeningSettings()
{
    ProgramFixture f;
    // A data folder made by this start receives the bundled defaults.
    const QString fresh = f.home.filePath(QStringLiteral("fresh"));
    f.program = std::make_unique<VexiloProgram>(DataFolder::resolve(fresh), f.messages);
    QCOMPARE(f.program->start(false), VexiloProgram::StartResult::Running);
    const GeneralValues &v = f.program->options().values();
    QCOMPARE(v.logfile, fresh + QStringLiteral("/logfile.txt"));
    QCOMPARE(v.alarmFile, fresh + QStringLiteral("/harptune.wav"));
    QVERIFY(QFileInfo(v.alarmFile).size() > 1000);
    // Only what the start always writes is in the store.
    QVERIFY(!SettingsStore(fresh + QStringLiteral("/settings.ini"))
                 .value(QStringLiteral("General"), QStringLiteral("Logfile")));
}

void TestMainWindow::commandFailureShowsTheErrorBoxAndStopsTheAlarm()
{
    ProgramFixture f;
    f.start();
    QList<bool> alarm;
    f.main()->setAlarmPlayer([&alarm](bool on) { alarm << on; });
    f.main()->setCommand(Command::Mark, [] { throw std::runtime_error("list index out of bounds"); });
    f.find<QToolButton>("btMark")->click();
    QCOMPARE(alarm, QList<bool>{false});
    QCOMPARE(f.messages.texts(Messages::Kind::UnexpectedError),
             QStringList{QStringLiteral("list index out of bounds")});
    // Statistics stops the alarm too, then opens the statistics entry dialog.
    QString opened;
    QTimer::singleShot(0, [&opened] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            opened = dialog->objectName();
            dialog->reject();
        }
    });
    f.main()->trayIcon()->action(QStringLiteral("Statistics1"))->trigger();
    QCOMPARE(opened, QStringLiteral("frmChartMain"));
    QCOMPARE(alarm.size(), 2);
    QCOMPARE(f.messages.entries().size(), 1);
}

void TestMainWindow::deletedMailOpensFromTheSettingsBarAndTheTray()
{
    ProgramFixture f;
    f.start();
    KeptMessage m;
    m.subject = QStringLiteral("kept one");
    QCOMPARE(KeptMail(f.home.path()).keep(m, "Subject: kept one\r\n\r\nx\r\n"), QString());
    auto closeWindow = [](QStringList *seen) {
        QTimer::singleShot(0, [seen] {
            if (auto *window = qobject_cast<TfrmDeletedMail *>(QApplication::activeModalWidget())) {
                *seen << window->lvDeleted->model()->index(0, 0).data().toString();
                window->reject();
            }
        });
    };
    QStringList seen;
    closeWindow(&seen);
    f.find<QToolButton>("btDeleted")->click();
    closeWindow(&seen);
    f.main()->trayIcon()->action(QStringLiteral("Deleted1"))->trigger();
    QCOMPARE(seen, QStringList({"kept one", "kept one"}));
}

void TestMainWindow::automaticModeAtStart_data()
{
    QTest::addColumn<QString>("automatic");
    QTest::addColumn<QString>("minutes");
    QTest::addColumn<QString>("caption");
    QTest::newRow("manual") << "0"
                            << "10"
                            << "Vexilo";
    QTest::newRow("automatic") << "1"
                               << "10"
                               << "Vexilo - next e-mail check in 10 minutes";
    QTest::newRow("one minute") << "1"
                                << "1"
                                << "Vexilo - next e-mail check in 1 minute";
}

void TestMainWindow::automaticModeAtStart()
{
    QFETCH(QString, automatic);
    QFETCH(QString, minutes);
    QFETCH(QString, caption);
    ProgramFixture f(true);
    f.preset(QStringLiteral("General/Automatic"), automatic);
    f.preset(QStringLiteral("General/Minutes"), minutes);
    f.start();
    const bool on = automatic == QStringLiteral("1");
    QCOMPARE(f.main()->windowTitle(), caption);
    QCOMPARE(f.find<QLabel>("lblTitle")->text(), caption);
    QCOMPARE(f.main()->trayIcon()->hint(), caption);
    QCOMPARE(f.main()->checkTrigger()->isActive(), on);
    QCOMPARE(f.main()->checkTrigger()->interval(), 60000);
    QCOMPARE(f.main()->trayIcon()->isAnimated(), on);
    QCOMPARE(f.main()->trayIcon()->action(QStringLiteral("EnableAutomatic1"))->isChecked(), on);
    QCOMPARE(f.main()->trayIcon()->action(QStringLiteral("DisableAutomatic1"))->isChecked(), !on);
}

void TestMainWindow::trayMenuSwitchesAutomaticMode()
{
    ProgramFixture f(true);
    f.preset(QStringLiteral("General/Minutes"), QStringLiteral("7"));
    f.start();
    QSignalSpy changed(f.main(), &TfrmMain::automaticModeChanged);
    f.main()->trayIcon()->action(QStringLiteral("EnableAutomatic1"))->trigger();
    QCOMPARE(f.stored(QStringLiteral("General"), QStringLiteral("Automatic")), QStringLiteral("1"));
    QVERIFY(f.program->options().values().automatic);
    QVERIFY(f.main()->checkTrigger()->isActive());
    QCOMPARE(f.main()->windowTitle(), QStringLiteral("Vexilo - next e-mail check in 7 minutes"));

    f.main()->state().minutesLeft = 3;
    f.main()->trayIcon()->action(QStringLiteral("DisableAutomatic1"))->trigger();
    QCOMPARE(f.stored(QStringLiteral("General"), QStringLiteral("Automatic")), QStringLiteral("0"));
    QVERIFY(!f.main()->checkTrigger()->isActive());
    QCOMPARE(f.main()->minutesLeft(), 7); // switching off restarts the count
    QCOMPARE(changed.count(), 2);
    // Each switch is a record of the activity log (its default path).
    QFile log(f.home.filePath(QStringLiteral("logfile.txt")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray records = log.readAll();
    QVERIFY(records.startsWith("Automatic mode enabled at "));
    QVERIFY(records.contains("\r\nAutomatic mode disabled at "));
}

void TestMainWindow::settingsDialogsPauseTheAutomaticCheck()
{
    ProgramFixture f;
    f.preset(QStringLiteral("General/Automatic"), QStringLiteral("1"));
    f.start();
    QVERIFY(f.main()->checkTrigger()->isActive());
    QDialog *dialogs[] = {f.program->generalDialog(), f.program->spamDialog()};
    for (QDialog *dialog : dialogs) {
        bool pausedWhileOpen = false;
        QTimer::singleShot(0, dialog, [&] {
            pausedWhileOpen = dialog->isVisible() && !f.main()->checkTrigger()->isActive();
            dialog->reject();
        });
        if (dialog == f.program->generalDialog())
            f.find<QToolButton>("btGeneral")->click();
        else
            f.find<QToolButton>("btSpamSetup")->click();
        QVERIFY2(pausedWhileOpen, qPrintable(dialog->objectName()));
        QVERIFY(f.main()->checkTrigger()->isActive());
    }
}

void TestMainWindow::generalSettingsChooseTheMailboxOfTheNextCheck()
{
    ProgramFixture f;
    f.preset(QStringLiteral("Server/Version161"), QStringLiteral("161"));
    f.preset(QStringLiteral("Server/Server1"), QStringLiteral("pop.example.com"));
    f.preset(QStringLiteral("Server/Mailbox1"), QStringLiteral("ann"));
    f.preset(QStringLiteral("Server/Server3"), QStringLiteral("pop.example.org"));
    f.preset(QStringLiteral("Server/Mailbox3"), QStringLiteral("joe"));
    f.start();
    QVERIFY(f.main()->currentAccount());
    QCOMPARE(f.main()->currentAccount()->number, 1);
    const TmsRemotePOP &client = f.program->session()->client();
    QCOMPARE(client.UserName, QStringLiteral("ann"));
    GeneralValues values = f.program->options().values();
    values.minutes = 4;
    f.program->options().setValues(values);
    // The dialog reads the accounts again when shown: the choice is made in it.
    TfrmGeneral *dialog = f.program->generalDialog();
    QTimer::singleShot(0, dialog, [dialog] {
        dialog->findChild<QRadioButton *>(QStringLiteral("rb3"))->setChecked(true);
        dialog->accept();
    });
    f.main()->btGeneralClick();
    QCOMPARE(f.main()->currentMailbox(), 3);
    QCOMPARE(f.main()->currentAccount()->user, QStringLiteral("joe"));
    // The client keeps the account of the rows it may list: mailbox 3 takes
    // effect at the next check.
    QCOMPARE(client.UserName, QStringLiteral("ann"));
    QCOMPARE(client.Server, QStringLiteral("pop.example.com"));
    QCOMPARE(f.main()->minutesLeft(), 4);
}

void TestMainWindow::splashClosesAfterStart()
{
    ProgramFixture f;
    f.start(true);
    QPointer<TfrmSplash> splash = f.program->splash();
    QVERIFY(splash);
    QVERIFY(splash->isVisible());
    QVERIFY(splash->isLoaded());
    QTRY_VERIFY_WITH_TIMEOUT(!splash, 4000);
}

void TestMainWindow::startRemovesLeftoverMessageFiles()
{
    ProgramFixture f;
    const QStringList names = {QStringLiteral("msg_0.eml"), QStringLiteral("msg_4711.eml"),
                               QStringLiteral("msg_x.eml"), QStringLiteral("notes.txt")};
    for (const QString &n : names) {
        QFile file(f.home.filePath(n));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    f.start();
    QVERIFY(!QFile::exists(f.home.filePath(QStringLiteral("msg_0.eml"))));
    QVERIFY(!QFile::exists(f.home.filePath(QStringLiteral("msg_4711.eml"))));
    QVERIFY(QFile::exists(f.home.filePath(QStringLiteral("msg_x.eml"))));
    QVERIFY(QFile::exists(f.home.filePath(QStringLiteral("notes.txt"))));
}

void TestMainWindow::unwritableStoreIsReported()
{
    ProgramFixture f;
    QVERIFY(QDir(f.home.path()).mkdir(QStringLiteral("settings.ini")));
    QCOMPARE(f.start(), VexiloProgram::StartResult::Running);
    QCOMPARE(f.messages.texts(Messages::Kind::Error),
             QStringList{QStringLiteral("Unable to save settings to ") + f.settingsFile()});
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
