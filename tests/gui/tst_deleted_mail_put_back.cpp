/*
 * Tests the deleted-mail window's Put back against a Dovecot server started for the test. Two kept
 * messages are set up: one from a POP3 mailbox and one that was moved over IMAP from INBOX to
 * Junk. For the POP3 row the button only asks whether to save the message as a file. For the IMAP
 * row a PutBackFlow moves the message back. The row then leaves the window, and accepting the
 * follow-up question adds the sender to the exception table.
 */
#include "DovecotServer.h"
#include "TfrmDeletedMail.h"
#include "classify/SpamSettings.h"
#include "core/RecordingMessages.h"
#include "mailbox/MessageViewUi.h"
#include "mailbox/PutBackFlow.h"
#include "settings/MailboxAccounts.h"
#include "settings/SettingsStore.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using Kind = Messages::Kind;

namespace {

// Discards every request to show a message; this test views nothing.
struct NoView : MessageViewUi
{
    void showMessageView(Mode, const QStringList &) override {}
};

// The stored copy in Junk and the kept record share this Message-ID, which the origin record
// repeats.
const QByteArray Moved = "From: Ann <ann@example.org>\nTo: bob@example.org\nSubject: lunch on friday\n"
                         "Message-ID: <lunch@example.org>\n\nSee you there.\n";

} // namespace

// The window's Put back against a real Dovecot: a message moved to Junk
// comes back into INBOX, its row goes, and the sender is offered the white
// list; a POP3 row says why it cannot and offers to save the message.
class TestDeletedMailPutBack : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void putBackMovesTheMessageBackAndOffersTheWhiteList()
    {
        DovecotServer server(QStringLiteral("bob"), QStringLiteral("pw"));
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        // Points the client at the server's certificate file for its TLS connection.
        qputenv("VEXILO_CA_FILE", server.certificateFile().toLocal8Bit());
        // Puts the message in Junk, flagged \Seen, as a move from INBOX would leave it.
        QVERIFY(server.addMessage(QStringLiteral("Junk"), Moved, {QStringLiteral("\\Seen")}));

        QTemporaryDir dir;
        KeptMail kept(dir.path());
        KeptMessage pop3;
        pop3.mailbox = 2;
        pop3.server = QStringLiteral("pop.example.org");
        pop3.user = QStringLiteral("bob");
        pop3.subject = QStringLiteral("by pop3");
        QVERIFY(kept.keep(pop3, "Subject: by pop3\r\n\r\nHi.\r\n").isEmpty());
        KeptMessage imap;
        imap.mailbox = 1;
        imap.server = server.imapAddress();
        imap.user = QStringLiteral("bob");
        imap.sender = QStringLiteral("ann@example.org");
        imap.subject = QStringLiteral("lunch on friday");
        // Records INBOX as the source folder and Junk as the destination, with the \Seen flag and
        // the Message-ID that Put back needs.
        imap.origin = KeptOrigin{QStringLiteral("INBOX"), QStringLiteral("Junk"), 0, 0, {"\\Seen"}, {},
                                 "<lunch@example.org>"};
        QVERIFY(kept.keep(imap, DovecotServer::onWire(Moved)).isEmpty());

        SettingsStore store(dir.filePath(QStringLiteral("settings.ini")));
        MailboxAccounts accounts;
        // Mailbox 1 is the IMAP account and matches imap.mailbox. The POP3 record uses mailbox 2,
        // for which no account is set up.
        MailboxAccount account{1, server.imapAddress(), QStringLiteral("bob"), QStringLiteral("pw")};
        account.protocol = MailboxAccount::Protocol::Imap;
        accounts.setAccount(account);
        SpamSettings settings(dir.path());
        RecordingMessages messages;
        NoView view;
        PutBackFlow flow({kept, store, accounts, nullptr, dir.path()});
        TfrmDeletedMail window({kept, settings, messages, view, 30, {}, {}, &flow});
        QVERIFY(!window.btPutBack->isHidden());

        // Selects the last row whose Subject column equals the given text.
        auto select = [&window](const QString &subject) {
            QAbstractItemModel *model = window.lvDeleted->model();
            for (int r = 0; r < model->rowCount(); ++r)
                if (model->index(r, KeptMailModel::Subject).data().toString() == subject)
                    window.lvDeleted->setCurrentIndex(model->index(r, 0));
        };

        // POP3: why not, and the export in its place (declined here).
        select(QStringLiteral("by pop3"));
        // The button stays enabled for POP3 rows so that it can explain why it cannot put the
        // message back.
        QVERIFY(window.btPutBack->isEnabled());
        window.btPutBack->click();
        // The recorded answer declines, so the POP3 row stays and the window still lists both
        // messages.
        QCOMPARE(messages.texts(Kind::Confirmation).size(), 1);
        QVERIFY(messages.texts(Kind::Confirmation)
                    .first()
                    .contains(QLatin1String("POP3 has no folders to put a message back into")));
        QVERIFY(messages.texts(Kind::Confirmation).first().endsWith(QLatin1String("Save it as a file now?")));
        QCOMPARE(window.lvDeleted->model()->rowCount(), 2);

        // IMAP: back in INBOX, flags and all; the row goes; the sender is
        // offered the white list, and taken.
        messages.clear();
        // The next confirmation is answered with yes, which accepts the white-list offer.
        messages.setNextAnswer(true);
        select(QStringLiteral("lunch on friday"));
        window.btPutBack->click();
        // The button is disabled while the move runs, and the row is awaited for up to 20 seconds.
        QVERIFY(!window.btPutBack->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(window.lvDeleted->model()->rowCount(), 1, 20000);
        QCOMPARE(messages.texts(Kind::Error), QStringList());
        QCOMPARE(messages.texts(Kind::Confirmation).size(), 1);
        QVERIFY(messages.texts(Kind::Confirmation).first().contains(QLatin1String("ann@example.org")));
        bool accepted = false;
        const TRuleTable &except = settings.gridExcept();
        // Rows are scanned from 1 for any cell equal to the sender.
        for (int r = 1; r < except.rows(); ++r)
            accepted = accepted || except.rowCells(r).contains(QStringLiteral("ann@example.org"));
        QVERIFY(accepted);
        // INBOX must hold the exact bytes with \Seen, Junk must be empty, and only the POP3 record
        // is still kept.
        const QList<Maildir::Message> inbox = server.stored(QStringLiteral("INBOX"));
        QCOMPARE(inbox.size(), 1);
        QCOMPARE(inbox.first().content, Moved);
        QCOMPARE(inbox.first().flags, QStringList{"\\Seen"});
        QCOMPARE(server.stored(QStringLiteral("Junk")).size(), 0);
        QCOMPARE(kept.list().size(), 1);
    }
};

QTEST_MAIN(TestDeletedMailPutBack)
#include "tst_deleted_mail_put_back.moc"
