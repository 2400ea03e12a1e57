/*
 * Checks that every way of launching the mail program starts the command in General/Mailer, split
 * into arguments without a shell. The routes are the L key on the list, the tray action, the
 * general settings' button and the main window's button. Stub shell scripts in a temporary folder
 * write their own arguments, one per line, to a file beside themselves, and the test reads that
 * file. On success the listed rows are cleared and the status line is recounted. On failure
 * exactly one error message appears, and the list and status are left as they were.
 */
#include "../settings/FixtureHome.h"
#include "MessageListView.h"
#include "ProgramFixture.h"
#include "TrayIcon.h"
#include "gui/settings/TfrmGeneral.h"
#include "mail/MessageList.h"

#include <QAction>
#include <QPushButton>
#include <QtTest>

using Kind = Messages::Kind;

class TestMailProgramLaunch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Rows with an empty error expect a launch. The first two rows set no arguments, yet expect
    // -mail for a program named netscape.
    void everyCallerStartsTheOneCommandLine_data()
    {
        QTest::addColumn<QString>("caller");
        QTest::addColumn<QString>("mailer"); // $BIN is the folder of a program that notes its arguments
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("error");
        const QString netscape = QStringLiteral("$BIN/netscape");
        QTest::newRow("L key, an old browser gets -mail") << "L" << netscape << "-mail\n"
                                                          << "";
        QTest::newRow("tray menu") << "tray" << netscape << "-mail\n"
                                   << "";
        // The quotes keep "a b" as one argument, while $HOME and ;x arrive literally, which shows
        // no shell expanded or split them.
        QTest::newRow("general settings' button, arguments split without a shell")
            << "general"
            << R"($BIN/netscape "a b" -mail $HOME;x)"
            << "a b\n-mail\n$HOME;x\n"
            << "";
        // With no arguments, printf still applies its format once, so the noted file holds a
        // single newline.
        QTest::newRow("main window's button") << "button"
                                              << "$BIN/mailer"
                                              << "\n"
                                              << "";
        QTest::newRow("no mail program") << "L"
                                         << "<blank>"
                                         << ""
                                         << "Mail program not specified in the general settings. ";
        QTest::newRow("a program that is not there") << "L"
                                                     << "$BIN/missing"
                                                     << ""
                                                     << "Unable to launch mail program. ";
    }
    void everyCallerStartsTheOneCommandLine()
    {
        QFETCH(QString, caller);
        QFETCH(QString, mailer);
        QFETCH(QString, arguments);
        QFETCH(QString, error);
        FixtureHome bin;
        // Each script writes "$@" to its own path plus ".args", one argument per line.
        for (const char *name : {"netscape", "mailer"})
            bin.write(QString::fromLatin1(name), "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n", true);
        mailer.replace(QStringLiteral("$BIN"), bin.path());
        ProgramFixture f(true);
        f.preset(QStringLiteral("General/Mailer"), mailer);
        f.start();
        QTRY_VERIFY(f.main()->isVisible());
        MessageRow row;
        row.subject = QStringLiteral("still listed");
        f.main()->messageList()->append(row);
        const QString listedStatus = QStringLiteral("Message Total: 1 Number Marked: 0");
        f.main()->setStatusText(listedStatus);

        if (caller == QLatin1String("L"))
            QTest::keyRelease(f.main()->listView(), Qt::Key_L);
        else if (caller == QLatin1String("tray"))
            f.main()->trayIcon()->action(QStringLiteral("LaunchMailer1"))->trigger();
        else if (caller == QLatin1String("general"))
            f.program->generalDialog()->findChild<QPushButton *>(QStringLiteral("btLaunch"))->click();
        else
            f.main()->btLaunchClick();

        if (error.isEmpty()) {
            // The first element of the split command is the program's path; for example,
            // "<bin>/netscape" gives "<bin>/netscape.args".
            const QString noted = QProcess::splitCommand(mailer).constFirst() + QStringLiteral(".args");
            const auto notedArguments = [&noted] {
                QFile file(noted);
                return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
            };
            // The program runs in its own process, so the comparison is retried; the lambda
            // returns an empty string until the file exists.
            QTRY_COMPARE(notedArguments(), arguments);
            QVERIFY(f.messages.texts(Kind::Error).isEmpty());
            // The mail program takes the mail: the listed rows are gone,
            // and the status line counts what is left.
            QVERIFY(f.main()->messageList()->isEmpty());
            QCOMPARE(f.main()->statusText(), QStringLiteral("Message Total: 0 Number Marked: 0"));
        } else {
            // A failed launch raises exactly this one error and leaves both the listed row and the
            // status text untouched.
            QCOMPARE(f.messages.texts(Kind::Error), QStringList{error});
            QCOMPARE(f.main()->messageList()->count(), 1);
            QCOMPARE(f.main()->statusText(), listedStatus);
        }
    }
};

QTEST_MAIN(TestMailProgramLaunch)
#include "tst_mail_program_launch.moc"
