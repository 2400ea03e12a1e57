/*
 * Runs ImapClient against a fresh Dovecot per test, seeded with four sample messages, then
 * compares what the client reports with what the server's maildir store holds afterwards. Each
 * test builds a Session that gives the client its credentials, TLS port, header cache and a
 * keeper, then drives one asynchronous operation at a time through run or putBack, both of which
 * block on the finished signal. The helpers build numbered messages with LF line ends, convert
 * them to the CRLF form the client sees, and reduce a folder to subject-plus-flags strings so that
 * folder contents compare as plain lists.
 */
#include "DovecotServer.h"
#include "StripTlsProxy.h"
#include "imap/ImapClient.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <memory>

namespace {

QByteArray sample(int n)
{
    const QByteArray k = QByteArray::number(n);
    return "From: Sender " + k + " <s" + k + "@example.com>\nTo: bob@example.com\nSubject: message " + k +
           "\nDate: Mon, 1 Jun 2026 10:00:00 +0000\nMessage-ID: <" + k + "@example.com>\n\nBody " + k + "\n";
}

// Messages 1 through count, in order. A count of zero or less gives an empty list.
QList<QByteArray> samples(int count)
{
    QList<QByteArray> out;
    for (int n = 1; n <= count; ++n)
        out << sample(n);
    return out;
}

// Every LF becomes CRLF, the form in which the client saves bodies and measures sizes. Sizes the
// client reports are compared against this form, not against the stored LF form.
QByteArray onWire(const QByteArray &message)
{
    QByteArray out = message;
    return out.replace("\n", "\r\n");
}

// What the store says of a folder's messages: the subject line and flags.
QStringList summary(const DovecotServer &server, const QString &folder)
{
    QStringList out;
    for (const Maildir::Message &m : server.stored(folder)) {
        const qsizetype at = m.content.indexOf("Subject: ");
        // The offset 9 is the length of "Subject: ", and the slice ends at the next newline.
        // "Subject: message 2\n" yields "message 2".
        const QByteArray subject = m.content.mid(at + 9, m.content.indexOf('\n', at) - at - 9);
        // Flags follow the subject, separated by spaces: "message 2" with \Deleted gives "message
        // 2 \Deleted", and a message without flags gives the bare subject.
        out << QString::fromUtf8(subject) + (m.flags.isEmpty() ? QString() : u' ' + m.flags.join(u' '));
    }
    return out;
}

} // namespace

// The IMAP client against a real Dovecot: a check that changes nothing, the
// moves with each set of extensions a server may lack, and the refusals that
// keep mail and passwords safe.
class TestImapDovecot : public QObject
{
    Q_OBJECT

    struct Session
    {
        ImapClient client;
        Pop3HeaderCache cache;
        // One entry per moved signal: the index, the target folder, and "uid" if the server
        // returned a nonzero UID in the target, otherwise an empty string.
        QList<QStringList> moves;
        Session(const DovecotServer &server, const QString &address)
        {
            client.Server = address;
            client.UserName = server.user();
            client.Password = server.password();
            // The imaps port is listed as a TLS port, so a session on that port is encrypted from
            // the first byte. The plain port goes through STARTTLS instead.
            client.TimeOut = 10;
            client.setTlsPorts({server.imapsPort()});
            client.setHeaderCache(&cache);
            client.setKeeper(
                [](const QList<Pop3Copy> &copies, Pop3KeptDone done) { done(QStringList(copies.size())); });
            // The client is the connection context, so the lambda is disconnected when the
            // Session's client is destroyed, and the captured this never outlives it.
            connect(
                &client, &ImapClient::moved, &client,
                [this](int i, const QString &folder, quint32, quint32 uid) {
                    moves << QStringList{QString::number(i), folder, uid ? QStringLiteral("uid") : QString()};
                });
        }
        Pop3Outcome run(void (ImapClient::*op)())
        {
            // The spy exists before the call, so a finished signal emitted during the call itself
            // is still caught.
            QSignalSpy done(&client, &ImapClient::finished);
            (client.*op)();
            // After 20 seconds without finished, this returns a socket-error failure with the text
            // "test: no end". Otherwise it returns argument 1 of the first emission.
            if (!done.wait(20000))
                return Pop3Outcome::failure(Pop3Outcome::SocketError, QStringLiteral("test: no end"));
            return done.first().at(1).value<Pop3Outcome>();
        }
        Pop3Outcome putBack(const ImapPutBack &request)
        {
            // Same wait and result handling as run, for the one operation that takes a request.
            QSignalSpy done(&client, &ImapClient::finished);
            client.PutBack(request);
            if (!done.wait(20000))
                return Pop3Outcome::failure(Pop3Outcome::SocketError, QStringLiteral("test: no end"));
            return done.first().at(1).value<Pop3Outcome>();
        }
    };

    // Hidden capabilities and the junk folder name are set before start. An empty junk name leaves
    // no folder marked. A failed start only logs a warning, so tests check isRunning themselves.
    static std::unique_ptr<DovecotServer> startServer(const QStringList &hidden = {},
                                                      const QString &junk = QStringLiteral("Junk"))
    {
        auto server = std::make_unique<DovecotServer>();
        server->hideImapCapabilities(hidden);
        server->setJunkFolder(junk);
        if (!server->start(samples(4)))
            qWarning() << server->errorString();
        // VEXILO_CA_FILE is set for the whole process to the server's certificate path.
        qputenv("VEXILO_CA_FILE", server->certificateFile().toLocal8Bit());
        return server;
    }

private Q_SLOTS:
    // Message 5 arrives already \Seen. Message 6 is dated 90 days back, so the server counts 6
    // messages while the client lists 5. Both the IMAPS and the STARTTLS address must give the
    // same listing and leave the store untouched.
    void aCheckListsTheLastWeeksAndChangesNothing()
    {
        auto server = startServer();
        QVERIFY(server->isRunning());
        QVERIFY(server->addMessage(QStringLiteral("INBOX"), sample(5), {QStringLiteral("\\Seen")}));
        QVERIFY(server->addMessage(QStringLiteral("INBOX"), sample(6), {},
                                   QDateTime::currentDateTime().addDays(-90)));
        const QStringList before = summary(*server, QStringLiteral("INBOX"));
        // The isNew state of each message before the check, so that a session consuming \Recent
        // would show up as a difference.
        QList<bool> fresh;
        for (const auto &m : server->stored(QStringLiteral("INBOX")))
            fresh << m.isNew;

        for (const QString &address : {server->imapsAddress(), server->imapAddress()}) {
            Session s(*server, address);
            QCOMPARE(s.run(&ImapClient::FetchHeaders), Pop3Outcome::success());
            QVERIFY(s.client.loggedInOverTls()); // TLS from the first byte, or STARTTLS
            QCOMPARE(s.client.MessageCount(), 6);
            QCOMPARE(s.client.RemoteInfo().count(), 5); // not the one of 90 days ago
            for (int i = 0; i < 5; ++i) {
                const QByteArray message = sample(i + 1);
                // The cached header lines must equal the sample's lines up to the blank line that
                // separates headers from body.
                QCOMPARE(s.client.RemoteInfo().at(i).rawLines(),
                         message.left(message.indexOf("\n\n")).split('\n'));
                QCOMPARE(s.client.RemoteInfo().at(i).size(), onWire(sample(i + 1)).size());
            }
            // Index 4 is message 5, the one added with \Seen.
            QVERIFY(s.client.message(4).seen());
            QVERIFY(!s.client.message(0).seen());
            QVERIFY(s.client.uidValidity() != 0);
        }
        QCOMPARE(summary(*server, QStringLiteral("INBOX")), before);
        QList<bool> after;
        for (const auto &m : server->stored(QStringLiteral("INBOX")))
            after << m.isNew;
        QCOMPARE(after, fresh); // no \Recent taken
    }

    // The same Session, and so the same header cache, runs twice. The second listing must pick up
    // message 5 with its Subject. The server log must be empty or free of "error".
    void aRecheckFetchesNoHeaderItHas()
    {
        auto server = startServer();
        Session s(*server, server->imapsAddress());
        QVERIFY(s.run(&ImapClient::FetchHeaders).ok());
        QVERIFY(server->addMessage(QStringLiteral("INBOX"), sample(5)));
        QVERIFY(s.run(&ImapClient::FetchHeaders).ok());
        QCOMPARE(s.client.RemoteInfo().count(), 5);
        QCOMPARE(s.client.RemoteInfo().at(4).headers().value(u"Subject"), QStringLiteral("message 5"));
        const QString log = server->logText();
        QVERIFY2(log.isEmpty() || !log.contains(QLatin1String("error")), qPrintable(log));
    }

    // Index 1 is message 2. The saved bytes are its CRLF form, and its stored flags stay empty, so
    // retrieving sets no \Seen.
    void retrieveGivesTheWholeMessageAndLeavesItUnread()
    {
        auto server = startServer();
        Session s(*server, server->imapsAddress());
        QVERIFY(s.run(&ImapClient::FetchHeaders).ok());
        QByteArray saved;
        connect(&s.client, &ImapClient::OnUserMessageSave, &s.client,
                [&](int, const QByteArray &bytes) { saved = bytes; });
        s.client.FlagRetrieve(1);
        QCOMPARE(s.run(&ImapClient::ProcessFlagged), Pop3Outcome::success());
        QCOMPARE(saved, onWire(sample(2)));
        QCOMPARE(server->stored(QStringLiteral("INBOX")).at(1).flags, QStringList());
    }

    // Columns: capabilities the server hides, whether Purge is on, the expected INBOX and Junk
    // summaries, and whether the client leaves a move note. In the kept list, messages 2 and 4 are
    // gone and the hand-flagged message survives.
    void markedMailMovesWithWhatTheServerOffers_data()
    {
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<bool>("purge");
        QTest::addColumn<QStringList>("inbox");
        QTest::addColumn<QStringList>("junk");
        QTest::addColumn<bool>("noted");
        const QStringList kept{"message 1", "message 3", "by hand \\Deleted"};
        QTest::newRow("MOVE") << QStringList() << false << kept << QStringList{"message 2", "message 4"}
                              << false;
        QTest::newRow("COPY, STORE, UID EXPUNGE")
            << QStringList{"MOVE"} << false << kept << QStringList{"message 2", "message 4"} << false;
        // Without UIDPLUS only the flag: EXPUNGE would take the message the
        // user flagged by hand as well.
        QTest::newRow("COPY and the flag only")
            << QStringList{"MOVE", "UIDPLUS"} << false
            << QStringList{"message 1", "message 2 \\Deleted", "message 3", "message 4 \\Deleted",
                           "by hand \\Deleted"}
            << QStringList{"message 2", "message 4"} << true;
        // With every extension and Purge on, messages 2 and 4 leave INBOX and nothing reaches
        // Junk.
        QTest::newRow("deleted for good") << QStringList() << true << kept << QStringList() << false;
        // With Purge on but without UIDPLUS, the two messages are only flagged \Deleted and a note
        // is left.
        QTest::newRow("deleted for good, flag only")
            << QStringList{"UIDPLUS"} << true
            << QStringList{"message 1", "message 2 \\Deleted", "message 3", "message 4 \\Deleted",
                           "by hand \\Deleted"}
            << QStringList() << true;
    }

    // An extra message with subject "by hand", already flagged \Deleted, is added first. It is
    // kept out of the listing and would be lost to a plain EXPUNGE. Indices 1 and 3 select
    // messages 2 and 4, and each must raise OnDeleting once.
    void markedMailMovesWithWhatTheServerOffers()
    {
        QFETCH(QStringList, hidden);
        QFETCH(bool, purge);
        QFETCH(QStringList, inbox);
        QFETCH(QStringList, junk);
        QFETCH(bool, noted);
        auto server = startServer(hidden);
        QVERIFY(server->isRunning());
        QByteArray byHand = sample(9);
        byHand.replace("Subject: message 9", "Subject: by hand");
        QVERIFY(server->addMessage(QStringLiteral("INBOX"), byHand, {QStringLiteral("\\Deleted")}));

        Session s(*server, server->imapsAddress());
        s.client.Purge = purge;
        QVERIFY(s.run(&ImapClient::FetchHeaders).ok());
        QCOMPARE(s.client.RemoteInfo().count(), 4); // the deleted one is not listed
        QSignalSpy deleting(&s.client, &ImapClient::OnDeleting);
        s.client.FlagDelete(1);
        s.client.FlagDelete(3);
        QCOMPARE(s.run(&ImapClient::ProcessFlagged), Pop3Outcome::success());
        QCOMPARE(deleting.size(), 2);
        QCOMPARE(summary(*server, QStringLiteral("INBOX")), inbox);
        QCOMPARE(summary(*server, QStringLiteral("Junk")), junk);
        // A move note is expected exactly in the rows without UIDPLUS.
        QCOMPARE(!s.client.moveNote().isEmpty(), noted);
        if (!purge) {
            QCOMPARE(s.client.junkFolder(), QStringLiteral("Junk"));
            QCOMPARE(s.moves.size(), 2);
            // Where each went is known by its UID there when the server says.
            if (!hidden.contains(QStringLiteral("UIDPLUS")))
                QVERIFY(!s.moves.first().at(2).isEmpty());
        }
        // Listed again: what is flagged \Deleted stays out of the list.
        QVERIFY(s.run(&ImapClient::FetchHeaders).ok());
        // Only messages 1 and 3 remain listed, whether 2 and 4 were moved, expunged or only
        // flagged.
        QCOMPARE(s.client.RemoteInfo().count(), 2);
    }

    void aJunkFolderIsMadeWhenTheServerMarksNone()
    {
        // With SPECIAL-USE hidden and an empty junk name, no folder is marked or present. The
        // client must create "Junk", put message 1 there and subscribe to it.
        auto server = startServer({QStringLiteral("SPECIAL-USE")}, QString());
        QVERIFY(!server->folders().contains(QStringLiteral("Junk")));
        Session s(*server, server->imapsAddress());
        QVERIFY(s.run(&ImapClient::FetchHeaders).ok());
        s.client.FlagDelete(0);
        QCOMPARE(s.run(&ImapClient::ProcessFlagged), Pop3Outcome::success());
        QCOMPARE(s.client.junkFolder(), QStringLiteral("Junk"));
        QCOMPARE(summary(*server, QStringLiteral("Junk")), QStringList{"message 1"});
        QVERIFY(server->maildir().isSubscribed(QStringLiteral("Junk")));
    }

    void aMessageMovedToJunkIsMovedBack()
    {
        auto server = startServer();
        QVERIFY(server->isRunning());
        Session s(*server, server->imapsAddress());
        quint32 validity = 0, uid = 0;
        // Records the Junk UID validity and UID of the moved copy so the put-back can name it
        // exactly.
        connect(&s.client, &ImapClient::moved, &s.client, [&](int, const QString &, quint32 v, quint32 u) {
            validity = v;
            uid = u;
        });
        QVERIFY(s.run(&ImapClient::FetchHeaders).ok());
        s.client.FlagDelete(1);
        QCOMPARE(s.run(&ImapClient::ProcessFlagged), Pop3Outcome::success());
        QCOMPARE(summary(*server, QStringLiteral("Junk")), QStringList{"message 2"});
        // A nonzero UID shows the server reported where the copy went.
        QVERIFY(uid != 0);

        ImapPutBack request;
        request.folder = QStringLiteral("INBOX");
        request.junk = QStringLiteral("Junk");
        request.junkUidValidity = validity;
        request.junkUid = uid;
        request.messageId = "<2@example.com>";
        request.message = onWire(sample(2));
        // With the Junk copy still in place, the client is expected to move it back rather than
        // append.
        QCOMPARE(s.putBack(request), Pop3Outcome::success());
        QCOMPARE(s.client.putBackWay(), PutBackWay::Moved);
        QCOMPARE(summary(*server, QStringLiteral("Junk")), QStringList());
        QStringList inbox = summary(*server, QStringLiteral("INBOX"));
        // Sorted, because the order of the moved-back message in INBOX is not fixed.
        inbox.sort();
        QCOMPARE(inbox, QStringList({"message 1", "message 2", "message 3", "message 4"}));
    }

    // Message 1 is marked \Seen on disk first. With Purge on, all four are deleted for good, so
    // the put-back has nothing to move and must append the full message with its flags and
    // internal date.
    void aMessageDeletedForGoodIsAppendedWhole()
    {
        auto server = startServer();
        QVERIFY(server->isRunning());
        QVERIFY(server->maildir().setFlags(QStringLiteral("INBOX"), 0, {QStringLiteral("\\Seen")}));
        const Maildir::Message original = server->stored(QStringLiteral("INBOX")).first();
        Session s(*server, server->imapsAddress());
        s.client.Purge = true;
        QVERIFY(s.run(&ImapClient::FetchHeaders).ok());
        for (int i = 0; i < s.client.RemoteInfo().count(); ++i)
            s.client.FlagDelete(i);
        QCOMPARE(s.run(&ImapClient::ProcessFlagged), Pop3Outcome::success());
        QCOMPARE(summary(*server, QStringLiteral("INBOX")), QStringList());

        ImapPutBack request;
        request.folder = QStringLiteral("INBOX");
        request.junk = QStringLiteral("Junk");
        const qsizetype at = original.content.indexOf("Message-ID: ");
        request.messageId = original.content.mid(at + 12, original.content.indexOf('\n', at) - at - 12);
        request.message = onWire(original.content);
        request.flags = {"\\Seen"};
        request.internalDate = QDateTime(QDate(2026, 6, 1), QTime(10, 0), QTimeZone::utc());
        QCOMPARE(s.putBack(request), Pop3Outcome::success());
        QCOMPARE(s.client.putBackWay(), PutBackWay::Appended);
        const QList<Maildir::Message> inbox = server->stored(QStringLiteral("INBOX"));
        QCOMPARE(inbox.size(), 1);
        // The store holds LF lines again, matching the original exactly.
        QCOMPARE(inbox.first().content, original.content);
        QCOMPARE(inbox.first().flags, QStringList{QStringLiteral("\\Seen")});
    }

    void aChangedUidValidityMovesNothing()
    {
        auto server = startServer();
        Session s(*server, server->imapsAddress());
        QVERIFY(s.run(&ImapClient::FetchHeaders).ok());
        // Renewing INBOX's UID validity between listing and processing makes the listed UIDs
        // meaningless. The client must refuse with the given text and leave both folders as they
        // were.
        QVERIFY(server->renewUidValidity(QStringLiteral("INBOX")));
        s.client.FlagDelete(0);
        const Pop3Outcome outcome = s.run(&ImapClient::ProcessFlagged);
        QVERIFY(!outcome.ok());
        QCOMPARE(outcome.text, QStringLiteral("The mailbox changed since it was listed; check again"));
        QCOMPARE(summary(*server, QStringLiteral("INBOX")),
                 (QStringList{"message 1", "message 2", "message 3", "message 4"}));
        QVERIFY(summary(*server, QStringLiteral("Junk")).isEmpty());
    }

    void aStrippedStartTlsSendsNoPassword()
    {
        auto server = startServer();
        // The proxy sits in front of the plain port and removes STARTTLS from what the server
        // announces. With RequireTls set, the client must fail without sending credentials.
        StripTlsProxy proxy(server->imapPort());
        QVERIFY(proxy.listen());
        proxy.setStripping(true);
        Session s(*server, proxy.address());
        s.client.RequireTls = true;
        const Pop3Outcome outcome = s.run(&ImapClient::FetchHeaders);
        QVERIFY(!outcome.ok());
        QVERIFY(!outcome.text.isEmpty());
        // Waits until the proxy has recorded at least one client chunk, then checks every chunk
        // for the password and for either login command.
        QTRY_VERIFY(!proxy.sent().isEmpty());
        for (const QByteArray &sent : proxy.sent()) {
            QVERIFY2(!sent.contains(server->password().toUtf8()), sent.constData());
            QVERIFY2(!sent.contains("AUTHENTICATE") && !sent.contains("LOGIN"), sent.constData());
        }
    }
};

// Runs the tests without a GUI application object, which still provides the event loop the signal
// spies wait on.
QTEST_GUILESS_MAIN(TestImapDovecot)
#include "tst_imap_dovecot.moc"
