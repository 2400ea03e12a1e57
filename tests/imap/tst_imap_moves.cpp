/*
 * Tests how ImapClient handles messages marked in a listing: retrieving one whole and unread, and
 * removing marked ones to a junk folder or for good, against scripted sessions from
 * ImapTranscripts. Each Run first lists the folder with fetch, then process plays the next
 * session, which selects INBOX, checks the UIDVALIDITY against the listing, fetches copies for the
 * keeper and only then moves or deletes with the commands the server's capabilities allow. The
 * tests compare the events the client reports, what the server was sent, and what the keeper
 * received. selected, junkList and copies supply the steps the move runs share.
 */
#include "ImapTranscripts.h"

#include <QRegularExpression>
#include <QTest>

using namespace ImapTranscripts;

namespace {

// Bodies of UIDs 1 and 3 as copies() serves them; message 3 has 8-bit bytes, a bare LF and a line
// holding only a dot, all of which the kept copy must keep byte for byte.
const QByteArray Message1 = header(1) + "\r\nfirst body\r\n";
const QByteArray Message3 = header(3) + "\r\nthird body: caf\xc3\xa9\n.\r\n";

// The SELECT a run that moves starts with.
Script selected(quint32 validity)
{
    // SELECT rather than EXAMINE: a run that removes messages needs the folder writable.
    return Script{F::C("SELECT \"INBOX\"")} + opened(3, validity, true);
}

Script junkList()
{
    // Only Junk carries the \Junk special-use attribute, so the client takes it as its junk
    // folder.
    return {F::C("LIST \"\" \"*\" RETURN (SPECIAL-USE)"), F::S("* LIST (\\HasNoChildren) \"/\" INBOX"),
            F::S("* LIST (\\HasNoChildren \\Junk) \"/\" Junk"), F::S("$ OK List completed")};
}

// The copies of messages 1 and 3, kept before they leave.
Script copies()
{
    // Both bodies come back for a single UID FETCH 1,3, which is why the keeper is called once
    // with both copies.
    return {F::C("UID FETCH 1,3 BODY.PEEK[]"), F::Raw(bodyData(1, 1, Message1)),
            F::Raw(bodyData(3, 3, Message3)), F::S("$ OK Fetch completed")};
}

} // namespace

class TestImapMoves : public QObject
{
    Q_OBJECT

    // A listing of UIDs 1, 2 and 3 under UIDVALIDITY 42, with 1 and 3
    // marked for deletion.
    void listThreeAndMark(Run &r)
    {
        // The listing session; FlagDelete takes the item index, so indexes 0 and 2 are UIDs 1 and
        // 3, and events are cleared so a test sees only those of its own run.
        r.server.addSession(login() + examineAndSearch({1, 2, 3}, 3, 42) +
                            headersAndLogout("1:3", {1, 2, 3}));
        QVERIFY(r.fetch().ok());
        r.client.FlagDelete(0);
        r.client.FlagDelete(2);
        r.events.clear();
    }

private Q_SLOTS:
    void retrieveHandsOverTheWholeMessageUnread()
    {
        Run r;
        // The line ending in a lone dot and the bare LF must come through unchanged, not be
        // treated as an end of data.
        const QByteArray message = header(2) + "\r\n8-bit: \xe2\x82\xac, bare\nline, and a dot:\r\n.\r\n";
        r.server.addSession(login() + examineAndSearch({1, 2, 3}, 3, 42) +
                            headersAndLogout("1:3", {1, 2, 3}));
        // The retrieval session uses EXAMINE and BODY.PEEK, so the folder is opened read-only and
        // the message is not marked \Seen.
        r.server.addSession(login() + Script{F::C("EXAMINE \"INBOX\"")} + opened(3, 42) +
                            Script{F::C("UID FETCH 2 BODY.PEEK[]"), F::quiet(),
                                   F::Raw(bodyData(2, 2, message)), F::S("$ OK Fetch completed")} +
                            logout());
        QVERIFY(r.fetch().ok());
        QByteArray saved;
        connect(&r.client, &ImapClient::OnUserMessageSave, [&](int, const QByteArray &b) { saved = b; });
        r.client.FlagRetrieve(1);
        r.events.clear();
        QCOMPARE(r.process(), Pop3Outcome::success());
        QCOMPARE(r.server.problem(), QString());
        QCOMPARE(saved, message);
        QCOMPARE(r.events, QStringList({"open", "transferring", "retrieving 1", "save 1", "retrieved 1",
                                        "transfered", "closing", "closed"}));
        QVERIFY(!r.server.clientWrote("SELECT"));
        // After a successful run no item stays flagged.
        QVERIFY(!r.client.RemoteInfo().anyFlagged());
    }

    void messageGoneBeforeItsRetrievalFails()
    {
        Run r;
        r.server.addSession(login() + examineAndSearch({1}, 1, 42) + headersAndLogout("1", {1}));
        // The folder now reports no messages and the fetch returns no data for UID 1, so the run
        // must fail instead of saving an empty message.
        r.server.addSession(
            login() + Script{F::C("EXAMINE \"INBOX\"")} + opened(0, 42) +
            Script{F::C("UID FETCH 1 BODY.PEEK[]"), F::S("$ OK Fetch completed"), F::quiet()});
        QVERIFY(r.fetch().ok());
        r.client.FlagRetrieve(0);
        QCOMPARE(r.process(),
                 Pop3Outcome::failure(Pop3Outcome::SocketError, "Message 1 is no longer in the folder"));
        QVERIFY(!r.events.contains("save 0"));
    }

    void markedMessagesLeaveByOneCommandSet_data()
    {
        QTest::addColumn<QByteArray>("caps");
        QTest::addColumn<bool>("purge");
        QTest::addColumn<Script>("removal");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QStringList>("moved");
        // The moved event gives item, folder, the target's UIDVALIDITY and the new UID: with
        // COPYUID 7 1,3 10:11, item 0 (UID 1) became 10 and item 2 (UID 3) became 11; without
        // COPYUID both numbers are 0.
        const QStringList movedWithUids{"moved 0 Junk 7 10", "moved 2 Junk 7 11"};
        const QByteArray store = "UID STORE 1,3 +FLAGS.SILENT (\\Deleted)";
        QTest::newRow("MOVE") << LoggedInCaps << false
                              << Script{F::C("UID MOVE 1,3 \"Junk\""),
                                        F::quiet(),
                                        F::S("* OK [COPYUID 7 1,3 10:11] Moved UIDs."),
                                        F::S("* 1 EXPUNGE"),
                                        F::S("* 2 EXPUNGE"),
                                        F::S("$ OK Move completed")}
                              << QString() << movedWithUids;
        // With UIDPLUS the STORE and UID EXPUNGE are both sent before the server answers either,
        // so only the copied UIDs 1 and 3 are expunged.
        QTest::newRow("UIDPLUS: COPY, STORE, UID EXPUNGE")
            << QByteArray("IMAP4rev1 UIDPLUS SPECIAL-USE") << false
            << Script{F::C("UID COPY 1,3 \"Junk\""),
                      F::quiet(),
                      F::S("$ OK [COPYUID 7 1,3 10:11] Copy completed"),
                      F::C(store),
                      F::C("UID EXPUNGE 1,3"),
                      F::quiet(),
                      F::S("$ OK Store completed"),
                      F::S("* 1 EXPUNGE"),
                      F::S("* 2 EXPUNGE"),
                      F::S("$ OK Expunge completed")}
            << QString() << movedWithUids;
        // Without UID EXPUNGE the messages can only be flagged \Deleted after the copy, and the
        // note tells the user so.
        QTest::newRow("neither: COPY and the flag only")
            << QByteArray("IMAP4rev1 SPECIAL-USE") << false << Script{F::C("UID COPY 1,3 \"Junk\""),
                                                                      F::quiet(),
                                                                      F::S("$ OK Copy completed"),
                                                                      F::C(store),
                                                                      F::quiet(),
                                                                      F::S("$ OK Store completed")}
            << "The server cannot remove messages by UID: they were copied to Junk and flagged as deleted."
            << QStringList{"moved 0 Junk 0 0", "moved 2 Junk 0 0"};
        // Purge rows skip the junk folder and the copy command entirely; no moved event is
        // expected.
        QTest::newRow("deleted for good with UIDPLUS") << QByteArray("IMAP4rev1 UIDPLUS") << true
                                                       << Script{F::C(store),
                                                                 F::C("UID EXPUNGE 1,3"),
                                                                 F::quiet(),
                                                                 F::S("$ OK Store completed"),
                                                                 F::S("* 1 EXPUNGE"),
                                                                 F::S("* 2 EXPUNGE"),
                                                                 F::S("$ OK Expunge completed")}
                                                       << QString() << QStringList();
        QTest::newRow("deleted for good without UIDPLUS")
            << QByteArray("IMAP4rev1 MOVE") << true
            << Script{F::C(store), F::quiet(), F::S("$ OK Store completed")}
            << "The server cannot remove messages by UID: they were flagged as deleted." << QStringList();
    }
    void markedMessagesLeaveByOneCommandSet()
    {
        QFETCH(QByteArray, caps);
        QFETCH(bool, purge);
        QFETCH(Script, removal);
        QFETCH(QString, note);
        QFETCH(QStringList, moved);
        Run r;
        r.client.Purge = purge;
        listThreeAndMark(r);
        // With Purge no junk folder is looked up, so junkList is left out of the expected session.
        r.server.addSession(login(caps) + selected(42) + (purge ? Script{} : junkList()) + copies() +
                            removal + logout());
        QCOMPARE(r.process(), Pop3Outcome::success());
        QCOMPARE(r.server.problem(), QString());
        QCOMPARE(r.events.filter("moved"), moved);
        // The negative lookahead keeps every event that does not begin with "moved".
        QCOMPARE(r.events.filter(QRegularExpression("^(?!moved)")),
                 QStringList({"open", "transferring", "deleting 0", "deleting 2", "transfered", "closing",
                              "closed"}));
        QCOMPARE(r.client.moveNote(), note);
        QCOMPARE(r.client.junkFolder(), purge ? QString() : QStringLiteral("Junk"));
        // Both copies were kept, together, before anything left.
        QCOMPARE(r.keeperCalls, 1);
        QCOMPARE(r.kept.size(), 2);
        QCOMPARE(r.kept[0].item, 0);
        QCOMPARE(r.kept[0].message, Message1);
        QCOMPARE(r.kept[1].message, Message3);
        // Never a plain EXPUNGE, which would also take what others flagged.
        QVERIFY(!r.server.written(1).contains(" EXPUNGE\r\n"));
        // CLOSE would also expunge every \Deleted message in the selected folder, so it is ruled
        // out for the same reason as a plain EXPUNGE.
        QVERIFY(!r.server.written(1).contains("CLOSE"));
        QVERIFY(!r.client.RemoteInfo().anyFlagged());
    }

    void junkFolderIsFound_data()
    {
        QTest::addColumn<QByteArray>("caps");
        QTest::addColumn<QString>("junk");
        QTest::addColumn<Script>("discovery");
        QTest::addColumn<Script>("creation");
        QTest::addColumn<QByteArray>("move");
        QTest::addColumn<QString>("folder");
        // The \Junk attribute wins over the name: Spam is chosen although no folder is called
        // Junk.
        QTest::newRow("marked \\Junk")
            << QByteArray("IMAP4rev1 MOVE SPECIAL-USE") << QString()
            << Script{F::C("LIST \"\" \"*\" RETURN (SPECIAL-USE)"),
                      F::S("* LIST (\\HasNoChildren) \"/\" INBOX"),
                      F::S("* LIST (\\HasNoChildren \\Junk) \"/\" Spam"), F::S("$ OK")}
            << Script{} << QByteArray("UID MOVE 1,3 \"Spam\"") << "Spam";
        // A BAD reply to LIST with RETURN makes the client fall back to a plain LIST, where \Junk
        // is still seen.
        QTest::newRow("RETURN refused: a plain LIST")
            << QByteArray("IMAP4rev1 MOVE SPECIAL-USE") << QString()
            << Script{F::C("LIST \"\" \"*\" RETURN (SPECIAL-USE)"), F::S("$ BAD Unknown LIST option"),
                      F::C("LIST \"\" \"*\""), F::S("* LIST (\\Junk) \"/\" Spam"), F::S("$ OK")}
            << Script{} << QByteArray("UID MOVE 1,3 \"Spam\"") << "Spam";
        // NAMESPACE and LIST are both sent before any reply; with the prefix "INBOX." and only
        // INBOX.Junk-old present, INBOX.Junk is created and subscribed.
        QTest::newRow("under the namespace prefix, created")
            << QByteArray("IMAP4rev1 MOVE NAMESPACE") << QString()
            << Script{F::C("NAMESPACE"),
                      F::C("LIST \"\" \"*\""),
                      F::S("* NAMESPACE ((\"INBOX.\" \".\")) NIL NIL"),
                      F::S("$ OK"),
                      F::S("* LIST (\\HasChildren) \".\" INBOX"),
                      F::S("* LIST (\\HasNoChildren) \".\" INBOX.Junk-old"),
                      F::S("$ OK")}
            << Script{F::C("CREATE \"INBOX.Junk\""), F::S("$ OK"), F::C("SUBSCRIBE \"INBOX.Junk\""),
                      F::S("$ OK")}
            << QByteArray("UID MOVE 1,3 \"INBOX.Junk\"") << "INBOX.Junk";
        QTest::newRow("no namespace, there already")
            << QByteArray("IMAP4rev1 MOVE") << QString()
            << Script{F::C("LIST \"\" \"*\""), F::S("* LIST () \"/\" INBOX"), F::S("* LIST () \"/\" Junk"),
                      F::S("$ OK")}
            << Script{} << QByteArray("UID MOVE 1,3 \"Junk\"") << "Junk";
        // A folder chosen by the user is looked up and moved to under its name in IMAP's modified
        // UTF-7 form, the only one listed.
        QTest::newRow("the user's folder, in UTF-8")
            << QByteArray("IMAP4rev1 MOVE SPECIAL-USE") << QString::fromUtf8("Müll")
            << Script{F::C("LIST \"\" \"M&APw-ll\""), F::S("* LIST (\\HasNoChildren) \"/\" \"M&APw-ll\""),
                      F::S("$ OK")}
            << Script{} << QByteArray("UID MOVE 1,3 \"M&APw-ll\"") << QString::fromUtf8("Müll");
        // A CREATE refused with ALREADYEXISTS counts as the folder being there, and a refused
        // SUBSCRIBE does not stop the move.
        QTest::newRow("not listed but there: ALREADYEXISTS")
            << QByteArray("IMAP4rev1 MOVE") << "Spam" << Script{F::C("LIST \"\" \"Spam\""), F::S("$ OK")}
            << Script{F::C("CREATE \"Spam\""), F::S("$ NO [ALREADYEXISTS] Mailbox already exists"),
                      F::C("SUBSCRIBE \"Spam\""), F::S("$ NO Not now")}
            << QByteArray("UID MOVE 1,3 \"Spam\"") << "Spam";
    }
    void junkFolderIsFound()
    {
        QFETCH(QByteArray, caps);
        QFETCH(QString, junk);
        QFETCH(Script, discovery);
        QFETCH(Script, creation);
        QFETCH(QByteArray, move);
        QFETCH(QString, folder);
        Run r;
        // The user's chosen junk folder; the rows that leave it empty expect the client to
        // discover one.
        r.client.Junk = junk;
        listThreeAndMark(r);
        r.server.addSession(login(caps) + selected(42) + discovery + copies() + creation +
                            Script{F::C(move), F::S("$ OK")} + logout());
        QCOMPARE(r.process(), Pop3Outcome::success());
        QCOMPARE(r.server.problem(), QString());
        QCOMPARE(r.client.junkFolder(), folder);
        // Every row's move reply lacks COPYUID, so both events end in 0 0.
        QCOMPARE(r.events.filter("moved"),
                 QStringList({"moved 0 " + folder + " 0 0", "moved 2 " + folder + " 0 0"}));
    }

    void changedUidValidityMovesNothing()
    {
        Run r;
        listThreeAndMark(r);
        // Validity 43 against the listed 42: the run stops right after SELECT, before any UID
        // command, LOGOUT or keeper call, and clears the flags.
        r.server.addSession(login() + selected(43) + Script{F::quiet()});
        QCOMPARE(r.process(), Pop3Outcome::failure(Pop3Outcome::SocketError,
                                                   "The mailbox changed since it was listed; check again"));
        QCOMPARE(r.server.problem(), QString());
        QCOMPARE(r.keeperCalls, 0);
        QVERIFY(r.events.filter("deleting").isEmpty());
        QVERIFY(!r.server.written(1).contains("UID "));
        QVERIFY(!r.server.written(1).contains("LOGOUT"));
        QVERIFY(!r.client.RemoteInfo().anyFlagged());
    }

    void messageWhoseCopyIsNotKeptStays()
    {
        Run r;
        r.server.addSession(login() + examineAndSearch({1, 2, 3}, 3, 42) +
                            headersAndLogout("1:3", {1, 2, 3}));
        // The keeper cannot keep message 1; the server no longer has message 2.
        r.server.addSession(login() + selected(42) + junkList() +
                            Script{F::C("UID FETCH 1:3 BODY.PEEK[]"), F::Raw(bodyData(1, 1, Message1)),
                                   F::Raw(bodyData(2, 3, Message3)), F::S("$ OK"),
                                   F::C("UID MOVE 3 \"Junk\""), F::S("$ OK [COPYUID 7 3 12] Moved")} +
                            logout());
        QVERIFY(r.fetch().ok());
        for (int i = 0; i < 3; ++i)
            r.client.FlagDelete(i);
        r.refuse.insert(0, QStringLiteral("the disk is full"));
        r.events.clear();
        QCOMPARE(r.process(), Pop3Outcome::success());
        QCOMPARE(r.server.problem(), QString());
        // Items the server did not send are reported before items the keeper refused, and neither
        // is deleted.
        QCOMPARE(r.events, QStringList({"open", "transferring", "not kept 1: the server did not send it",
                                        "not kept 0: the disk is full", "deleting 2", "moved 2 Junk 7 12",
                                        "transfered", "closing", "closed"}));
    }

    void refusedMoveLeavesTheFolder_data()
    {
        QTest::addColumn<QByteArray>("caps");
        QTest::addColumn<Script>("removal");
        QTest::addColumn<QString>("text");
        QTest::newRow("UID MOVE") << LoggedInCaps
                                  << Script{F::C("UID MOVE 1,3 \"Junk\""),
                                            F::S("$ NO [OVERQUOTA] Quota exceeded")}
                                  << "The server refused UID MOVE: Quota exceeded";
        QTest::newRow("UID COPY: nothing flagged")
            << QByteArray("IMAP4rev1 UIDPLUS SPECIAL-USE")
            << Script{F::C("UID COPY 1,3 \"Junk\""), F::S("$ NO [TRYCREATE] Mailbox doesn't exist: Junk")}
            << "The server refused UID COPY: Mailbox doesn't exist: Junk";
    }
    void refusedMoveLeavesTheFolder()
    {
        QFETCH(QByteArray, caps);
        QFETCH(Script, removal);
        QFETCH(QString, text);
        Run r;
        listThreeAndMark(r);
        r.server.addSession(login(caps) + selected(42) + junkList() + copies() + removal +
                            Script{F::quiet()});
        // A refused move or copy fails the run with the server's text, with no STORE, no LOGOUT
        // and no junk folder recorded.
        QCOMPARE(r.process(), Pop3Outcome::failure(Pop3Outcome::NegativeReply, text));
        QCOMPARE(r.server.problem(), QString());
        QVERIFY(!r.server.written(1).contains("UID STORE"));
        QVERIFY(!r.server.written(1).contains("LOGOUT"));
        QVERIFY(r.events.filter("moved").isEmpty());
        QCOMPARE(r.client.junkFolder(), QString());
    }

    void runInAnotherFolderThanListedIsRefused()
    {
        Run r;
        listThreeAndMark(r);
        // The listing came from INBOX, so a run against Archive is refused before any connection:
        // only the listing's session was ever opened.
        r.client.Folder = QStringLiteral("Archive");
        QCOMPARE(r.process(), Pop3Outcome::failure(Pop3Outcome::SocketError,
                                                   "The listed messages belong to another mailbox"));
        QCOMPARE(r.server.sessionsOpened(), 1);
        QVERIFY(!r.client.RemoteInfo().anyFlagged());
    }
};

QTEST_GUILESS_MAIN(TestImapMoves)
#include "tst_imap_moves.moc"
