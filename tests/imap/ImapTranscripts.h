#pragma once

#include "FakeImapServer.h"
#include "imap/ImapClient.h"
#include "imap/ImapListing.h"

#include <QSignalSpy>
#include <QStringList>
#include <QTest>

// How a failed comparison of outcomes shows them.
inline char *toString(const Pop3Outcome &outcome)
{
    return QTest::toString(QStringLiteral("%1: %2").arg(int(outcome.kind)).arg(outcome.text));
}

// The pieces IMAP client transcripts are built from, and a client wired to
// a scripted server that logs its events.
namespace ImapTranscripts {

using Script = FakeImapServer::Script;
using F = FakeImapServer;

// "\0bob\0secret" in base64: AUTHENTICATE PLAIN's answer.
inline const QByteArray PlainResponse = "AGJvYgBzZWNyZXQ=";
inline const QByteArray LoggedInCaps = "IMAP4rev1 MOVE UIDPLUS SPECIAL-USE";
inline const QByteArray HeaderItems = "(UID FLAGS RFC822.SIZE INTERNALDATE BODY.PEEK[HEADER])";
inline const QByteArray FlagItems = "(UID FLAGS RFC822.SIZE INTERNALDATE)";

inline QByteArray header(quint32 n, const QByteArray &subject = {})
{
    return "Subject: " + (subject.isEmpty() ? "note " + QByteArray::number(n) : subject) +
           "\r\nFrom: Ann <ann@example.com>\r\nMessage-ID: <" + QByteArray::number(n) +
           "@example.com>\r\nDate: Fri, 5 Jun 2026 10:00:00 +0200\r\n";
}

inline QByteArray since(int days = 30)
{
    return ImapListing::searchDate(QDate::currentDate().addDays(-days));
}

inline QByteArray searchSince(int days = 30)
{
    return "UID SEARCH SINCE " + since(days) + " UNDELETED";
}

// Greeting, AUTHENTICATE PLAIN with its answer inline, and the OK that
// tells what the logged-in session may do.
inline Script login(const QByteArray &caps = LoggedInCaps)
{
    return {F::S("* OK [CAPABILITY IMAP4rev1 AUTH=PLAIN SASL-IR] ready"),
            F::C("AUTHENTICATE PLAIN " + PlainResponse), F::S("$ OK [CAPABILITY " + caps + "] Logged in")};
}

// The answer to EXAMINE or SELECT: the folder's size and UIDVALIDITY.
inline Script opened(int exists, quint32 validity, bool readWrite = false)
{
    return {F::S("* FLAGS (\\Answered \\Flagged \\Deleted \\Seen \\Draft)"),
            F::S("* " + QByteArray::number(exists) + " EXISTS"),
            F::S("* OK [UIDVALIDITY " + QByteArray::number(validity) + "] UIDs valid"),
            F::S(readWrite ? "$ OK [READ-WRITE] Select completed" : "$ OK [READ-ONLY] Examine completed")};
}

// EXAMINE and the search pipelined behind it, both answered.
inline Script examineAndSearch(const QList<quint32> &found, int exists, quint32 validity,
                               const QByteArray &search = searchSince())
{
    Script s{F::C("EXAMINE \"INBOX\""), F::C(search), F::quiet()};
    s += opened(exists, validity);
    QByteArray line = "* SEARCH";
    for (quint32 uid : found)
        line += ' ' + QByteArray::number(uid);
    s << F::S(line) << F::S("$ OK Search completed");
    return s;
}

// One message's FETCH data: UID, flags, size (1000 + uid) and date, and its
// header section as a literal when one is given.
inline QByteArray fetchData(int seq, quint32 uid, const QByteArray &flags, const QByteArray &head = {})
{
    QByteArray d = "* " + QByteArray::number(seq) + " FETCH (UID " + QByteArray::number(uid) + " FLAGS (" +
                   flags + ") RFC822.SIZE " + QByteArray::number(1000 + uid) +
                   " INTERNALDATE \"05-Jun-2026 10:00:00 +0200\"";
    if (!head.isNull()) {
        const QByteArray section = head + "\r\n";
        d += " BODY[HEADER] {" + QByteArray::number(section.size()) + "}\r\n" + section;
    }
    return d + ")\r\n";
}

inline QByteArray bodyData(int seq, quint32 uid, const QByteArray &message)
{
    return "* " + QByteArray::number(seq) + " FETCH (UID " + QByteArray::number(uid) + " BODY[] {" +
           QByteArray::number(message.size()) + "}\r\n" + message + ")\r\n";
}

inline Script logoutAnswer()
{
    return {F::S("* BYE Logging out"), F::S("$ OK Logout completed")};
}

inline Script logout()
{
    return Script{F::C("LOGOUT")} + logoutAnswer();
}

// The headers of messages 1..n by their UIDs (`set` as the client writes
// it), with the LOGOUT that travels behind them.
inline Script headersAndLogout(const QByteArray &set, const QList<quint32> &uids,
                               const QByteArray &subject = {})
{
    Script s{F::C("UID FETCH " + set + " " + HeaderItems), F::C("LOGOUT"), F::quiet()};
    for (qsizetype k = 0; k < uids.size(); ++k)
        s << F::Raw(fetchData(int(k + 1), uids[k], "", header(uids[k], subject)));
    s << F::S("$ OK Fetch completed");
    return s + logoutAnswer();
}

// A client on a scripted server, with an event log and a keeper that keeps
// every copy unless told otherwise.
struct Run
{
    FakeImapServer server;
    ImapClient client;
    Pop3HeaderCache cache;
    QStringList events;
    QList<Pop3Copy> kept;
    QHash<int, QString> refuse; // the keeper's problem with an item
    int keeperCalls = 0;

    Run()
    {
        client.Server = QStringLiteral("mail.example.com");
        client.UserName = QStringLiteral("bob");
        client.Password = QStringLiteral("secret");
        client.TimeOut = 5;
        client.setHeaderCache(&cache);
        client.setSocketFactory([this] { return server.makeSocket(); });
        client.setKeeper([this](const QList<Pop3Copy> &copies, Pop3KeptDone done) {
            ++keeperCalls;
            QStringList problems;
            for (const Pop3Copy &copy : copies) {
                problems << refuse.value(copy.item);
                if (!refuse.contains(copy.item))
                    kept << copy;
            }
            done(problems);
        });
        auto log = [this](const QString &e) { events << e; };
        auto n = [](int i) { return QString::number(i); };
        QObject::connect(&client, &ImapClient::OnOpen, [log] { log("open"); });
        QObject::connect(&client, &ImapClient::OnUpdatingInfo, [log] { log("updating"); });
        QObject::connect(&client, &ImapClient::OnNextInfoUpdated, [log, n](int i) { log("next " + n(i)); });
        QObject::connect(&client, &ImapClient::OnClosing, [log] { log("closing"); });
        QObject::connect(&client, &ImapClient::OnClosed, [log] { log("closed"); });
        QObject::connect(&client, &ImapClient::OnInfoUpdated, [log] { log("info"); });
        QObject::connect(&client, &ImapClient::OnTransferringData, [log] { log("transferring"); });
        QObject::connect(&client, &ImapClient::OnRetrieving, [log, n](int i) { log("retrieving " + n(i)); });
        QObject::connect(&client, &ImapClient::OnUserMessageSave,
                         [log, n](int i, const QByteArray &) { log("save " + n(i)); });
        QObject::connect(&client, &ImapClient::OnRetrieved, [log, n](int i) { log("retrieved " + n(i)); });
        QObject::connect(&client, &ImapClient::OnDeleting, [log, n](int i) { log("deleting " + n(i)); });
        QObject::connect(&client, &ImapClient::OnNotKept,
                         [log, n](int i, const QString &why) { log("not kept " + n(i) + ": " + why); });
        QObject::connect(&client, &ImapClient::OnDataTransfered, [log] { log("transfered"); });
        QObject::connect(&client, &ImapClient::OnCancel, [log] { log("cancel"); });
        QObject::connect(&client, &ImapClient::OnError, [log](const QString &m) { log("error " + m); });
        QObject::connect(
            &client, &ImapClient::moved, [log, n](int i, const QString &folder, quint32 v, quint32 uid) {
                log("moved " + n(i) + " " + folder + " " + QString::number(v) + " " + QString::number(uid));
            });
    }

    Pop3Outcome wait()
    {
        QSignalSpy done(&client, &ImapClient::finished);
        if (!done.wait(20000))
            return Pop3Outcome::failure(Pop3Outcome::SocketError, QStringLiteral("test: no end"));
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

} // namespace ImapTranscripts
