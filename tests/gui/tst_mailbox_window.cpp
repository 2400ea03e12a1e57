#include "DovecotServer.h"
#include "ProgramFixture.h"

#include "mail/MessageList.h"
#include "settings/MailboxAccounts.h"
#include "settings/SettingsKeys.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

namespace {

QByteArray message(const QByteArray &from, const QByteArray &subject)
{
    return "From: " + from + "\nTo: bob@example.org\nSubject: " + subject +
           "\nDate: Mon, 1 Jun 2026 10:00:00 +0000\nMessage-ID: <" + subject.toHex() + "@example.org>\n\nHi.\n";
}

void writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

class TestMailboxWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void checkListsAndMarksThenDeleteCleansTheServer()
    {
        DovecotServer server(QStringLiteral("bob"), QStringLiteral("pw"));
        QVERIFY2(server.start({message("Ann <ann@example.org>", "lunch"), message("x@spam.test", "cheap offer"),
                               message("k@known.test", "hello again"), message("carl@example.net", "minutes")}),
                 qPrintable(server.errorString()));
        qputenv("VEXILO_CA_FILE", server.certificateFile().toLocal8Bit());

        ProgramFixture f;
        writeFile(f.home.filePath("subj.lst"), "6,2\r\n1,1,Contains\r\n2,1,offer\r\n3,1,No\r\n4,1,Yes\r\n5,1,0\r\n");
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
        QTRY_COMPARE(f.main()->statusText(), QStringLiteral("Message Total: 4 Number Marked: 2"));
        QCOMPARE(list.count(), 4);
        QCOMPARE(list.row(1).subject, QStringLiteral("cheap offer"));
        QCOMPARE(list.mark(1), 0);
        QCOMPARE(list.mark(2), 2);
        QVERIFY(f.find<QToolButton>("btDelete")->isVisible());
        QVERIFY(!f.find<QLabel>("lblAd")->isVisible());
        QCOMPARE(f.find<QToolButton>("btExit")->text(), QStringLiteral("E&xit"));
        if (const QByteArray dir = qgetenv("VEXILO_GRAB_DIR"); !dir.isEmpty())
            f.main()->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/check.png"));

        // D, confirmed: the two marked messages go; with mail left and the
        // launch setting on, the list stays empty for the mail program.
        f.messages.setNextAnswer(true);
        QTest::keyClick(f.main(), Qt::Key_D);
        QTRY_COMPARE(f.main()->statusText(), QStringLiteral("There were 2 messages deleted"));
        QCOMPARE(f.messages.texts(Messages::Kind::Confirmation),
                 QStringList{"Really delete 2 messages from server?"});
        QCOMPARE(server.messages().size(), 2);
        QVERIFY(list.isEmpty());

        // C lists what is left.
        QTest::keyClick(f.main(), Qt::Key_C);
        QTRY_COMPARE(f.main()->statusText(), QStringLiteral("Message Total: 2 Number Marked: 0"));
        QCOMPARE(list.row(0).subject, QStringLiteral("lunch"));
        QCOMPARE(list.row(1).subject, QStringLiteral("minutes"));
        QFile log(f.home.filePath("log.txt"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        QCOMPARE(text.count("DELETE SPAM on "), 2);
        QCOMPARE(text.count("MAIL CHECK "), 2);
    }

    // Automatic mode from the tray: the tick that ends the count visits the
    // ticked mailboxes unattended and stops, with the window shown, at the
    // first one holding marked messages.
    void automaticTickVisitsTheMailboxesAndStopsAtMarkedMail()
    {
        DovecotServer first(QStringLiteral("ann"), QStringLiteral("pw1"));
        DovecotServer second(QStringLiteral("bob"), QStringLiteral("pw2"));
        QVERIFY2(first.start({message("carl@example.net", "minutes")}), qPrintable(first.errorString()));
        QVERIFY2(second.start({message("x@spam.test", "cheap offer"), message("Ann <ann@example.org>", "lunch")}),
                 qPrintable(second.errorString()));
        // One certificate file for both: the test trusts each server's own.
        QTemporaryDir certs;
        QFile ca(certs.filePath(QStringLiteral("ca.pem")));
        QVERIFY(ca.open(QIODevice::WriteOnly));
        for (const DovecotServer *s : {&first, &second}) {
            QFile cert(s->certificateFile());
            QVERIFY(cert.open(QIODevice::ReadOnly));
            ca.write(cert.readAll());
        }
        ca.close();
        qputenv("VEXILO_CA_FILE", ca.fileName().toLocal8Bit());

        ProgramFixture f(true);
        writeFile(f.home.filePath("subj.lst"), "6,2\r\n1,1,Contains\r\n2,1,offer\r\n3,1,No\r\n4,1,Yes\r\n5,1,0\r\n");
        {
            SettingsStore store(f.settingsFile());
            markNewStore(store);
            MailboxAccounts accounts;
            accounts.setAccount({1, first.address(), QStringLiteral("ann"), QStringLiteral("pw1"), true});
            accounts.setAccount({2, second.address(), QStringLiteral("bob"), QStringLiteral("pw2"), true});
            QVERIFY(!accounts.saveServerSettings(store));
            store.setFlag(Keys::SysTray, true);
            store.setFlag(Keys::Automatic, true);
            store.setInteger(Keys::Minutes, 1);
            store.setText(Keys::AlarmFile, f.home.filePath("no-such.wav"));
        }
        QCOMPARE(f.start(), VexiloProgram::StartResult::Running);
        QVERIFY(!f.main()->isVisible()); // in the tray
        QVERIFY(f.main()->checkTrigger()->isActive());
        QVERIFY(f.main()->trayIcon()->isAnimated());

        f.main()->tmCheckForMailTimer();
        QTRY_VERIFY(f.main()->isVisible());
        QTRY_COMPARE(f.main()->windowTitle(), QStringLiteral("Vexilo - MailBox bob - 2 messages"));
        QCOMPARE(f.main()->currentMailbox(), 2);
        QCOMPARE(f.main()->messageList()->mark(0), 0);
        QTRY_VERIFY(f.main()->checkTrigger()->isActive());
        QVERIFY(!f.main()->unattended());
        QCOMPARE(second.messages().size(), 2); // nothing deleted without the user
        QVERIFY(f.messages.entries().isEmpty());
    }
};

QTEST_MAIN(TestMailboxWindow)
#include "tst_mailbox_window.moc"
