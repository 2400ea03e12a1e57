/*
 * Runs the program against a Dovecot server that holds three messages, and checks the windows that
 * show headers, a body and the reasons for a mark, and the report when the mailbox changed under a
 * kept session. startChecked writes one mailbox account into fresh settings, starts the program
 * and checks e-mail; select picks rows and trigger fires an action by object name. Because a view
 * window opens modally, readViewWhenShown must be armed before trigger: it polls for the window,
 * copies its text into a shared optional and presses OK so trigger returns. cleanup drops the
 * fixture after each test.
 */
#include "DovecotServer.h"
#include "MailboxSession.h"
#include "MessageListView.h"
#include "ProgramFixture.h"
#include "TfrmViewHeader.h"

#include "mail/MessageList.h"
#include "mailbox/MailboxClients.h"
#include "pop3/TmsRemotePOP.h"
#include "settings/MailboxAccounts.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

QByteArray message(const QByteArray &subject, const QByteArray &body)
{
    // A quoted-printable plain-text message whose Message-ID is the hex of its subject, so each
    // subject gives a distinct ID.
    return "From: Ann <ann@example.org>\nTo: bob@example.org\nSubject: " + subject +
           "\nDate: Mon, 1 Jun 2026 10:00:00 +0000\nMessage-ID: <" + subject.toHex() +
           "@example.org>\nMIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\n"
           "Content-Transfer-Encoding: quoted-printable\n\n" +
           body;
}

struct Seen
{
    // The window's title bar, its heading label and its memo text.
    QString windowTitle;
    QString title;
    QString text;
};

// Reads the view window once it opens modally and closes it with OK.
std::shared_ptr<std::optional<Seen>> readViewWhenShown()
{
    // Shared, so the timer's lambda can fill it after this function has returned; an empty
    // optional means no window has been read yet.
    auto seen = std::make_shared<std::optional<Seen>>();
    // The timer has no parent. It fires every 20 ms until it reads a window, then deletes itself
    // with deleteLater.
    auto *poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, seen] {
        // This runs inside the modal window's event loop, while trigger() is still blocked.
        auto *window = qobject_cast<TfrmViewHeader *>(QApplication::activeModalWidget());
        if (!window)
            return;
        *seen = Seen{window->windowTitle(), window->lblTitle->text(), window->Memo1->toPlainText()};
        window->btOK->click();
        poll->deleteLater();
    });
    poll->start();
    return seen;
}

} // namespace

class TestMessageViewsWindow : public QObject
{
    Q_OBJECT
private:
    DovecotServer *server = nullptr;
    std::unique_ptr<ProgramFixture> f;

    void startChecked(DovecotServer &dovecot)
    {
        // The test server's certificate file is passed to the program through this variable.
        qputenv("VEXILO_CA_FILE", dovecot.certificateFile().toLocal8Bit());
        f = std::make_unique<ProgramFixture>();
        {
            // The inner scope ends the store and the accounts before start() runs.
            SettingsStore store(f->settingsFile());
            markNewStore(store);
            MailboxAccounts accounts;
            accounts.setAccount({1, dovecot.address(), QStringLiteral("bob"), QStringLiteral("pw"), true});
            // The test expects saveServerSettings to return false here.
            QVERIFY(!accounts.saveServerSettings(store));
        }
        QCOMPARE(f->start(), VexiloProgram::StartResult::Running);
        QTRY_VERIFY(f->main()->isVisible());
        f->find<QToolButton>("btList")->click();
        // Waits until all three messages are listed and none is marked.
        QTRY_COMPARE(f->main()->statusText(), QStringLiteral("Message Total: 3 Number Marked: 0"));
    }

    void select(const QList<int> &rows)
    {
        MessageListView *view = f->main()->listView();
        view->clearSelection();
        // Each row is added with the Rows flag, so whole rows are selected in the order given.
        for (int r : rows)
            view->selectionModel()->select(view->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    void trigger(const char *action)
    {
        f->main()->findChild<QAction *>(QString::fromLatin1(action))->trigger();
    }

private Q_SLOTS:
    void cleanup() { f.reset(); }

    void headersBodyAndReasonsOfListedMessages()
    {
        DovecotServer dovecot(QStringLiteral("bob"), QStringLiteral("pw"));
        QVERIFY2(dovecot.start({message("first", "One.\n"),
                                message("=?utf-8?q?caf=C3=A9?=", "Caf=C3=A9 =E2=82=AC 3.\n"),
                                message("third", "Three.\n")}),
                 qPrintable(dovecot.errorString()));
        startChecked(dovecot);

        select({2, 0});
        auto seen = readViewWhenShown();
        trigger("ViewHeaders1");
        QVERIFY(*seen);
        QCOMPARE((*seen)->windowTitle, QStringLiteral("View Selected Headers"));
        QCOMPARE((*seen)->title, QStringLiteral("Contents of selected e-mail headers"));
        const QStringList lines = (*seen)->text.split(u'\n');
        // The two selected messages give four lines of 38 asterisks.
        QCOMPARE(lines.count(QString(38, u'*')), 4);
        // Rows were selected as {2, 0}, yet the first message comes before the third: the output
        // follows the list's order, not the selection order.
        QVERIFY(lines.indexOf(QStringLiteral("Subject : first Sender : ann@example.org")) <
                lines.indexOf(QStringLiteral("Subject : third Sender : ann@example.org")));
        QVERIFY(lines.contains(QStringLiteral("Subject: first")));

        select({1});
        seen = readViewWhenShown();
        trigger("ViewBody1");
        QTRY_VERIFY(*seen);
        QCOMPARE((*seen)->windowTitle, QStringLiteral("View E-mail"));
        QCOMPARE((*seen)->title, QStringLiteral("Contents of e-mail"));
        // The encoded subject and the quoted-printable body are both decoded as UTF-8.
        QCOMPARE((*seen)->text, QStringLiteral("Café € 3."));
        const QString file = f->home.filePath(QStringLiteral("msg_1.eml"));
        QVERIFY(QFile::exists(file));
        // The saved message file has no group or other permission bits set.
        QCOMPARE(QFile::permissions(file) & 0x0077, QFile::Permissions());
        QVERIFY(f->find<QToolButton>("btList")->isEnabled());
        QCOMPARE(dovecot.messages().size(), 3); // nothing removed

        const int markBefore = f->main()->messageList()->mark(1);
        seen = readViewWhenShown();
        trigger("Why1");
        QTRY_VERIFY(*seen);
        QCOMPARE((*seen)->windowTitle, QStringLiteral("Why Was This E-mail Marked"));
        QCOMPARE((*seen)->title, QStringLiteral("Reasons that e-mail is marked or not marked"));
        QCOMPARE((*seen)->text,
                 QStringLiteral("Message from ann@example.org\nSubject of   café\n\nQuestion :  Subject "
                                "(café)  contains one or more \"Non-English (garbled) characters\" "));
        // Asking why a message was marked leaves its mark unchanged.
        QCOMPARE(f->main()->messageList()->mark(1), markBefore);
        QVERIFY(f->messages.entries().isEmpty());

        // The next start removes the message file.
        f->program.reset();
        QCOMPARE(f->start(), VexiloProgram::StartResult::Running);
        QVERIFY(!QFile::exists(file));
    }

    void changedMailboxGivesIdsAreDifferentAndNoView()
    {
        DovecotServer dovecot(QStringLiteral("bob"), QStringLiteral("pw"));
        QVERIFY2(dovecot.start(
                     {message("first", "One.\n"), message("second", "Two.\n"), message("third", "3.\n")}),
                 qPrintable(dovecot.errorString()));
        startChecked(dovecot);
        // The kept session closes (as it does after a minute idle); another
        // program takes the first message meanwhile.
        TmsRemotePOP &client = f->program->session()->clients().pop3();
        // Once the session is closed, the next request has to reconnect to a mailbox whose first
        // message is gone.
        client.Disconnect();
        QTRY_VERIFY(!client.Connected());
        QVERIFY(dovecot.removeMessage(0));

        select({0});
        auto seen = readViewWhenShown();
        trigger("ViewBody1");
        // The program must report exactly one unexpected error, with this text.
        QTRY_COMPARE(f->messages.texts(Messages::Kind::UnexpectedError), QStringList{"IDs are different"});
        // This gives the poll timer time to find a window if one had opened.
        QTest::qWait(100);
        QVERIFY(!*seen);
        QVERIFY(!QFile::exists(f->home.filePath(QStringLiteral("msg_0.eml"))));
        // The window is usable again.
        QVERIFY(f->find<QToolButton>("btList")->isEnabled());
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(dovecot.messages().size(), 2);
    }
};

QTEST_MAIN(TestMessageViewsWindow)
#include "tst_message_views_window.moc"
