/*
 * Tests ImapClient::PutBack, which returns a message from the junk folder to its folder, and the
 * date text an APPEND carries. The client selects Junk and, while its UIDVALIDITY still matches,
 * looks up the UID the message got there; failing that it searches by Message-ID and takes a UID
 * it finds; failing both it appends the kept copy. A found message is moved with whatever the
 * server offers, and putBackWay reports whether the message was moved, appended or neither. Each
 * row scripts the session after login and compares the outcome, the way taken and the commands
 * written.
 */
#include "ImapTranscripts.h"

#include <QTest>
#include <QTimeZone>

using namespace ImapTranscripts;

namespace {

// The kept copy; its size sets the APPEND literal's length, and the lone dot line must be sent as
// it is.
const QByteArray Kept = "Subject: kept\r\nMessage-ID: <5@example.com>\r\n\r\nbody: caf\xc3\xa9\r\n.\r\n";

// The message moved to Junk as UID 5 under UIDVALIDITY 7.
ImapPutBack request()
{
    // The request: UID 5 under UIDVALIDITY 7 in Junk, going back to INBOX with \Seen and an
    // internal date two hours east of UTC.
    ImapPutBack r;
    r.folder = QStringLiteral("INBOX");
    r.junk = QStringLiteral("Junk");
    r.junkUidValidity = 7;
    r.junkUid = 5;
    r.messageId = "<5@example.com>";
    r.message = Kept;
    r.flags = {"\\Seen"};
    r.internalDate = QDateTime(QDate(2026, 6, 5), QTime(10, 0), QTimeZone(7200));
    return r;
}

// The validity given here is compared with the request's 7; any other value makes the client skip
// the stored UID.
Script selectJunk(quint32 validity = 7)
{
    return Script{F::C("SELECT \"Junk\"")} + opened(2, validity, true);
}

// Without the untagged FETCH line the lookup just succeeds empty, which is how a UID that has gone
// from the folder looks.
Script lookUp(quint32 uid, const QByteArray &flags, bool there = true)
{
    Script s{F::C("UID FETCH " + QByteArray::number(uid) + " (UID FLAGS)")};
    if (there)
        s << F::S("* 1 FETCH (UID " + QByteArray::number(uid) + " FLAGS (" + flags + "))");
    return s << F::S("$ OK Fetch completed");
}

const QByteArray BySearch = "UID SEARCH HEADER Message-ID \"<5@example.com>\"";

// The APPEND's literal line by line, as the fake server reads it.
Script literalLines(const QByteArray &message)
{
    // Splits at LF and strips a trailing CR; Kept ends in CRLF, so the last piece is empty and
    // matches the CRLF that ends the APPEND command after the literal.
    Script s;
    for (const QByteArray &line : message.split('\n'))
        s << F::D(line.endsWith('\r') ? line.chopped(1) : line);
    return s;
}

} // namespace

// Putting a message back from Junk: moved back by the UID it got there, or
// found by its Message-ID, or appended from the kept copy.
class TestImapPutBack : public QObject
{
    Q_OBJECT

    static Pop3Outcome putBack(Run &r, const ImapPutBack &req)
    {
        r.client.PutBack(req);
        return r.wait();
    }

private Q_SLOTS:
    void movedBackByWhatTheServerOffers_data()
    {
        QTest::addColumn<QByteArray>("caps");
        QTest::addColumn<Script>("script");
        QTest::addColumn<bool>("noted");
        // COPYUID 3 5 20: UID 5 became UID 20 in INBOX, whose UIDVALIDITY is 3.
        const Script moved{F::C("UID MOVE 5 \"INBOX\""), F::S("* OK [COPYUID 3 5 20] Moved UIDs."),
                           F::S("* 1 EXPUNGE"), F::S("$ OK Move completed")};
        QTest::newRow("MOVE by UID") << LoggedInCaps << selectJunk() + lookUp(5, "\\Seen") + moved << false;
        QTest::newRow("UIDPLUS: COPY, STORE, UID EXPUNGE")
            << QByteArray("IMAP4rev1 UIDPLUS")
            << selectJunk() + lookUp(5, "\\Seen") +
                   Script{F::C("UID COPY 5 \"INBOX\""),
                          F::S("$ OK [COPYUID 3 5 20] Copy completed"),
                          F::C("UID STORE 5 +FLAGS.SILENT (\\Deleted)"),
                          F::C("UID EXPUNGE 5"),
                          F::S("$ OK Store completed"),
                          F::S("* 1 EXPUNGE"),
                          F::S("$ OK Expunge completed")}
            << false;
        // With neither MOVE nor UIDPLUS only the COPY is sent, the Junk copy remains and a note
        // says so.
        QTest::newRow("neither: COPY only, the Junk copy stays")
            << QByteArray("IMAP4rev1")
            << selectJunk() + lookUp(5, "") +
                   Script{F::C("UID COPY 5 \"INBOX\""), F::S("$ OK Copy completed")}
            << true;
        // The search finds 9 and 12; the client looks up 9 and moves that one.
        QTest::newRow("UID gone: found by Message-ID")
            << LoggedInCaps
            << selectJunk() + lookUp(5, "", false) +
                   Script{F::C(BySearch), F::S("* SEARCH 9 12"), F::S("$ OK Search completed")} +
                   lookUp(9, "") + Script{F::C("UID MOVE 9 \"INBOX\""), F::S("$ OK [COPYUID 3 9 21] Moved")}
            << false;
        // Validity 8 differs from the request's 7, so no UID lookup of 5 is tried before the
        // search.
        QTest::newRow("UIDVALIDITY changed: found by Message-ID")
            << LoggedInCaps
            << selectJunk(8) + Script{F::C(BySearch), F::S("* SEARCH 2"), F::S("$ OK Search completed")} +
                   lookUp(2, "") + Script{F::C("UID MOVE 2 \"INBOX\""), F::S("$ OK Moved")}
            << false;
        // The message carried \Deleted into INBOX, so the client selects INBOX and clears it on
        // UID 20, the UID COPYUID reported.
        QTest::newRow("a \\Deleted it took along is cleared in the folder")
            << LoggedInCaps
            << selectJunk() + lookUp(5, "\\Seen \\Deleted") + moved + Script{F::C("SELECT \"INBOX\"")} +
                   opened(20, 3, true) +
                   Script{F::C("UID STORE 20 -FLAGS.SILENT (\\Deleted)"), F::S("$ OK Store completed")}
            << false;
    }

    void movedBackByWhatTheServerOffers()
    {
        QFETCH(QByteArray, caps);
        QFETCH(Script, script);
        QFETCH(bool, noted);
        Run r;
        r.server.addSession(login(caps) + script + logout());
        QCOMPARE(putBack(r, request()), Pop3Outcome::success());
        QCOMPARE(r.server.problem(), QString());
        QVERIFY(r.server.scriptsDone());
        QCOMPARE(r.client.putBackWay(), PutBackWay::Moved);
        QCOMPARE(!r.client.moveNote().isEmpty(), noted);
        QVERIFY(!r.server.clientWrote("APPEND"));
        QVERIFY(!r.server.clientWrote(" EXPUNGE\r\n")); // never a plain EXPUNGE
    }

    void theKeptCopyIsAppendedWhenNothingIsFound_data()
    {
        QTest::addColumn<QByteArray>("caps");
        QTest::addColumn<Script>("before");
        QTest::addColumn<bool>("sync");
        const Script search{F::C(BySearch), F::S("* SEARCH"), F::S("$ OK Search completed")};
        QTest::newRow("not in Junk, LITERAL+") << QByteArray("IMAP4rev1 MOVE UIDPLUS LITERAL+")
                                               << selectJunk() + lookUp(5, "", false) + search << false;
        QTest::newRow("Junk folder gone, a literal that waits")
            << LoggedInCaps << Script{F::C("SELECT \"Junk\""), F::S("$ NO Mailbox doesn't exist: Junk")}
            << true;
    }

    void theKeptCopyIsAppendedWhenNothingIsFound()
    {
        QFETCH(QByteArray, caps);
        QFETCH(Script, before);
        QFETCH(bool, sync);
        Run r;
        ImapPutBack req = request();
        // Flags that cannot or must not travel are left out.
        req.flags = {"\\Seen", "\\Deleted", "\\Recent", "$Label1", "bad flag", "\\Seen"};
        // LITERAL+ lets the client send a non-synchronizing {n+} literal at once; otherwise it
        // must wait for the server's continuation before sending the data.
        const QByteArray line = "APPEND \"INBOX\" (\\Seen $Label1) \"05-Jun-2026 10:00:00 +0200\" {" +
                                QByteArray::number(Kept.size()) + (sync ? "}" : "+}");
        Script append = before + Script{F::C(line)};
        if (sync)
            append << F::quiet() << F::S("+ Ready for literal data");
        append += literalLines(Kept);
        append << F::S("$ OK [APPENDUID 3 22] Append completed");
        r.server.addSession(login(caps) + append + logout());
        QCOMPARE(putBack(r, req), Pop3Outcome::success());
        QCOMPARE(r.server.problem(), QString());
        QCOMPARE(r.client.putBackWay(), PutBackWay::Appended);
        // Byte for byte: the literal is the kept copy and ends the command.
        QVERIFY(r.server.written().contains(QByteArray(QByteArray(sync ? "}\r\n" : "+}\r\n") + Kept + "\r\n")));
    }

    void failuresSayWhy_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<Script>("script");
        QTest::addColumn<Pop3Outcome>("outcome");
        const Script notFound =
            selectJunk() + lookUp(5, "", false) + Script{F::C(BySearch), F::S("* SEARCH"), F::S("$ OK")};
        QTest::newRow("APPEND refused")
            << Kept
            << notFound + Script{F::C("APPEND \"INBOX\" (\\Seen) \"05-Jun-2026 10:00:00 +0200\" {" +
                                      QByteArray::number(Kept.size()) + "}"),
                                 F::S("$ NO [OVERQUOTA] Quota exceeded")}
            << Pop3Outcome::failure(Pop3Outcome::NegativeReply, "The server refused APPEND: Quota exceeded");
        QTest::newRow("MOVE refused")
            << Kept
            << selectJunk() + lookUp(5, "") + Script{F::C("UID MOVE 5 \"INBOX\""), F::S("$ NO Not now")}
            << Pop3Outcome::failure(Pop3Outcome::NegativeReply, "The server refused UID MOVE: Not now");
        // An empty kept message with nothing found in Junk leaves no way back, reported as a
        // SocketError.
        QTest::newRow("no copy kept and none found")
            << QByteArray() << notFound
            << Pop3Outcome::failure(Pop3Outcome::SocketError,
                                    "The message is not on the server and no copy of it was kept");
    }

    void failuresSayWhy()
    {
        QFETCH(QByteArray, message);
        QFETCH(Script, script);
        QFETCH(Pop3Outcome, outcome);
        Run r;
        r.server.addSession(login() + script + Script{F::quiet()});
        ImapPutBack req = request();
        req.message = message;
        QCOMPARE(putBack(r, req), outcome);
        QCOMPARE(r.client.putBackWay(), PutBackWay::None);
        // A failed put-back ends without LOGOUT.
        QVERIFY(!r.server.clientWrote("LOGOUT"));
    }

    void appendDateKeepsTheOffset_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("east") << QDateTime(QDate(2026, 6, 5), QTime(10, 0),
                                           QTimeZone(7200))
                              << QByteArray("05-Jun-2026 10:00:00 +0200");
        // The offset is written as sign, hours and minutes: minus 3 hours 30 minutes becomes
        // -0330.
        QTest::newRow("west, half hour") << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58),
                                                      QTimeZone(-(3 * 3600 + 1800)))
                                         << QByteArray("31-Dec-2026 23:59:58 -0330");
        QTest::newRow("UTC") << QDateTime(QDate(2026, 1, 9), QTime(7, 5, 3), QTimeZone::utc())
                             << QByteArray("09-Jan-2026 07:05:03 +0000");
        // An invalid date gives empty text, so the APPEND is sent without a date.
        QTest::newRow("invalid: no date sent") << QDateTime() << QByteArray();
    }

    void appendDateKeepsTheOffset()
    {
        QFETCH(QDateTime, date);
        QFETCH(QByteArray, text);
        QCOMPARE(ImapPutBackRun::appendDate(date), text);
    }
};

QTEST_GUILESS_MAIN(TestImapPutBack)
#include "tst_imap_put_back.moc"
