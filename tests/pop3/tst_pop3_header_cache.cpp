// The header cache on disk: a new process re-checking a mailbox fetches the
// headers of new messages only, and every doubt (a changed size, a repeated
// or missing UIDL, a damaged file) costs a fetch, never a wrong header.
#include "DovecotServer.h"
#include "FakePop3Server.h"
#include "pop3/Pop3HeaderCacheFile.h"
#include "pop3/TmsRemotePOP.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using Script = FakePop3Server::Script;
using F = FakePop3Server;

namespace {

// One mailbox entry as the fake server lists it: its UIDL and the size LIST reports.
struct Message
{
    QByteArray uidl;
    qint64 size;
};
using Mailbox = QList<Message>;

QByteArray header(const QByteArray &subject)
{
    return "Subject: " + subject + "\r\nFrom: Ann <ann@example.com>\r\n";
}

// One whole session without STLS: login, LIST, UIDL (refused when `uidl` is
// false), a TOP for each message number in `tops`, whose header's subject is
// `tag` and the message's UIDL (or number), and QUIT.
Script session(const Mailbox &box, bool pipelining, const QList<int> &tops, const QByteArray &tag,
               bool uidl = true)
{
    // With pipelining, CAPA advertises PIPELINING and UIDL. Otherwise CAPA is refused, so the
    // client must send one command at a time.
    Script s{F::S("+OK ready"), F::C("CAPA")};
    if (pipelining)
        s << F::S("+OK") << F::S("PIPELINING") << F::S("UIDL") << F::S(".");
    else
        s << F::S("-ERR unknown command");
    // STAT reports the message count with a fixed total of 1000 bytes.
    s << F::C("USER bob") << F::S("+OK") << F::C("PASS secret") << F::S("+OK") << F::C("STAT")
      << F::S("+OK " + QByteArray::number(box.size()) + " 1000") << F::C("LIST") << F::S("+OK");
    for (int n = 1; n <= box.size(); ++n)
        s << F::S(QByteArray::number(n) + ' ' + QByteArray::number(box.at(n - 1).size));
    s << F::S(".") << F::C("UIDL");
    if (uidl) {
        s << F::S("+OK");
        for (int n = 1; n <= box.size(); ++n)
            s << F::S(QByteArray::number(n) + ' ' + box.at(n - 1).uidl);
        s << F::S(".");
    } else {
        s << F::S("-ERR no UIDL here");
    }
    for (int n : tops) {
        // When UIDL is refused, the subject carries the message number instead, matching how the
        // test builds its expected subjects.
        const QByteArray id = uidl ? box.at(n - 1).uidl : QByteArray::number(n);
        // "TOP n 1" returns the header, a blank line and one body line, ended by a lone dot.
        s << F::C("TOP " + QByteArray::number(n) + " 1") << F::S("+OK")
          << F::Raw(header(tag + ' ' + id) + "\r\nfirst body line\r\n.\r\n");
    }
    return s << F::C("QUIT") << F::S("+OK bye");
}

// Message numbers 1 to size, the TOPs a full fetch sends.
QList<int> allOf(const Mailbox &box)
{
    QList<int> n;
    for (int k = 1; k <= box.size(); ++k)
        n << k;
    return n;
}

// Spies before waiting. After 20 s it returns a SocketError outcome, otherwise the outcome carried
// by the first finished signal.
Pop3Outcome waitFor(TmsRemotePOP &client)
{
    QSignalSpy done(&client, &TmsRemotePOP::finished);
    if (!done.wait(20000))
        return Pop3Outcome::failure(Pop3Outcome::SocketError, QStringLiteral("test: no end"));
    return done.first().at(1).value<Pop3Outcome>();
}

QStringList subjects(const TmsRemotePOP &client)
{
    QStringList out;
    for (const auto &item : client.RemoteInfo().items())
        out << item.headers().value(u"Subject");
    return out;
}

// Permission bits of path from stat, for example 0700, or -1 when stat fails.
int mode(const QString &path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// What a new process has: an empty memory, the data folder's cache.
struct Process
{
    Pop3HeaderCache cache;
    FakePop3Server server;
    TmsRemotePOP client;

    explicit Process(const QString &folder)
    {
        // Only the folder is shared between processes. The cache's memory starts empty.
        cache.setFolder(folder);
        client.Server = QStringLiteral("mail.example.com");
        client.UserName = QStringLiteral("bob");
        client.Password = QStringLiteral("secret");
        client.TimeOut = 5;
        client.setHeaderCache(&cache);
        // Every connection goes to the scripted fake server. Server, port 110 and user still form
        // the cache key.
        client.setSocketFactory([this] { return server.makeSocket(); });
    }
    // The script is queued before FetchHeaders so the first connection finds it.
    Pop3Outcome fetch(Script script)
    {
        server.addSession(std::move(script));
        client.FetchHeaders();
        return waitFor(client);
    }
    // Counts "TOP " in everything the client wrote, so each header fetch counts once.
    int topsSent() const { return int(server.allWritten().count("TOP ")); }
};

// The key of the mailbox Process talks to, which names the cache file these tests inspect.
const QString ScriptedMailbox = Pop3HeaderCache::key(QStringLiteral("mail.example.com"), 110, "bob");

} // namespace

class TestPop3HeaderCache : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString folder() const { return m_dir.filePath(QStringLiteral("header-cache")); }
    QString scriptedFile() const { return Pop3HeaderCacheFile::path(folder(), ScriptedMailbox); }

private Q_SLOTS:
    // Removing the folder makes each test and data row start without a cache file.
    void cleanup() { QDir(folder()).removeRecursively(); }

    // Every mailbox is compared with the first check's uid1 to uid3 (sizes 101 to 103). In "gone
    // and new", uid3 is kept and uid6 at number 2 is fetched, leaving uid3 and uid6 kept. In
    // "changed size", uid2 grows to 999, so it is fetched again and stored with the new size. A
    // repeated or missing UIDL fetches every header and keeps nothing. A damaged file fetches
    // everything and is written again with all three.
    void recheckByANewProcessFetchesOnlyWhatItHasNotSeen_data()
    {
        QTest::addColumn<bool>("pipelining");
        QTest::addColumn<Mailbox>("now");     // the mailbox at the re-check
        QTest::addColumn<bool>("uidl");       // the server answers UIDL
        QTest::addColumn<bool>("damage");     // the cache file is damaged before it
        QTest::addColumn<QList<int>>("tops"); // what the re-check must fetch
        QTest::addColumn<QByteArrayList>("kept");
        const Message m1{"uid1", 101}, m2{"uid2", 102}, m3{"uid3", 103};
        for (bool piped : {false, true}) {
            auto row = [piped](const char *name) -> QTestData & {
                // Each row name gets ", pipelined" appended for the pipelined variant.
                return QTest::newRow(qPrintable(QString::fromLatin1(name) + (piped ? ", pipelined" : "")))
                       << piped;
            };
            row("unchanged") << Mailbox{m1, m2, m3} << true << false << QList<int>{}
                             << QByteArrayList{"uid1", "uid2", "uid3"};
            row("new") << Mailbox{m1, m2, m3, {"uid4", 104}, {"uid5", 105}} << true << false
                       << QList<int>{4, 5} << QByteArrayList{"uid1", "uid2", "uid3", "uid4", "uid5"};
            row("gone") << Mailbox{m2, m3} << true << false << QList<int>{} << QByteArrayList{"uid2", "uid3"};
            row("gone and new") << Mailbox{m3, {"uid6", 106}} << true << false << QList<int>{2}
                                << QByteArrayList{"uid3", "uid6"};
            row("changed size") << Mailbox{m1, {"uid2", 999}, m3} << true << false << QList<int>{2}
                                << QByteArrayList{"uid1", "uid2", "uid3"};
            row("repeated UIDL") << Mailbox{m1, {"uid1", 102}, m3} << true << false << QList<int>{1, 2, 3}
                                 << QByteArrayList{};
            row("no UIDL") << Mailbox{m1, m2, m3} << false << false << QList<int>{1, 2, 3}
                           << QByteArrayList{};
            row("damaged cache file") << Mailbox{m1, m2, m3} << true << true << QList<int>{1, 2, 3}
                                      << QByteArrayList{"uid1", "uid2", "uid3"};
        }
    }
    void recheckByANewProcessFetchesOnlyWhatItHasNotSeen()
    {
        QFETCH(bool, pipelining);
        QFETCH(Mailbox, now);
        QFETCH(bool, uidl);
        QFETCH(bool, damage);
        QFETCH(QList<int>, tops);
        QFETCH(QByteArrayList, kept);
        const Mailbox before{{"uid1", 101}, {"uid2", 102}, {"uid3", 103}};
        {
            // The first process fetches all three headers and ends with the block, as a process
            // would exit before the next one starts.
            Process first(folder());
            QCOMPARE(first.fetch(session(before, pipelining, allOf(before), "first")),
                     Pop3Outcome::success());
            QCOMPARE(first.topsSent(), 3);
        }
        // Flips bit 0x20 of the middle byte. peek does not move the position, so write replaces
        // that same byte, and ReadWrite keeps the rest of the file.
        if (damage) {
            QFile file(scriptedFile());
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.seek(file.size() / 2);
            const char byte = file.peek(1).at(0);
            file.write(QByteArray(1, char(byte ^ 0x20)));
        }

        Process again(folder());
        QCOMPARE(again.fetch(session(now, pipelining, tops, "again", uidl)), Pop3Outcome::success());
        // An empty problem means the client sent exactly the scripted commands in order.
        QCOMPARE(again.server.problem(), QString());
        QCOMPARE(again.topsSent(), tops.size());
        // Every message shows its own header: kept ones the first fetch's,
        // the others the one fetched now.
        QStringList expected;
        for (int n = 1; n <= now.size(); ++n) {
            const QByteArray id = uidl ? now.at(n - 1).uidl : QByteArray::number(n);
            expected << QString::fromLatin1((tops.contains(n) ? "again " : "first ") + id);
        }
        QCOMPARE(subjects(again.client), expected);

        const auto listing = Pop3HeaderCacheFile::read(scriptedFile(), ScriptedMailbox);
        QByteArrayList keys = listing.keys();
        // Sorted so the comparison does not depend on the listing's key order.
        std::sort(keys.begin(), keys.end());
        QCOMPARE(keys, kept);
        // The file exists only while something is kept. Rows that keep nothing leave no file.
        QCOMPARE(QFileInfo::exists(scriptedFile()), !kept.isEmpty());
        // Kept entries carry the current size, so the "changed size" row stores uid2 as 999.
        for (const Message &m : now)
            if (listing.contains(m.uidl))
                QCOMPARE(listing.value(m.uidl).size, m.size);
    }

    void cacheFileAndFolderAreTheUsersAlone()
    {
        // A folder someone opened up is closed again.
        QVERIFY(QDir().mkpath(folder()));
        // Pre-creates the folder as 0755 (group and others may read and enter) to check that a
        // fetch tightens it.
        QVERIFY(QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                    QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                    QFile::ExeOther));
        const Mailbox box{{"uid1", 101}};
        Process p(folder());
        QVERIFY(p.fetch(session(box, false, {1}, "first")).ok());
        QCOMPARE(mode(folder()), 0700);
        QCOMPARE(mode(scriptedFile()), 0600);
        // Neither server nor user name reaches the file's name.
        QVERIFY(!scriptedFile().contains("bob") && !scriptedFile().contains("example"));
        // Exactly one file, hidden ones included, so nothing written beside the cache file was
        // left behind.
        QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary left
    }

    void filesOfMailboxesNoLongerCheckedGo()
    {
        const Mailbox box{{"uid1", 101}};
        // A temporary Process: it fetches, writes the cache file and is destroyed at the end of
        // the statement.
        Process(folder()).fetch(session(box, false, {1}, "first"));
        const QString gone =
            Pop3HeaderCacheFile::path(folder(), QStringLiteral("old.example.com:110 someone"));
        const QString recent =
            Pop3HeaderCacheFile::path(folder(), QStringLiteral("new.example.com:110 other"));
        // One day past UnusedDays, so any age rule based on UnusedDays counts these files as
        // unused.
        const QDateTime longAgo = QDateTime::currentDateTimeUtc().addDays(-Pop3HeaderCache::UnusedDays - 1);
        // Opening ReadWrite creates the two other files empty. gone and the scripted file are
        // backdated, while recent keeps the current time.
        for (const QString &path : {gone, recent, scriptedFile()}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            if (path != recent)
                QVERIFY(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
        }

        // An unchanged mailbox checked by a new process: its own file is in
        // use however old it was, another account's old file goes.
        Process p(folder());
        QVERIFY(p.fetch(session(box, true, {}, "again")).ok());
        QCOMPARE(p.topsSent(), 0);
        QVERIFY(!QFileInfo::exists(gone));
        QVERIFY(QFileInfo::exists(recent));
        // The scripted file was rewritten or touched during the check, so its time moved far past
        // longAgo.
        QVERIFY(QFileInfo(scriptedFile()).lastModified() > longAgo.addDays(1));
    }

    void damagedCacheFileReadsAsEmpty_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("cut short") << "cut";
        QTest::newRow("one byte changed") << "flip";
        QTest::newRow("empty") << "empty";
        QTest::newRow("not a cache file") << "text";
        QTest::newRow("another mailbox's file") << "other";
        QTest::newRow("larger than any cache") << "huge";
    }
    // The listing is written under ScriptedMailbox or, for "other", under eve's key at the same
    // path. Reading it as bob's mailbox must then yield nothing.
    void damagedCacheFileReadsAsEmpty()
    {
        QFETCH(QString, damage);
        const QString path = scriptedFile();
        Pop3HeaderCache::Listing listing;
        listing.insert("uid1", {{"Subject: one", "From: a@example.com"}, false, 101});
        listing.insert("uid2", {{"Subject: two"}, true, 102});
        const QString written =
            damage == u"other" ? Pop3HeaderCache::key("mail.example.com", 110, "eve") : ScriptedMailbox;
        QVERIFY(Pop3HeaderCacheFile::write(path, written, listing));
        // The intact file reads back both entries under the key it was written with.
        QCOMPARE(Pop3HeaderCacheFile::read(path, written).size(), 2); // the intact file

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QByteArray bytes = file.readAll();
        if (damage == u"cut") {
            QVERIFY(file.resize(bytes.size() - 40));
        } else if (damage == u"flip") {
            // Flips the lowest bit of the byte a third of the way in.
            file.seek(bytes.size() / 3);
            file.write(QByteArray(1, char(bytes.at(bytes.size() / 3) ^ 1)));
        } else if (damage == u"empty") {
            QVERIFY(file.resize(0));
        } else if (damage == u"text") {
            QVERIFY(file.resize(0));
            file.write(QByteArray(200, 'x'));
        } else if (damage == u"huge") {
            QVERIFY(file.resize(Pop3HeaderCacheFile::MaxFileBytes + 1)); // sparse: costs no disk
        }
        file.close();
        // Every kind of damage, including a wrong key, reads as an empty listing rather than
        // failing.
        QVERIFY(Pop3HeaderCacheFile::read(path, ScriptedMailbox).isEmpty());
    }

    void mailboxBeyondTheBoundsKeepsItsFirstMessages_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QList<int>>("tops");
        // The cost of uid1's entry as the first fetch stores it.
        const qint64 one =
            Pop3HeaderCache::cost("uid1", {{"Subject: first uid1", "From: Ann <ann@example.com>"}});
        // Two entries are allowed within the full byte limit, so uid1 and uid2 are kept and the
        // re-check fetches only 3. In the next row, one + 1 bytes fit only uid1, so 2 and 3 are
        // fetched.
        QTest::newRow("two messages") << Pop3HeaderCache::MaxBytes << 2 << QList<int>{3};
        QTest::newRow("bytes of one message") << one + 1 << 100 << QList<int>{2, 3};
    }
    void mailboxBeyondTheBoundsKeepsItsFirstMessages()
    {
        QFETCH(qint64, bytes);
        QFETCH(int, entries);
        QFETCH(QList<int>, tops);
        const Mailbox box{{"uid1", 101}, {"uid2", 102}, {"uid3", 103}};
        {
            Process first(folder());
            // Both processes get the same limits, so the second one reads what the first could
            // keep.
            first.cache.setLimits(bytes, entries);
            QVERIFY(first.fetch(session(box, true, allOf(box), "first")).ok());
        }
        Process again(folder());
        again.cache.setLimits(bytes, entries);
        QVERIFY(again.fetch(session(box, true, tops, "again")).ok());
        QCOMPARE(again.server.problem(), QString());
        QCOMPARE(again.topsSent(), tops.size());
    }

    // The same rules against a real server, counted by the TOP commands it
    // served.
    void dovecotRecheckFetchesOnlyNewHeaders()
    {
        DovecotServer server;
        QList<QByteArray> mail;
        for (int n = 1; n <= 5; ++n)
            mail << "From: s" + QByteArray::number(n) + "@example.com\nSubject: message " +
                        QByteArray::number(n) + "\n\nBody " + QByteArray::number(n) + "\n";
        QVERIFY2(server.start(mail), qPrintable(server.errorString()));
        qputenv("VEXILO_CA_FILE", server.certificateFile().toLocal8Bit());
        // Each call builds a fresh cache over the same folder, as a new process would. A failure
        // returns the outcome text as a single item, so the comparison shows it.
        auto check = [&](bool pipelining) {
            Pop3HeaderCache cache;
            cache.setFolder(folder());
            TmsRemotePOP client;
            client.Server = server.address();
            client.UserName = server.user();
            client.Password = server.password();
            client.TimeOut = 10;
            client.setHeaderCache(&cache);
            client.setPipeliningAllowed(pipelining);
            client.FetchHeaders();
            const Pop3Outcome outcome = waitFor(client);
            return outcome.ok() ? subjects(client) : QStringList{outcome.text};
        };
        auto expected = [&] {
            QStringList out;
            for (const QByteArray &m : server.messages())
                out << QString::fromLatin1(m.mid(m.indexOf("Subject: ") + 9).split('\n').first());
            return out;
        };
        QCOMPARE(check(true), expected());
        // Tries until the count matches, since the server may count served TOPs a little later.
        QTRY_COMPARE(server.topsServed(), 5);
        QCOMPARE(check(true), expected()); // unchanged: LIST and UIDL only
        QCOMPARE(check(false), expected());
        // Gives any late count time to arrive before checking that the two unchanged re-checks
        // sent no TOP.
        QTest::qWait(300);
        QCOMPARE(server.topsServed(), 5);

        // Removes the second message and adds two new ones: six messages, two unseen, so seven
        // TOPs in all.
        QVERIFY(server.removeMessage(1));
        server.addMessage("Subject: message 6\n\nBody 6\n");
        server.addMessage("Subject: message 7\n\nBody 7\n");
        QCOMPARE(check(false), expected());
        QTRY_COMPARE(server.topsServed(), 7);
        const QString mailbox =
            Pop3HeaderCache::key(QStringLiteral("127.0.0.1"), server.port(), server.user());
        const QString file = Pop3HeaderCacheFile::path(folder(), mailbox);
        // All six current messages are kept after the mixed re-check.
        QCOMPARE(Pop3HeaderCacheFile::read(file, mailbox).size(), 6);

        // A damaged file costs one full fetch and is written anew.
        QFile damaged(file);
        // Cutting one byte damages the file, so the next check fetches all six headers again (7 +
        // 6 = 13) and writes the file anew.
        QVERIFY(damaged.open(QIODevice::ReadWrite) && damaged.resize(damaged.size() - 1));
        damaged.close();
        QCOMPARE(check(true), expected());
        QTRY_COMPARE(server.topsServed(), 13);
        QCOMPARE(Pop3HeaderCacheFile::read(file, mailbox).size(), 6);
    }

    void dovecotRepeatingUidlsKeepsNothing()
    {
        DovecotServer server;
        server.setUidlFormat(QStringLiteral("%v")); // one UIDL for every message
        QList<QByteArray> mail;
        for (int n = 1; n <= 3; ++n)
            mail << "Subject: message " + QByteArray::number(n) + "\n\nBody\n";
        QVERIFY2(server.start(mail), qPrintable(server.errorString()));
        qputenv("VEXILO_CA_FILE", server.certificateFile().toLocal8Bit());
        // With every UIDL the same, each round fetches all three headers again (3, then 6 in
        // total) and leaves no cache file.
        for (int round = 1; round <= 2; ++round) {
            Pop3HeaderCache cache;
            cache.setFolder(folder());
            TmsRemotePOP client;
            client.Server = server.address();
            client.UserName = server.user();
            client.Password = server.password();
            client.TimeOut = 10;
            client.setHeaderCache(&cache);
            client.FetchHeaders();
            QCOMPARE(waitFor(client), Pop3Outcome::success());
            QCOMPARE(client.RemoteInfo().at(0).uidl(), client.RemoteInfo().at(2).uidl());
            QCOMPARE(subjects(client), QStringList({"message 1", "message 2", "message 3"}));
            QTRY_COMPARE(server.topsServed(), 3 * round);
            QVERIFY(QDir(folder()).entryList(QDir::Files).isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestPop3HeaderCache)
#include "tst_pop3_header_cache.moc"
