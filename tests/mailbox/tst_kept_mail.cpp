/*
 * Exercises KeptMail, which stores copies of deleted messages in a folder with a line-per-entry
 * index, and the MailboxController deletion run that feeds it. Store wraps a KeptMail in a
 * temporary folder whose clock the test sets, so each copy's deletion time and age are exact. Rig
 * builds the full controller on the scripted POP3 client with a KeptMail of its own, then drives a
 * check followed by a delete. The standalone tests cover permissions, newest-first listing,
 * damaged or cut index lines, purging by age, id allocation, failed writes under resource limits,
 * IMAP origins and file names made from subjects.
 */
#include "FakeMailbox.h"

#include "mailbox/KeptMail.h"
#include "mailbox/MailboxController.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <csignal>
#include <memory>

#include <sys/resource.h>

using Kind = Messages::Kind;

namespace {

// Fixed reference instant for Store's clock; keep() ages are counted back from it, and being UTC,
// adding days to it never shifts by a daylight-saving hour.
const QDateTime Start(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);

// Builds a minimal raw message with CRLF line ends: three headers, a blank line and a one-line
// body. Tests compare read() results against this exact byte sequence.
QByteArray mail(const QByteArray &subject, const QByteArray &from = "Ann <ann@example.org>")
{
    return "From: " + from + "\r\nSubject: " + subject +
           "\r\nDate: Mon, 1 Jun 2026 10:00:00 +0000\r\n\r\nHi.\r\n";
}

// Fills the descriptive fields that keep() stores; id, size and the deletion time are left for
// keep() to set. The uidl is derived from the subject, so "second" gives "uid-second", which later
// checks use to prove a field came from that message's own index line.
KeptMessage entry(const QString &subject, int mailbox = 1)
{
    KeptMessage m;
    m.mailbox = mailbox;
    m.server = QStringLiteral("pop.example.org");
    m.user = QStringLiteral("bob");
    m.uidl = QStringLiteral("uid-") + subject;
    m.sender = QStringLiteral("ann@example.org");
    m.realName = QStringLiteral("Ann");
    m.date = QStringLiteral("6/1/2026 10:00:00 AM");
    m.subject = subject;
    return m;
}

// Masks the permissions down to the nine owner, group and other bits, so the comparisons ignore
// QFile's separate ReadUser-style flags, which depend on the running process.
QFile::Permissions ownerBits(const QString &path)
{
    return QFile::permissions(path) &
           (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup |
            QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
}

// A store whose clock the test moves.
struct Store
{
    QTemporaryDir dir;
    QDateTime now = Start;
    // Declared after dir and now, so both exist when it is built, since members initialise in
    // declaration order.
    KeptMail kept{dir.path()};

    Store()
    {
        // KeptMail asks this lambda for the time, and it returns whatever now holds at that
        // moment, so a test moves the clock by assigning now.
        kept.setClock([this] { return now; });
    }

    // Keeps one message with a deletion time of Start minus the given age, then restores now; with
    // ageDays 31 the stored time is 31 days before Start. Returns the id keep() wrote back into m,
    // or -1 when keep() returned an error text.
    qint64 keep(const QByteArray &subject, int ageDays = 0, int ageSeconds = 0)
    {
        const QDateTime saved = now;
        now = Start.addDays(-ageDays).addSecs(-ageSeconds);
        KeptMessage m = entry(QString::fromUtf8(subject));
        const QString error = kept.keep(m, mail(subject));
        now = saved;
        return error.isEmpty() ? m.id : -1;
    }

    // Subjects in list() order, which the tests rely on being newest first.
    QStringList subjects()
    {
        QStringList out;
        for (const KeptMessage &m : kept.list())
            out << m.subject;
        return out;
    }

    QString indexPath() const { return kept.folder() + QStringLiteral("/index.jsonl"); }
};

// The workflows with a scripted client, keeping into a temporary data folder.
struct Rig : WorkflowRig
{
    FakePop3 pop3;
    FakeMarking marking{list};
    FakeUi ui;
    MainState state;
    // Handed to the controller by pointer below; being declared before controller, it is destroyed
    // after it, so the controller never holds a dangling pointer.
    KeptMail kept{dir.path()};
    std::unique_ptr<MailboxController> controller;

    Rig()
    {
        // The account number 3 matches state.currentMailbox, so the controller works on this
        // account.
        markNewStore(store);
        accounts.setAccount(
            {3, QStringLiteral("pop.example.org"), QStringLiteral("bob"), QStringLiteral("pw"), true});
        accounts.saveServerSettings(store);
        log.setPath(dir.filePath(QStringLiteral("log.txt")));
        state.currentMailbox = 3;
        controller = std::make_unique<MailboxController>(MailboxController::Parts{
            list, options, accounts, store, log, messages, pop3, marking, ui, state, &kept});
        GeneralValues v = options.values();
        v.ask = false;
        v.launch = false;
        options.setValues(v);
        // Three messages on the scripted server; the tests below expect the two "spam" ones to be
        // deleted and "lunch" to stay.
        pop3.mailbox = {{QStringLiteral("spam one"), QStringLiteral("Sam <sam@spam.test>")},
                        {QStringLiteral("lunch"), QStringLiteral("ann@example.org")},
                        {QStringLiteral("spam two"), QStringLiteral("zed@spam.test")}};
    }

    // keepDeletedDays 0 turns keeping off, as keepingOffDeletesWithoutCopies shows.
    void setDays(int days)
    {
        GeneralValues v = options.values();
        v.keepDeletedDays = days;
        options.setValues(v);
    }

    // Runs the check, waits up to five seconds for checkFinished and needs its first argument
    // true, then starts the delete. Returns deleteFinished's success flag, or false on any
    // timeout.
    bool checkAndDelete()
    {
        QSignalSpy checked(controller.get(), &MailboxController::checkFinished);
        controller->btListClick();
        if (!checked.wait(5000) || !checked.first().first().toBool())
            return false;
        // The spy exists before btDeleteClick because the signal may be emitted during that call;
        // the isEmpty test then skips the wait.
        QSignalSpy done(controller.get(), &MailboxController::deleteFinished);
        controller->btDeleteClick();
        if (done.isEmpty() && !done.wait(5000))
            return false;
        return done.first().first().toBool();
    }

    QStringList serverSubjects() const
    {
        QStringList out;
        for (const FakeMessage &m : pop3.mailbox)
            out << m.subject;
        return out;
    }

    // Returns an empty string when the log cannot be opened, so the contains checks on it fail
    // rather than crash.
    QString logText() const
    {
        QFile f(dir.filePath(QStringLiteral("log.txt")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

} // namespace

class TestKeptMail : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The subject holds a tab, a line break and non-ASCII letters, and the bytes hold a line with
    // only a dot and bytes above 0x7f, to show that index and copy give them back unchanged.
    void keptMessagesArePrivateExactAndListedNewestFirst()
    {
        Store s;
        KeptMessage odd = entry(QStringLiteral("tab\there, line\nbreak, \u00e9t\u00e9"), 7);
        const QByteArray bytes = "Subject: x\r\n\r\n.\r\nline with \0 byte\r\n" + QByteArray(3, '\xff');
        // The odd message is kept a minute before "second", so "second" lists first.
        s.now = Start.addSecs(-60);
        QCOMPARE(s.kept.keep(odd, bytes), QString());
        // Ids start at 1 and grow by one per keep: odd gets 1, "second" gets 2.
        QCOMPARE(s.keep("second"), 2);
        QCOMPARE(odd.id, 1);
        QCOMPARE(odd.size, bytes.size());

        const QList<KeptMessage> all = s.kept.list();
        QCOMPARE(s.kept.problem(), QString());
        QCOMPARE(all.size(), 2);
        QCOMPARE(all.at(0).subject, QStringLiteral("second"));
        const KeptMessage &back = all.at(1);
        QCOMPARE(back.subject, odd.subject);
        QCOMPARE(back.mailbox, 7);
        QCOMPARE(back.uidl, odd.uidl);
        QCOMPARE(back.deleted, Start.addSecs(-60));
        QCOMPARE(back.size, bytes.size());
        QCOMPARE(*s.kept.read(1), bytes);
        // An id never assigned reads as nothing.
        QVERIFY(!s.kept.read(9));

        // The folder is owner-only (0700) and each copy and the index are owner read/write (0600).
        QCOMPARE(ownerBits(s.kept.folder()), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(ownerBits(s.kept.messagePath(1)), QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(ownerBits(s.indexPath()), QFile::ReadOwner | QFile::WriteOwner);
        // At least the two copies' sizes; the index may add more.
        QVERIFY(s.kept.totalBytes() >= bytes.size() + mail("second").size());
    }

    void damagedIndexLosesNothing_data()
    {
        // The literal "-" is used as a marker row that deletes the index instead of overwriting
        // it.
        QTest::addColumn<QByteArray>("damage"); // what the index becomes; "-" removes it
        QTest::newRow("garbage line") << QByteArray("garbage\n");
        QTest::newRow("binary noise") << QByteArray("\x01\xff{\"id\":\n\0\0", 12);
        QTest::newRow("index removed") << QByteArray("-");
    }
    // After the index is overwritten or removed, listing still finds the earlier copies and
    // problem() mentions "damaged"; the next change rewrites the index from what was found and
    // clears the problem.
    void damagedIndexLosesNothing()
    {
        QFETCH(QByteArray, damage);
        Store s;
        s.keep("first", 2);
        s.keep("second", 1);
        QFile index(s.indexPath());
        if (damage == "-") {
            QVERIFY(index.remove());
        } else {
            QVERIFY(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
            index.write(damage);
            index.close();
        }
        // A message kept after the damage has its own readable line.
        s.keep("third");
        QCOMPARE(s.subjects().size(), 3);
        QVERIFY(s.subjects().contains(QStringLiteral("first")));
        QVERIFY(s.subjects().contains(QStringLiteral("second")));
        QVERIFY(s.kept.problem().contains(QStringLiteral("damaged")));
        // Id 1 still reads after the damage.
        QCOMPARE(*s.kept.read(1), mail("first"));

        // The next change writes the index anew from what was found.
        QCOMPARE(s.kept.remove({3}), QString());
        QCOMPARE(s.subjects(), QStringList({"second", "first"}));
        QCOMPARE(s.kept.problem(), QString());
    }

    // An index line cut off without a newline must not merge with the next entry: the next keep
    // starts a fresh line, so "second" is parsed whole.
    void cutLastLineDoesNotSwallowTheNext()
    {
        Store s;
        s.keep("first");
        QFile index(s.indexPath());
        QVERIFY(index.open(QIODevice::Append));
        index.write("{\"id\":\"9\",\"del"); // a write cut short by a full disk
        index.close();
        s.keep("second");
        const QList<KeptMessage> all = s.kept.list();
        // The cut line yields no entry, leaving "first" and "second".
        QCOMPARE(all.size(), 2);
        QCOMPARE(all.at(0).subject, QStringLiteral("second"));
        QCOMPARE(all.at(0).uidl, QStringLiteral("uid-second")); // from its own line, not recovered
    }

    void purgeRemovesWhatIsOlderThanTheDays_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<QStringList>("left");
        // Ages in days: a 0, b 29, c 31, d 400.
        QTest::newRow("30 days") << 30 << QStringList{"a", "b"};
        QTest::newRow("1 day") << 1 << QStringList{"a"};
        // With 0 days everything before now goes, including a at one second old.
        QTest::newRow("0 days: all up to now") << 0 << QStringList{};
        QTest::newRow("a year and more") << 3650 << QStringList{"a", "b", "c", "d"};
    }
    void purgeRemovesWhatIsOlderThanTheDays()
    {
        QFETCH(int, days);
        QFETCH(QStringList, left);
        Store s;
        s.keep("d", 400);
        s.keep("c", 31);
        s.keep("b", 29);
        // One second old rather than zero, so its time lies strictly before now when 0 days are
        // given.
        s.keep("a", 0, 1);
        QCOMPARE(s.kept.purgeOlderThan(days), QString());
        QCOMPARE(s.subjects(), left);
        // One .eml file per remaining entry: a purge deletes the copies as well as the index
        // entries.
        const QStringList files = QDir(s.kept.folder()).entryList({"*.eml"}, QDir::Files);
        QCOMPARE(files.size(), left.size());
    }

    // Removing id 2 deletes its file and entry; the next keep gets 3, not 2, so a removed id is
    // never handed out again.
    void removeDeletesOneForGoodAndIdsAreNotReused()
    {
        Store s;
        s.keep("a", 2);
        s.keep("b", 1);
        int removed = 0;
        QCOMPARE(s.kept.remove({2}, &removed), QString());
        QCOMPARE(removed, 1);
        QVERIFY(!QFile::exists(s.kept.messagePath(2)));
        QCOMPARE(s.subjects(), QStringList{"a"});
        QCOMPARE(s.keep("c"), 3);
        // purgeAll removes both remaining entries, a and c, and reports the count 2.
        QCOMPARE(s.kept.purgeAll(&removed), QString());
        QCOMPARE(removed, 2);
        QVERIFY(s.kept.list().isEmpty());
    }

    // A plain file at the folder path makes keep() fail with "is not a folder" and list nothing;
    // purgeAll returns no error and leaves that file in place.
    void fileInPlaceOfTheFolderKeepsNothing()
    {
        Store s;
        QFile blocker(s.kept.folder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.write("not a folder");
        blocker.close();
        KeptMessage m = entry(QStringLiteral("x"));
        QVERIFY(s.kept.keep(m, mail("x")).contains(QStringLiteral("is not a folder")));
        QVERIFY(s.kept.list().isEmpty());
        QCOMPARE(s.kept.purgeAll(), QString());
        QVERIFY(QFileInfo(s.kept.folder()).isFile());
    }

    void copyThatCannotBeWrittenLeavesTheRestOfItsBatch()
    {
        Store s;
        // Past the file size limit the write fails as on a full disk.
        struct rlimit saved;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = 64 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        QList<KeptCopy> batch{{entry(QStringLiteral("first")), mail("first")},
                              {entry(QStringLiteral("large")), mail("large") + QByteArray(100 * 1024, 'x')},
                              {entry(QStringLiteral("third")), mail("third")}};
        const QStringList problems = s.kept.keep(batch);
        // Limit and handler are restored before any check, because a failing QCOMPARE returns
        // early and would leave them changed for later tests.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        // One entry per batch item, in batch order, empty where the copy was kept.
        QCOMPARE(problems.size(), 3);
        QCOMPARE(problems[0], QString());
        QVERIFY2(problems[1].contains(QStringLiteral("cannot be written")), qPrintable(problems[1]));
        QCOMPARE(problems[2], QString());
        QStringList subjects = s.subjects();
        subjects.sort();
        QCOMPARE(subjects, QStringList({"first", "third"}));
        // keep() writes each assigned id back into its batch item.
        QCOMPARE(*s.kept.read(batch[2].entry.id), mail("third"));
        QCOMPARE(ownerBits(s.kept.messagePath(batch[0].entry.id)), QFile::ReadOwner | QFile::WriteOwner);
        // Nothing of the failed copy is left, not even its part file.
        QCOMPARE(QDir(s.kept.folder()).entryList(QDir::Files).size(), 3); // two copies and the index
        QVERIFY(s.kept.problem().isEmpty());
    }

    // Counts the process's open descriptors through /proc/self/fd and allows only eight more, so a
    // batch of 40 copies succeeds only if keep() never holds a descriptor per copy at once.
    void batchLargerThanTheDescriptorsLeftIsKeptWhole()
    {
        Store s;
        struct rlimit saved;
        QCOMPARE(getrlimit(RLIMIT_NOFILE, &saved), 0);
        const qsizetype open = QDir(QStringLiteral("/proc/self/fd"))
                                   .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                                   .size();
        QList<KeptCopy> batch;
        for (int n = 0; n < 40; ++n) {
            const QByteArray subject = "note " + QByteArray::number(n);
            batch.append({entry(QString::fromLatin1(subject)), mail(subject)});
        }
        struct rlimit few = saved;
        few.rlim_cur = rlim_t(open + 8);
        QCOMPARE(setrlimit(RLIMIT_NOFILE, &few), 0);
        const QStringList problems = s.kept.keep(batch);
        setrlimit(RLIMIT_NOFILE, &saved);
        // QStringList(40) is forty empty strings: no copy reported a problem.
        QCOMPARE(problems, QStringList(40));
        QCOMPARE(s.subjects().size(), 40);
        QCOMPARE(*s.kept.read(batch[39].entry.id), mail("note 39"));
    }

    void imapOriginIsKeptAndPop3LinesStayAsTheyWere()
    {
        Store s;
        // A POP3 copy kept before IMAP accounts existed: its line as it was
        // written then.
        QCOMPARE(s.keep("by pop3"), 1);
        QFile index(s.indexPath());
        QVERIFY(index.open(QIODevice::ReadOnly));
        const QByteArray pop3Line = index.readAll();
        index.close();
        // A POP3 entry's line carries no folder key.
        QVERIFY(!pop3Line.contains("folder"));

        KeptMessage imap = entry(QStringLiteral("by imap"));
        KeptOrigin origin;
        origin.folder = QStringLiteral("INBOX/\u00c4rger");
        origin.junk = QStringLiteral("Junk");
        origin.flags = {"\\Seen", "$Label1"};
        // A +2 hour offset (7200 seconds), checked after the round trip to show the offset is
        // kept.
        origin.internalDate = QDateTime(QDate(2026, 5, 3), QTime(8, 9, 10), QTimeZone(7200));
        origin.messageId = "<a@example.org>";
        imap.origin = origin;
        QCOMPARE(s.kept.keep(imap, mail("by imap")), QString());

        // The move's answer, told once the message is in Junk, replaces the
        // guess kept with the copy; the POP3 line is written as it was.
        origin.junkUidValidity = 1700000000;
        // The largest 32-bit UID, to show the full unsigned range is kept.
        origin.junkUid = 4294967295u;
        // Id 99 has no entry; setOrigins still returns no error for the set.
        QCOMPARE(s.kept.setOrigins({{imap.id, origin}, {99, origin}}), QString());
        const QList<KeptMessage> all = s.kept.list();
        QCOMPARE(all.size(), 2);
        QCOMPARE(all.at(0).origin, std::optional<KeptOrigin>(origin));
        QCOMPARE(all.at(0).origin->internalDate.offsetFromUtc(), 7200);
        QVERIFY(all.at(0).canPutBack());
        QCOMPARE(all.at(1).origin, std::nullopt);
        QVERIFY(!all.at(1).canPutBack());
        QVERIFY(index.open(QIODevice::ReadOnly));
        // Rewriting the index leaves the POP3 line byte for byte at its start.
        QVERIFY(index.readAll().startsWith(pop3Line));
    }

    void damagedOriginNamesNoMessageInJunk_data()
    {
        QTest::addColumn<QByteArray>("fields");
        QTest::newRow("UID past 32 bits") << QByteArray(R"("junkUidValidity":7,"junkUid":4294967296)");
        QTest::newRow("negative UID") << QByteArray(R"("junkUidValidity":7,"junkUid":-5)");
        QTest::newRow("UID as text") << QByteArray(R"("junkUidValidity":7,"junkUid":"5")");
        QTest::newRow("UID without UIDVALIDITY") << QByteArray(R"("junkUid":5)");
    }
    // Each field set is out of range, of the wrong type or lacks UIDVALIDITY; reading it gives 0
    // for both junk numbers, keeps the rest of the origin and reports no problem.
    void damagedOriginNamesNoMessageInJunk()
    {
        QFETCH(QByteArray, fields);
        Store s;
        QCOMPARE(s.keep("by imap"), 1);
        QFile index(s.indexPath());
        QVERIFY(index.open(QIODevice::ReadOnly));
        // trimmed() drops the trailing newline so chop(1) removes the closing brace, letting the
        // origin fields be spliced into the same JSON object.
        QByteArray line = index.readAll().trimmed();
        index.close();
        line.chop(1);
        line += R"(,"folder":"INBOX","junk":"Junk","messageId":"<a@example.org>",)" + fields + "}\n";
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write(line);
        index.close();

        const QList<KeptMessage> all = s.kept.list();
        QCOMPARE(s.kept.problem(), QString());
        QCOMPARE(all.size(), 1);
        QVERIFY(all.first().canPutBack());
        // Found by its Message-ID instead.
        QCOMPARE(all.first().origin->junkUid, 0u);
        QCOMPARE(all.first().origin->junkUidValidity, 0u);
        QCOMPARE(all.first().origin->messageId, QByteArray("<a@example.org>"));
    }

    // ---- the deletion run ----

    void deletionRunKeepsTheMarkedMessagesWithTheirListDetails()
    {
        Rig r;
        QVERIFY(r.checkAndDelete());
        QCOMPARE(r.serverSubjects(), QStringList{"lunch"});
        const QList<KeptMessage> all = r.kept.list();
        QCOMPARE(all.size(), 2);
        QStringList subjects;
        for (const KeptMessage &m : all) {
            subjects << m.subject;
            QCOMPARE(m.mailbox, 3);
            QCOMPARE(m.server, QStringLiteral("pop.example.org"));
            QCOMPARE(m.user, QStringLiteral("bob"));
            QCOMPARE(m.uidl, QStringLiteral("uid-") + m.subject);
            // Each copy equals the bytes the scripted server served for that subject and its
            // original From text.
            QCOMPARE(
                *r.kept.read(m.id),
                FakePop3::bytesOf({m.subject, m.subject == "spam one" ? QStringLiteral("Sam <sam@spam.test>")
                                                                      : QStringLiteral("zed@spam.test")}));
        }
        subjects.sort();
        QCOMPARE(subjects, QStringList({"spam one", "spam two"}));
        // Picks "spam one" whichever order list() gave.
        const KeptMessage &one = all.at(all.at(0).subject == "spam one" ? 0 : 1);
        // The From text was split into the bare address and the display name.
        QCOMPARE(one.sender, QStringLiteral("sam@spam.test"));
        QCOMPARE(one.realName, QStringLiteral("Sam"));
        // The count option now records the two deletions.
        QCOMPARE(r.options.values().count, QStringLiteral("2"));
    }

    void keepingOffDeletesWithoutCopies()
    {
        Rig r;
        r.setDays(0);
        QVERIFY(r.checkAndDelete());
        QCOMPARE(r.serverSubjects(), QStringList{"lunch"});
        // With keeping off the folder is never even created.
        QVERIFY(!QFileInfo::exists(r.kept.folder()));
    }

    // An empty file blocks the folder, so no copy can be kept; every marked message then stays on
    // the server, one warning names them, the log records an error per message, and the count
    // stays 0.
    void messageWithoutCopyStaysOnTheServerAndIsReported()
    {
        Rig r;
        QFile blocker(r.kept.folder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(r.checkAndDelete());
        QCOMPARE(r.serverSubjects(), QStringList({"spam one", "lunch", "spam two"}));
        const QStringList warnings = r.messages.texts(Kind::Warning);
        QCOMPARE(warnings.size(), 1);
        QVERIFY(warnings.first().startsWith(QStringLiteral("2 marked message(s) were left on the server")));
        QVERIFY(warnings.first().contains(QStringLiteral("\"spam two\" from zed@spam.test: ")));
        QVERIFY(r.logText().contains(QStringLiteral("ERROR Message 1 \"spam one\" from sam@spam.test was not "
                                                    "deleted: no copy could be kept")));
        // No deletion record is written for a message that was not deleted.
        QVERIFY(!r.logText().contains(QStringLiteral("spam one\r\nsam@spam.test"))); // no deletion record
        QCOMPARE(r.options.values().count, QStringLiteral("0"));
        QCOMPARE(r.ui.status, QStringLiteral("There were 0 messages deleted"));
    }

    void runFailingBeforeQuitWithdrawsItsCopies_data()
    {
        QTest::addColumn<bool>("whileWriting");
        QTest::newRow("after a copy was kept") << false;
        // The copy is still being written on the worker thread when the run
        // ends: it is waited for and taken back all the same.
        QTest::newRow("while a copy is being written") << true;
    }
    // Either way the run reports failure, all three messages stay on the server, and no index
    // entry or .eml file is left.
    void runFailingBeforeQuitWithdrawsItsCopies()
    {
        QFETCH(bool, whileWriting);
        Rig r;
        r.pop3.failAfterKeeping = whileWriting ? -1 : 1;
        r.pop3.failWhileKeeping = whileWriting;
        QVERIFY(!r.checkAndDelete());
        QCOMPARE(r.serverSubjects().size(), 3);
        QVERIFY(r.kept.list().isEmpty());
        QVERIFY(QDir(r.kept.folder()).entryList({"*.eml"}, QDir::Files).isEmpty());
    }

    void deletionRunPurgesOldKeptMail()
    {
        Rig r;
        r.setDays(10);
        KeptMessage old = entry(QStringLiteral("old"));
        // "old" is kept with a clock eleven days behind the real time, then the clock returns to
        // real time; with 10 days set, the run purges it and keeps only the two new copies.
        r.kept.setClock([] { return QDateTime::currentDateTime().addDays(-11); });
        QCOMPARE(r.kept.keep(old, mail("old")), QString());
        r.kept.setClock([] { return QDateTime::currentDateTime(); });
        QVERIFY(r.checkAndDelete());
        QStringList subjects;
        for (const KeptMessage &m : r.kept.list())
            subjects << m.subject;
        subjects.sort();
        QCOMPARE(subjects, QStringList({"spam one", "spam two"}));
    }

    void saveNameIsASafeFileNameFromTheSubject_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << u"Lunch on Friday"_qs << u"Lunch on Friday.eml"_qs;
        QTest::newRow("path and shell characters")
            << u"Re: a/b\\c *now?* <\"x\"> | y"_qs << u"Re_ a_b_c _now__ __x__ _ y.eml"_qs;
        QTest::newRow("folded blanks and a tab") << u"  one\r\n two\tthree  "_qs << u"one two three.eml"_qs;
        QTest::newRow("leading dots would hide it, trailing ones are dropped")
            << u"..hidden..."_qs << u"hidden.eml"_qs;
        QTest::newRow("right-to-left override cannot disguise the ending")
            << u"invoice\u202Egpj.exe"_qs << u"invoicegpj.exe.eml"_qs;
        QTest::newRow("control characters") << u"a\u0001b\u007fc"_qs << u"a_b_c.eml"_qs;
        QTest::newRow("nothing left") << u" ... "_qs << u"message.eml"_qs;
        QTest::newRow("empty") << QString() << u"message.eml"_qs;
        QTest::newRow("not Latin") << u"Grüße 你好"_qs << u"Grüße 你好.eml"_qs;
        // The name is cut to 100 characters before ".eml" is added.
        QTest::newRow("long, cut at 100") << QString(150, u'x') << QString(100, u'x') + u".eml"_qs;
        // 99 x's then an emoji of two UTF-16 units: keeping it would make 101, so the cut drops it
        // whole, with the rest, leaving 99.
        QTest::newRow("cut never splits a surrogate pair")
            << QString(99, u'x') + u"\U0001F600tail"_qs << QString(99, u'x') + u".eml"_qs;
    }
    void saveNameIsASafeFileNameFromTheSubject()
    {
        QFETCH(QString, subject);
        QFETCH(QString, name);
        QCOMPARE(KeptMail::saveName(subject), name);
    }
};

QTEST_GUILESS_MAIN(TestKeptMail)
#include "tst_kept_mail.moc"
