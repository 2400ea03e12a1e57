/*
 * Covers the Program, Automatic and Activity Log pages of the general dialog with DialogFixture,
 * and checks one statistics window through ProgramFixture, which starts the program. f.messages
 * records every box the dialog asks for and returns answers queued with setNextAnswer and
 * setNextFile. f.openUrl is the hook through which the view button opens the log. Page edits show
 * up in f.options at once, while f.store changes only when the settings are saved. init and
 * cleanup point the help system at the source tree's help folder before each test and unset it
 * afterwards.
 */
#include "GeneralDialogFixture.h"

// The Program, Automatic and Activity Log pages: paths, the mail program,
// the log and its statistics.
class TestGeneralDialogPages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { HelpSystem::setHelpFolder(QStringLiteral(VEXILO_SOURCE_DIR "/resources/help")); }

    void cleanup() { HelpSystem::setHelpFolder({}); }

    void resetCounterAsksFirst()
    {
        DialogFixture f;
        f.store.setText(Keys::Count, QStringLiteral("42"));
        f.show();
        QCOMPARE(f.find<QLabel>("edCount")->text(), QStringLiteral("42"));
        // The first Reset is answered No and must leave 42; the second, Yes, zeroes it, so two
        // identical confirmations are recorded.
        f.messages.setNextAnswer(false);
        f.dialog->activityLogPage()->btResetClick();
        QCOMPARE(f.options.values().count, QStringLiteral("42"));
        f.messages.setNextAnswer(true);
        f.dialog->activityLogPage()->btResetClick();
        QCOMPARE(f.messages.texts(Kind::Confirmation),
                 QStringList(2, QStringLiteral("Really reset spam counter?")));
        QCOMPARE(f.options.values().count, QStringLiteral("0"));
        QCOMPARE(f.find<QLabel>("edCount")->text(), QStringLiteral("0"));
        QCOMPARE(f.store.text(Keys::Count), QStringLiteral("42")); // stored at the next save

        // A counter raised elsewhere shows at once.
        f.options.addToCount(3);
        // Shows 3, not 45, because the count is added on top of the reset value 0.
        QCOMPARE(f.find<QLabel>("edCount")->text(), QStringLiteral("3"));
    }

    void clearLogFileAsksFirst()
    {
        DialogFixture f;
        f.show();
        // Edit1 holds the log path; an empty file is created there so that Clear has something to
        // delete.
        const QString log = f.find<QLineEdit>("Edit1")->text();
        QFile file(log);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        f.messages.setNextAnswer(false);
        f.dialog->activityLogPage()->btClearClick();
        QVERIFY(QFileInfo::exists(log));
        f.messages.setNextAnswer(true);
        f.dialog->activityLogPage()->btClearClick();
        QVERIFY(!QFileInfo::exists(log));
        // value(0) yields an empty string if no confirmation was recorded, so the comparison fails
        // instead of indexing out of range.
        QCOMPARE(
            f.messages.texts(Kind::Confirmation).value(0),
            QStringLiteral("If you answer Yes, you will lose any statistics related to this log file. Really "
                           "clear out log file?"));
        // Nothing to delete is no fault.
        f.messages.setNextAnswer(true);
        f.dialog->activityLogPage()->btClearClick();
        QVERIFY(f.messages.texts(Kind::Error).isEmpty());
    }

    void viewLogOpensTheFileOrSaysWhatToDo_data()
    {
        QTest::addColumn<bool>("logExists");
        QTest::addColumn<bool>("desktopOpens");
        QTest::addColumn<QString>("error"); // %1: the log's path
        // An empty error means no box is expected.
        QTest::newRow("the desktop opens it") << true << true << "";
        QTest::newRow("no log yet")
            << false << true
            << "Unable to open log file. There is no activity log at \"%1\" yet: it is "
               "written from the next mail check on while logging is switched on.";
        QTest::newRow("no program for text files")
            << true << false
            << "Unable to open log file. This desktop has no program set to open text files, or it could not "
               "be "
               "started. Choose a default text editor in the desktop's settings (or with \"xdg-mime default "
               "PROGRAM.desktop text/plain\"), or open \"%1\" in a text editor.";
    }

    void viewLogOpensTheFileOrSaysWhatToDo()
    {
        QFETCH(bool, logExists);
        QFETCH(bool, desktopOpens);
        QFETCH(QString, error);
        DialogFixture f;
        QList<QUrl> opened;
        // Records every URL asked for and returns desktopOpens as the opener's result.
        f.openUrl = [&](const QUrl &url) {
            opened << url;
            return desktopOpens;
        };
        f.show();
        const QString log = f.find<QLineEdit>("Edit1")->text();
        if (logExists) {
            // The QFile closes when it goes out of scope at the brace, leaving an empty log before
            // View is pressed.
            QFile file(log);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        f.dialog->activityLogPage()->btViewClick();
        QCOMPARE(f.messages.texts(Kind::Error),
                 error.isEmpty() ? QStringList() : QStringList{error.arg(log)});
        // With no log file the opener is never called; with one it gets exactly the file's URL,
        // whether or not it opens.
        QCOMPARE(opened, logExists ? QList<QUrl>{QUrl::fromLocalFile(log)} : QList<QUrl>());
    }

    void browseButtonsReplaceThePaths()
    {
        DialogFixture f;
        f.show();
        auto *log = f.find<QLineEdit>("Edit1");
        const QString before = log->text();
        // With no file queued in f.messages the browse ends without a choice and the path stays as
        // it was.
        f.dialog->activityLogPage()->sbLogBrowseClick(); // cancelled
        QCOMPARE(log->text(), before);
        f.messages.setNextFile(f.home.filePath(QStringLiteral("spam-log")));
        f.dialog->activityLogPage()->sbLogBrowseClick();
        // The chosen name had no extension, so .txt is appended, and the page passes the result
        // into f.options.
        QCOMPARE(log->text(), f.home.filePath(QStringLiteral("spam-log.txt")));
        QCOMPARE(f.options.values().logfile, log->text());

        f.messages.setNextFile(f.home.filePath(QStringLiteral("bell.wav")));
        f.dialog->automaticPage()->sbAlarmBrowseClick();
        // The alarm path is taken exactly as chosen.
        QCOMPARE(f.find<QLineEdit>("edAlarm")->text(), f.home.filePath(QStringLiteral("bell.wav")));
        // Three file dialogs were asked for: the browse without a choice, the log browse and the
        // alarm browse.
        QCOMPARE(f.messages.texts(Kind::FileChoice).size(), 3);
    }

    void testButtonTurnsToStopOnlyWhenRepeating()
    {
        DialogFixture f;
        f.show();
        auto *test = f.find<QPushButton>("sbTest");
        // No file to play: a beep, and nothing to stop.
        f.find<QLineEdit>("edAlarm")->setText(f.home.filePath(QStringLiteral("missing.wav")));
        f.find<QCheckBox>("cbRepeat")->setChecked(true);
        // Even with Repeat on, the caption stays Test because the missing file gives no playback.
        f.dialog->automaticPage()->sbTestClick();
        QCOMPARE(test->text(), QStringLiteral("Test"));

        // The alarm shipped with the program.
        const QString shipped = QStringLiteral(VEXILO_SOURCE_DIR "/resources/data/harptune.wav");
        QVERIFY(QFileInfo::exists(shipped));
        f.find<QLineEdit>("edAlarm")->setText(shipped);
        f.find<QCheckBox>("cbRepeat")->setChecked(false);
        f.dialog->automaticPage()->sbTestClick();
        QCOMPARE(test->text(), QStringLiteral("Test"));
        f.find<QCheckBox>("cbRepeat")->setChecked(true);
        // With Repeat on and a playable file the button becomes Stop; the next click stops
        // playback and restores Test.
        f.dialog->automaticPage()->sbTestClick();
        QCOMPARE(test->text(), QStringLiteral("Stop"));
        f.dialog->automaticPage()->sbTestClick();
        QCOMPARE(test->text(), QStringLiteral("Test"));
        // Closing the dialog stops a repeating test.
        f.dialog->automaticPage()->sbTestClick();
        f.dialog->close();
        QCOMPARE(test->text(), QStringLiteral("Test"));
        // No box of any kind was raised during the whole sequence.
        QVERIFY(f.messages.entries().isEmpty());
    }

    void firstShowTakesMailboxOneAndTheMailProgramFromTheDesktop()
    {
        DialogFixture f;
        // Two other mail programs are installed in the user folder, yet the desktop's mailto
        // handler names mailer.desktop; its Exec line wins, with the %U field code dropped.
        OtherPrograms::thunderbird(f.user);
        OtherPrograms::evolution(f.user);
        f.user.write(QStringLiteral(".local/share/applications/mailer.desktop"),
                     "[Desktop Entry]\nName=Mailer\nExec=mailer --compose %U\n");
        f.mailtoHandler = QStringLiteral("mailer.desktop");
        f.show();
        QCOMPARE(f.edit("edServe", 1)->text(), QStringLiteral("pop.example.org:995"));
        QCOMPARE(f.edit("edName", 1)->text(), QStringLiteral("ann"));
        QCOMPARE(f.find<QLineEdit>("edMail")->text(), QStringLiteral("mailer --compose"));
        // Mailbox 1 and the mailer are already held in f.accounts and f.options, not only in the
        // edits.
        QCOMPARE(f.accounts.account(1).server, QStringLiteral("pop.example.org:995"));
        QCOMPARE(f.options.values().mailer, QStringLiteral("mailer --compose"));
    }

    void mailProgramSearchReplacesThePath_data()
    {
        QTest::addColumn<QString>("file");   // picked in the file dialog of "Other"
        QTest::addColumn<bool>("confirmed"); // the search closes with OK
        QTest::addColumn<QString>("shown");
        QTest::newRow("a program picked") << "/opt/mail/run" << true << "/opt/mail/run";
        // A confirmed search with no file picked empties the path rather than keeping mutt -y.
        QTest::newRow("none picked: the path is emptied") << "" << true << "";
        // Cancel keeps the stored mailer even though a file was queued.
        QTest::newRow("the search cancelled") << "/opt/mail/run" << false << "mutt -y";
    }

    void mailProgramSearchReplacesThePath()
    {
        QFETCH(QString, file);
        QFETCH(bool, confirmed);
        QFETCH(QString, shown);
        DialogFixture f;
        f.store.setText(Keys::Mailer, QStringLiteral("mutt -y"));
        f.show();
        // Only a non-empty file is queued, so in the empty row the file dialog returns no choice.
        if (!file.isEmpty())
            f.messages.setNextFile(file);
        // The callback receives the next modal widget, which must be the mail program search
        // opened by the tool button, and closes it with OK or Cancel.
        GuiTest::onNextModal([confirmed](QWidget *modal) {
            QVERIFY(qobject_cast<TfrmMailProgramSearch *>(modal));
            GuiTest::child<QPushButton>(modal, confirmed ? "btOK" : "btCancel")->click();
        });
        f.find<QToolButton>("sbMailSearch")->click();
        QCOMPARE(f.find<QLineEdit>("edMail")->text(), shown);
        QCOMPARE(f.options.values().mailer, shown);
    }

    void clearMailPathMarksNoMailProgram()
    {
        DialogFixture f;
        // A mail program the detection would find.
        f.user.write(QStringLiteral("bin/thunderbird"), "#!/bin/sh\n", true);
        f.show();
        QCOMPARE(f.find<QLineEdit>("edMail")->text(), f.user.path(QStringLiteral("bin/thunderbird")));
        f.dialog->mailProgramPage()->btClearMailClick();
        // Clearing shows the literal <blank> marker instead of an empty field; that marker is what
        // is stored and shown again on the next show.
        QCOMPARE(f.find<QLineEdit>("edMail")->text(), QStringLiteral("<blank>"));
        f.dialog->btOKClick();
        QCOMPARE(f.store.text(Keys::Mailer), QStringLiteral("<blank>"));
        f.show();
        QCOMPARE(f.find<QLineEdit>("edMail")->text(), QStringLiteral("<blank>"));
    }

    void statisticsOpenAboveTheGeneralSettings()
    {
        // ProgramFixture starts the whole program, so the program's own general dialog is used.
        ProgramFixture f;
        QCOMPARE(f.start(), VexiloProgram::StartResult::Running);
        TfrmGeneral *dialog = f.program->generalDialog();
        // The statistics' entry dialog, and the chart window after it, are
        // the general settings' own windows: that dialog stays on top.
        bool entrySeen = false;
        QWidget *entryParent = nullptr;
        // exec() below blocks in its own event loop, so this timer checks the active modal widget
        // every 10 ms and cancels the chart entry dialog once it appears.
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *entry = qobject_cast<TfrmChartMain *>(QApplication::activeModalWidget());
            if (!entry)
                return;
            poll.stop();
            entrySeen = true;
            entryParent = entry->parentWidget();
            entry->btCancel->click();
        });
        // Runs inside exec's loop: it starts polling, opens the statistics, whose entry dialog the
        // poll cancels, then cancels the general dialog so that exec returns.
        QTimer::singleShot(0, dialog, [&] {
            poll.start();
            dialog->activityLogPage()->btStatsClick();
            dialog->btCancelClick();
        });
        dialog->exec();
        QVERIFY(entrySeen);
        QCOMPARE(entryParent, dialog);
    }

    void monthlyLogNameIsAppliedOnShow()
    {
        // The default locale is set before the fixture so that the month abbreviation in the
        // expected name is English.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        DialogFixture f;
        f.store.setText(Keys::Logfile, f.home.filePath(QStringLiteral("logs/logfile.txt")));
        // Asis off and Month on select the monthly name, which replaces the base name but keeps
        // the folder and the .txt extension.
        f.store.setFlag(Keys::Asis, false);
        f.store.setFlag(Keys::Month, true);
        f.show();
        QVERIFY(f.find<QRadioButton>("rbMonth")->isChecked());
        QCOMPARE(f.find<QLineEdit>("Edit1")->text(), f.home.filePath(QStringLiteral("logs/Mar03.txt")));
    }
};

QTEST_MAIN(TestGeneralDialogPages)
#include "tst_general_dialog_pages.moc"
