/*
 * Runs the command line against a Dovecot server started per test, with IMAP account 1 stored
 * through the account command. init clears the process-wide header cache and seeds INBOX with four
 * messages. It also sets VEXILO_CA_FILE to the server's certificate and writes one subject rule
 * for "offer" and one known address. The tests read the listing by tab column, then look at the
 * server's folders and at logfile.txt in the data folder to see what a check changed.
 */
#include "CliRun.h"
#include "DovecotServer.h"
#include "pop3/Pop3HeaderCache.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QByteArray message(const QByteArray &from, const QByteArray &subject)
{
    // The Message-ID is the subject in hex, so each message gets its own ID.
    return "From: " + from + "\nTo: bob@example.org\nSubject: " + subject +
           "\nDate: Mon, 1 Jun 2026 10:00:00 +0000\nMessage-ID: <" + subject.toHex() +
           "@example.org>\n\nHello.\n";
}

const QList<QByteArray> Mailbox = {
    message("Ann <ann@example.org>", "lunch"),
    message("x@spam.test", "cheap offer"),
    message("Known <k@known.test>", "hello again"),
    message("carl@example.net", "minutes"),
};

QStringList subjects(const DovecotServer &server, const QString &folder)
{
    QStringList out;
    for (const Maildir::Message &m : server.stored(folder)) {
        const qsizetype at = m.content.indexOf("Subject: ");
        // Takes the subject up to its line end, then adds the message's flags after a space, as in
        // "cheap offer \Seen".
        out << QString::fromUtf8(m.content.mid(at + 9, m.content.indexOf('\n', at) - at - 9)) +
                   (m.flags.isEmpty() ? QString() : u' ' + m.flags.join(u' '));
    }
    return out;
}

} // namespace

// The command line on an IMAP account of a real Dovecot: the same rules and
// list as for POP3, a check that changes nothing, and a deletion that moves
// to Junk and leaves what the user has read.
class TestCliImap : public QObject, CliHome
{
    Q_OBJECT

    std::unique_ptr<DovecotServer> m_server;

    static QStringList column(const QString &out, int index)
    {
        QStringList values;
        // Keeps listing rows only. Explanation lines start with a space, and report lines such as
        // "There were ..." have no tab.
        for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts))
            if (!line.startsWith(u' ') && line.contains(u'\t'))
                values << line.section(u'\t', index, index);
        return values;
    }

    QByteArray logText()
    {
        QFile log(m_home->filePath("logfile.txt"));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

private Q_SLOTS:
    void init()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The cache is shared by the whole process, so each test starts with no folder set and
        // nothing cached.
        Pop3HeaderCache::shared().setFolder(QString());
        Pop3HeaderCache::shared().clear();
        m_server = std::make_unique<DovecotServer>(QStringLiteral("bob"), QStringLiteral("s3cret pw"));
        QVERIFY2(m_server->start(Mailbox), qPrintable(m_server->errorString()));
        qputenv("VEXILO_CA_FILE", m_server->certificateFile().toLocal8Bit());
        m_home = std::make_unique<QTemporaryDir>();
        writeFile("subj.lst", "6,2\r\n1,1,Contains\r\n2,1,offer\r\n3,1,No\r\n4,1,Yes\r\n5,1,0\r\n");
        writeFile("known.lst", "k@known.test\r\n");
        const CliResult r = cli({"account", "1", "--imap", "--server", m_server->imapAddress(), "--user",
                                 "bob", "--password-stdin"},
                                "s3cret pw\n");
        QCOMPARE(r.err, QString());
        QCOMPARE(r.status, 0);
    }

    void aCheckMarksAsForPop3AndChangesNothing()
    {
        const QStringList before = subjects(*m_server, QStringLiteral("INBOX"));
        CliResult r = cli({"check"});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.status, 0);
        QCOMPARE(column(r.out, 6), (QStringList{"lunch", "cheap offer", "hello again", "minutes"}));
        // Marks in mailbox order; the two ruled messages get 0 and 2, the others 1.
        QCOMPARE(column(r.out, 1), (QStringList{"1", "0", "2", "1"}));
        // A check without --delete must leave INBOX exactly as it was, flags included.
        QCOMPARE(subjects(*m_server, QStringLiteral("INBOX")), before);
        const QByteArray record =
            "MAIL CHECK 4 msg(s) for \"bob\" on server " + m_server->imapAddress().toUtf8();
        QVERIFY(logText().startsWith(record));

        // The log counts what is new since the last check, not the folder.
        Pop3HeaderCache::shared().setFolder(QString());
        Pop3HeaderCache::shared().clear();
        // A fifth message: the list shows all five, but the log records only the one new since the
        // last check.
        QVERIFY(m_server->addMessage(QStringLiteral("INBOX"), message("dan@example.net", "agenda")));
        r = cli({"check"});
        QCOMPARE(r.status, 0);
        QCOMPARE(column(r.out, 6).size(), 5);
        QVERIFY2(logText().contains("\r\nMAIL CHECK 1 msg(s)"), logText().constData());
    }

    void checkDeleteMovesTheMarkedMailToJunkButNotWhatWasRead()
    {
        // Index 1 is "cheap offer", as the \Seen flag on it below shows.
        QVERIFY(m_server->maildir().setFlags(QStringLiteral("INBOX"), 1, {QStringLiteral("\\Seen")}));
        CliResult r = cli({"check", "--delete"});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.status, 0);
        // Only "hello again" is moved. "cheap offer", which carries \Seen, stays in INBOX with its
        // flag.
        QVERIFY2(r.out.contains("There were 1 messages moved to Junk\n"), qPrintable(r.out));
        // The read one keeps its mark in the list after the move, and stays.
        const QString after = r.out.section(QStringLiteral("There were 1 messages moved to Junk\n"), 1);
        QCOMPARE(column(after, 6), (QStringList{"lunch", "cheap offer", "minutes"}));
        QCOMPARE(subjects(*m_server, QStringLiteral("INBOX")),
                 (QStringList{"lunch", "cheap offer \\Seen", "minutes"}));
        QCOMPARE(subjects(*m_server, QStringLiteral("Junk")), QStringList{"hello again"});
        QVERIFY(logText().contains("   Subject: hello again\r\n"));
        QVERIFY(logText().contains("   Moved to: Junk\r\n"));

        // Its copy is kept as for POP3.
        r = cli({"deleted"});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.contains(QLatin1String("hello again")), qPrintable(r.out));

        // The explanation of the read one says why it stays.
        r = cli({"check", "--explain"});
        QCOMPARE(r.status, 0);
        const QString read =
            r.out.section(QStringLiteral("\tcheap offer\n"), 1).section(QStringLiteral("\n3\t"), 0, 0);
        QVERIFY2(read.endsWith(QLatin1String("  You have read it: only your own Delete moves it.")),
                 qPrintable(r.out));
        // Counted once, so the read reason is given only to the message marked \Seen.
        QCOMPARE(r.out.count(QLatin1String("You have read it")), 1);
    }
};

QTEST_GUILESS_MAIN(TestCliImap)
#include "tst_cli_imap.moc"
