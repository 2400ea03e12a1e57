#include "CliRun.h"
#include "DovecotServer.h"
#include "core/FileLock.h"
#include "mailbox/KeptMail.h"
#include "pop3/Pop3HeaderCache.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <memory>

namespace {

QByteArray message(const QByteArray &from, const QByteArray &subject)
{
    return "From: " + from + "\nTo: bob@example.org\nSubject: " + subject +
           "\nDate: Mon, 1 Jun 2026 10:00:00 +0000\nMessage-ID: <" + subject.toHex() +
           "@example.org>\n\nHello.\n";
}

// The one message the rules mark: its sender is on the known list, which
// marks it.
const QByteArray Marked = message("Known <k@known.test>", "hello again");
// When it arrived, months before the check: the put back must keep it.
const QDateTime Received(QDate(2026, 5, 3), QTime(8, 9, 10), QTimeZone::utc());

const QList<QByteArray> Others = {
    message("Ann <ann@example.org>", "lunch"),
    message("carl@example.net", "minutes"),
};

QStringList subjects(const DovecotServer &server, const QString &folder)
{
    QStringList out;
    for (const Maildir::Message &m : server.stored(folder)) {
        const qsizetype at = m.content.indexOf("Subject: ");
        out << QString::fromUtf8(m.content.mid(at + 9, m.content.indexOf('\n', at) - at - 9)) +
                   (m.flags.isEmpty() ? QString() : u' ' + m.flags.join(u' '));
    }
    return out;
}

std::optional<Maildir::Message> find(const DovecotServer &server, const QString &folder,
                                     const QByteArray &content)
{
    for (const Maildir::Message &m : server.stored(folder))
        if (m.content == content)
            return m;
    return std::nullopt;
}

} // namespace

// Putting a message back from the command line, against a real Dovecot:
// a message moved to Junk or deleted for good comes back into its folder as
// it was, and unattended runs leave it there from then on.
class TestCliPutBack : public QObject, CliHome
{
    Q_OBJECT

    std::unique_ptr<DovecotServer> m_server;

    // A fresh process each time: nothing of the last run's listing is in
    // memory.
    static void forgetHeaders()
    {
        Pop3HeaderCache::shared().setFolder(QString());
        Pop3HeaderCache::shared().clear();
    }

    // check --delete takes the marked message out of INBOX; the id of its
    // kept copy.
    qint64 deleteMarked(const QString &expectedLine)
    {
        forgetHeaders();
        const CliResult r = cli({"check", "--delete"});
        if (r.status != 0 || !r.out.contains(expectedLine)) {
            qWarning() << r.out << r.err;
            return 0;
        }
        const QList<KeptMessage> kept = KeptMail(m_home->path()).list();
        return kept.size() == 1 ? kept.first().id : 0;
    }

private Q_SLOTS:
    void init()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        forgetHeaders();
        m_server = std::make_unique<DovecotServer>(QStringLiteral("bob"), QStringLiteral("pw"));
        QVERIFY2(m_server->start(Others), qPrintable(m_server->errorString()));
        // Unread, so an unattended run takes it; flagged, which must come
        // back with it.
        QVERIFY(
            m_server->addMessage(QStringLiteral("INBOX"), Marked, {QStringLiteral("\\Flagged")}, Received));
        qputenv("VEXILO_CA_FILE", m_server->certificateFile().toLocal8Bit());
        m_home = std::make_unique<QTemporaryDir>();
        writeFile("known.lst", "k@known.test\r\n");
        const CliResult r = cli({"account", "1", "--imap", "--server", m_server->imapAddress(), "--user",
                                 "bob", "--screen-days", "0", "--password-stdin"},
                                "pw\n");
        QCOMPARE(r.err, QString());
        QCOMPARE(r.status, 0);
    }

    void putBackBringsTheMessageBackAsItWas_data()
    {
        QTest::addColumn<bool>("forGood");
        QTest::addColumn<bool>("junkEmptied");
        QTest::addColumn<QString>("how");
        QTest::newRow("moved to Junk") << false << false << "moved back from Junk";
        QTest::newRow("moved, then Junk emptied") << false << true << "its kept copy was appended";
        QTest::newRow("deleted for good") << true << false << "its kept copy was appended";
    }
    void putBackBringsTheMessageBackAsItWas()
    {
        QFETCH(bool, forGood);
        QFETCH(bool, junkEmptied);
        QFETCH(QString, how);
        if (forGood)
            QCOMPARE(cli({"account", "1", "--delete-for-good"}).status, 0);
        const qint64 id = deleteMarked(forGood ? QStringLiteral("There were 1 messages deleted\n")
                                               : QStringLiteral("There were 1 messages moved to Junk\n"));
        QVERIFY(id > 0);
        QCOMPARE(subjects(*m_server, QStringLiteral("INBOX")), (QStringList{"lunch", "minutes"}));
        // The copy says where the message was and went, with the UID the
        // move was answered with.
        const std::optional<KeptOrigin> origin = KeptMail(m_home->path()).list().first().origin;
        QVERIFY(origin);
        QCOMPARE(origin->folder, QStringLiteral("INBOX"));
        QCOMPARE(origin->junk, forGood ? QString() : QStringLiteral("Junk"));
        QCOMPARE(origin->junkUid != 0, !forGood);
        QCOMPARE(origin->flags, QList<QByteArray>{"\\Flagged"});
        QCOMPARE(origin->internalDate.toUTC(), Received);
        QCOMPARE(origin->messageId, "<" + QByteArray("hello again").toHex() + "@example.org>");
        if (junkEmptied)
            QVERIFY(m_server->maildir().removeMessage(QStringLiteral("Junk"), 0));

        // It is listed as one that can be put back, in the columns of the
        // whole list.
        const CliResult all = cli({"deleted"});
        const CliResult restorable = cli({"deleted", "--restorable"});
        QCOMPARE(restorable.status, 0);
        QCOMPARE(restorable.out, all.out);
        QVERIFY(restorable.out.startsWith(QString::number(id) + u'\t'));

        const CliResult r = cli({"deleted", "--restore", QString::number(id)});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QStringLiteral("Message %1 was put back into INBOX (%2)\n").arg(id).arg(how));

        // Back byte for byte, with its flag and the date it arrived; gone
        // from Junk and from the kept mail.
        const auto back = find(*m_server, QStringLiteral("INBOX"), Marked);
        QVERIFY(back);
        QCOMPARE(back->flags, QStringList{"\\Flagged"});
        QCOMPARE(QFileInfo(back->path).lastModified().toUTC(), Received);
        QVERIFY(!find(*m_server, QStringLiteral("Junk"), Marked));
        QCOMPARE(cli({"deleted"}).out, QString());
        // Learned as wanted mail: the deletion's lesson is taken back.
        QCOMPARE(cli({"learn", "--stats"}).out.section(u'\n', 0, 1), QStringLiteral("spam\t0\nwanted\t1"));
    }

    void unattendedRunsLeaveMailThatCameBack_data()
    {
        QTest::addColumn<bool>("inVexilo");
        QTest::newRow("put back in Vexilo") << true;
        QTest::newRow("taken out of Junk in another mail program") << false;
    }
    void unattendedRunsLeaveMailThatCameBack()
    {
        QFETCH(bool, inVexilo);
        const qint64 id = deleteMarked(QStringLiteral("There were 1 messages moved to Junk\n"));
        QVERIFY(id > 0);
        if (inVexilo) {
            QCOMPARE(cli({"deleted", "--restore", QString::number(id)}).status, 0);
        } else {
            QVERIFY(m_server->maildir().removeMessage(QStringLiteral("Junk"), 0));
            QVERIFY(m_server->addMessage(QStringLiteral("INBOX"), Marked, {QStringLiteral("\\Flagged")}));
        }
        forgetHeaders();
        const CliResult r = cli({"check", "--delete"});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.endsWith(QLatin1String("There were 0 messages moved to Junk\n")), qPrintable(r.out));
        // Still listed with its mark, and still in the folder.
        QVERIFY2(r.out.contains(QLatin1String("\t2\t")), qPrintable(r.out));
        QVERIFY(find(*m_server, QStringLiteral("INBOX"), Marked));
        QVERIFY(!find(*m_server, QStringLiteral("Junk"), Marked));
    }

    // A watcher holds its mailboxes' screening locks for as long as it runs:
    // putting a message back must not wait for it, and the watcher leaves
    // the message where it comes back to.
    void putBackGoesOnWhileAnotherProgramScreensTheMailbox()
    {
        const qint64 id = deleteMarked(QStringLiteral("There were 1 messages moved to Junk\n"));
        QVERIFY(id > 0);
        FileLock lock(FileLock::mailboxLock(m_home->path(), 1), FileLock::Mode::Try);
        QVERIFY(lock.isLocked());
        const CliResult r = cli({"deleted", "--restore", QString::number(id)});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.startsWith(QStringLiteral("Message %1 was put back into INBOX").arg(id)),
                 qPrintable(r.out));
        QVERIFY(find(*m_server, QStringLiteral("INBOX"), Marked));
    }

    void restoreExitCodes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // What happens first: an account command.
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("POP3 row") << QStringList{"--restore", "POP3"} << QStringList() << 1
                                  << "POP3 has no folders to put a message back into; export it instead "
                                     "(vexilo-cli deleted --export POP3ID FILE)\n";
        // Never into another account's mailbox.
        QTest::newRow("mailbox now another user's")
            << QStringList{"--restore", "IMAP"} << QStringList{"account", "1", "--user", "carl"} << 1
            << "mailbox 1 is no longer the IMAP account bob on";
        QTest::newRow("mailbox now POP3")
            << QStringList{"--restore", "IMAP"} << QStringList{"account", "1", "--pop3"} << 1
            << "mailbox 1 is no longer the IMAP account bob on";
        const QStringList none;
        QTest::newRow("unknown id") << QStringList{"--restore", "999"} << none << 1
                                    << "No kept message 999\n";
        QTest::newRow("not a number") << QStringList{"--restore", "x"} << none << 1 << "No kept message x\n";
        QTest::newRow("no id") << QStringList{"--restore"} << none << 2 << "--restore needs an ID";
        QTest::newRow("with --mailbox") << QStringList{"--restore", "IMAP", "--mailbox", "1"} << none << 2
                                        << "--restore goes with no other option";
        QTest::newRow("with --purge") << QStringList{"--purge", "--restore", "IMAP"} << none << 2
                                      << "--restore goes with no other option";
        QTest::newRow("with --restorable") << QStringList{"--restorable", "--restore", "IMAP"} << none << 2
                                           << "--restore goes with no other option";
        QTest::newRow("--restorable with --export") << QStringList{"--restorable", "--export", "IMAP", "-"}
                                                    << none << 2 << "--restorable goes with --mailbox";
    }
    void restoreExitCodes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, before);
        QFETCH(int, status);
        QFETCH(QString, error);
        const qint64 imap = deleteMarked(QStringLiteral("There were 1 messages moved to Junk\n"));
        QVERIFY(imap > 0);
        // A copy a POP3 deletion kept beside it.
        KeptMail kept(m_home->path());
        KeptMessage pop3;
        pop3.mailbox = 2;
        pop3.server = QStringLiteral("pop.example.org");
        pop3.user = QStringLiteral("bob");
        pop3.sender = QStringLiteral("ann@example.org");
        QVERIFY(kept.keep(pop3, message("ann@example.org", "by pop3")).isEmpty());
        const QString pop3Id = QString::number(pop3.id);

        // The list of what can be put back leaves the POP3 row out, with
        // --mailbox as without.
        QCOMPARE(cli({"deleted"}).out.count(u'\n'), 2);
        for (const QStringList &args :
             {QStringList{"--restorable"}, QStringList{"--restorable", "--mailbox", "1"}})
            QVERIFY(cli(QStringList{"deleted"} + args).out.startsWith(QString::number(imap) + u'\t'));
        QCOMPARE(cli({"deleted", "--restorable"}).out.count(u'\n'), 1);

        for (QString &arg : arguments)
            arg = arg == u"POP3" ? pop3Id : arg == u"IMAP" ? QString::number(imap) : arg;
        error.replace(QLatin1String("POP3ID"), pop3Id);
        if (!before.isEmpty())
            QCOMPARE(cli(before).status, 0);
        const CliResult r = cli(QStringList{"deleted"} + arguments);
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(error), qPrintable(r.err));
        QCOMPARE(r.out, QString());
        // Nothing was put back, and both copies are still kept.
        QVERIFY(!find(*m_server, QStringLiteral("INBOX"), Marked));
        QCOMPARE(kept.list().size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestCliPutBack)
#include "tst_cli_put_back.moc"
