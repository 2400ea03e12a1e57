/*
 * End-to-end tests of mailbox checks against local DovecotServer instances. They cover listing and
 * marking messages by a subject rule, deleting marked POP3 mail or moving marked IMAP mail to
 * Junk, and keeping the listed mailbox as the target of a delete after the general settings close.
 * They also cover closing kept POP3 sessions, automatic checks from the tray and IMAP IDLE
 * screening. Each test starts servers holding messages built by message(), writes a rule file and
 * account settings into the fixture's home with prepare() before start(), and then drives the main
 * window by keys, buttons or its timer slot. Results are read from the status text, the list rows
 * and marks, the servers' folders and the log. Modal dialogs are answered by zero-delay timers or
 * by whenShown polling, because opening them blocks the test.
 */
#include "DovecotServer.h"
#include "MailboxSession.h"
#include "ProgramFixture.h"
#include "TfrmWhichMailbox.h"
#include "mailbox/AutomaticCheck.h"

#include "gui/settings/TfrmGeneral.h"
#include "gui/settings/TfrmImapAccount.h"
#include "mail/MessageList.h"
#include "mailbox/MailboxClients.h"
#include "pop3/TmsRemotePOP.h"
#include "settings/MailboxAccounts.h"
#include "settings/SettingsKeys.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <functional>

namespace {

QByteArray message(const QByteArray &from, const QByteArray &subject)
{
    return "From: " + from + "\nTo: bob@example.org\nSubject: " + subject +
           "\nDate: Mon, 1 Jun 2026 10:00:00 +0000\nMessage-ID: <" + subject.toHex() +
           "@example.org>\n\nHi.\n";
}

void writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    // On failure QVERIFY returns from this helper only; the test is marked failed, but the caller
    // continues.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Answers the next modal dialog of type T once it is shown.
template <typename T> void whenShown(std::function<void(T *)> answer)
{
    // Polls every 20 ms because the dialog appears only after the caller has entered a blocking
    // call. The timer has no parent and frees itself with deleteLater once it has answered.
    auto *poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        // qobject_cast yields null when no modal widget is open or it is another type, so polling
        // goes on until a T is shown.
        if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
            poll->deleteLater();
            // Stopping before answer keeps a nested event loop inside answer from firing the timer
            // again.
            poll->stop();
            answer(dialog);
        }
    });
    poll->start();
}

// Accounts 1.. on the given servers, all ticked, a rule that marks "offer",
// the log in the data folder.
void prepare(ProgramFixture &f, const QList<const DovecotServer *> &servers)
{
    writeFile(f.home.filePath("subj.lst"),
              "6,2\r\n1,1,Contains\r\n2,1,offer\r\n3,1,No\r\n4,1,Yes\r\n5,1,0\r\n");
    QVERIFY(DovecotServer::trustAll(servers, f.home.filePath("ca.pem")));
    SettingsStore store(f.settingsFile());
    markNewStore(store);
    MailboxAccounts accounts;
    // Accounts are numbered from 1, so server n - 1 becomes account n; two servers give accounts 1
    // and 2.
    for (int n = 1; n <= servers.size(); ++n) {
        const DovecotServer *server = servers.at(n - 1);
        accounts.setAccount({n, server->address(), server->user(), server->password(), true});
    }
    // The tests treat a false result from saveServerSettings as success.
    QVERIFY(!accounts.saveServerSettings(store));
    store.setText(Keys::Logfile, f.home.filePath("log.txt"));
}

QByteArray logText(const ProgramFixture &f)
{
    QFile log(f.home.filePath("log.txt"));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

} // namespace

class TestMailboxWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void checkListsAndMarksThenDeleteCleansTheServer()
    {
        DovecotServer server(QStringLiteral("bob"), QStringLiteral("pw"));
        QVERIFY2(
            server.start({message("Ann <ann@example.org>", "lunch"), message("x@spam.test", "cheap offer"),
                          message("k@known.test", "hello again"), message("carl@example.net", "minutes")}),
            qPrintable(server.errorString()));
        qputenv("VEXILO_CA_FILE", server.certificateFile().toLocal8Bit());

        ProgramFixture f;
        writeFile(f.home.filePath("subj.lst"),
                  "6,2\r\n1,1,Contains\r\n2,1,offer\r\n3,1,No\r\n4,1,Yes\r\n5,1,0\r\n");
        writeFile(f.home.filePath("known.lst"), "k@known.test\r\n");
        {
            SettingsStore store(f.settingsFile());
            markNewStore(store);
            MailboxAccounts accounts;
            accounts.setAccount({1, server.address(), QStringLiteral("bob"), QStringLiteral("pw"), true});
            QVERIFY(!accounts.saveServerSettings(store));
            store.setText(Keys::Logfile, f.home.filePath("log.txt"));
        }
        QCOMPARE(f.start(), VexiloProgram::StartResult::Running);
        QTRY_VERIFY(f.main()->isVisible());

        MessageList &list = *f.main()->messageList();
        f.find<QToolButton>("btList")->click();
        // Two of the four messages are marked: "cheap offer" and "hello again". The latter comes
        // from the address in known.lst. Rows 1 and 2 carry different mark values.
        QTRY_COMPARE(f.main()->statusText(), QStringLiteral("Message Total: 4 Number Marked: 2"));
        QCOMPARE(list.count(), 4);
        QCOMPARE(list.row(1).subject, QStringLiteral("cheap offer"));
        QCOMPARE(list.mark(1), 0);
        QCOMPARE(list.mark(2), 2);
        QVERIFY(f.find<QToolButton>("btDelete")->isVisible());
        QVERIFY(!f.find<QLabel>("lblAd")->isVisible());
        QCOMPARE(f.find<QToolButton>("btExit")->text(), QStringLiteral("E&xit"));
        // A screenshot is saved only when VEXILO_GRAB_DIR is set, and it never affects the result.
        if (const QByteArray dir = qgetenv("VEXILO_GRAB_DIR"); !dir.isEmpty())
            f.main()->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/check.png"));

        // D, confirmed: the two marked messages go; with mail left, the
        // launch setting on but no mail program to start, the rest is listed.
        f.messages.setNextAnswer(true);
        QTest::keyClick(f.main(), Qt::Key_D);
        QTRY_COMPARE(f.main()->statusText(), QStringLiteral("There were 2 messages deleted"));
        // Exactly one confirmation is asked, and it states how many messages will go.
        QCOMPARE(f.messages.texts(Messages::Kind::Confirmation),
                 QStringList{"Really delete 2 messages from server?"});
        QCOMPARE(server.messages().size(), 2);
        QCOMPARE(list.count(), 2);
        QVERIFY(f.messages.texts(Messages::Kind::Error).isEmpty());

        // C lists what is left.
        QTest::keyClick(f.main(), Qt::Key_C);
        QTRY_COMPARE(f.main()->statusText(), QStringLiteral("Message Total: 2 Number Marked: 0"));
        QCOMPARE(list.row(0).subject, QStringLiteral("lunch"));
        QCOMPARE(list.row(1).subject, QStringLiteral("minutes"));
        QFile log(f.home.filePath("log.txt"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        // One DELETE SPAM entry per deleted message and one MAIL CHECK entry per check: the list
        // button and C.
        QCOMPARE(text.count("DELETE SPAM on "), 2);
        QCOMPARE(text.count("MAIL CHECK "), 2);
    }

    // An IMAP account in the window: the same list and marks, and Delete
    // moves the marked mail to the server's Junk folder.
    void anImapAccountMovesMarkedMailToJunk()
    {
        DovecotServer server(QStringLiteral("bob"), QStringLiteral("pw"));
        QVERIFY2(
            server.start({message("Ann <ann@example.org>", "lunch"), message("x@spam.test", "cheap offer"),
                          message("carl@example.net", "minutes"), message("y@spam.test", "best offer")}),
            qPrintable(server.errorString()));
        ProgramFixture f;
        prepare(f, {&server});
        {
            SettingsStore store(f.settingsFile());
            MailboxAccounts accounts;
            // Replaces account 1 written by prepare with the same user on the server's IMAP
            // address.
            MailboxAccount imap{1, server.imapAddress(), server.user(), server.password(), true};
            imap.protocol = MailboxAccount::Protocol::Imap;
            accounts.setAccount(imap);
            QVERIFY(!accounts.saveServerSettings(store));
        }
        QCOMPARE(f.start(), VexiloProgram::StartResult::Running);
        MessageList &list = *f.main()->messageList();
        f.find<QToolButton>("btList")->click();
        // "cheap offer" and "best offer" are the two marked rows.
        QTRY_COMPARE(f.main()->statusText(), QStringLiteral("Message Total: 4 Number Marked: 2"));
        QCOMPARE(list.row(3).subject, QStringLiteral("best offer"));
        QCOMPARE(list.mark(3), 0);
        if (const QByteArray dir = qgetenv("VEXILO_GRAB_DIR"); !dir.isEmpty())
            f.main()->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/imap-check.png"));

        // The account's details offer the folders the check found.
        TfrmGeneral *general = f.program->generalDialog();
        QStringList offered;
        // The general dialog blocks inside btGeneralClick, so reading the account's folder list is
        // queued on its event loop. The btCancel click closes it again.
        QTimer::singleShot(0, general, [general, &offered] {
            general->findChild<QPushButton *>("btAccount1")->click();
            if (auto *details = general->findChild<TfrmImapAccount *>()) {
                auto *folder = details->findChild<QComboBox *>("cbFolder");
                for (int i = 0; i < folder->count(); ++i)
                    offered << folder->itemText(i);
                details->reject();
            }
            general->findChild<QPushButton *>("btCancel")->click();
        });
        f.main()->btGeneralClick();
        // The extra parentheses stop the commas of the braced list from being read as macro
        // arguments.
        QCOMPARE(offered, (QStringList{"INBOX", "Junk"}));

        f.messages.setNextAnswer(true);
        QTest::keyClick(f.main(), Qt::Key_D);
        QTRY_COMPARE(f.main()->statusText(), QStringLiteral("There were 2 messages moved to Junk"));
        QCOMPARE(f.messages.texts(Messages::Kind::Confirmation),
                 QStringList{"Really move 2 messages to Junk?"});
        // The move leaves the two unmarked messages in INBOX and puts the two marked ones in Junk.
        QCOMPARE(server.messages(QStringLiteral("INBOX")).size(), 2);
        QCOMPARE(server.messages(QStringLiteral("Junk")).size(), 2);
        QCOMPARE(list.count(), 2);
        QVERIFY(f.messages.texts(Messages::Kind::Error).isEmpty());
        QVERIFY(f.messages.texts(Messages::Kind::UnexpectedError).isEmpty());
        // Each moved message gets one log line, written with a three-space indent.
        QCOMPARE(logText(f).count("   Moved to: Junk"), 2);
    }

    void deletionStaysInTheListedMailboxAfterTheGeneralSettings_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("OK") << "btOK";
        QTest::newRow("Cancel") << "btCancel";
    }
    void deletionStaysInTheListedMailboxAfterTheGeneralSettings()
    {
        QFETCH(QString, button);
        DovecotServer first(QStringLiteral("ann"), QStringLiteral("pw1"));
        DovecotServer second(QStringLiteral("bob"), QStringLiteral("pw2"));
        QVERIFY2(first.start({message("a@example.org", "hello"), message("c@example.org", "minutes")}),
                 qPrintable(first.errorString()));
        QVERIFY2(second.start({message("b@example.org", "lunch"), message("x@spam.test", "cheap offer")}),
                 qPrintable(second.errorString()));
        ProgramFixture f;
        prepare(f, {&first, &second});
        QCOMPARE(f.start(), VexiloProgram::StartResult::Running);
        QTRY_VERIFY(f.main()->isVisible());
        MessageList &list = *f.main()->messageList();

        // Check mailbox 2.
        whenShown<TfrmWhichMailbox>([](TfrmWhichMailbox *which) {
            which->cbWhich->setCurrentIndex(which->cbWhich->findData(2));
            which->btOK->click();
        });
        QTest::keyClick(f.main(), Qt::Key_C);
        QTRY_COMPARE(f.main()->statusText(), QStringLiteral("Message Total: 2 Number Marked: 1"));
        QCOMPARE(list.row(1).subject, QStringLiteral("cheap offer"));

        // The general settings dialog, preset to mailbox 1, closed with OK or
        // Cancel: mailbox 1 is current from now on.
        TfrmGeneral *general = f.program->generalDialog();
        // OK and Cancel must both leave the earlier listing of mailbox 2 as the target of the next
        // delete.
        QTimer::singleShot(0, general,
                           [general, button] { general->findChild<QPushButton *>(button)->click(); });
        f.main()->btGeneralClick();
        QVERIFY(!general->isVisible());
        QCOMPARE(f.main()->currentMailbox(), 1);

        // D deletes in mailbox 2, which listed the rows.
        f.messages.setNextAnswer(true);
        QTest::keyClick(f.main(), Qt::Key_D);
        QTRY_COMPARE(f.main()->statusText(), QStringLiteral("There were 1 messages deleted"));
        // Deleting in the listed mailbox raises neither error kind, even though mailbox 1 is now
        // current.
        QCOMPARE(f.messages.texts(Messages::Kind::UnexpectedError), QStringList());
        QCOMPARE(f.messages.texts(Messages::Kind::Error), QStringList());
        QCOMPARE(second.messages().size(), 1);
        // Mailbox 1's server is untouched, and mailbox 2's loses only "cheap offer".
        QCOMPARE(first.messages().size(), 2);
        QCOMPARE(list.count(), 1); // the rest of mailbox 2, listed again
        QCOMPARE(list.row(0).subject, QStringLiteral("lunch"));
        const QByteArray log = logText(f);
        // The log record must name the second server and user bob, and nothing may mention ann.
        const QByteArray record = "   Server:  " + second.address().toUtf8() + " Mailbox: bob";
        QVERIFY2(log.contains(record), log.constData());
        QVERIFY(!log.contains("Mailbox: ann"));
    }

    void keptSessionClosesSilentlyAndPolitely_data()
    {
        QTest::addColumn<bool>("fromTray");
        QTest::newRow("Close") << false;
        QTest::newRow("tray Exit") << true;
    }
    void keptSessionClosesSilentlyAndPolitely()
    {
        QFETCH(bool, fromTray);
        DovecotServer server(QStringLiteral("bob"), QStringLiteral("pw"));
        QVERIFY2(server.start({message("b@example.org", "lunch")}), qPrintable(server.errorString()));
        ProgramFixture f(fromTray);
        prepare(f, {&server});
        QCOMPARE(f.start(), VexiloProgram::StartResult::Running);
        QTRY_VERIFY(f.main()->isVisible());
        TmsRemotePOP &client = f.program->session()->clients().pop3();
        // A short idle limit lets the disconnect be seen within QTRY's default wait.
        client.setIdleCloseMs(300);

        // Only mailbox 1 has a server: the session is kept, then closed when
        // idle without a word over the totals.
        QTest::keyClick(f.main(), Qt::Key_C);
        QTRY_COMPARE(f.main()->statusText(), QStringLiteral("Message Total: 1 Number Marked: 0"));
        QVERIFY(client.Connected());
        QTRY_VERIFY(!client.Connected());
        // The extra wait gives any late status update time to land, so the unchanged totals show
        // the silent close.
        QTest::qWait(100);
        QCOMPARE(f.main()->statusText(), QStringLiteral("Message Total: 1 Number Marked: 0"));

        // A second check keeps its session; the program's end says QUIT.
        client.setIdleCloseMs(60 * 1000);
        QTest::keyClick(f.main(), Qt::Key_C);
        QTRY_VERIFY(client.Connected());
        QTRY_COMPARE(f.main()->statusText(), QStringLiteral("Message Total: 1 Number Marked: 0"));
        QSignalSpy finished(f.program.get(), &VexiloProgram::finished);
        if (fromTray)
            f.main()->trayIcon()->action(QStringLiteral("Exit1"))->trigger();
        else
            f.main()->close();
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(!client.Connected());
        // The server logs out twice, once per session: the idle close and the QUIT at the end.
        QTRY_COMPARE_WITH_TIMEOUT(server.logText().count(QStringLiteral("Logged out")), 2, 3000);
    }

    // Automatic mode from the tray: the tick that ends the count visits the
    // ticked mailboxes unattended and stops, with the window shown, at the
    // first one holding marked messages.
    void automaticTickVisitsTheMailboxesAndStopsAtMarkedMail()
    {
        DovecotServer first(QStringLiteral("ann"), QStringLiteral("pw1"));
        DovecotServer second(QStringLiteral("bob"), QStringLiteral("pw2"));
        QVERIFY2(first.start({message("carl@example.net", "minutes")}), qPrintable(first.errorString()));
        QVERIFY2(
            second.start({message("x@spam.test", "cheap offer"), message("Ann <ann@example.org>", "lunch")}),
            qPrintable(second.errorString()));
        ProgramFixture f(true);
        prepare(f, {&first, &second});
        {
            SettingsStore store(f.settingsFile());
            store.setFlag(Keys::SysTray, true);
            store.setFlag(Keys::Automatic, true);
            store.setInteger(Keys::Minutes, 1);
            // The alarm file does not exist. The final check that no message was raised shows that
            // this is not reported.
            store.setText(Keys::AlarmFile, f.home.filePath("no-such.wav"));
        }
        QCOMPARE(f.start(), VexiloProgram::StartResult::Running);
        QVERIFY(!f.main()->isVisible()); // in the tray
        QVERIFY(f.main()->checkTrigger()->isActive());
        QVERIFY(f.main()->trayIcon()->isAnimated());

        // With Minutes at 1, this single direct call is the tick that ends the count and starts
        // the unattended visit.
        f.main()->tmCheckForMailTimer();
        QTRY_VERIFY(f.main()->isVisible());
        // Mailbox 1 holds no marked mail, so the visit goes on and stops at mailbox 2 ("bob"),
        // whose two messages include the marked "cheap offer".
        QTRY_COMPARE(f.main()->windowTitle(), QStringLiteral("Vexilo - MailBox bob - 2 messages"));
        QCOMPARE(f.main()->currentMailbox(), 2);
        QCOMPARE(f.main()->messageList()->mark(0), 0);
        QTRY_VERIFY(f.main()->checkTrigger()->isActive());
        // Once the window is shown at marked mail, the program is no longer unattended, and the
        // delete is left to the user.
        QVERIFY(!f.main()->unattended());
        QCOMPARE(second.messages().size(), 2); // nothing deleted without the user
        QVERIFY(f.messages.entries().isEmpty());
    }

    // Automatic mode on an IMAP account whose server offers IDLE: one timed
    // visit, then each arrival is screened within seconds without another
    // tick, and moved as a timed visit moves it. A server without IDLE is
    // left to the timed visits.
    void automaticModeScreensImapArrivalsAsTheyCome_data()
    {
        QTest::addColumn<bool>("idle");
        QTest::newRow("IDLE") << true;
        QTest::newRow("no IDLE") << false;
    }
    void automaticModeScreensImapArrivalsAsTheyCome()
    {
        QFETCH(bool, idle);
        DovecotServer server(QStringLiteral("bob"), QStringLiteral("pw"));
        if (!idle)
            server.hideImapCapabilities({QStringLiteral("IDLE")});
        QVERIFY2(server.start({message("Ann <ann@example.org>", "lunch")}), qPrintable(server.errorString()));
        ProgramFixture f(true);
        prepare(f, {&server});
        {
            SettingsStore store(f.settingsFile());
            MailboxAccounts accounts;
            MailboxAccount imap{1, server.imapAddress(), server.user(), server.password(), true};
            imap.protocol = MailboxAccount::Protocol::Imap;
            accounts.setAccount(imap);
            QVERIFY(!accounts.saveServerSettings(store));
            store.setFlag(Keys::SysTray, true);
            store.setFlag(Keys::Automatic, true);
            store.setFlag(Keys::Kill, true);
            store.setInteger(Keys::Minutes, 10);
        }
        QCOMPARE(f.start(), VexiloProgram::StartResult::Running);
        AutomaticCheck &automatic = f.program->session()->automatic();
        // Each call is one tick. The loop stops with one minute left, so the next call ends the
        // count and starts the timed visit.
        while (f.main()->state().minutesLeft > 1)
            f.main()->tmCheckForMailTimer();
        f.main()->tmCheckForMailTimer();
        QTRY_VERIFY(!automatic.isVisiting());
        QTRY_COMPARE(automatic.isIdling(1), idle);
        // Remembered so the test can show that the IDLE screening below used no tick of the count.
        const int minutesLeft = f.main()->state().minutesLeft;

        QVERIFY(server.addMessage(QStringLiteral("INBOX"), message("x@spam.test", "cheap offer")));
        QVERIFY(server.addMessage(QStringLiteral("INBOX"), message("carl@example.net", "minutes")));
        if (idle) {
            // Under IDLE, the arrivals are screened without a tick: the marked "cheap offer" moves
            // to Junk within five seconds.
            QTRY_COMPARE_WITH_TIMEOUT(server.messages(QStringLiteral("Junk")).size(), 1, 5000);
            QTRY_COMPARE(f.main()->messageList()->count(), 2); // lunch and minutes
            QTRY_VERIFY(!automatic.isVisiting());
            QCOMPARE(f.main()->state().minutesLeft, minutesLeft);
            QVERIFY(logText(f).contains("   Moved to: Junk"));
            // The program's end ends the idling session with LOGOUT.
            QSignalSpy finished(f.program.get(), &VexiloProgram::finished);
            f.main()->trayIcon()->action(QStringLiteral("Exit1"))->trigger();
            QTRY_COMPARE(finished.size(), 1);
            QVERIFY(!automatic.isIdling(1));
            // Every server log line for imap(bob) must be a "Logged out" line, so no session of
            // the program ended any other way.
            QTRY_VERIFY(server.logText().count(QLatin1String("Logged out")) >= 2);
            for (const QString &line : server.logText().split(u'\n'))
                QVERIFY2(!line.contains(QLatin1String("imap(bob)")) ||
                             line.contains(QLatin1String("Logged out")),
                         qPrintable(line));
        } else {
            // The Junk folder may not exist yet, since nothing has been moved to it.
            QVERIFY(!server.folders().contains(QStringLiteral("Junk")) ||
                    server.messages(QStringLiteral("Junk")).isEmpty());
            // The next timed visit takes it.
            while (f.main()->state().minutesLeft > 1)
                f.main()->tmCheckForMailTimer();
            f.main()->tmCheckForMailTimer();
            QTRY_COMPARE(server.messages(QStringLiteral("Junk")).size(), 1);
        }
        // In both rows INBOX ends with "lunch" and "minutes", and only the marked arrival leaves
        // it.
        QTRY_COMPARE(server.messages(QStringLiteral("INBOX")).size(), 2);
        QVERIFY(f.messages.texts(Messages::Kind::Error).isEmpty());
    }
};

QTEST_MAIN(TestMailboxWindow)
#include "tst_mailbox_window.moc"
