/*
 * Drives TmsRemotePOP against FakePop3Server scripts, where each connection the client opens takes
 * the next added session. Run sets up one client with fixed server, credentials, a timeout and a
 * header cache, and logs every client signal as a short string so event order can be compared.
 * fetch and process start an operation and return the Pop3Outcome from finished. The tests cover
 * listing with LIST, UIDL and TOP, pipelining windows, login failures, timeouts, drops and abort,
 * re-verifying the mailbox before DELE, dot-unstuffed retrieval, size limits, STLS and port 995,
 * and kept sessions.
 */
#include "FakePop3Server.h"
#include "pop3/Pop3Connection.h"
#include "pop3/TmsRemotePOP.h"

#include <QSignalSpy>
#include <QTest>

using Script = FakePop3Server::Script;
using F = FakePop3Server;

namespace {

QByteArray header(int n, const QByteArray &subject = {})
{
    return "Subject: " + (subject.isEmpty() ? "note " + QByteArray::number(n) : subject) +
           "\r\nFrom: Ann <ann@example.com>\r\nMessage-ID: <" + QByteArray::number(n) +
           "@example.com>\r\nDate: Mon, 1 Jun 2026 10:00:00 +0000\r\n";
}

// Greeting, CAPA (negative when caps is empty), USER, PASS, STAT.
Script login(int count, const QList<QByteArray> &caps = {})
{
    return F::login(count, caps);
}

// LIST reply with sizes 100+n, so message 2 is 102 bytes, then UIDL with "n uidn" lines or a
// refusal. For count 4 the steps are C(LIST), +OK, four sizes, ".", C(UIDL), +OK, four uids, ".".
Script listing(int count, bool uidl = true)
{
    Script s{F::C("LIST"), F::S("+OK")};
    for (int n = 1; n <= count; ++n)
        s << F::S(QByteArray::number(n) + " " + QByteArray::number(100 + n));
    s << F::S(".") << F::C("UIDL");
    if (uidl) {
        s << F::S("+OK");
        for (int n = 1; n <= count; ++n)
            s << F::S(QByteArray::number(n) + " uid" + QByteArray::number(n));
        s << F::S(".");
    } else {
        s << F::S("-ERR no UIDL here");
    }
    return s;
}

// A TOP expectation (default "TOP n 1") followed by +OK, the header, a blank line, one body line
// and the ending dot; mid(1) keeps just the reply.
Script top(int n, const QByteArray &head, const QByteArray &command = {})
{
    return {F::C(command.isEmpty() ? "TOP " + QByteArray::number(n) + " 1" : command), F::S("+OK"),
            F::Raw(head + "\r\nfirst body line\r\n.\r\n")};
}

} // namespace

class TestPop3Client : public QObject
{
    Q_OBJECT

    struct Run
    {
        FakePop3Server server;
        TmsRemotePOP client;
        QStringList events;
        // Lets a later listing reuse headers fetched before, which is what
        // secondListingOfTheSameMailboxSendsOnlyNewTops checks.
        Pop3HeaderCache cache;

        Run()
        {
            client.Server = QStringLiteral("mail.example.com");
            client.UserName = QStringLiteral("bob");
            client.Password = QStringLiteral("secret");
            client.TimeOut = 5;
            client.setHeaderCache(&cache);
            // Every connection the client opens calls makeSocket, which takes the next session
            // added to the server.
            client.setSocketFactory([this] { return server.makeSocket(); });
            auto log = [this](const QString &e) { events << e; };
            connect(&client, &TmsRemotePOP::OnOpen, [log] { log("open"); });
            connect(&client, &TmsRemotePOP::OnUpdatingInfo, [log] { log("updating"); });
            connect(&client, &TmsRemotePOP::OnNextInfoUpdated,
                    [log](int i) { log("next " + QString::number(i)); });
            connect(&client, &TmsRemotePOP::OnClosing, [log] { log("closing"); });
            connect(&client, &TmsRemotePOP::OnClosed, [log] { log("closed"); });
            connect(&client, &TmsRemotePOP::OnInfoUpdated, [log] { log("info"); });
            connect(&client, &TmsRemotePOP::OnTransferringData, [log] { log("transferring"); });
            connect(&client, &TmsRemotePOP::OnRetrieving,
                    [log](int i) { log("retrieving " + QString::number(i)); });
            connect(&client, &TmsRemotePOP::OnUserMessageSave,
                    [log](int i, const QByteArray &) { log("save " + QString::number(i)); });
            connect(&client, &TmsRemotePOP::OnRetrieved,
                    [log](int i) { log("retrieved " + QString::number(i)); });
            connect(&client, &TmsRemotePOP::OnDeleting,
                    [log](int i) { log("deleting " + QString::number(i)); });
            connect(&client, &TmsRemotePOP::OnDataTransfered, [log] { log("transfered"); });
            connect(&client, &TmsRemotePOP::OnCancel, [log] { log("cancel"); });
            connect(&client, &TmsRemotePOP::OnError, [log](const QString &m) { log("error " + m); });
        }

        // The spy is made after the command is called, so finished must come after FetchHeaders or
        // ProcessFlagged returns; an emission inside the call would be missed and read as "test:
        // no end". After 15 s a SocketError is returned so a stuck client fails the comparison
        // instead of hanging.
        Pop3Outcome wait()
        {
            QSignalSpy done(&client, &TmsRemotePOP::finished);
            if (!done.wait(15000))
                return Pop3Outcome::failure(Pop3Outcome::SocketError, QStringLiteral("test: no end"));
            // finished carries the Operation first and the outcome second.
            return done.first().at(1).value<Pop3Outcome>();
        }
        Pop3Outcome fetch()
        {
            client.FetchHeaders();
            return wait();
        }
        Pop3Outcome process()
        {
            client.ProcessFlagged();
            return wait();
        }
    };

private Q_SLOTS:
    // No capabilities, so one command at a time. Message 2 is listed as 102 bytes with uid2, and a
    // server without a port means plain text on 110.
    void fetchListsHeadersInServerOrderWithEventsInOrder()
    {
        Run r;
        r.server.addSession(login(2) + listing(2) + top(1, header(1)) + top(2, header(2)) +
                            Script{F::C("QUIT"), F::S("+OK bye")});
        QCOMPARE(r.fetch(), Pop3Outcome::success());
        QCOMPARE(r.server.problem(), QString());
        QCOMPARE(r.events,
                 QStringList({"open", "updating", "next 0", "next 1", "closing", "closed", "info"}));
        QCOMPARE(r.client.MessageCount(), 2);
        QCOMPARE(r.client.RemoteInfo().count(), 2);
        const auto &second = r.client.RemoteInfo().at(1);
        QCOMPARE(second.size(), 102);
        QCOMPARE(second.uidl(), QByteArray("uid2"));
        QCOMPARE(second.rawLines().size(), 4);
        QCOMPARE(second.rawLines().first(), QByteArray("Subject: note 2"));
        QCOMPARE(second.headers().value(u"Message-ID"), QStringLiteral("<2@example.com>"));
        QVERIFY(!r.server.lastTls);
        QCOMPARE(r.server.lastPort, quint16(110));
    }

    void fetchPipelinesListUidlAndTopsInBoundedWindows()
    {
        Run r;
        // At most three TOPs are outstanding: TOP 4 goes out only after the reply to TOP 1
        // arrives.
        r.client.setWindow(3, 64 * 1024);
        Script s = login(4, {"PIPELINING", "UIDL", "TOP"});
        // LIST and UIDL must both be written before any reply is sent, which proves pipelining.
        s << F::C("LIST") << F::C("UIDL") << F::quiet();
        // With listing(4), mid(1, 6) is the LIST reply (+OK, four sizes, dot) and mid(8) is the
        // UIDL reply.
        s << listing(4).mid(1, 6) << listing(4).mid(8); // the replies, without the expectations
        s << F::C("TOP 1 1") << F::C("TOP 2 1") << F::C("TOP 3 1") << F::quiet();
        s << top(1, header(1)).mid(1) << F::C("TOP 4 1") << top(2, header(2)).mid(1)
          << top(3, header(3)).mid(1) << top(4, header(4)).mid(1) << F::C("QUIT") << F::S("+OK");
        r.server.addSession(s);
        QCOMPARE(r.fetch(), Pop3Outcome::success());
        QCOMPARE(r.server.problem(), QString());
        QCOMPARE(r.client.RemoteInfo().count(), 4);
        QCOMPARE(r.events.filter("next").join(','), QStringLiteral("next 0,next 1,next 2,next 3"));
    }

    void statCountInTheBillionsCostsOnlyWhatArrives()
    {
        // STAT is the server's word: the client keeps a bounded number of TOPs
        // in its queue and asks the next as the replies come in.
        Run r;
        // Even with a window of 5000, the script expects only 2000 TOPs before any reply, and then
        // one more per reply.
        r.client.setWindow(5000, 1024 * 1024);
        // STAT claims two billion messages while LIST shows one; the client follows STAT, but its
        // memory and writing are bounded by what arrives.
        Script s = login(2000000000, {"PIPELINING", "UIDL", "TOP"});
        s << F::C("LIST") << F::C("UIDL") << F::quiet();
        s << F::S("+OK") << F::S("1 120") << F::S(".") << F::S("+OK") << F::S("1 uid1") << F::S(".");
        for (int n = 1; n <= 2000; ++n)
            s << F::C("TOP " + QByteArray::number(n) + " 1");
        s << F::quiet() << top(1, header(1)).mid(1) << F::C("TOP 2001 1") << F::quiet()
          << F::S("-ERR no such message");
        r.server.addSession(s);
        // The -ERR for TOP 2 ends the fetch with its text and no QUIT; only message 0 was
        // reported.
        QCOMPARE(r.fetch(), Pop3Outcome::failure(Pop3Outcome::NegativeReply, "no such message"));
        QCOMPARE(r.server.problem(), QString());
        QCOMPARE(r.events.filter("next").join(','), QStringLiteral("next 0"));
        QVERIFY(!r.server.clientWrote("QUIT"));
    }

    // A negative reply at USER, PASS or STAT.
    void negativeReplyDuringLoginFailsWithItsTextAndNoError_data()
    {
        QTest::addColumn<int>("failAt"); // 0 USER, 1 PASS, 2 STAT
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("USER") << 0 << QByteArray("-ERR [AUTH] no such user");
        QTest::newRow("PASS") << 1 << QByteArray("-ERR [AUTH] Authentication failed.");
        QTest::newRow("STAT") << 2 << QByteArray("-ERR mailbox locked");
    }
    void negativeReplyDuringLoginFailsWithItsTextAndNoError()
    {
        QFETCH(int, failAt);
        QFETCH(QByteArray, reply);
        Run r;
        Script s{F::S("+OK hi"), F::C("CAPA"), F::S("-ERR"), F::C("USER bob")};
        if (failAt > 0)
            s << F::S("+OK") << F::C("PASS secret");
        if (failAt > 1)
            s << F::S("+OK") << F::C("STAT");
        s << F::S(reply) << F::quiet();
        r.server.addSession(s);
        const auto outcome = r.fetch();
        QCOMPARE(outcome.kind, Pop3Outcome::NegativeReply);
        // The text is the reply minus "-ERR ": "-ERR mailbox locked" gives "mailbox locked".
        QCOMPARE(outcome.text, QString::fromLatin1(reply.mid(5)));
        // A login refusal comes back as NegativeReply in the outcome and is not sent through
        // OnError.
        QVERIFY(r.events.filter("error").isEmpty());
        QVERIFY(!r.server.clientWrote("QUIT"));
        QVERIFY(!r.client.Connected());
        QCOMPARE(r.server.problem(), QString());
    }

    void silentServerTimesOut()
    {
        Run r;
        r.client.TimeOut = 1;
        // The server goes silent after CAPA, so the one-unit timeout must end the fetch.
        r.server.addSession({F::S("+OK hi"), F::C("CAPA"), F::hang()});
        QElapsedTimer t;
        t.start();
        const auto outcome = r.fetch();
        QCOMPARE(outcome, Pop3Outcome::failure(Pop3Outcome::TimeOut, "Operation timed out"));
        QVERIFY(r.events.contains("error Operation timed out"));
        QVERIFY(!r.client.Connected());
    }

    // Each row must be refused before connecting: a blank server, a port above 65535, a user of
    // only a backspace and a space, an empty password, or a line break that would end USER or PASS
    // and start another command such as DELE 1.
    void missingSettingsFailBeforeConnecting_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("no server") << " "
                                   << "bob"
                                   << "secret";
        QTest::newRow("bad port") << "mail.example.com:99999"
                                  << "bob"
                                  << "secret";
        QTest::newRow("no user") << "mail.example.com"
                                 << "\b "
                                 << "secret";
        QTest::newRow("no password") << "mail.example.com"
                                     << "bob"
                                     << "";
        QTest::newRow("line break in user") << "mail.example.com"
                                            << "bob\r\nDELE 1"
                                            << "secret";
        QTest::newRow("line break in password") << "mail.example.com"
                                                << "bob"
                                                << "x\nDELE 1";
    }
    void missingSettingsFailBeforeConnecting()
    {
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(QString, password);
        Run r;
        r.client.Server = server;
        r.client.UserName = user;
        r.client.Password = password;
        const auto outcome = r.fetch();
        QCOMPARE(outcome.kind, Pop3Outcome::SocketError);
        // The error is the only event; no "open" comes first.
        QCOMPARE(r.events, QStringList{"error " + outcome.text});
        QCOMPARE(r.server.sessionsOpened(), 0);
    }

    void droppedConnectionFailsWithoutQuit_data()
    {
        QTest::addColumn<bool>("duringDelete");
        QTest::newRow("in the middle of a TOP") << false;
        QTest::newRow("in the middle of a DELE run") << true;
    }
    void droppedConnectionFailsWithoutQuit()
    {
        QFETCH(bool, duringDelete);
        Run r;
        if (!duringDelete) {
            r.server.addSession(login(2) + listing(2) + top(1, header(1)) +
                                Script{F::C("TOP 2 1"), F::S("+OK"), F::Raw("Subject: half"), F::closeNow()});
            const auto outcome = r.fetch();
            QCOMPARE(outcome.kind, Pop3Outcome::SocketError);
            // Rows listed before the drop are kept.
            QCOMPARE(r.client.RemoteInfo().count(), 1); // rows already listed stay
        } else {
            // With a kept session, the delete run reuses the same connection: UIDL verification,
            // then DELE 1, then a drop during DELE 3.
            r.client.KeepConnected = true;
            r.server.addSession(
                login(3) + listing(3) + top(1, header(1)) + top(2, header(2)) + top(3, header(3)) +
                Script{F::C("UIDL"), F::S("+OK"), F::S("1 uid1"), F::S("2 uid2"), F::S("3 uid3"), F::S("."),
                       F::C("DELE 1"), F::S("+OK"), F::C("DELE 3"), F::closeNow()});
            QVERIFY(r.fetch().ok());
            // Flags are 0-based, DELE numbers 1-based: rows 0 and 2 become DELE 1 and DELE 3.
            r.client.FlagDelete(0);
            r.client.FlagDelete(2);
            const auto outcome = r.process();
            QCOMPARE(outcome.kind, Pop3Outcome::SocketError);
            QVERIFY(r.events.contains("error " + outcome.text));
            // Flags are cleared even though the run failed.
            QVERIFY(!r.client.RemoteInfo().anyFlagged());
        }
        QVERIFY(!r.server.clientWrote("QUIT"));
        QCOMPARE(r.server.problem(), QString());
    }

    void abortDuringFetchCancelsAfterReturning()
    {
        Run r;
        r.server.addSession(login(3) + listing(3) + top(1, header(1)) + Script{F::C("TOP 2 1"), F::hang()});
        bool returned = false;
        QStringList atAbort;
        // Abort is called from inside the handler for message 0's event.
        connect(&r.client, &TmsRemotePOP::OnNextInfoUpdated, &r.client, [&](int i) {
            if (i != 0)
                return;
            r.client.Abort();
            atAbort = r.events;
            returned = true;
        });
        QSignalSpy done(&r.client, &TmsRemotePOP::finished);
        r.client.FetchHeaders();
        QVERIFY(done.wait(5000));
        QVERIFY(returned);
        QVERIFY(atAbort.contains("cancel"));
        // "cancel" is emitted during Abort, but the error and finished come only after it returns.
        QVERIFY(atAbort.filter("error").isEmpty()); // the failure comes after Abort returns
        QCOMPARE(done.first().at(1).value<Pop3Outcome>(),
                 Pop3Outcome::failure(Pop3Outcome::Canceled, "Operation has been canceled"));
        QVERIFY(r.events.contains("error Operation has been canceled"));
        QVERIFY(!r.server.clientWrote("QUIT"));
        QVERIFY(!r.client.Connected());
    }

    void changedMailboxFailsBeforeAnyDelete_data()
    {
        QTest::addColumn<bool>("withUidl");
        QTest::addColumn<Script>("verify");
        // Cases where message 2 is no longer the listed one: its UIDL changed or disappeared; or,
        // without UIDL, LIST and "TOP 2 0" show another subject, another size, or no such message.
        const Script byUidl{F::C("UIDL"), F::S("+OK"), F::S("1 uid1"), F::S("2 uid3"), F::S(".")};
        const Script byUidlGone{F::C("UIDL"), F::S("+OK"), F::S("1 uid1"), F::S(".")};
        const Script byHeaders = Script{F::C("LIST"), F::S("+OK"), F::S("1 101"), F::S("2 102"), F::S(".")} +
                                 top(2, header(2, "another subject"), "TOP 2 0");
        const Script bySize = Script{F::C("LIST"), F::S("+OK"), F::S("1 101"), F::S("2 999"), F::S(".")} +
                              top(2, header(2), "TOP 2 0");
        const Script byHeadersGone = Script{F::C("LIST"), F::S("+OK"), F::S("1 101"), F::S(".")} +
                                     Script{F::C("TOP 2 0"), F::S("-ERR no such message")};
        QTest::newRow("another UIDL") << true << byUidl;
        QTest::newRow("message gone, by UIDL") << true << byUidlGone;
        QTest::newRow("another subject, no UIDL") << false << byHeaders;
        QTest::newRow("another size, no UIDL") << false << bySize;
        QTest::newRow("message gone, no UIDL") << false << byHeadersGone;
    }
    void changedMailboxFailsBeforeAnyDelete()
    {
        QFETCH(bool, withUidl);
        QFETCH(Script, verify);
        Run r;
        // The first session ends with QUIT, so the delete run logs in again on a second session
        // and verifies there.
        r.server.addSession(login(2) + listing(2, withUidl) + top(1, header(1)) + top(2, header(2)) +
                            Script{F::C("QUIT"), F::S("+OK")});
        r.server.addSession(login(2) + verify + Script{F::quiet()});
        QVERIFY(r.fetch().ok());
        r.client.FlagDelete(1);
        r.events.clear();
        const auto outcome = r.process();
        QCOMPARE(outcome, Pop3Outcome::failure(Pop3Outcome::SocketError, "IDs are different"));
        QVERIFY(r.events.filter("deleting").isEmpty());
        // written(1) is the second session's writing; no DELE and no QUIT may appear in it.
        QVERIFY(!r.server.written(1).contains("DELE"));
        QVERIFY(!r.server.written(1).contains("QUIT"));
        QVERIFY(!r.client.RemoteInfo().anyFlagged());
        QCOMPARE(r.server.problem(), QString());
    }

    void verifiedDeleteSendsDeleThenQuit_data()
    {
        QTest::addColumn<bool>("withUidl");
        QTest::newRow("verified by UIDL") << true;
        QTest::newRow("verified by headers") << false;
    }
    void verifiedDeleteSendsDeleThenQuit()
    {
        QFETCH(bool, withUidl);
        Run r;
        r.server.addSession(login(3) + listing(3, withUidl) + top(1, header(1)) + top(2, header(2)) +
                            top(3, header(3)) + Script{F::C("QUIT"), F::S("+OK")});
        // A server that added a status line since still holds the same message.
        const Script verify =
            withUidl
                ? Script{F::C("UIDL"), F::S("+OK"), F::S("1 uid1"), F::S("2 uid2"), F::S("3 uid3"), F::S(".")}
                : Script{F::C("LIST"), F::S("+OK"), F::S("1 101"), F::S("2 102"), F::S("3 103"), F::S(".")} +
                      top(1, header(1) + "Status: RO\r\n", "TOP 1 0") + top(3, header(3), "TOP 3 0");
        r.server.addSession(login(3) + verify +
                            Script{F::C("DELE 1"), F::S("+OK"), F::C("DELE 3"), F::S("+OK"), F::C("QUIT"),
                                   F::S("+OK 2 deleted")});
        QVERIFY(r.fetch().ok());
        r.client.FlagDelete(0);
        r.client.FlagDelete(2);
        r.events.clear();
        QCOMPARE(r.process(), Pop3Outcome::success());
        QCOMPARE(r.server.problem(), QString());
        // Events use 0-based rows even though DELE sent 1 and 3.
        QCOMPARE(r.events, QStringList({"open", "transferring", "deleting 0", "deleting 2", "transfered",
                                        "closing", "closed"}));
        QVERIFY(!r.client.RemoteInfo().anyFlagged());
    }

    void negativeQuitAfterDeleteIsAFailure()
    {
        Run r;
        r.client.KeepConnected = true;
        r.server.addSession(login(1) + listing(1) + top(1, header(1)) +
                            Script{F::C("UIDL"), F::S("+OK"), F::S("1 uid1"), F::S("."), F::C("DELE 1"),
                                   F::S("+OK"), F::C("QUIT"), F::S("-ERR could not remove some messages")});
        QVERIFY(r.fetch().ok());
        r.client.FlagDelete(0);
        // A -ERR to QUIT after DELE fails the run, since the server may not have removed the
        // messages.
        QCOMPARE(r.process(),
                 Pop3Outcome::failure(Pop3Outcome::NegativeReply, "could not remove some messages"));
    }

    void retrieveHandsOverTheMessageDotUnstuffed()
    {
        Run r;
        r.client.KeepConnected = true;
        const QByteArray message = header(1) + "\r\n..leading dot\r\nlast line\n";
        r.server.addSession(login(1) + listing(1) + top(1, header(1)) +
                            Script{F::C("UIDL"), F::S("+OK"), F::S("1 uid1"), F::S("."), F::C("RETR 1"),
                                   F::S("+OK"), F::Raw(message + ".\r\n"), F::C("QUIT"), F::S("+OK")});
        QVERIFY(r.fetch().ok());
        QByteArray saved;
        connect(&r.client, &TmsRemotePOP::OnUserMessageSave, [&](int, const QByteArray &b) { saved = b; });
        r.client.FlagRetrieve(0);
        r.events.clear();
        QCOMPARE(r.process(), Pop3Outcome::success());
        // "..leading dot" is handed over as ".leading dot", the bare LF line end is kept, and the
        // ending ".\r\n" is dropped.
        QCOMPARE(saved, header(1) + "\r\n.leading dot\r\nlast line\n");
        QCOMPARE(r.events, QStringList({"transferring", "retrieving 0", "save 0", "retrieved 0", "transfered",
                                        "closing", "closed"}));
    }

    void oversizedHeaderIsStillListedAndEndlessReplyRefused()
    {
        Run r;
        QByteArray big = header(1);
        // Each filler line is 10+990+2 = 1002 bytes; 1200 of them make 1,202,400 bytes, followed
        // by a 200,000-byte line.
        const QByteArray filler = "X-Filler: " + QByteArray(990, 'x') + "\r\n";
        for (int k = 0; k < 1200; ++k) // about 1.2 MiB of header
            big += filler;
        big += QByteArray(200000, 'y'); // and a long line without end for good measure
        big += "\r\n";
        r.server.addSession(login(2) + listing(2) + top(1, big) + top(2, header(2)) +
                            Script{F::C("QUIT"), F::S("+OK")});
        QVERIFY(r.fetch().ok());
        const auto &first = r.client.RemoteInfo().at(0);
        QVERIFY(first.headerTruncated());
        QVERIFY(first.rawLines().size() > 1000);
        qint64 kept = 0;
        for (const auto &l : first.rawLines())
            kept += l.size();
        // Truncation keeps the header within HeaderLimit while Subject, the first line, is still
        // parsed; message 2 is unaffected.
        QVERIFY(kept <= TmsRemotePOP::HeaderLimit);
        QCOMPARE(first.headers().value(u"Subject"), QStringLiteral("note 1"));
        QCOMPARE(r.client.RemoteInfo().at(1).rawLines().size(), 4);

        Run endless;
        // TOP asks for one body line, but the server sends 1100 and never ends the reply, so the
        // client must give up, naming message 1.
        Script s = login(1) + listing(1) + Script{F::C("TOP 1 1"), F::S("+OK"), F::Raw(header(1) + "\r\n")};
        for (int k = 0; k < 1100; ++k)
            s << F::S("body line that never stops");
        s << F::hang();
        endless.server.addSession(s);
        const auto outcome = endless.fetch();
        QCOMPARE(outcome.kind, Pop3Outcome::SocketError);
        QVERIFY2(outcome.text.contains("message 1"), qPrintable(outcome.text));
    }

    void endlessLineEndsTheSessionWithoutQuit_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("mostRead");
        const QString tooLong = QStringLiteral("The server's reply is too long");
        const QString topTooLong = QStringLiteral("The server's reply for message 1 is too long");
        // Most bytes the server may send before the client gives up: two LineChunks plus 64 KiB
        // for a line, and MaxTopReplyBytes plus 128 KiB for a TOP reply.
        const qint64 line = 2 * Pop3Connection::LineChunk + 64 * 1024;
        const qint64 top = Pop3Connection::MaxTopReplyBytes + 2 * 64 * 1024;
        Script beforeStat = login(1);
        // Dropping the STAT reply makes the endless line arrive as the answer to STAT.
        beforeStat.removeLast(); // the STAT reply
        QTest::newRow("greeting") << Script{F::endless()} << tooLong << line;
        QTest::newRow("single-line reply") << (beforeStat << F::endless()) << tooLong << line;
        QTest::newRow("status line of a list")
            << (login(1) << F::C("LIST") << F::endless()) << tooLong << line;
        QTest::newRow("line of a list") << (login(1) << F::C("LIST") << F::S("+OK") << F::endless())
                                        << QStringLiteral("The server's message list is too long") << line;
        QTest::newRow("header line of a TOP")
            << (login(1) + listing(1) +
                Script{F::C("TOP 1 1"), F::S("+OK"), F::Raw("Subject: a\r\nX-Long: "), F::endless()})
            << topTooLong << top;
        QTest::newRow("body line of a TOP")
            << (login(1) + listing(1) +
                Script{F::C("TOP 1 1"), F::S("+OK"), F::Raw(header(1) + "\r\n"), F::endless()})
            << topTooLong << top;
    }
    void endlessLineEndsTheSessionWithoutQuit()
    {
        QFETCH(Script, script);
        QFETCH(QString, text);
        QFETCH(qint64, mostRead);
        Run r;
        r.server.addSession(script);
        const auto outcome = r.fetch();
        QCOMPARE(outcome, Pop3Outcome::failure(Pop3Outcome::SocketError, text));
        QVERIFY(r.events.contains("error " + text));
        QVERIFY(!r.server.clientWrote("QUIT"));
        QVERIFY(!r.client.Connected());
        // It gave up on its own, long before the server stopped sending.
        QVERIFY2(r.server.endlessSent() <= mostRead, qPrintable(QString::number(r.server.endlessSent())));
        QCOMPARE(r.server.problem(), QString());
    }

    void retrieveLargerThanListedIsRefused()
    {
        Run r;
        r.client.KeepConnected = true;
        Script s = login(1) + listing(1) + top(1, header(1)) +
                   Script{F::C("UIDL"), F::S("+OK"), F::S("1 uid1"), F::S("."), F::C("RETR 1"), F::S("+OK")};
        for (int k = 0; k < 2000; ++k)
            s << F::S(QByteArray(100, 'z'));
        s << F::hang();
        r.server.addSession(s);
        QVERIFY(r.fetch().ok());
        r.client.FlagRetrieve(0);
        const auto outcome = r.process();
        QCOMPARE(outcome.kind, Pop3Outcome::SocketError);
        QVERIFY2(outcome.text.contains("Message 1"), qPrintable(outcome.text));
        QVERIFY(!r.events.contains("save 0"));
    }

    void garbageReplyIsAClearError()
    {
        Run r;
        // A greeting that is neither +OK nor -ERR must be quoted in the error.
        r.server.addSession({F::S("HELLO there"), F::hang()});
        const auto outcome = r.fetch();
        QCOMPARE(outcome.kind, Pop3Outcome::SocketError);
        QVERIFY2(outcome.text.contains("HELLO there"), qPrintable(r.events.join('|')));
    }

    void secondListingOfTheSameMailboxSendsOnlyNewTops()
    {
        Run r;
        r.server.addSession(login(2) + listing(2) + top(1, header(1)) + top(2, header(2)) +
                            Script{F::C("QUIT"), F::S("+OK")});
        // Message 1 was deleted elsewhere and a new one arrived.
        r.server.addSession(login(2) +
                            Script{F::C("LIST"), F::S("+OK"), F::S("1 102"), F::S("2 150"), F::S("."),
                                   F::C("UIDL"), F::S("+OK"), F::S("1 uid2"), F::S("2 uid9"), F::S(".")} +
                            top(2, header(9)) + Script{F::C("QUIT"), F::S("+OK")});
        QVERIFY(r.fetch().ok());
        QVERIFY(r.fetch().ok());
        QCOMPARE(r.server.problem(), QString());
        QCOMPARE(r.client.RemoteInfo().at(0).rawLines().first(), QByteArray("Subject: note 2"));
        QCOMPARE(r.client.RemoteInfo().at(1).rawLines().first(), QByteArray("Subject: note 9"));
        QCOMPARE(r.client.RemoteInfo().at(1).size(), 150);
    }

    void negativeCapaMeansOneCommandAtATime()
    {
        Run r;
        // No PIPELINING: UIDL goes out only after the LIST reply.
        r.server.addSession(login(1) +
                            Script{F::C("LIST"), F::quiet(), F::S("+OK"), F::S("1 101"), F::S("."),
                                   F::C("UIDL"), F::quiet(), F::S("-ERR")} +
                            top(1, header(1)) + Script{F::C("QUIT"), F::S("+OK")});
        QVERIFY(r.fetch().ok());
        QCOMPARE(r.server.problem(), QString());
        QVERIFY(r.client.RemoteInfo().at(0).uidl().isEmpty());
        QVERIFY(!r.client.pipelining());
    }

    void stlsIsUsedWhenOfferedAndItsRefusalIsFatal()
    {
        Run ok;
        // STLS offered in CAPA is used, and CAPA is asked again after the TLS switch.
        ok.server.addSession(Script{F::S("+OK hi"), F::C("CAPA"), F::S("+OK"), F::S("STLS"), F::S("."),
                                    F::C("STLS"), F::S("+OK go ahead"), F::C("CAPA"), F::S("+OK"),
                                    F::S("USER"), F::S("."), F::C("USER bob"), F::S("+OK"),
                                    F::C("PASS secret"), F::S("+OK"), F::C("STAT"), F::S("+OK 0 0"),
                                    F::C("QUIT"), F::S("+OK")});
        QVERIFY(ok.fetch().ok());
        QCOMPARE(ok.server.problem(), QString());

        Run refused;
        // A refused STLS is fatal and never falls back to USER in clear text.
        refused.server.addSession(Script{F::S("+OK hi"), F::C("CAPA"), F::S("+OK"), F::S("STLS"), F::S("."),
                                         F::C("STLS"), F::S("-ERR not today"), F::quiet()});
        const auto outcome = refused.fetch();
        QCOMPARE(outcome.kind, Pop3Outcome::SocketError);
        QVERIFY(outcome.text.startsWith("TLS: "));
        QVERIFY(!refused.server.clientWrote("USER"));
    }

    void aServerMetBeforeGoesStraightToStlsAndNeverBackToClearText()
    {
        Run r;
        const Script afterTls{
            F::S("+OK go ahead"), F::C("CAPA"), F::S("+OK"),         F::S("USER"), F::S("."),
            F::C("USER bob"),     F::S("+OK"),  F::C("PASS secret"), F::S("+OK"),  F::C("STAT"),
            F::S("+OK 0 0"),      F::C("QUIT"), F::S("+OK")};
        r.server.addSession(
            Script{F::S("+OK hi"), F::C("CAPA"), F::S("+OK"), F::S("STLS"), F::S("."), F::C("STLS")} +
            afterTls);
        // On the second session the client sends STLS straight after the greeting, skipping CAPA,
        // because it has met this server before.
        r.server.addSession(Script{F::S("+OK hi"), F::C("STLS")} + afterTls); // no CAPA first
        // The third session refuses STLS; the client must fail rather than log in in clear.
        r.server.addSession(Script{F::S("+OK hi"), F::C("STLS"), F::S("-ERR not today"), F::quiet()});
        QVERIFY(r.fetch().ok());
        QVERIFY(r.fetch().ok());
        QCOMPARE(r.server.problem(), QString());
        const auto outcome = r.fetch();
        QCOMPARE(outcome.kind, Pop3Outcome::SocketError);
        QVERIFY(outcome.text.startsWith("TLS: "));
        QCOMPARE(r.server.sessionsOpened(), 3);
    }

    void port995MeansTlsFromTheFirstByte()
    {
        Run r;
        r.client.Server = QStringLiteral("mail.example.com:995");
        // login(0) with no STLS step: the TLS flag and port show the session was encrypted from
        // the start.
        r.server.addSession(login(0) + Script{F::C("QUIT"), F::S("+OK")});
        QVERIFY(r.fetch().ok());
        QVERIFY(r.server.lastTls);
        QCOMPARE(r.server.lastPort, quint16(995));
    }

    void droppedKeptSessionIsReplacedOnce()
    {
        Run r;
        r.client.KeepConnected = true;
        // The kept session drops at the next LIST. The client replaces it once, and the new
        // session has no TOP, so the header must come from the cache.
        r.server.addSession(login(1) + listing(1) + top(1, header(1)) + Script{F::C("LIST"), F::closeNow()});
        r.server.addSession(login(1) + listing(1) + Script{F::hang()});
        QVERIFY(r.fetch().ok());
        QVERIFY(r.client.Connected());
        r.events.clear();
        QVERIFY(r.fetch().ok()); // the header comes from this run's listing cache
        QCOMPARE(r.server.sessionsOpened(), 2);
        QVERIFY(r.events.filter("error").isEmpty());
        QCOMPARE(r.server.problem(), QString());
    }

    void keptSessionIsNotReusedForAnotherUser()
    {
        Run r;
        r.client.KeepConnected = true;
        // Changing the credentials must open a second session for the new user instead of reusing
        // the kept one.
        r.server.addSession(login(1) + listing(1) + top(1, header(1)) + Script{F::hang()});
        r.server.addSession(Script{F::S("+OK ready"), F::C("CAPA"), F::S("-ERR unknown command"),
                                   F::C("USER ann"), F::S("+OK"), F::C("PASS other"), F::S("+OK"),
                                   F::C("STAT"), F::S("+OK 0 0")} +
                            listing(0) + Script{F::hang()});
        QVERIFY(r.fetch().ok());
        r.client.UserName = QStringLiteral("ann");
        r.client.Password = QStringLiteral("other");
        QVERIFY(r.fetch().ok());
        QCOMPARE(r.server.sessionsOpened(), 2);
        QCOMPARE(r.client.RemoteInfo().count(), 0);
        QCOMPARE(r.server.problem(), QString());
    }

    void keptSessionClosesWhenIdle()
    {
        Run r;
        r.client.KeepConnected = true;
        // After 50 ms idle the client sends QUIT itself, which completes the script.
        r.client.setIdleCloseMs(50);
        r.server.addSession(login(0) + Script{F::C("QUIT"), F::S("+OK")});
        QVERIFY(r.fetch().ok());
        QVERIFY(r.client.Connected());
        QTRY_VERIFY(!r.client.Connected());
        QTRY_VERIFY(r.server.scriptsDone());
    }

    void listingAskedForDuringTheGoodbyeWaitsForIt_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::newRow("QUIT answered") << true;
        QTest::newRow("QUIT never answered") << false;
    }
    void listingAskedForDuringTheGoodbyeWaitsForIt()
    {
        QFETCH(bool, answered);
        Run r;
        r.client.KeepConnected = true;
        // TimeOut alone would let an unanswered QUIT hold the queued listing past 3 s; the 300 ms
        // quit wait bounds it.
        r.client.TimeOut = 60; // the goodbye has a wait of its own
        r.client.setQuitWaitMs(300);
        r.server.addSession(login(1) + listing(1) + top(1, header(1)) +
                            Script{F::C("QUIT"), answered ? F::S("+OK bye") : F::hang()});
        r.server.addSession(login(1) + listing(1) + Script{F::hang()});
        QVERIFY(r.fetch().ok());
        QSignalSpy done(&r.client, &TmsRemotePOP::finished);
        QElapsedTimer t;
        t.start();
        r.client.Disconnect(); // as the idle close does
        r.client.FetchHeaders();
        // Two finishes: the Disconnect first, then the waiting FetchHeaders on a new session.
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 2, 5000);
        QVERIFY(t.elapsed() < 3000);
        QCOMPARE(done.at(0).at(0).value<TmsRemotePOP::Operation>(), TmsRemotePOP::Operation::Disconnect);
        QCOMPARE(done.at(1).at(0).value<TmsRemotePOP::Operation>(), TmsRemotePOP::Operation::FetchHeaders);
        QCOMPARE(done.at(1).at(1).value<Pop3Outcome>(), Pop3Outcome::success());
        QCOMPARE(r.server.sessionsOpened(), 2);
        QCOMPARE(r.client.RemoteInfo().count(), 1);
        QCOMPARE(r.server.problem(), QString());
    }

    void cancelDuringTheGoodbyeCancelsTheWaitingListing()
    {
        Run r;
        r.client.KeepConnected = true;
        r.server.addSession(login(1) + listing(1) + top(1, header(1)) + Script{F::C("QUIT"), F::hang()});
        QVERIFY(r.fetch().ok());
        r.client.Disconnect();
        QSignalSpy done(&r.client, &TmsRemotePOP::finished);
        r.client.FetchHeaders();
        // Aborting the listing queued behind the goodbye cancels it before it opens any session.
        r.client.Abort();
        QTRY_COMPARE(done.size(), 2);
        QCOMPARE(done.at(1).at(1).value<Pop3Outcome>(),
                 Pop3Outcome::failure(Pop3Outcome::Canceled, "Operation has been canceled"));
        QCOMPARE(r.server.sessionsOpened(), 1);
    }

    void deletionInAnotherMailboxThanListedIsRefused()
    {
        Run r;
        r.server.addSession(login(1) + listing(1) + top(1, header(1)) + Script{F::C("QUIT"), F::S("+OK")});
        QVERIFY(r.fetch().ok());
        // The listing was for another user, so the delete run is refused without connecting and
        // its flags are cleared.
        r.client.UserName = QStringLiteral("ann");
        r.client.FlagDelete(0);
        const auto outcome = r.process();
        QCOMPARE(outcome.kind, Pop3Outcome::SocketError);
        QCOMPARE(r.server.sessionsOpened(), 1);
        QVERIFY(!r.client.RemoteInfo().anyFlagged());
    }

    void flagsAreClearedAfterAFailedRun()
    {
        Run r;
        r.server.addSession(login(1) + listing(1) + top(1, header(1)) + Script{F::C("QUIT"), F::S("+OK")});
        // The second session greets with -ERR, so the run fails at once with NegativeReply; both
        // the delete and retrieve flags must be gone afterwards.
        r.server.addSession({F::S("-ERR go away")});
        QVERIFY(r.fetch().ok());
        r.client.FlagDelete(0);
        r.client.FlagRetrieve(0);
        QCOMPARE(r.process().kind, Pop3Outcome::NegativeReply);
        QVERIFY(!r.client.RemoteInfo().anyFlagged());
    }
};

QTEST_GUILESS_MAIN(TestPop3Client)
#include "tst_pop3_client.moc"
