/*
 * Exercises GuiMessages against real Qt boxes. Most tests start a 10 ms poll timer before the call
 * that blocks in a modal box; the poll reads QApplication::activeModalWidget(), records what it
 * sees and closes the box so the call returns. The tests check each box's text, icon and answer,
 * and the input box's caption, prompt and default. They also check which window a box is parented
 * to when it is raised from inside a modal dialog. The last test checks how the help viewer is
 * parented inside a stays-on-top dialog and from the main window.
 */
#include "GuiMessages.h"
#include "HelpSystem.h"
#include "HelpViewer.h"
#include "TfrmWhichMailbox.h"
#include "ViewHeaderUi.h"
#include "core/DataFolder.h"
#include "gui/settings/GeneralAutomaticPage.h"
#include "gui/settings/TfrmGeneral.h"
#include "settings/GeneralOptions.h"
#include "settings/MailboxAccounts.h"
#include "settings/SettingsStore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <functional>

using Show = std::function<bool(GuiMessages &)>; // the box's answer, true for boxes without a question

class TestGuiMessages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void boxesShowTheirTextAndAnswer_data();
    void boxesShowTheirTextAndAnswer();
    void inputBoxShowsItsQuestionAndReturnsTheText_data();
    void inputBoxShowsItsQuestionAndReturnsTheText();
    void boxesOpenAboveTheModalDialogThatRaisedThem_data();
    void boxesOpenAboveTheModalDialogThatRaisedThem();
    void helpAskedForInAModalDialogIsThatDialogsWindow();
};

// Rows pair each call with the icon its box must carry and the standard button the poll presses;
// the enums are stored as int, so the columns need no extra metatypes.
void TestGuiMessages::boxesShowTheirTextAndAnswer_data()
{
    QTest::addColumn<Show>("show");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("press");
    QTest::addColumn<bool>("answer");
    const QString text = QStringLiteral("Unable to open help file - /x/Main_Window.html.");
    QTest::newRow("error") << Show([text](GuiMessages &m) {
        m.error(text);
        return true;
    }) << int(QMessageBox::Critical)
                           << int(QMessageBox::Ok) << true;
    QTest::newRow("warning") << Show([text](GuiMessages &m) {
        m.warning(text);
        return true;
    }) << int(QMessageBox::Warning)
                             << int(QMessageBox::Ok) << true;
    QTest::newRow("information") << Show([text](GuiMessages &m) {
        m.information(text);
        return true;
    }) << int(QMessageBox::Information)
                                 << int(QMessageBox::Ok) << true;
    // unexpectedError uses the same Critical icon as error.
    QTest::newRow("unexpected error") << Show([text](GuiMessages &m) {
        m.unexpectedError(text);
        return true;
    }) << int(QMessageBox::Critical) << int(QMessageBox::Ok)
                                      << true;
    QTest::newRow("confirmation Yes") << Show([text](GuiMessages &m) { return m.confirm(text); })
                                      << int(QMessageBox::Question) << int(QMessageBox::Yes) << true;
    QTest::newRow("confirmation No") << Show([text](GuiMessages &m) { return m.confirm(text); })
                                     << int(QMessageBox::Question) << int(QMessageBox::No) << false;
}

void TestGuiMessages::boxesShowTheirTextAndAnswer()
{
    QFETCH(Show, show);
    QFETCH(int, icon);
    QFETCH(int, press);
    QFETCH(bool, answer);
    // A parent hidden in the tray: the box stands on its own.
    QWidget hiddenParent;
    GuiMessages messages(&hiddenParent);
    QString seenText;
    int seenIcon = -1;
    // Starts true so that the check below fails if the poll never found a box.
    bool hasParent = true;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll.stop();
        seenText = box->text();
        seenIcon = int(box->icon());
        hasParent = box->parentWidget() != nullptr;
        // Clicking the requested button ends the box's exec, so show() can return the box's
        // answer.
        box->button(QMessageBox::StandardButton(press))->click();
    });
    poll.start();
    QCOMPARE(show(messages), answer);
    QCOMPARE(seenText, QStringLiteral("Unable to open help file - /x/Main_Window.html."));
    QCOMPARE(seenIcon, icon);
    QVERIFY(!hasParent);
}

void TestGuiMessages::inputBoxShowsItsQuestionAndReturnsTheText_data()
{
    QTest::addColumn<QString>("typed"); // null: the default text stays
    QTest::addColumn<bool>("accept");
    QTest::addColumn<std::optional<QString>>("answer");
    // The default text is returned when nothing is typed; a cancel yields an empty optional even
    // with text typed.
    QTest::newRow("default accepted")
        << QString() << true << std::optional<QString>(QStringLiteral("<friend>"));
    QTest::newRow("typed") << QStringLiteral("pat@example.org") << true
                           << std::optional<QString>(QStringLiteral("pat@example.org"));
    QTest::newRow("cancelled") << QStringLiteral("pat@example.org") << false << std::optional<QString>();
}

void TestGuiMessages::inputBoxShowsItsQuestionAndReturnsTheText()
{
    QFETCH(QString, typed);
    QFETCH(bool, accept);
    QFETCH(std::optional<QString>, answer);
    GuiMessages messages;
    QString seen;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll.stop();
        // Title, label and current text are read before typing, so the default is checked as it
        // was shown.
        seen = box->windowTitle() + u'|' + box->labelText() + u'|' + box->textValue();
        if (!typed.isNull())
            box->setTextValue(typed);
        accept ? box->accept() : box->reject();
    });
    poll.start();
    QCOMPARE(
        messages.askText({QStringLiteral("Caption"), QStringLiteral("Prompt"), QStringLiteral("<friend>")}),
        answer);
    QCOMPARE(seen, QStringLiteral("Caption|Prompt|<friend>"));
}

// What a test dialog does to raise a box while it is open.
using Raise = std::function<void(QDialog &)>;
using MakeDialog = std::function<std::unique_ptr<QDialog>(GuiMessages &, QWidget *main)>;

void TestGuiMessages::boxesOpenAboveTheModalDialogThatRaisedThem_data()
{
    QTest::addColumn<MakeDialog>("make");
    QTest::addColumn<Raise>("raise");
    // These objects are static because the MakeDialog lambdas capture nothing and run later, in
    // the test body, after this function has returned.
    static MailboxAccounts accounts;
    QTest::newRow("Which Mail Box?, nothing chosen") << MakeDialog([](GuiMessages &m, QWidget *main) {
        return std::make_unique<TfrmWhichMailbox>(accounts, m, main);
    }) << Raise([](QDialog &d) { static_cast<TfrmWhichMailbox &>(d).btOKClick(); });
    static QTemporaryDir home;
    static SettingsStore store(home.filePath(QStringLiteral("settings.ini")));
    static GeneralOptions options;
    static DataFolder folder = DataFolder::resolve(home.path());
    static HelpSystem *help = nullptr;
    QTest::newRow("general settings, alarm file chooser") << MakeDialog([](GuiMessages &m, QWidget *main) {
        // The HelpSystem is created once, on the first make, with qApp as parent, so it lasts as
        // long as the application.
        if (!help)
            help = new HelpSystem(m, qApp);
        return std::make_unique<TfrmGeneral>(TfrmGeneral::Context{options, accounts, store, m, folder, *help},
                                             main);
    }) << Raise([](QDialog &d) { static_cast<TfrmGeneral &>(d).automaticPage()->sbAlarmBrowseClick(); });
    // The Deleted e-mail window shows a kept message through the views the
    // main window made.
    QTest::newRow("message view made for the main window") << MakeDialog([](GuiMessages &, QWidget *main) {
        return std::make_unique<QDialog>(main);
    }) << Raise([](QDialog &d) {
        // The message view is built from the main window, the dialog's parent, yet the window it
        // opens must still be parented to the open dialog.
        ViewHeaderUi(d.parentWidget()).showMessageView(MessageViewUi::Mode::Body, {QStringLiteral("Hello")});
    });
}

void TestGuiMessages::boxesOpenAboveTheModalDialogThatRaisedThem()
{
    QFETCH(MakeDialog, make);
    QFETCH(Raise, raise);
    QWidget main;
    main.show();
    GuiMessages messages(&main);
    std::unique_ptr<QDialog> dialog = make(messages, &main);

    QWidget *boxParent = nullptr;
    bool boxSeen = false;
    QTimer poll;
    poll.setInterval(10);
    // Any modal dialog other than the test dialog counts as the box; the poll notes its parent and
    // rejects it.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!box || box == dialog.get())
            return;
        poll.stop();
        boxSeen = true;
        boxParent = box->parentWidget();
        box->reject();
    });
    // Runs inside the dialog's exec loop: raise blocks in the box until the poll rejects it, and
    // then the test dialog is rejected so that exec returns.
    QTimer::singleShot(0, dialog.get(), [&] {
        poll.start();
        raise(*dialog);
        dialog->reject();
    });
    dialog->exec();
    QVERIFY(boxSeen);
    QCOMPARE(boxParent, dialog.get());
}

void TestGuiMessages::helpAskedForInAModalDialogIsThatDialogsWindow()
{
    HelpSystem::setHelpFolder(QStringLiteral(VEXILO_SOURCE_DIR "/resources/help"));
    // qScopeGuard unsets the help folder even when a failed QVERIFY returns early.
    const auto unset = qScopeGuard([] { HelpSystem::setHelpFolder({}); });
    QWidget main;
    main.show();
    GuiMessages messages(&main);
    HelpSystem help(messages);
    // A dialog that stays on top, as the general settings do.
    QDialog dialog(&main, Qt::Dialog | Qt::WindowStaysOnTopHint);
    QWindow *transientParent = nullptr;
    QWidget *parent = nullptr;
    // Help is asked for while the dialog's exec is running, so the dialog is the active modal
    // window at that moment.
    QTimer::singleShot(0, &dialog, [&] {
        QVERIFY(help.showTopic(QStringLiteral("General_Settings")));
        parent = help.viewer()->parentWidget();
        // What the window manager keeps above the dialog.
        transientParent = help.viewer()->windowHandle()->transientParent();
        dialog.reject();
    });
    dialog.exec();
    QCOMPARE(parent, &dialog);
    QVERIFY(transientParent);
    QCOMPARE(transientParent, dialog.windowHandle());

    // From the main window it is the program's own window again.
    QVERIFY(help.showTopic(QStringLiteral("General_Settings")));
    // After exec has returned, help.viewer() has no parent widget and is a top-level window.
    QCOMPARE(help.viewer()->parentWidget(), nullptr);
    QCOMPARE(help.viewer()->windowType(), Qt::Window);
}

QTEST_MAIN(TestGuiMessages)
#include "tst_gui_messages.moc"
