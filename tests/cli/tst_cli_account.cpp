/*
 * Tests the account and accounts commands on a fresh temporary data folder per test row, reading
 * back the settings.ini they write. storeAccount first sets up account 1 as POP3 or IMAP through
 * the same command line, so each case starts from a state the command itself stored. Wrong command
 * lines must end in status 2, with the problem named on standard error, and leave the settings
 * file byte for byte as it was. Right ones must change only the values their options name. The
 * password arrives through --password-stdin, fed from a buffer by CliHome::cli.
 */
#include "CliRun.h"
#include "settings/MailboxAccounts.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using Protocol = MailboxAccount::Protocol;
// Lets MailboxAccount::Protocol be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Protocol)

// `account` and `accounts` with POP3 and IMAP accounts; nothing here talks
// to a server.
class TestCliAccount : public QObject, CliHome
{
    Q_OBJECT

    QString settingsFile() const { return m_home->filePath(QStringLiteral("settings.ini")); }
    // An absent file reads as empty, so for a new account the later comparison also fails if a
    // wrong command line created the file with content.
    QByteArray settingsBytes() const
    {
        QFile f(settingsFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    MailboxAccount stored(int n) const
    {
        // Reads account n the way the program stores it, from a settings store opened on the same
        // file.
        return MailboxAccounts::storedAccount(SettingsStore(settingsFile()), n);
    }
    // Account 1 as a POP3 or IMAP account with a password; "" leaves it new.
    void storeAccount(const QString &kind)
    {
        if (kind.isEmpty())
            return;
        // Without --imap the stored account is POP3, which the "pop3" rows rely on. The password
        // sent on standard input is "pw".
        QStringList args{"account", "1", "--server", "mail.example.org", "--user", "ann", "--password-stdin"};
        if (kind == u"imap")
            args << "--imap";
        const CliResult r = cli(args, "pw\n");
        QCOMPARE(r.status, 0);
        QCOMPARE(r.err, QString());
    }

private Q_SLOTS:
    // init runs before every data row, not once per test function, so each row gets an empty
    // folder and a fresh m_home.
    void init() { m_home = std::make_unique<QTemporaryDir>(); }

    void wrongCommandLinesChangeNothing_data()
    {
        QTest::addColumn<QString>("kind"); // account 1 before: "", "pop3" or "imap"
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("problem");
        // A complete new IMAP account apart from the password; each row below adds one wrong
        // option to it.
        const QStringList imap{"account", "1", "--server", "imap.example.org", "--user", "bob", "--imap"};
        QTest::newRow("both kinds") << "" << QStringList{imap} + QStringList{"--pop3"}
                                    << "--imap and --pop3 exclude each other";
        QTest::newRow("days not a number") << "" << QStringList{imap} + QStringList{"--screen-days", "a week"}
                                           << "--screen-days takes a number of days from 0 to 3650";
        QTest::newRow("negative days") << "" << QStringList{imap} + QStringList{"--screen-days", "-1"}
                                       << "--screen-days takes a number of days from 0 to 3650";
        // A leading plus sign is refused even though the value would be 5.
        QTest::newRow("days with a sign") << "" << QStringList{imap} + QStringList{"--screen-days", "+5"}
                                          << "--screen-days takes a number of days from 0 to 3650";
        QTest::newRow("days past ten years") << "" << QStringList{imap} + QStringList{"--screen-days", "3651"}
                                             << "--screen-days takes a number of days from 0 to 3650";
        QTest::newRow("days missing") << "" << QStringList{imap} + QStringList{"--screen-days"}
                                      << "--screen-days takes a number of days from 0 to 3650";
        QTest::newRow("delete and move")
            << "imap" << QStringList{"account", "1", "--delete-for-good", "--move-to-junk"}
            << "--delete-for-good and --move-to-junk exclude each other";
        QTest::newRow("blank folder")
            << "imap" << QStringList{"account", "1", "--folder", " "} << "--folder needs a folder name";
        // A missing value differs from an empty one: --junk "" names the server's own Junk, as the
        // later optionsChange row shows.
        QTest::newRow("junk without a name") << "imap" << QStringList{"account", "1", "--junk"}
                                             << "--junk needs a folder name (\"\" for the server's own)";
        // The IMAP-only options are judged against the kind the account has after this command. A
        // new account is POP3 unless --imap is given, a stored POP3 account stays POP3, and --pop3
        // turns an IMAP one back.
        QTest::newRow("IMAP option for a new POP3 account")
            << "" << QStringList{"account", "1",   "--server", "pop.example.org",
                                 "--user",  "bob", "--folder", "INBOX"}
            << "--folder is only for an IMAP account (add --imap)";
        QTest::newRow("IMAP option for a stored POP3 account")
            << "pop3" << QStringList{"account", "1", "--screen-days", "7"}
            << "--screen-days is only for an IMAP account (add --imap)";
        QTest::newRow("IMAP option while turning to POP3")
            << "imap" << QStringList{"account", "1", "--pop3", "--delete-for-good"}
            << "--delete-for-good is only for an IMAP account (add --imap)";
        QTest::newRow("a new account without server and user")
            << "" << QStringList{"account", "2", "--imap"}
            << "--server and --user are needed for a new account";
        QTest::newRow("a new account without a user")
            << "" << QStringList{"account", "2", "--server", "imap.example.org"}
            << "--user is needed: account 2 has no user name";
        // Account 1 already has a server, but account 2 does not borrow it.
        QTest::newRow("another account's server does not count")
            << "pop3" << QStringList{"account", "2", "--user", "bob"}
            << "--server is needed: account 2 has no server";
    }
    void wrongCommandLinesChangeNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, args);
        QFETCH(QString, problem);
        storeAccount(kind);
        // Snapshot taken after storeAccount so that only the failing command's effect is compared.
        const QByteArray before = settingsBytes();
        const CliResult r = cli(args, "pw\n");
        QCOMPARE(r.status, 2);
        QCOMPARE(r.out, QString());
        // The problem line comes first, prefixed by the program and command names; the usage
        // follows it.
        QVERIFY2(r.err.startsWith("vexilo-cli account: " + problem + '\n'), qPrintable(r.err));
        QVERIFY(r.err.contains(QLatin1String("Usage: vexilo-cli")));
        QCOMPARE(settingsBytes(), before);
    }

    void optionsChangeOnlyWhatTheyName_data()
    {
        QTest::addColumn<QString>("kind"); // account 1 before
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<Protocol>("protocol");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("junk");
        QTest::addColumn<int>("screenDays");
        QTest::addColumn<bool>("purge");
        const QString server = QStringLiteral("mail.example.org");
        // Turning an account IMAP without IMAP options gives folder INBOX, an empty Junk name, 30
        // screen days and no purge.
        QTest::newRow("a POP3 account turned IMAP keeps its server and user")
            << "pop3" << QStringList{"--imap"} << server << "ann" << Protocol::Imap << "INBOX"
            << "" << 30 << false;
        QTest::newRow("every IMAP value")
            << "pop3" << QStringList{"--imap",        "--folder", "Listes/Caf\u00e9", "--junk", "Pourriel",
                                     "--screen-days", "0",        "--delete-for-good"}
            << server << "ann" << Protocol::Imap << QString::fromUtf8("Listes/Caf\u00e9") << "Pourriel" << 0
            << true;
        QTest::newRow("ten years, an IMAP account as stored")
            << "imap" << QStringList{"--screen-days", "3650"} << server << "ann" << Protocol::Imap << "INBOX"
            << "" << 3650 << false;
        // --move-to-junk leaves purge false, and the empty --junk clears the name.
        QTest::newRow("an empty Junk name goes back to the server's")
            << "imap" << QStringList{"--junk", "", "--move-to-junk"} << server << "ann" << Protocol::Imap
            << "INBOX"
            << "" << 30 << false;
        QTest::newRow("a new user name on the stored server")
            << "imap" << QStringList{"--user", "carl"} << server << "carl" << Protocol::Imap << "INBOX"
            << "" << 30 << false;
        // Back to POP3, the stored IMAP values read back as before.
        QTest::newRow("back to POP3")
            << "imap" << QStringList{"--pop3"} << server << "ann" << Protocol::Pop3 << "INBOX"
            << "" << 30 << false;
        QTest::newRow("a new IMAP account")
            << ""
            << QStringList{"--server", "imap.example.org", "--user", "dee", "--imap", "--folder", "Lists"}
            << "imap.example.org"
            << "dee" << Protocol::Imap << "Lists"
            << "" << 30 << false;
    }
    void optionsChangeOnlyWhatTheyName()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, options);
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(Protocol, protocol);
        QFETCH(QString, folder);
        QFETCH(QString, junk);
        QFETCH(int, screenDays);
        QFETCH(bool, purge);
        storeAccount(kind);
        // Every row sends the password again, so the password compare below holds for new and
        // stored accounts alike.
        const CliResult r = cli(QStringList{"account", "1", "--password-stdin"} + options, "pw\n");
        QCOMPARE(r.err, QString());
        QCOMPARE(r.status, 0);
        const MailboxAccount a = stored(1);
        QCOMPARE(a.server, server);
        QCOMPARE(a.user, user);
        QCOMPARE(a.password, QStringLiteral("pw"));
        QCOMPARE(a.protocol, protocol);
        QCOMPARE(a.folder, folder);
        QCOMPARE(a.junk, junk);
        QCOMPARE(a.screenDays, screenDays);
        QCOMPARE(a.purge, purge);
    }

    void aStoredAccountKeepsItsPasswordAndTicks()
    {
        storeAccount(QStringLiteral("pop3"));
        // --no-check clears the tick; the next command, which changes kind and folder, must keep
        // both the tick and the password it is not given.
        QCOMPARE(cli({"account", "1", "--no-check"}).status, 0);
        QCOMPARE(cli({"account", "1", "--imap", "--folder", "Lists"}).status, 0);
        const MailboxAccount a = stored(1);
        QCOMPARE(a.password, QStringLiteral("pw"));
        QVERIFY(!a.check);
        QCOMPARE(a.folder, QStringLiteral("Lists"));
        // A POP3 account never turned IMAP writes none of the IMAP values.
        QCOMPARE(
            cli({"account", "2", "--server", "pop.example.org", "--user", "bob", "--password-stdin"}, "pw\n")
                .status,
            0);
        const QByteArray saved = settingsBytes();
        // Account 2 was created as POP3 and never turned IMAP, so none of its IMAP keys may be in
        // the file.
        for (const char *name : {"Protocol2", "Folder2", "Junk2", "ScreenDays2", "Purge2"})
            QVERIFY2(!saved.contains(name), saved.constData());
    }

    void theLongListNamesTheKindAndTheShortOneIsAsBefore()
    {
        storeAccount(QStringLiteral("pop3"));
        QCOMPARE(cli({"account", "2", "--server", "imap.example.org", "--user", "bob", "--password-stdin",
                      "--imap"},
                     "pw\n")
                     .status,
                 0);
        // Both lists have one line per account. The short list has five tab-separated fields, and
        // --long adds two: "file" and the protocol name.
        QCOMPARE(cli({"accounts"}).out, QStringLiteral("1\t1\t*\tmail.example.org\tann\n"
                                                       "2\t1\t-\timap.example.org\tbob\n"));
        QCOMPARE(cli({"accounts", "--long"}).out,
                 QStringLiteral("1\t1\t*\tmail.example.org\tann\tfile\tpop3\n"
                                "2\t1\t-\timap.example.org\tbob\tfile\timap\n"));
    }
};

QTEST_GUILESS_MAIN(TestCliAccount)
#include "tst_cli_account.moc"
