/*
 * Drives the program's main window end to end through a ProgramFixture. Each test builds its own
 * fixture, may preset stored settings, starts the program, then works the toolbar buttons, tray
 * actions, keys and dialogs, and finally checks widgets, stored values, files and reported
 * messages. Tests ending in _data supply rows that the matching test reads with QFETCH. Dialogs
 * that open modally are closed by a zero-delay single-shot timer armed before the triggering
 * click, because the click does not return until the dialog's own event loop ends. No state is
 * shared between tests.
 */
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
#include "mailbox/MailboxClients.h"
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

// Toolbar buttons that act on listed messages; the tests expect them all to be shown together when
// the list has rows and hidden together otherwise.
const char *const MessageButtons[] = {"btMark", "btDelete", "btRemark", "btResetAll", "btLaunch"};

} // namespace

// QtTest suite: each private slot is one test function, run in declaration order, and a slot named
// with _data feeds rows to the slot of the same name without it.
class TestMainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstStartShowsOnlyTheIdleButtons();
    void sysTrayStart_data();
    void sysTrayStart();
    void exitButtonHidesOrEnds_data();
    void exitButtonHidesOrEnds();
    void minimiseHidesOnlyIntoATray_data();
    void minimiseHidesOnlyIntoATray();
    void trayExitSkipsWindowValuesButStoresOptions();
    void busyExitButtonCancels();
    void messageButtonsFollowTheList();
    void letterKeysRunCommands_data();
    void letterKeysRunCommands();
    void letterKeysActOnTheRowsTheUserSelected();
    void markForDeletionMakesDeleteRulesFromTheSelection();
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

// A plain first start shows the window, hides every message button and popup1, and shows the idle
// buttons with lblAd in place of the message buttons. QTRY_VERIFY polls because the window may
// only be shown once queued events have run.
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

// With a tray the window starts hidden and btExit reads "&Hide"; without one it starts shown and
// reads "E&xit". exitButtonHidesOrEnds reuses these rows but fetches only trayAvailable.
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
    // sysTray() is true in both rows: the stored setting holds even when no tray exists, and only
    // isActive() shows whether the icon is in use.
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
        // hideApplication takes effect at once, so a plain QVERIFY is enough here.
        f.main()->hideApplication();
        QVERIFY(!f.main()->isVisible());
    }
}

void TestMainWindow::exitButtonHidesOrEnds_data()
{
    // QtTest accepts columns that the test never fetches, so the shown and exitCaption columns do
    // no harm.
    sysTrayStart_data();
}

void TestMainWindow::exitButtonHidesOrEnds()
{
    QFETCH(bool, trayAvailable);
    ProgramFixture f(trayAvailable);
    f.preset(QStringLiteral("General/SysTray"), QStringLiteral("1"));
    f.start();
    // Counts emissions of finished, i.e. whether the program ended.
    QSignalSpy finished(f.program.get(), &VexiloProgram::finished);
    f.main()->showApplication();
    QVERIFY(f.main()->isVisible());
    f.find<QToolButton>("btExit")->click();
    if (trayAvailable) {
        QVERIFY(!f.main()->isVisible());
        QCOMPARE(finished.count(), 0);
        // With a tray the click only hides: the program runs on and the column width under
        // Column/col1 is not written. Without a tray the click ends the program and window values
        // are stored.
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
        // Minimising hides into the tray; ShowMainScreen1 then brings the window back in normal
        // state rather than minimised.
        QTRY_VERIFY(!f.main()->isVisible());
        f.main()->trayIcon()->action(QStringLiteral("ShowMainScreen1"))->trigger();
        QVERIFY(f.main()->isVisible());
        QVERIFY(!f.main()->isMinimized());
    } else {
        QTest::qWait(50); // a posted hide would have run
        QVERIFY(f.main()->isVisible());
    }
}

// Ending from the tray menu finishes the program, skips window values (column width, FormWidth)
// but still writes options such as General/SysTray.
void TestMainWindow::trayExitSkipsWindowValuesButStoresOptions()
{
    ProgramFixture f(true);
    f.preset(QStringLiteral("General/SysTray"), QStringLiteral("1"));
    f.start();
    QSignalSpy finished(f.program.get(), &VexiloProgram::finished);
    // Gives the window a column width that would appear in the store if window values were
    // written.
    f.main()->listView()->header()->resizeSection(0, 250);
    f.main()->trayIcon()->action(QStringLiteral("Exit1"))->trigger();
    QCOMPARE(finished.count(), 1);
    QVERIFY(!f.stored(QStringLiteral("Column"), QStringLiteral("col1")));
    // An empty group name looks FormWidth up outside any group.
    QVERIFY(!f.stored({}, QStringLiteral("FormWidth")));
    QCOMPARE(f.stored(QStringLiteral("General"), QStringLiteral("SysTray")), QStringLiteral("1"));
    // The window closing later (program end) stores nothing more.
    f.main()->close();
    QCOMPARE(finished.count(), 1);
    QVERIFY(!f.stored(QStringLiteral("Column"), QStringLiteral("col1")));
}

// While a check runs, btExit and tray Exit1 both read "Cancel". Triggering Exit1 then emits
// cancelRequested instead of ending the program, empties the half-built list, clears
// checkInProgress and enables the buttons again.
void TestMainWindow::busyExitButtonCancels()
{
    ProgramFixture f(true);
    f.start();
    QSignalSpy cancel(f.main(), &TfrmMain::cancelRequested);
    QSignalSpy finished(f.program.get(), &VexiloProgram::finished);
    QAction *exit1 = f.main()->trayIcon()->action(QStringLiteral("Exit1"));
    auto *btExit = f.find<QToolButton>("btExit");

    // The running check is set up by hand: a listed row, the flag written through state(), buttons
    // disabled and the busy state entered.
    f.main()->messageList()->append(listedRow(QStringLiteral("half listed")));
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

    // Back to idle, the button gets its accelerator caption "E&xit" while the tray action reads
    // plain "Exit".
    f.main()->setIdle();
    QCOMPARE(btExit->text(), QStringLiteral("E&xit"));
    QCOMPARE(exit1->text(), QStringLiteral("Exit"));
}

// disableAllButtons disables even the idle buttons; enableAllButtons shows the message buttons
// only when the list has rows, hiding lblAd while they are shown.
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

    // With one row, enabling reveals all the message buttons.
    f.main()->messageList()->append(listedRow(QStringLiteral("one")));
    f.main()->enableAllButtons();
    for (const char *name : MessageButtons)
        QVERIFY2(f.find<QToolButton>(name)->isVisible(), name);
    QVERIFY(!lblAd->isVisible());

    f.main()->disableAllButtons();
    for (const char *name : MessageButtons)
        QVERIFY2(!f.find<QToolButton>(name)->isVisible(), name);
    QVERIFY(lblAd->isVisible());
}

// The expected column is the comma-joined names of the commands that ran, empty when none did. Any
// modifier, Shift included, suppresses a letter; while busy C and D are refused and only X acts,
// by emitting cancelRequested.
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
    // Each command is replaced by a lambda that records its name, so the test sees what ran
    // without doing any mail work.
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
    // A single command gives just its name, e.g. "Check"; two would give "Check,Mark".
    QCOMPARE(ran.join(QLatin1Char(',')), expected);
}

// With row 0 current, the letters M, R and D each run their command on row 0 alone, and the
// selection stays on row 0 throughout.
void TestMainWindow::letterKeysActOnTheRowsTheUserSelected()
{
    ProgramFixture f;
    f.start();
    QTRY_VERIFY(f.main()->isVisible());
    for (const char *subject : {"Lose 30 pounds...", "Make money fast!!!", "Re: lunch"})
        f.main()->messageList()->append(listedRow(QString::fromLatin1(subject)));
    f.main()->enableAllButtons();
    MessageListView *view = f.main()->listView();
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, 0));
    QList<QList<int>> seen;
    // Each command records the selected rows at the moment it runs.
    for (Command c : {Command::Mark, Command::ResetMarks, Command::Delete})
        f.main()->setCommand(c, [&] { seen << f.main()->selectedRows(); });
    // The press of each letter must not move the selection (no type-ahead):
    // "m" would select "Make money fast!!!", "r" "Re: lunch".
    for (Qt::Key key : {Qt::Key_M, Qt::Key_R, Qt::Key_D})
        QTest::keyClick(view, key);
    QCOMPARE(seen, (QList<QList<int>>{{0}, {0}, {0}}));
}

// With row 0 selected, AddMessages1 opens TfrmMarkForDeletion modally. The timer inspects its
// grid, unchecks the sender rule and accepts; the accepted subject becomes a "Contains" rule, the
// list is marked again and subj.lst is written.
void TestMainWindow::markForDeletionMakesDeleteRulesFromTheSelection()
{
    ProgramFixture f;
    f.start();
    QTRY_VERIFY(f.main()->isVisible());
    for (const char *subject : {"Re: Fwd: Cheap stuff", "Lunch", "Cheap stuff again"})
        f.main()->messageList()->append(listedRow(QString::fromLatin1(subject)));
    MessageListView *view = f.main()->listView();
    view->selectionModel()->select(view->model()->index(0, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);

    QStringList offered;
    // Armed before the trigger: trigger() blocks in the dialog's exec, and the zero-delay timer
    // fires inside that loop while the dialog is the active modal widget.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<TfrmMarkForDeletion *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Mark e-mail for deletion"));
        auto *grid = dialog->findChild<QTableWidget *>(QStringLiteral("sgMessages"));
        // The grid has 250 rows even though a single message was selected.
        QCOMPARE(grid->rowCount(), 250);
        // Reads rows 0 and 1 column by column, so offered alternates heading and value: row 0
        // holds "Subject", "From", "Real name", and row 1 the selected message's values. The
        // subject "Re: Fwd: Cheap stuff" is offered as "Cheap stuff", without its Re:/Fwd:
        // prefixes.
        for (int c = 0; c < 3; ++c)
            offered << grid->item(0, c)->text() << grid->item(1, c)->text();
        // Only the subject rule is wanted.
        dialog->findChild<QCheckBox *>(QStringLiteral("cbFrom"))->setChecked(false);
        dialog->findChild<QPushButton *>(QStringLiteral("btOK"))->click();
    });
    f.main()->findChild<QAction *>(QStringLiteral("AddMessages1"))->trigger();
    QCOMPARE(offered,
             (QStringList{"Subject", "Cheap stuff", "From", "someone@example.org", "Real name", ""}));
    // Row 1 of the subject rule table holds the new rule: the match kind in whatColumn and the
    // text in the column after it.
    const TRuleTable &subjects = f.program->spamSettings().gridSubject();
    QCOMPARE(subjects.cell(1, subjects.whatColumn()), QStringLiteral("Contains"));
    QCOMPARE(subjects.cell(1, subjects.whatColumn() + 1), QStringLiteral("Cheap stuff"));
    // The list was marked again: both cheap messages now go.
    QCOMPARE(f.main()->messageList()->mark(0), 0);
    QCOMPARE(f.main()->messageList()->mark(1), -1);
    QCOMPARE(f.main()->messageList()->mark(2), 0);
    QVERIFY(QFile::exists(f.home.filePath(QStringLiteral("subj.lst"))));
}

// Builds the program by hand on a folder that does not exist yet. Its options then point the log
// and the alarm into that folder, the bundled alarm sound is copied there (over 1000 bytes), and
// yet Logfile is absent from settings.ini.
void TestMainWindow::freshInstallLogsAndSoundsWithoutOpeningSettings()
{
    ProgramFixture f;
    // A data folder made by this start receives the bundled defaults.
    const QString fresh = f.home.filePath(QStringLiteral("fresh"));
    // Passing f.messages keeps reported messages visible to the fixture.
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

// A command that throws makes the window stop the alarm once and report the exception text as an
// unexpected error. The Statistics1 tray action then calls the alarm player again and opens
// frmChartMain modally, adding no message.
void TestMainWindow::commandFailureShowsTheErrorBoxAndStopsTheAlarm()
{
    ProgramFixture f;
    f.start();
    QList<bool> alarm;
    // Replaces the alarm player with a recorder of every on/off call.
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
    // Two calls: the one from the failure and one from Statistics; the value of the second is not
    // checked.
    QCOMPARE(alarm.size(), 2);
    QCOMPARE(f.messages.entries().size(), 1);
}

// A message kept through KeptMail (an empty returned string counts as success here) appears as the
// first row of TfrmDeletedMail, whether it is opened by btDeleted or by the tray's Deleted1.
void TestMainWindow::deletedMailOpensFromTheSettingsBarAndTheTray()
{
    ProgramFixture f;
    f.start();
    KeptMessage m;
    m.subject = QStringLiteral("kept one");
    QCOMPARE(KeptMail(f.home.path()).keep(m, "Subject: kept one\r\n\r\nx\r\n"), QString());
    // A single-shot timer fires once, so a fresh one is armed before each opening; it records the
    // first row's text and rejects the window.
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

// Manual mode shows the bare title; automatic mode appends the countdown, with the singular
// "minute" when Minutes is 1.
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
    // The interval is 60000 ms in every row, even with Minutes at 10, so the trigger ticks once a
    // minute whatever the setting.
    QCOMPARE(f.main()->checkTrigger()->interval(), 60000);
    // The tray icon animates only in automatic mode, and the two menu actions are checked as
    // opposites.
    QCOMPARE(f.main()->trayIcon()->isAnimated(), on);
    QCOMPARE(f.main()->trayIcon()->action(QStringLiteral("EnableAutomatic1"))->isChecked(), on);
    QCOMPARE(f.main()->trayIcon()->action(QStringLiteral("DisableAutomatic1"))->isChecked(), !on);
}

// Enabling from the tray stores Automatic=1, starts the trigger and shows the 7-minute countdown.
// Disabling stores 0, stops the trigger and resets a half-spent count (3 left) to the full 7,
// emitting automaticModeChanged once per switch.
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
    // Records are CRLF-separated, the enable record opening the file.
    QVERIFY(records.contains("\r\nAutomatic mode disabled at "));
}

// Opening the general or the spam settings dialog stops the check trigger for as long as it is
// open, and closing it starts the trigger again.
void TestMainWindow::settingsDialogsPauseTheAutomaticCheck()
{
    ProgramFixture f;
    f.preset(QStringLiteral("General/Automatic"), QStringLiteral("1"));
    f.start();
    QVERIFY(f.main()->checkTrigger()->isActive());
    QDialog *dialogs[] = {f.program->generalDialog(), f.program->spamDialog()};
    for (QDialog *dialog : dialogs) {
        bool pausedWhileOpen = false;
        // The flag is captured by reference; this holds because click() returns only after the
        // dialog has closed.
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

// Mailboxes 1 and 3 are preset and the start selects mailbox 1. Choosing mailbox 3 in the general
// settings changes the current account at once, but the POP3 client keeps its account until the
// next check.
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
    const TmsRemotePOP &client = f.program->session()->clients().pop3();
    QCOMPARE(client.UserName, QStringLiteral("ann"));
    GeneralValues values = f.program->options().values();
    // Minutes is changed to 4 before the dialog opens; after it is accepted, minutesLeft is 4, so
    // accepting restarts the countdown from the current setting.
    values.minutes = 4;
    f.program->options().setValues(values);
    // The dialog reads the accounts again when shown: the choice is made in it.
    TfrmGeneral *dialog = f.program->generalDialog();
    // Picks mailbox 3 through its radio button and accepts.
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

// start(true) shows a splash that is visible and loaded right after the start. QPointer turns null
// when the splash is destroyed, so the last check waits up to 4 seconds for its deletion, not just
// for it to hide.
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

// Only message files named msg_ plus digits are removed at start: msg_0.eml and msg_4711.eml go,
// while msg_x.eml and notes.txt stay.
void TestMainWindow::startRemovesLeftoverMessageFiles()
{
    ProgramFixture f;
    const QStringList names = {QStringLiteral("msg_0.eml"), QStringLiteral("msg_4711.eml"),
                               QStringLiteral("msg_x.eml"), QStringLiteral("notes.txt")};
    for (const QString &n : names) {
        // Opening for writing creates an empty file, which is closed when the QFile leaves scope.
        QFile file(f.home.filePath(n));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    f.start();
    QVERIFY(!QFile::exists(f.home.filePath(QStringLiteral("msg_0.eml"))));
    QVERIFY(!QFile::exists(f.home.filePath(QStringLiteral("msg_4711.eml"))));
    QVERIFY(QFile::exists(f.home.filePath(QStringLiteral("msg_x.eml"))));
    QVERIFY(QFile::exists(f.home.filePath(QStringLiteral("notes.txt"))));
}

// A directory named settings.ini makes the store unwritable; the start still succeeds and reports
// one error naming the settings file.
void TestMainWindow::unwritableStoreIsReported()
{
    ProgramFixture f;
    QVERIFY(QDir(f.home.path()).mkdir(QStringLiteral("settings.ini")));
    QCOMPARE(f.start(), VexiloProgram::StartResult::Running);
    QCOMPARE(f.messages.texts(Messages::Kind::Error),
             QStringList{QStringLiteral("Unable to save settings to ") + f.settingsFile()});
}

// QTEST_MAIN creates the QApplication and runs every test slot; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
