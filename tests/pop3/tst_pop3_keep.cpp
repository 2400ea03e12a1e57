/*
 * Drives TmsRemotePOP against a scripted FakePop3Server to check the deletion run that hands each
 * message to a keeper before deleting it. The helpers build the scripts: message n has headers, a
 * body and a line that begins with a dot, and its wire form is dot-stuffed and ends with a lone
 * dot. The listing scripts cover LIST, UIDL, the TOPs and the verifying UIDL. Run owns the server,
 * client and cache, records what the keeper kept or refused, and notes whether a copy's DELE was
 * written before the keeper answered. Client items are 0-based and POP3 numbers are 1-based, so
 * item 2 is "RETR 3" and "DELE 3".
 */
#include "FakePop3Server.h"
#include "pop3/TmsRemotePOP.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using Script = FakePop3Server::Script;
using F = FakePop3Server;

namespace {

// The Subject line "note n" followed by CRLF is what the keeper's failure check searches for, and
// the TOP replies reuse these headers with a short body.
QByteArray header(int n)
{
    return "Subject: note " + QByteArray::number(n) + "\r\nFrom: Ann <ann@example.com>\r\nMessage-ID: <" +
           QByteArray::number(n) + "@example.com>\r\n";
}

// A whole message as the client keeps it, and as the server sends it
// (dot-stuffed, ended by the lone dot).
QByteArray message(int n)
{
    return header(n) + "\r\nbody of " + QByteArray::number(n) + "\r\n.a line that began with a dot\r\n";
}
// A CRLF followed by a dot gets a second dot, so ".a line…" goes out as "..a line…". The tests
// expect the kept copy to equal message(n), which checks that the client strips the stuffing.
QByteArray onWire(int n)
{
    QByteArray wire = message(n);
    wire.replace("\r\n.", "\r\n..");
    return wire + ".\r\n";
}

// caps is the list of capabilities the login script announces, such as PIPELINING.
Script login(int count, const QList<QByteArray> &caps = {})
{
    return F::login(count, caps);
}

// LIST, UIDL and the TOPs of a kept session, then the UIDL of the
// verification before the deletion run.
Script listedAndVerified(int count)
{
    // Each LIST line gives the size of the unstuffed message(n).
    Script s{F::C("LIST"), F::S("+OK")};
    for (int n = 1; n <= count; ++n)
        s << F::S(QByteArray::number(n) + " " + QByteArray::number(message(n).size()));
    // This UIDL reply is built once and used twice: first in the listing, then as the verification
    // before the deletion run.
    Script uidl{F::S("+OK")};
    for (int n = 1; n <= count; ++n)
        uidl << F::S(QByteArray::number(n) + " uid" + QByteArray::number(n));
    uidl << F::S(".");
    s << F::S(".") << F::C("UIDL") << uidl;
    for (int n = 1; n <= count; ++n)
        s << F::C("TOP " + QByteArray::number(n) + " 1") << F::S("+OK")
          << F::Raw(header(n) + "\r\nbody\r\n.\r\n");
    s << F::C("UIDL") << uidl;
    return s;
}

// The same through a server that takes pipelined commands: the listing's
// commands leave before their replies.
Script pipelinedListing(int count)
{
    Script s = login(count, {"PIPELINING", "UIDL", "TOP"});
    Script list{F::S("+OK")}, uidl{F::S("+OK")};
    for (int n = 1; n <= count; ++n) {
        list << F::S(QByteArray::number(n) + " " + QByteArray::number(message(n).size()));
        uidl << F::S(QByteArray::number(n) + " uid" + QByteArray::number(n));
    }
    list << F::S(".");
    uidl << F::S(".");
    // Both commands are expected before either reply, and the replies then follow in command
    // order: LIST's first, then UIDL's.
    s << F::C("LIST") << F::C("UIDL") << list << uidl;
    for (int n = 1; n <= count; ++n)
        s << F::C("TOP " + QByteArray::number(n) + " 1");
    // Every TOP is expected before the first TOP reply.
    for (int n = 1; n <= count; ++n)
        s << F::S("+OK") << F::Raw(header(n) + "\r\nx\r\n.\r\n");
    // The verifying UIDL is expected on its own after the listing's replies.
    s << F::C("UIDL") << uidl;
    return s;
}

// With an empty reply the server answers +OK and the stuffed message. Otherwise it sends only that
// line, for example "-ERR message locked", and no message follows.
Script retr(int n, const QByteArray &reply = {})
{
    Script s{F::C("RETR " + QByteArray::number(n))};
    if (reply.isEmpty())
        s << F::S("+OK") << F::Raw(onWire(n));
    else
        s << F::S(reply);
    return s;
}

} // namespace

// The deletion run with a keeper: each message to delete is fetched and kept
// before its DELE, and one that cannot be kept stays on the server.
class TestPop3Keep : public QObject
{
    Q_OBJECT

    struct Run
    {
        FakePop3Server server;
        TmsRemotePOP client;
        Pop3HeaderCache cache;
        // Holds the bytes the keeper received, keyed by the 0-based client item.
        QMap<int, QByteArray> kept;
        // Filled from OnNotKept with the reason for each item that was not kept.
        QMap<int, QString> notKept;
        // A copy fails when it contains "note " + this value + CRLF. The CRLF makes "1" match
        // message 1 but not a "note 10".
        QString failCopyOf; // the keeper fails for this subject
        // Set when a DELE for one of the copies was already written at the moment the keeper
        // answers.
        bool deleWrittenBeforeKeep = false;
        QList<int> batches;     // the number of copies per call of the keeper
        int answerAfterMs = -1; // the keeper answers at once, or this much later

        Run()
        {
            client.Server = QStringLiteral("mail.example.com");
            client.UserName = QStringLiteral("bob");
            client.Password = QStringLiteral("secret");
            client.TimeOut = 5;
            client.KeepConnected = true;
            client.setHeaderCache(&cache);
            // Each connection the client opens gets a socket from the fake server, which plays the
            // sessions given to addSession.
            client.setSocketFactory([this] { return server.makeSocket(); });
            // The keeper answers done with one problem per copy, in the same order: a reason for a
            // copy that failed, a null string for a kept one. batches records the size of each
            // call.
            client.setKeeper([this](const QList<Pop3Copy> &copies, const Pop3KeptDone &done) {
                batches << int(copies.size());
                QStringList problems;
                for (const Pop3Copy &copy : copies) {
                    if (copy.message.contains(QByteArray("note " + failCopyOf.toLatin1() + "\r\n"))) {
                        problems << QStringLiteral("No space left on device");
                    } else {
                        kept.insert(copy.item, copy.message);
                        problems << QString();
                    }
                }
                // Copies and problems are captured by value, so the answer still works when the
                // timer delays it. An item of 2 looks for "DELE 3" in everything the server
                // received.
                auto answer = [this, copies, problems, done] {
                    for (const Pop3Copy &copy : copies)
                        if (server.allWritten().contains(
                                QByteArray("DELE " + QByteArray::number(copy.item + 1) + "\r\n")))
                            deleWrittenBeforeKeep = true;
                    done(problems);
                };
                if (answerAfterMs < 0)
                    answer();
                else
                    QTimer::singleShot(answerAfterMs, &client, answer);
            });
            connect(&client, &TmsRemotePOP::OnNotKept,
                    [this](int i, const QString &reason) { notKept.insert(i, reason); });
        }

        // First runs a header fetch and gives up unless the listing succeeds. Then it flags the
        // 0-based items and processes them. takeFirst removed the listing's end, so done.first()
        // is the outcome of the run.
        Pop3Outcome run(QList<int> flagged)
        {
            QSignalSpy done(&client, &TmsRemotePOP::finished);
            client.FetchHeaders();
            // Argument 1 of finished is the outcome; argument 0 is the operation, as the
            // refused-run test reads it.
            if (!done.wait(15000) || !done.takeFirst().at(1).value<Pop3Outcome>().ok())
                return Pop3Outcome::failure(Pop3Outcome::SocketError, QStringLiteral("test: listing failed"));
            for (int i : flagged)
                client.FlagDelete(i);
            client.ProcessFlagged();
            if (!done.wait(15000))
                return Pop3Outcome::failure(Pop3Outcome::SocketError, QStringLiteral("test: no end"));
            return done.first().at(1).value<Pop3Outcome>();
        }
    };

private Q_SLOTS:
    // Messages 1 and 3 are fetched one after the other without pipelining. Each must reach the
    // keeper unstuffed and be answered before its DELE is written.
    void keepsEachMessageUnstuffedBeforeItsDele()
    {
        Run r;
        r.server.addSession(
            login(3) + listedAndVerified(3) + retr(1) + retr(3) +
            Script{F::C("DELE 1"), F::S("+OK"), F::C("DELE 3"), F::S("+OK"), F::C("QUIT"), F::S("+OK bye")});
        QCOMPARE(r.run({0, 2}), Pop3Outcome::success());
        QCOMPARE(r.server.problem(), QString());
        QCOMPARE(r.kept.keys(), QList<int>({0, 2}));
        QCOMPARE(r.kept.value(0), message(1));
        QCOMPARE(r.kept.value(2), message(3));
        QVERIFY(!r.deleWrittenBeforeKeep);
        QVERIFY(r.notKept.isEmpty());
    }

    void pipelinedRetrsLeaveTogetherAndEachDeleFollowsItsCopy()
    {
        Run r;
        const QList<QByteArray> caps{"PIPELINING", "UIDL", "TOP"};
        // The listing is pipelined too: its commands leave before the replies.
        Script s = login(2, caps);
        s << F::C("LIST") << F::C("UIDL") << F::S("+OK") << F::S("1 " + QByteArray::number(message(1).size()))
          << F::S("2 " + QByteArray::number(message(2).size())) << F::S(".") << F::S("+OK") << F::S("1 uid1")
          << F::S("2 uid2") << F::S(".") << F::C("TOP 1 1") << F::C("TOP 2 1") << F::S("+OK")
          << F::Raw(header(1) + "\r\nx\r\n.\r\n") << F::S("+OK") << F::Raw(header(2) + "\r\nx\r\n.\r\n");
        s << F::C("UIDL") << F::S("+OK") << F::S("1 uid1") << F::S("2 uid2") << F::S(".");
        s << F::C("RETR 1") << F::C("RETR 2") << F::quiet();
        // Replies come in command order. After message 1 the client writes DELE 1 while RETR 2's
        // +OK and message 2 are still to come. The two final +OK answer DELE 1 and DELE 2.
        s << F::S("+OK") << F::Raw(onWire(1)) << F::C("DELE 1") << F::S("+OK") << F::Raw(onWire(2))
          << F::C("DELE 2") << F::S("+OK") << F::S("+OK") << F::C("QUIT") << F::S("+OK");
        r.server.addSession(s);
        QCOMPARE(r.run({0, 1}), Pop3Outcome::success());
        QCOMPARE(r.server.problem(), QString());
        QCOMPARE(r.kept.value(1), message(2));
        QVERIFY(!r.deleWrittenBeforeKeep);
    }

    // All three copies reach the keeper in one call. Message 2 fails, so only DELE 1 and DELE 3
    // are written, both before their replies, and item 1 is reported through OnNotKept.
    void copiesArrivingTogetherAreKeptAsOneBatch()
    {
        Run r;
        r.failCopyOf = QStringLiteral("2"); // the middle one of the batch
        Script s = pipelinedListing(3);
        s << F::C("RETR 1") << F::C("RETR 2") << F::C("RETR 3") << F::quiet();
        for (int n = 1; n <= 3; ++n)
            s << F::S("+OK") << F::Raw(onWire(n));
        s << F::C("DELE 1") << F::C("DELE 3") << F::quiet() << F::S("+OK") << F::S("+OK") << F::C("QUIT")
          << F::S("+OK");
        r.server.addSession(s);
        QCOMPARE(r.run({0, 1, 2}), Pop3Outcome::success());
        QCOMPARE(r.server.problem(), QString());
        // One keeper call holding all three copies.
        QCOMPARE(r.batches, QList<int>{3});
        QCOMPARE(r.kept.keys(), QList<int>({0, 2}));
        QCOMPARE(r.notKept.keys(), QList<int>{1});
        QVERIFY(!r.server.clientWrote("DELE 2"));
        QVERIFY(!r.deleWrittenBeforeKeep);
    }

    // With a keeper that answers 300 ms late, RETR 1's copy goes to it alone. The copies of
    // messages 2 and 3 arrive meanwhile and form the second call, so batches is {1, 2}.
    void copiesArrivingWhileTheKeeperWorksMakeTheNextBatch()
    {
        Run r;
        r.answerAfterMs = 300; // a slow disk: the replies after the first arrive meanwhile
        r.server.addSession(login(3) + listedAndVerified(3) + retr(1) + retr(2) + retr(3) +
                            Script{F::C("DELE 1"), F::S("+OK"), F::C("DELE 2"), F::S("+OK"), F::C("DELE 3"),
                                   F::S("+OK"), F::C("QUIT"), F::S("+OK bye")});
        QCOMPARE(r.run({0, 1, 2}), Pop3Outcome::success());
        QCOMPARE(r.server.problem(), QString());
        QCOMPARE(r.batches, QList<int>({1, 2}));
        QCOMPARE(r.kept.value(2), message(3));
        QVERIFY(!r.deleWrittenBeforeKeep);
    }

    void runEndingInTheMiddleOfABatchDeletesNothing_data()
    {
        QTest::addColumn<bool>("cancelAtFirstDele");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<int>>("batches");
        // The connection drops before the copies that arrived could be kept:
        // they never reach the keeper, and no DELE leaves.
        QTest::newRow("cut before the batch is kept")
            << false << int(Pop3Outcome::SocketError) << QList<int>();
        // The batch was kept, then the user cancels as its first DELE leaves:
        // none of the batch's DELEs go out.
        QTest::newRow("cancelled at the first DELE") << true << int(Pop3Outcome::Canceled) << QList<int>{3};
    }
    // In the cut row, message 3 stops after 30 bytes and the server closes, so no batch reaches
    // the keeper. In the cancel row, the keeper takes all three copies and Abort, called on the
    // first OnDeleting, stops every DELE. Neither row writes QUIT.
    void runEndingInTheMiddleOfABatchDeletesNothing()
    {
        QFETCH(bool, cancelAtFirstDele);
        QFETCH(int, kind);
        QFETCH(QList<int>, batches);
        Run r;
        Script s = pipelinedListing(3);
        s << F::C("RETR 1") << F::C("RETR 2") << F::C("RETR 3") << F::quiet();
        s << F::S("+OK") << F::Raw(onWire(1)) << F::S("+OK") << F::Raw(onWire(2)) << F::S("+OK");
        if (cancelAtFirstDele)
            s << F::Raw(onWire(3)) << F::hang();
        else
            s << F::Raw(onWire(3).left(30)) << F::closeNow();
        r.server.addSession(s);
        if (cancelAtFirstDele)
            connect(&r.client, &TmsRemotePOP::OnDeleting, &r.client, [&r] { r.client.Abort(); });
        const Pop3Outcome outcome = r.run({0, 1, 2});
        QCOMPARE(int(outcome.kind), kind);
        QCOMPARE(r.server.problem(), QString());
        QCOMPARE(r.batches, batches);
        // clientWrote("DELE") is checked with no number, so the check covers a DELE for any
        // message.
        QVERIFY(!r.server.clientWrote("DELE"));
        QVERIFY(!r.server.clientWrote("QUIT"));
    }

    void messageWithoutCopyStaysWhileTheOthersGo_data()
    {
        QTest::addColumn<QByteArray>("retrReply"); // the server's answer to RETR 1
        QTest::addColumn<QString>("failCopyOf");
        QTest::addColumn<QString>("reason");
        // The expected reason is the fixed text "the server did not send it: " followed by the
        // server's text after "-ERR".
        QTest::newRow("RETR refused") << QByteArray("-ERR message locked") << QString()
                                      << QStringLiteral("the server did not send it: message locked");
        QTest::newRow("copy not written")
            << QByteArray() << QStringLiteral("1") << QStringLiteral("No space left on device");
    }
    // Item 0 loses its copy in one of two ways: the server refuses RETR 1, or the keeper fails to
    // write it. Either way message 1 stays on the server with the row's reason, while message 3 is
    // kept and deleted.
    void messageWithoutCopyStaysWhileTheOthersGo()
    {
        QFETCH(QByteArray, retrReply);
        QFETCH(QString, failCopyOf);
        QFETCH(QString, reason);
        Run r;
        r.failCopyOf = failCopyOf;
        r.server.addSession(login(3) + listedAndVerified(3) + retr(1, retrReply) + retr(3) +
                            Script{F::C("DELE 3"), F::S("+OK"), F::C("QUIT"), F::S("+OK bye")});
        QCOMPARE(r.run({0, 2}), Pop3Outcome::success());
        QCOMPARE(r.server.problem(), QString());
        QVERIFY(!r.server.clientWrote("DELE 1"));
        QCOMPARE(r.notKept.value(0), reason);
        QCOMPARE(r.kept.keys(), QList<int>({2}));
    }

    // Message 3 arrives cut after 40 bytes and the connection closes. The run ends with a socket
    // error, and message 3 never reaches the keeper and is never deleted.
    void retrCutInTheMiddleDeletesNothingForThatMessage()
    {
        Run r;
        r.server.addSession(login(3) + listedAndVerified(3) + retr(1) +
                            Script{F::C("RETR 3"), F::S("+OK"), F::Raw(onWire(3).left(40)), F::closeNow()});
        const Pop3Outcome outcome = r.run({0, 2});
        QCOMPARE(outcome.kind, Pop3Outcome::SocketError);
        QCOMPARE(r.server.problem(), QString());
        QVERIFY(!r.server.clientWrote("DELE 3"));
        // Without QUIT the server removes nothing of the session at all.
        QVERIFY(!r.server.clientWrote("QUIT"));
        QVERIFY(!r.kept.contains(2));
    }

    void flagsOfARefusedRunAreNeverActedOn_data()
    {
        QTest::addColumn<bool>("duringListing"); // else during a body view
        QTest::newRow("refused during a listing") << true;
        QTest::newRow("refused during a body view") << false;
    }
    // A ProcessFlagged asked for while another operation runs must end with "Another operation is
    // running" and clear the flags. Neither a running listing nor a running body view may delete
    // the flagged message. In the body-view row a second session serves the later view, starting
    // with the verifying UIDL.
    void flagsOfARefusedRunAreNeverActedOn()
    {
        QFETCH(bool, duringListing);
        Run r;
        const Script verify{F::C("UIDL"), F::S("+OK"), F::S("1 uid1"), F::S("2 uid2"), F::S(".")};
        const Script quit{F::C("QUIT"), F::S("+OK")};
        if (duringListing) {
            r.server.addSession(login(2) + listedAndVerified(2) + retr(2) + quit);
        } else {
            r.server.addSession(login(2) + listedAndVerified(2) + retr(1) + quit);
            r.server.addSession(login(2) + verify + retr(2) + quit);
        }
        QSignalSpy done(&r.client, &TmsRemotePOP::finished);
        // Someone flags message 1 for deletion and asks for a run while
        // another operation is still going.
        const auto deleteFirst = [&r] {
            r.client.FlagDelete(0);
            r.client.ProcessFlagged();
        };
        if (duringListing) {
            connect(&r.client, &TmsRemotePOP::OnNextInfoUpdated, &r.client, [deleteFirst](int i) {
                if (i == 0)
                    deleteFirst();
            });
            r.client.FetchHeaders();
            // Two ends are expected: the listing and the refused run.
            QTRY_COMPARE(done.size(), 2);
        } else {
            r.client.FetchHeaders();
            QTRY_COMPARE(done.size(), 1);
            r.client.FlagRetrieve(0);
            r.client.ProcessFlagged();
            deleteFirst();
            // Three ends are expected: the listing, the body view and the refused run.
            QTRY_COMPARE(done.size(), 3);
        }
        // Finds the first end whose outcome is not ok; that one must be the refused
        // ProcessFlagged.
        const auto refused = std::find_if(done.cbegin(), done.cend(), [](const QList<QVariant> &end) {
            return !end.at(1).value<Pop3Outcome>().ok();
        });
        QVERIFY(refused != done.cend());
        QCOMPARE(refused->at(0).value<TmsRemotePOP::Operation>(), TmsRemotePOP::Operation::ProcessFlagged);
        QCOMPARE(refused->at(1).value<Pop3Outcome>().text, QStringLiteral("Another operation is running"));
        // The refused run leaves no item flagged, so the later body view cannot act on a stale
        // delete flag.
        QVERIFY(!r.client.RemoteInfo().anyFlagged());

        // A later body view fetches its message and deletes nothing.
        const qsizetype before = done.size();
        r.client.FlagRetrieve(1);
        r.client.ProcessFlagged();
        QTRY_COMPARE(done.size(), before + 1);
        QCOMPARE(done.last().at(1).value<Pop3Outcome>(), Pop3Outcome::success());
        QCOMPARE(r.server.problem(), QString());
        QVERIFY(!r.server.clientWrote("DELE"));
        // A body view's copy does not go through the keeper, so kept stays empty.
        QVERIFY(r.kept.isEmpty());
    }

    // With the keeper cleared, a run on item 1 writes DELE 2 without fetching the message first.
    void withoutKeeperNothingIsFetched()
    {
        Run r;
        r.client.setKeeper({});
        r.server.addSession(login(2) + listedAndVerified(2) +
                            Script{F::C("DELE 2"), F::S("+OK"), F::C("QUIT"), F::S("+OK")});
        QCOMPARE(r.run({1}), Pop3Outcome::success());
        QCOMPARE(r.server.problem(), QString());
        QVERIFY(!r.server.clientWrote("RETR"));
    }
};

QTEST_GUILESS_MAIN(TestPop3Keep)
#include "tst_pop3_keep.moc"
