/*
 * Exercises the IMAP client end to end against a scripted fake server, through the Run harness:
 * each test queues one or more server sessions as scripts of expected client lines and server
 * replies, starts an operation, waits for the client's finished signal, and then checks the
 * outcome, the logged signal events, what the client wrote and the listing it built. A `_data`
 * slot adds columns and rows, and its twin reads each row back with QFETCH, so the twin runs once
 * per row. An empty `server.problem()` means the client's traffic matched the script line for
 * line, and `turns()` counts round trips. The last group of cases tests the UID set parser
 * directly, with no server.
 */
#include "ImapTranscripts.h"
#include "imap/ImapResponseReader.h"
#include "imap/ImapUidSet.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimeZone>

using namespace ImapTranscripts;

namespace {

// Expected when TLS is required but the plain-text greeting offers no STARTTLS; the client must
// stop before any credential leaves.
const QString TlsMissingText =
    QStringLiteral("TLS: the server did not offer STARTTLS this time; the password was not sent");

} // namespace

// Each private slot is one QtTest case; each `Run` starts a fresh client, fake server, header
// cache and event log.
class TestImapClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The search answers UIDs 3 and 7 while EXISTS says 12, so the folder's count and the
    // listing's length differ on purpose.
    void listingTakesTwoRoundTripsAndOpensTheFolderReadOnly()
    {
        Run r;
        // The script expects EXAMINE and the search to arrive together after the login, and the
        // header FETCH to arrive together with LOGOUT.
        r.server.addSession(login() + examineAndSearch({3, 7}, 12, 42) +
                            Script{F::C("UID FETCH 3,7 " + HeaderItems), F::C("LOGOUT"), F::quiet(),
                                   F::Raw(fetchData(1, 3, "\\Seen \\Answered", header(3))),
                                   F::Raw(fetchData(2, 7, "\\Flagged", header(7))),
                                   F::S("$ OK Fetch completed")} +
                            logoutAnswer());
        QCOMPARE(r.fetch(), Pop3Outcome::success());
        QCOMPARE(r.server.problem(), QString());
        // One "next i" per listed message, counted from 0; "info" only comes after the session has
        // closed.
        QCOMPARE(r.events,
                 QStringList({"open", "updating", "next 0", "next 1", "closing", "closed", "info"}));
        // AUTHENTICATE with EXAMINE and the search behind it; the FETCH
        // with the LOGOUT.
        QCOMPARE(r.server.turns(), 2);
        // A server name without a port uses implicit TLS on 993, so the login ran over TLS from
        // the start.
        QVERIFY(r.server.lastTls);
        QCOMPARE(r.server.lastPort, quint16(993));
        QVERIFY(r.client.loggedInOverTls());
        QVERIFY(!r.client.Connected());

        // MessageCount comes from the EXISTS reply (12), not from the two search hits.
        QCOMPARE(r.client.MessageCount(), 12);
        QCOMPARE(r.client.uidValidity(), 42u);
        QCOMPARE(r.client.RemoteInfo().count(), 2);
        const auto &second = r.client.RemoteInfo().at(1);
        QCOMPARE(second.uidl(), QByteArray("7"));
        // fetchData gives each message the size 1000 + uid, so UID 7 gives 1007.
        QCOMPARE(second.size(), 1007);
        // header() writes Subject, From, Message-ID and Date lines; the blank line that fetchData
        // adds to end the section is not kept, so 4 lines remain.
        QCOMPARE(second.rawLines().size(), 4);
        QCOMPARE(second.rawLines().first(), QByteArray("Subject: note 7"));
        QCOMPARE(second.headers().value(u"Message-ID"), QStringLiteral("<7@example.com>"));
        // Listing order follows the search: index 0 is UID 3, which carries \Seen; index 1 is UID
        // 7, which only has \Flagged.
        QCOMPARE(r.client.message(0).uid, 3u);
        QVERIFY(r.client.message(0).seen());
        QVERIFY(!r.client.message(1).seen());
        QCOMPARE(r.client.message(1).flags, QList<QByteArray>{"\\Flagged"});
        // The "+0200" in INTERNALDATE becomes a fixed offset of 7200 seconds.
        QCOMPARE(r.client.message(1).internalDate,
                 QDateTime(QDate(2026, 6, 5), QTime(10, 0), QTimeZone(7200)));
        QCOMPARE(r.client.message(5).uid, 0u); // outside the listing
        // A listing opens the folder read-only with EXAMINE and never sends SELECT.
        QVERIFY(!r.server.clientWrote("SELECT"));
    }

    // Each row gives a greeting, a password, and the login steps the client must take between the
    // greeting and EXAMINE.
    void loginVariants_data()
    {
        QTest::addColumn<QByteArray>("greeting");
        QTest::addColumn<QString>("password");
        QTest::addColumn<Script>("steps");
        const QByteArray plain = "* OK [CAPABILITY IMAP4rev1 AUTH=PLAIN] hi";
        // Without SASL-IR the PLAIN answer cannot ride on the command, so the client waits for a
        // "+ " continuation first.
        QTest::newRow("PLAIN after a continuation")
            << plain << "secret"
            << Script{F::C("AUTHENTICATE PLAIN"), F::quiet(), F::S("+ "), F::D(PlainResponse), F::S("$ OK")};
        // LOGINDISABLED only bars LOGIN; PLAIN stays usable, and the default port is already TLS.
        QTest::newRow("PLAIN beside LOGINDISABLED over TLS")
            << QByteArray("* OK [CAPABILITY IMAP4rev1 LOGINDISABLED AUTH=PLAIN] hi") << "secret"
            << Script{F::C("AUTHENTICATE PLAIN"), F::S("+"), F::D(PlainResponse), F::S("$ OK")};
        // A greeting without a CAPABILITY code makes the client ask for the capabilities before it
        // chooses how to log in.
        QTest::newRow("capabilities asked when the greeting has none")
            << QByteArray("* OK ready") << "secret"
            << Script{F::C("CAPABILITY"), F::S("* CAPABILITY IMAP4rev1 AUTH=PLAIN SASL-IR"), F::S("$ OK"),
                      F::C("AUTHENTICATE PLAIN " + PlainResponse), F::S("$ OK")};
        // Without AUTH=PLAIN the client falls back to LOGIN with both arguments quoted.
        QTest::newRow("no PLAIN: LOGIN") << QByteArray("* OK [CAPABILITY IMAP4rev1] hi") << "secret"
                                         << Script{F::C("LOGIN \"bob\" \"secret\""), F::S("$ OK")};
        // A quote and a backslash are each escaped with a backslash, so se"cr\et becomes
        // "se\"cr\\et".
        QTest::newRow("LOGIN quotes what needs it")
            << QByteArray("* OK [CAPABILITY IMAP4rev1] hi") << "se\"cr\\et"
            << Script{F::C("LOGIN \"bob\" \"se\\\"cr\\\\et\""), F::S("$ OK")};
        // "pässwort" is 9 bytes in UTF-8 because ä takes two, so it goes out as a {9} literal, and
        // only after the server's "+" go-ahead.
        QTest::newRow("8-bit password as a literal that waits for the go-ahead")
            << QByteArray("* OK [CAPABILITY IMAP4rev1] hi") << QString::fromUtf8("pässwort")
            << Script{F::C("LOGIN \"bob\" {9}"), F::quiet(), F::S("+ Ready for literal data"),
                      F::D("pässwort"), F::S("$ OK")};
        // Under LITERAL+ the literal is marked {9+} and its bytes follow at once, with no
        // continuation between them.
        QTest::newRow("8-bit password at once under LITERAL+")
            << QByteArray("* OK [CAPABILITY IMAP4rev1 LITERAL+] hi") << QString::fromUtf8("pässwort")
            << Script{F::C("LOGIN \"bob\" {9+}"), F::D("pässwort"), F::S("$ OK")};
        // PREAUTH means the session is already authenticated, so no login steps are expected at
        // all.
        QTest::newRow("PREAUTH: no login at all")
            << QByteArray("* PREAUTH [CAPABILITY IMAP4rev1] welcome, bob") << "secret" << Script{};
    }
    // Every row's session continues with an empty listing under UIDVALIDITY 9 and a LOGOUT;
    // scriptsDone proves that every scripted line was used.
    void loginVariants()
    {
        QFETCH(QByteArray, greeting);
        QFETCH(QString, password);
        QFETCH(Script, steps);
        Run r;
        r.client.Password = password;
        r.server.addSession(Script{F::S(greeting)} + steps + examineAndSearch({}, 0, 9) + logout());
        QCOMPARE(r.fetch(), Pop3Outcome::success());
        QCOMPARE(r.server.problem(), QString());
        QVERIFY(r.server.scriptsDone());
        QCOMPARE(r.client.RemoteInfo().count(), 0);
    }

    // Columns: the server address, RequireTls, the session script, the expected outcome and
    // ScreenDays.
    void loginRefusedSendsNoPassword_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("requireTls");
        QTest::addColumn<Script>("script");
        QTest::addColumn<Pop3Outcome>("outcome");
        QTest::addColumn<int>("days");
        // NegativeReply marks a server's NO, BAD or BYE; SocketError marks conditions the client
        // finds itself. The test expects an error signal only for the latter.
        const auto negative = [](const char *text) {
            return Pop3Outcome::failure(Pop3Outcome::NegativeReply, text);
        };
        const auto error = [](const QString &text) {
            return Pop3Outcome::failure(Pop3Outcome::SocketError, text);
        };
        // With SASL-IR and a 30-day window, EXAMINE and the search are expected right behind
        // AUTHENTICATE, yet the reported refusal is AUTHENTICATE's.
        QTest::newRow("NO to AUTHENTICATE")
            << "mail.example.com" << false
            << Script{F::S("* OK [CAPABILITY IMAP4rev1 AUTH=PLAIN SASL-IR] hi"),
                      F::C("AUTHENTICATE PLAIN " + PlainResponse),
                      F::C("EXAMINE \"INBOX\""),
                      F::C(searchSince()),
                      F::S("$ NO [AUTHENTICATIONFAILED] Authentication failed."),
                      F::quiet()}
            << negative("The server refused AUTHENTICATE: Authentication failed.") << 30;
        // A whole-folder listing waits for the login: its search's form
        // depends on what the login tells.
        QTest::newRow("NO to AUTHENTICATE, nothing behind it")
            << "mail.example.com" << false
            << Script{F::S("* OK [CAPABILITY IMAP4rev1 AUTH=PLAIN SASL-IR] hi"),
                      F::C("AUTHENTICATE PLAIN " + PlainResponse),
                      F::S("$ NO [AUTHENTICATIONFAILED] Authentication failed."), F::quiet()}
            << negative("The server refused AUTHENTICATE: Authentication failed.") << 0;
        // The server asks for more after the answer; the client replies "*", which ends the
        // exchange, and the BAD text that follows becomes the refusal.
        QTest::newRow("asked again after the answer")
            << "mail.example.com" << false
            << Script{F::S("* OK [CAPABILITY IMAP4rev1 AUTH=PLAIN SASL-IR] hi"),
                      F::C("AUTHENTICATE PLAIN " + PlainResponse),
                      F::S("+ more"),
                      F::D("*"),
                      F::S("$ BAD Authentication canceled"),
                      F::quiet()}
            << negative("The server refused AUTHENTICATE: Authentication canceled") << 0;
        QTest::newRow("BYE for a greeting")
            << "mail.example.com" << false << Script{F::S("* BYE Too many connections"), F::quiet()}
            << negative("The server refused the connection: Too many connections") << 30;
        // Port 143 starts in the clear; LOGINDISABLED with no STARTTLS on offer ends the session
        // before any credential is sent.
        QTest::newRow("LOGINDISABLED in the clear without STARTTLS")
            << "mail.example.com:143" << false
            << Script{F::S("* OK [CAPABILITY IMAP4rev1 LOGINDISABLED] hi"), F::quiet()}
            << error("TLS: the server takes no password without TLS and offers no STARTTLS; the password was "
                     "not sent")
            << 30;
        // Over TLS, LOGINDISABLED rules out LOGIN and only GSSAPI is offered, which the client
        // does not use, so no login method remains.
        QTest::newRow("LOGINDISABLED without PLAIN over TLS")
            << "mail.example.com" << false
            << Script{F::S("* OK [CAPABILITY IMAP4rev1 LOGINDISABLED AUTH=GSSAPI] hi"), F::quiet()}
            << error("The server offers no way to log in that this program knows") << 30;
        // RequireTls on a plain-text port whose greeting lacks STARTTLS fails before the login.
        QTest::newRow("STARTTLS stripped, TLS required")
            << "mail.example.com:143" << true
            << Script{F::S("* OK [CAPABILITY IMAP4rev1 AUTH=PLAIN SASL-IR] hi"), F::quiet()}
            << error(TlsMissingText) << 30;
        QTest::newRow("STARTTLS refused")
            << "mail.example.com:143" << false
            << Script{F::S("* OK [CAPABILITY IMAP4rev1 STARTTLS AUTH=PLAIN] hi"), F::C("STARTTLS"),
                      F::S("$ BAD Not now"), F::quiet()}
            << error("TLS: the server refused STARTTLS: Not now") << 30;
        // A line that arrives in the clear after STARTTLS's OK, before the handshake, is rejected
        // rather than read as capabilities.
        QTest::newRow("more in the clear after STARTTLS")
            << "mail.example.com:143" << false
            << Script{F::S("* OK [CAPABILITY IMAP4rev1 STARTTLS] hi"), F::C("STARTTLS"),
                      F::S("$ OK Begin TLS negotiation now"),
                      F::S("* OK [CAPABILITY IMAP4rev1 AUTH=PLAIN SASL-IR] injected"), F::quiet()}
            << error("TLS: the server sent more in the clear after STARTTLS") << 30;
    }
    // PLAIN's answer may appear only in rows where the server itself refused it; the bare password
    // and LOGOUT must never be written.
    void loginRefusedSendsNoPassword()
    {
        QFETCH(QString, server);
        QFETCH(bool, requireTls);
        QFETCH(Script, script);
        QFETCH(Pop3Outcome, outcome);
        QFETCH(int, days);
        Run r;
        r.client.Server = server;
        r.client.RequireTls = requireTls;
        r.client.ScreenDays = days;
        r.server.addSession(script);
        QCOMPARE(r.fetch(), outcome);
        QCOMPARE(r.server.problem(), QString());
        QCOMPARE(r.events.filter("error"), outcome.kind == Pop3Outcome::NegativeReply
                                               ? QStringList()
                                               : QStringList{"error " + outcome.text});
        if (outcome.kind != Pop3Outcome::NegativeReply)
            QVERIFY(!r.server.clientWrote(PlainResponse));
        QVERIFY(!r.server.clientWrote("secret"));
        QVERIFY(!r.server.clientWrote("LOGOUT"));
        QVERIFY(!r.client.Connected());
    }

    // The first session upgrades port 143 with STARTTLS and asks for the capabilities again over
    // TLS before it authenticates with PLAIN.
    void startTlsBeforeTheLoginAndNeverBackToClearText()
    {
        Run r;
        r.client.Server = QStringLiteral("mail.example.com:143");
        r.server.addSession(Script{F::S("* OK [CAPABILITY IMAP4rev1 STARTTLS LOGINDISABLED] hi"),
                                   F::C("STARTTLS"), F::quiet(), F::S("$ OK Begin TLS negotiation now"),
                                   F::C("CAPABILITY"), F::S("* CAPABILITY IMAP4rev1 AUTH=PLAIN SASL-IR"),
                                   F::S("$ OK"), F::C("AUTHENTICATE PLAIN " + PlainResponse),
                                   F::S("$ OK Logged in")} +
                            examineAndSearch({1}, 1, 5) + headersAndLogout("1", {1}));
        // The same server later, with STARTTLS taken out of its greeting.
        r.server.addSession(Script{F::S("* OK [CAPABILITY IMAP4rev1 AUTH=PLAIN SASL-IR] hi"),
                                   F::C("STARTTLS"), F::S("$ BAD Unknown command"), F::quiet()});
        // lastTls is false because the session began in the clear; loggedInOverTls is true because
        // the login itself ran after the upgrade.
        QCOMPARE(r.fetch(), Pop3Outcome::success());
        QCOMPARE(r.server.problem(), QString());
        QVERIFY(!r.server.lastTls);
        QVERIFY(r.client.loggedInOverTls());
        // At most 6 round trips for greeting, STARTTLS, CAPABILITY, login, listing and header
        // fetch.
        QVERIFY2(r.server.turns(0) <= 6, qPrintable(QString::number(r.server.turns(0))));

        // Having once used STARTTLS with this server, the client still asks for it; the BAD ends
        // the run with a "TLS: " error, and the second session never sees PLAIN's answer.
        const auto outcome = r.fetch();
        QCOMPARE(outcome.kind, Pop3Outcome::SocketError);
        QVERIFY(outcome.text.startsWith("TLS: "));
        QVERIFY(!r.server.written(1).contains(PlainResponse));
        QCOMPARE(r.server.problem(), QString());
    }

    // Columns: ScreenDays, the capabilities after login, the expected search command, the server's
    // answer and the UID set the client then fetches.
    void searchForms_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<QByteArray>("caps");
        QTest::addColumn<QByteArray>("search");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("set");
        // "* SEARCH 9 4 9" is unsorted and repeats 9; the client fetches the sorted, deduplicated
        // set 4,9.
        QTest::newRow("the last 30 days")
            << 30 << LoggedInCaps << searchSince(30) << QByteArray("* SEARCH 9 4 9") << QByteArray("4,9");
        // ScreenDays 0 drops SINCE, so the whole folder is searched for undeleted messages.
        QTest::newRow("the whole folder") << 0 << LoggedInCaps << QByteArray("UID SEARCH UNDELETED")
                                          << QByteArray("* SEARCH 4") << QByteArray("4");
        // When ESEARCH is known and the whole folder is asked for, the search asks for RETURN
        // (ALL), and the answer's set 4,7:9 is fetched in that form.
        QTest::newRow("ESEARCH") << 0 << LoggedInCaps + " ESEARCH"
                                 << QByteArray("UID SEARCH RETURN (ALL) UNDELETED")
                                 << QByteArray("* ESEARCH (TAG \"A3\") UID ALL 4,7:9") << QByteArray("4,7:9");
        // Behind the login its capabilities are not known yet: a search
        // bounded by days does without ESEARCH.
        QTest::newRow("ESEARCH told by the login, 7 days")
            << 7 << LoggedInCaps + " ESEARCH" << searchSince(7) << QByteArray("* SEARCH 4 7 8 9")
            << QByteArray("4,7:9");
    }
    // The search is pipelined with EXAMINE, and the header FETCH must name exactly the row's set.
    void searchForms()
    {
        QFETCH(int, days);
        QFETCH(QByteArray, caps);
        QFETCH(QByteArray, search);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, set);
        Run r;
        r.client.ScreenDays = days;
        Script s = login(caps) + Script{F::C("EXAMINE \"INBOX\""), F::C(search)} + opened(20, 1) +
                   Script{F::S(answer), F::S("$ OK"), F::C("UID FETCH " + set + " " + HeaderItems),
                          F::C("LOGOUT"), F::S("$ OK")} +
                   logoutAnswer();
        r.server.addSession(s);
        QCOMPARE(r.fetch(), Pop3Outcome::success());
        QCOMPARE(r.server.problem(), QString());
    }

    // Asked to, the listing also lists the account's folders in the search's
    // round trip; a refused LIST leaves the list empty and the check good.
    void listingAlsoListsTheFoldersWhenAsked_data()
    {
        QTest::addColumn<Script>("answer");
        QTest::addColumn<QStringList>("folders");
        // The expected list puts INBOX first, leaves out the \Noselect Archive, shows the modified
        // UTF-7 name in decoded form and orders the rest regardless of case.
        QTest::newRow("listed") << Script{F::S("* LIST (\\HasNoChildren) \"/\" Spam"),
                                          F::S("* LIST (\\HasNoChildren) \"/\" INBOX"),
                                          F::S("* LIST (\\Noselect \\HasChildren) \"/\" Archive"),
                                          F::S("* LIST (\\HasNoChildren) \"/\" \"Archive/Entw&APw-rfe\""),
                                          F::S("* LIST (\\HasNoChildren) \"/\" archive-old"),
                                          F::S("$ OK List completed")}
                                << QStringList{"INBOX", "archive-old", "Archive/Entwürfe", "Spam"};
        QTest::newRow("refused") << Script{F::S("$ NO Not now")} << QStringList();
    }
    // LIST "" "*" travels in the same pipeline as EXAMINE and the search, so the round trips stay
    // at 2.
    void listingAlsoListsTheFoldersWhenAsked()
    {
        QFETCH(Script, answer);
        QFETCH(QStringList, folders);
        Run r;
        r.client.ListFolders = true;
        r.server.addSession(
            login() + Script{F::C("EXAMINE \"INBOX\""), F::C(searchSince()), F::C("LIST \"\" \"*\"")} +
            opened(3, 1) + Script{F::S("* SEARCH 2"), F::S("$ OK")} + answer + headersAndLogout("2", {2}));
        QCOMPARE(r.fetch(), Pop3Outcome::success());
        QCOMPARE(r.server.problem(), QString());
        QCOMPARE(r.client.RemoteInfo().count(), 1);
        QCOMPARE(r.client.folders(), folders);
        QCOMPARE(r.server.turns(), 2);
    }

    void secondListingFetchesOnlyTheNewHeaders_data()
    {
        QTest::addColumn<bool>("sameValidity");
        QTest::newRow("same UIDVALIDITY: cached headers, fresh flags") << true;
        QTest::newRow("new UIDVALIDITY: every header again") << false;
    }
    // Three sessions: a first listing, a second under the same or a new UIDVALIDITY, and a third
    // after the cache is removed.
    void secondListingFetchesOnlyTheNewHeaders()
    {
        QFETCH(bool, sameValidity);
        Run r;
        r.server.addSession(login() + examineAndSearch({1, 2}, 2, 42) + headersAndLogout("1:2", {1, 2}));
        Script again = login() + examineAndSearch({1, 2, 3}, 3, sameValidity ? 42 : 43);
        // Under the same UIDVALIDITY, cached UIDs 1:2 only need fresh flags, and only the new UID
        // 3 needs its header; all three commands are pipelined.
        if (sameValidity) {
            again << F::C("UID FETCH 1:2 " + FlagItems) << F::C("UID FETCH 3 " + HeaderItems)
                  << F::C("LOGOUT") << F::quiet() << F::Raw(fetchData(1, 1, "\\Seen"))
                  << F::Raw(fetchData(2, 2, "")) << F::S("$ OK") << F::Raw(fetchData(3, 3, "", header(3)))
                  << F::S("$ OK");
            again += logoutAnswer();
        } else {
            // A new UIDVALIDITY voids the cache, so every header is fetched again, here under the
            // subject "renumbered" so that reuse would show.
            again += headersAndLogout("1:3", {1, 2, 3}, "renumbered");
        }
        r.server.addSession(again);
        // Without a cache every listing fetches every header.
        r.server.addSession(login() + examineAndSearch({1}, 1, 42) + headersAndLogout("1", {1}));
        QVERIFY(r.fetch().ok());
        QVERIFY(r.fetch().ok());
        QCOMPARE(r.server.problem(), QString());
        QCOMPARE(r.client.RemoteInfo().count(), 3);
        // The subject tells whether the header came from the cache ("note 1") or from the refetch
        // ("renumbered").
        QCOMPARE(r.client.RemoteInfo().at(0).rawLines().first(),
                 sameValidity ? QByteArray("Subject: note 1") : QByteArray("Subject: renumbered"));
        // The size, 1000 + uid = 1001, is refreshed in both branches.
        QCOMPARE(r.client.RemoteInfo().at(0).size(), 1001);
        // Only the flags-only fetch reports \Seen for UID 1.
        QCOMPARE(r.client.message(0).seen(), sameValidity);
        QCOMPARE(r.client.RemoteInfo().at(2).rawLines().first(),
                 sameValidity ? QByteArray("Subject: note 3") : QByteArray("Subject: renumbered"));
        // Without a cache the third session expects a full header fetch of UID 1.
        r.client.setHeaderCache(nullptr);
        QVERIFY(r.fetch().ok());
        QCOMPARE(r.server.problem(), QString());
    }

    // 4500 UIDs are fetched in batches of 1000. Four batches go out before any reply; the fifth
    // batch and LOGOUT only follow once the first batch is answered, so at most four are
    // outstanding.
    void largeFolderIsFetchedInBoundedPipelinedBatches()
    {
        Run r;
        r.client.ScreenDays = 0;
        const int count = 4500;
        QList<quint32> uids;
        for (quint32 uid = 1; uid <= count; ++uid)
            uids << uid;
        Script s = login() + examineAndSearch(uids, count, 1, "UID SEARCH UNDELETED");
        auto replies = [&](quint32 from, quint32 to) {
            Script part;
            for (quint32 uid = from; uid <= to; ++uid)
                part << F::Raw(fetchData(int(uid), uid, "", header(uid)));
            return part << F::S("$ OK");
        };
        for (const char *set : {"1:1000", "1001:2000", "2001:3000", "3001:4000"})
            s << F::C("UID FETCH " + QByteArray(set) + " " + HeaderItems);
        s << F::quiet() << replies(1, 1000) << F::C("UID FETCH 4001:4500 " + HeaderItems) << F::C("LOGOUT")
          << F::quiet() << replies(1001, 2000) << replies(2001, 3000) << replies(3001, 4000)
          << replies(4001, 4500);
        r.server.addSession(s + logoutAnswer());
        QCOMPARE(r.fetch(), Pop3Outcome::success());
        QCOMPARE(r.server.problem(), QString());
        QCOMPARE(r.client.RemoteInfo().count(), count);
        const QStringList next = r.events.filter("next");
        QCOMPARE(next.size(), count);
        // Indices count from 0, so 4500 messages end at "next 4499".
        QCOMPARE(next.last(), QStringLiteral("next 4499"));
        QCOMPARE(r.client.RemoteInfo().at(4499).uidl(), QByteArray("4500"));
    }

    // EXPUNGEs, EXISTS, RECENT, an ALERT and stray FETCHes arrive between tagged replies and must
    // be absorbed without losing track of the sequence numbers.
    void untaggedResponsesInTheMiddleOfCommands()
    {
        Run r;
        // "* 2 EXPUNGE" removes UID 2, so UID 3 moves to sequence 2; its flags and its header then
        // arrive as two FETCHes for sequence 2 and are merged.
        Script s = login() + Script{F::C("EXAMINE \"INBOX\""),
                                    F::C(searchSince()),
                                    F::S("* 3 EXISTS"),
                                    F::S("* 1 RECENT"),
                                    F::S("* OK [UIDVALIDITY 8] UIDs valid"),
                                    F::S("* 1 EXPUNGE"),
                                    F::S("$ OK [READ-ONLY] done"),
                                    F::S("* 5 EXISTS"),
                                    F::S("* SEARCH 1 2 3"),
                                    F::S("* 1 FETCH (FLAGS (\\Seen))"),
                                    F::S("$ OK")};
        // Message 2 was expunged meanwhile; message 3's data comes in two parts.
        s << F::C("UID FETCH 1:3 " + HeaderItems) << F::C("LOGOUT") << F::Raw(fetchData(1, 1, "", header(1)))
          << F::S("* 2 EXPUNGE") << F::S("* OK [ALERT] Maintenance tonight")
          << F::S("* 2 FETCH (UID 3 FLAGS ())") << F::S("* 4 EXISTS")
          << F::Raw("* 2 FETCH (UID 3 BODY[HEADER] {18}\r\nSubject: third\r\n\r\n)\r\n") << F::S("$ OK");
        // The literal {18} counts "Subject: third" (14 bytes) plus two CRLFs.
        r.server.addSession(s + logoutAnswer());
        QCOMPARE(r.fetch(), Pop3Outcome::success());
        QCOMPARE(r.server.problem(), QString());
        QCOMPARE(r.client.RemoteInfo().count(), 2);
        QCOMPARE(r.client.RemoteInfo().at(0).uidl(), QByteArray("1"));
        QCOMPARE(r.client.RemoteInfo().at(1).uidl(), QByteArray("3"));
        QCOMPARE(r.client.RemoteInfo().at(1).rawLines(), QList<QByteArray>{"Subject: third"});
        // The last EXISTS, 4, is the count that stands.
        QCOMPARE(r.client.MessageCount(), 4);
        QCOMPARE(r.client.uidValidity(), 8u);
    }

    // Each filler line is 10 + 990 + 2 = 1002 bytes, so 1200 of them give about 1.2 MB of header.
    void oversizedHeaderIsCutLikePop3()
    {
        Run r;
        QByteArray big = header(1);
        const QByteArray filler = "X-Filler: " + QByteArray(990, 'x') + "\r\n";
        for (int k = 0; k < 1200; ++k) // about 1.2 MiB
            big += filler;
        r.server.addSession(login() + examineAndSearch({1, 2}, 2, 1) +
                            Script{F::C("UID FETCH 1:2 " + HeaderItems), F::C("LOGOUT"),
                                   F::Raw(fetchData(1, 1, "", big)), F::Raw(fetchData(2, 2, "", header(2))),
                                   F::S("$ OK")} +
                            logoutAnswer());
        QVERIFY(r.fetch().ok());
        const auto &first = r.client.RemoteInfo().at(0);
        QVERIFY(first.headerTruncated());
        qint64 kept = 0;
        for (const auto &line : first.rawLines())
            kept += line.size();
        // The kept lines stay at or under HeaderLimit and within 1100 bytes of it, so the cut
        // falls close to the limit and loses less than about one filler line.
        QVERIFY(kept <= ImapClient::HeaderLimit && kept > ImapClient::HeaderLimit - 1100);
        // The header is still parsed after the cut, and the second message is unaffected.
        QCOMPARE(first.headers().value(u"Subject"), QStringLiteral("note 1"));
        QVERIFY(!r.client.RemoteInfo().at(1).headerTruncated());
    }

    // Each row ends the session with a NO, BAD or BYE, and the outcome text must name the command
    // it answered.
    void refusalsNameTheCommand_data()
    {
        QTest::addColumn<Script>("steps");
        QTest::addColumn<QString>("text");
        const Script examine{F::C("EXAMINE \"INBOX\""), F::C(searchSince())};
        const Script examined = examine + opened(1, 1) + Script{F::S("* SEARCH 1"), F::S("$ OK")} +
                                Script{F::C("UID FETCH 1 " + HeaderItems), F::C("LOGOUT")};
        // The search behind the failed EXAMINE also gets a BAD, but the reported text is
        // EXAMINE's.
        QTest::newRow("NO to EXAMINE")
            << examine + Script{F::S("$ NO Mailbox doesn't exist: INBOX"), F::S("$ BAD No mailbox selected")}
            << "The server refused EXAMINE: Mailbox doesn't exist: INBOX";
        QTest::newRow("BAD to UID SEARCH")
            << examine + opened(1, 1) + Script{F::S("$ BAD Error in IMAP command: Unknown argument")}
            << "The server refused UID SEARCH: Error in IMAP command: Unknown argument";
        // The response code [SERVERBUG] is dropped from the reported text.
        QTest::newRow("NO to UID FETCH") << examined + Script{F::S("$ NO [SERVERBUG] Internal error")}
                                         << "The server refused UID FETCH: Internal error";
        QTest::newRow("BYE during UID FETCH")
            << examined + Script{F::Raw(fetchData(1, 1, "", header(1))), F::S("* BYE Server shutting down"),
                                 F::closeNow()}
            << "The server ended the session during UID FETCH: Server shutting down";
    }
    // Server refusals are NegativeReply outcomes and raise no error signal.
    void refusalsNameTheCommand()
    {
        QFETCH(Script, steps);
        QFETCH(QString, text);
        Run r;
        r.server.addSession(login() + steps);
        QCOMPARE(r.fetch(), Pop3Outcome::failure(Pop3Outcome::NegativeReply, text));
        QCOMPARE(r.server.problem(), QString());
        QVERIFY(r.events.filter("error").isEmpty());
        QVERIFY(!r.client.Connected());
    }

    // mostRead bounds how much endless data the client may read: the reader's line limit plus 128
    // KiB of slack.
    void badServerBytesEndTheSessionWithTheReadersText_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("mostRead");
        const qint64 line = ImapResponseReader::DefaultMaxLine + 2 * 64 * 1024;
        const Script fetching = login() + examineAndSearch({1}, 1, 1) +
                                Script{F::C("UID FETCH 1 " + HeaderItems), F::C("LOGOUT")};
        QTest::newRow("endless greeting") << Script{F::endless()} << "The server's reply is too long" << line;
        QTest::newRow("endless FETCH line")
            << fetching + Script{F::Raw("* 1 FETCH (UID 1 FLAGS ("), F::endless("\\Seen ")}
            << "The server's reply is too long" << line;
        // A literal announced at 5000000000 bytes is refused on its announcement, before any of it
        // is read.
        QTest::newRow("literal of gigabytes")
            << fetching + Script{F::Raw("* 1 FETCH (UID 1 BODY[HEADER] {5000000000}\r\n"), F::hang()}
            << "The server's reply is too long: it announced 5000000000 bytes at once" << qint64(0);
        // "HELLO there" reads as a tagged response with tag HELLO and no OK, NO or BAD.
        QTest::newRow("garbage")
            << Script{F::S("HELLO there"), F::hang()}
            << "Unexpected reply from the server: a tagged response without OK, NO or BAD" << qint64(0);
    }
    void badServerBytesEndTheSessionWithTheReadersText()
    {
        QFETCH(Script, script);
        QFETCH(QString, text);
        QFETCH(qint64, mostRead);
        Run r;
        r.server.addSession(script);
        QElapsedTimer t;
        t.start();
        // The limit must end the run well inside ten seconds instead of waiting on a timer.
        QCOMPARE(r.fetch(), Pop3Outcome::failure(Pop3Outcome::SocketError, text));
        QVERIFY(t.elapsed() < 10000);
        QVERIFY(r.events.contains("error " + text));
        QVERIFY(!r.client.Connected());
        QVERIFY2(r.server.endlessSent() <= mostRead, qPrintable(QString::number(r.server.endlessSent())));
        QCOMPARE(r.server.problem(), QString());
    }

    // A one-unit timeout with the server silent after EXAMINE must fail as TimeOut without sending
    // LOGOUT.
    void silentServerTimesOut()
    {
        Run r;
        r.client.TimeOut = 1;
        r.server.addSession(login() + Script{F::C("EXAMINE \"INBOX\""), F::hang()});
        QCOMPARE(r.fetch(), Pop3Outcome::failure(Pop3Outcome::TimeOut, "Operation timed out"));
        QVERIFY(r.events.contains("error Operation timed out"));
        QVERIFY(!r.server.clientWrote("LOGOUT"));
    }

    // Abort is called from inside the first message's progress signal.
    void abortDuringTheListingCancelsAfterReturning()
    {
        Run r;
        r.server.addSession(login() + examineAndSearch({1, 2}, 2, 1) +
                            Script{F::C("UID FETCH 1:2 " + HeaderItems), F::C("LOGOUT"),
                                   F::Raw(fetchData(1, 1, "", header(1))), F::hang()});
        QStringList atAbort;
        connect(&r.client, &ImapClient::OnNextInfoUpdated, &r.client, [&](int) {
            r.client.Abort();
            atAbort = r.events;
        });
        QCOMPARE(r.fetch(), Pop3Outcome::failure(Pop3Outcome::Canceled, "Operation has been canceled"));
        QVERIFY(atAbort.contains("cancel"));
        // "cancel" is emitted while Abort runs, but the failure and its error signal come only
        // after Abort has returned.
        QVERIFY(atAbort.filter("error").isEmpty()); // the failure comes after Abort returns
        QVERIFY(r.events.contains("error Operation has been canceled"));
        QVERIFY(!r.client.Connected());
    }

    // With KeepConnected, the second listing runs in the same session with no new login; only a
    // flags fetch is needed for the cached UID 1.
    void keptSessionIsReusedAndLoggedOutOnDisconnect()
    {
        Run r;
        r.client.KeepConnected = true;
        r.server.addSession(
            login() + examineAndSearch({1}, 1, 1) +
            Script{F::C("UID FETCH 1 " + HeaderItems), F::quiet(), F::Raw(fetchData(1, 1, "", header(1))),
                   F::S("$ OK")} +
            examineAndSearch({1}, 1, 1) +
            Script{F::C("UID FETCH 1 " + FlagItems), F::Raw(fetchData(1, 1, "\\Seen")), F::S("$ OK")} +
            logout());
        QVERIFY(r.fetch().ok());
        QVERIFY(r.client.Connected());
        QVERIFY(r.fetch().ok());
        QCOMPARE(r.server.sessionsOpened(), 1);
        QVERIFY(r.client.message(0).seen());
        QSignalSpy done(&r.client, &ImapClient::finished);
        // Disconnect sends LOGOUT and finishes with the Disconnect operation, using up the rest of
        // the script.
        r.client.Disconnect();
        QVERIFY(done.wait());
        QCOMPARE(done.first().at(0).value<ImapClient::Operation>(), ImapClient::Operation::Disconnect);
        QVERIFY(!r.client.Connected());
        QVERIFY(r.server.scriptsDone());
        QCOMPARE(r.server.problem(), QString());
    }

    // The server's BYE on the idle kept session drops the connection; the next fetch opens a new
    // session without raising any error.
    void keptSessionEndedByTheServerIsReplacedQuietly()
    {
        Run r;
        r.client.KeepConnected = true;
        r.server.addSession(login() + examineAndSearch({}, 0, 1) +
                            Script{F::S("* BYE Autologout; idle too long")});
        r.server.addSession(login() + examineAndSearch({}, 0, 1) + Script{F::hang()});
        QVERIFY(r.fetch().ok());
        QTRY_VERIFY(!r.client.Connected());
        QVERIFY(r.fetch().ok());
        QCOMPARE(r.server.sessionsOpened(), 2);
        QVERIFY(r.events.filter("error").isEmpty());
        QCOMPARE(r.server.problem(), QString());
    }

    // Columns: the set text, whether it parses, its three highest UIDs, and whether it expands
    // within 10 UIDs.
    void uidSetsAreReadWithoutExpandingMoreThanAsked_data()
    {
        QTest::addColumn<QByteArray>("set");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QList<quint32>>("highestThree");
        QTest::addColumn<bool>("expandsInTen");
        // Four UIDs in all; highest returns the top three in ascending order.
        QTest::newRow("ranges and singles")
            << QByteArray("2,10:11,4") << true << QList<quint32>{4, 10, 11} << true;
        // A backwards range reads as 5..9. Expansion within 10 fails here although the union holds
        // only eight UIDs; the ranges' own sizes add up to 5 + 6 = 11.
        QTest::newRow("overlapping, backwards")
            << QByteArray("9:5,7:12") << true << QList<quint32>{10, 11, 12} << false;
        // The full 32-bit range parses, and its highest three are found without expanding it.
        QTest::newRow("every UID there is") << QByteArray("1:4294967295") << true
                                            << QList<quint32>{4294967293u, 4294967294u, 4294967295u} << false;
        // UID 0, "*", values past 32 bits and empty parts are all invalid.
        QTest::newRow("UID 0") << QByteArray("0:3") << false << QList<quint32>() << false;
        QTest::newRow("star") << QByteArray("5:*") << false << QList<quint32>() << false;
        QTest::newRow("too large") << QByteArray("4294967296") << false << QList<quint32>() << false;
        QTest::newRow("empty part") << QByteArray("1,,2") << false << QList<quint32>() << false;
    }
    void uidSetsAreReadWithoutExpandingMoreThanAsked()
    {
        QFETCH(QByteArray, set);
        QFETCH(bool, valid);
        QFETCH(QList<quint32>, highestThree);
        QFETCH(bool, expandsInTen);
        const auto ranges = ImapUidSet::ranges(set);
        QCOMPARE(ranges.has_value(), valid);
        if (!valid)
            return;
        QCOMPARE(ImapUidSet::highest(*ranges, 3), highestThree);
        QCOMPARE(ImapUidSet::expand(*ranges, 10).has_value(), expandsInTen);
        // format joins runs into ranges: 1,2,3 becomes 1:3 and 7,8 becomes 7:8.
        QCOMPARE(ImapUidSet::format({1, 2, 3, 5, 7, 8}), QByteArray("1:3,5,7:8"));
    }

    // Each row holds a setting the client must reject before it opens any connection.
    void missingSettingsFailBeforeConnecting_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("no server") << " "
                                   << "bob"
                                   << "secret";
        // 99999 is above the largest TCP port, 65535.
        QTest::newRow("bad port") << "mail.example.com:99999"
                                  << "bob"
                                  << "secret";
        QTest::newRow("no user") << "mail.example.com"
                                 << " "
                                 << "secret";
        QTest::newRow("no password") << "mail.example.com"
                                     << "bob"
                                     << "";
        // A password with CR LF in it is refused outright, so no second command line can be formed
        // from it.
        QTest::newRow("line break in password") << "mail.example.com"
                                                << "bob"
                                                << "x\r\nA9 DELETE INBOX";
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
        // The only event is the error signal; no open or closing is logged.
        QCOMPARE(r.events, QStringList{"error " + outcome.text});
        QCOMPARE(r.server.sessionsOpened(), 0);
    }
};

// The tests need an event loop for the signals and sockets but no GUI; the moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestImapClient)
#include "tst_imap_client.moc"
