/*
 * Tests how MailboxAccounts and SettingsStore read, save and check an account's kind (POP3 or
 * IMAP), its IMAP folder, its junk folder, the days to screen and the purge flag in an INI-style
 * settings file. Every slot works on one file in a temporary folder, and init deletes that file
 * first. Results are read back either as raw bytes or through readBack, which builds a fresh store
 * and account list so nothing held in memory by the objects under test affects the result. Across
 * the rows the defaults are POP3, folder INBOX, no junk folder, 30 days and no purge.
 */
#include "core/RecordingMessages.h"
#include "settings/GeneralOptions.h"
#include "settings/MailboxAccounts.h"
#include "settings/SettingsStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using Protocol = MailboxAccount::Protocol;
// Registers Protocol with the meta-type system so that QTest::addColumn<Protocol> and QFETCH can
// carry it in data rows.
Q_DECLARE_METATYPE(Protocol)

// POP3 and IMAP accounts in the settings store: what an older file means,
// what a save adds to it, and what an IMAP account must have.
class TestAccountKinds : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Every slot uses this one path, which lives inside m_dir for as long as the test object
    // exists.
    QString file() const { return m_dir.filePath(QStringLiteral("settings.ini")); }

    // Replaces the file with exactly these bytes and bypasses SettingsStore, so a slot can stage a
    // file as an older version or a hand edit would leave it.
    void writeRaw(const QByteArray &text)
    {
        QFile f(file());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // Gives an empty array when the file cannot be opened, so a missing file reads as a save that
    // wrote nothing.
    QByteArray readRaw() const
    {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Builds account n as IMAP with every new value moved off its default: a non-ASCII folder, a
    // junk folder, 0 days and purge on. A round trip that drops any of these, or resets it to its
    // default, then fails the comparison.
    static MailboxAccount imapAccount(int n)
    {
        MailboxAccount a{n, QStringLiteral("imap.example.org"), QStringLiteral("ann"), QStringLiteral("pw"),
                         true};
        a.protocol = Protocol::Imap;
        a.folder = QStringLiteral("Boîte/Été 日本");
        a.junk = QStringLiteral("Pourriel");
        a.screenDays = 0;
        a.purge = true;
        return a;
    }

    // Account n as a fresh read of the store gives it.
    MailboxAccount readBack(int n) const
    {
        // A new store rereads the file from disk. The GeneralOptions object stays at its defaults
        // because readServerSettings needs one, but the file is not read into it.
        SettingsStore store(file());
        GeneralOptions options;
        MailboxAccounts accounts;
        accounts.readServerSettings(store, options);
        return accounts.account(n);
    }

private Q_SLOTS:
    // Each slot starts with no settings file, so a file saved by an earlier slot cannot feed into
    // this one.
    void init() { QFile::remove(file()); }

    void storedValuesAreRead_data()
    {
        QTest::addColumn<QByteArray>("lines"); // of the [Server] section, account 1
        QTest::addColumn<Protocol>("protocol");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("junk");
        QTest::addColumn<int>("screenDays");
        QTest::addColumn<bool>("purge");
        const QString inbox = QStringLiteral("INBOX");
        // A file with only Server1 has no Protocol1 key, so the read must fall back to POP3 and to
        // every other default.
        QTest::newRow("a file from before IMAP: POP3 with the defaults")
            << QByteArray("Server1=pop.example.org\n") << Protocol::Pop3 << inbox << QString() << 30 << false;
        QTest::newRow("pop3 written out")
            << QByteArray("Protocol1=pop3\n") << Protocol::Pop3 << inbox << QString() << 30 << false;
        // Key names match in any letter case ("protocol1", "IMAP"). The folder is stored as the
        // UTF-8 bytes of "Lists/Café".
        QTest::newRow("imap in any case, its values")
            << QByteArray("protocol1=IMAP\nFolder1=Lists/Caf\xc3\xa9\nJunk1=Spam\nScreenDays1=0\nPurge1=1\n")
            << Protocol::Imap << QString::fromUtf8("Lists/Café") << "Spam" << 0 << true;
        // An unknown kind name falls back to POP3 and does not fail the read.
        QTest::newRow("a kind this version does not know is POP3")
            << QByteArray("Protocol1=smtp\n") << Protocol::Pop3 << inbox << QString() << 30 << false;
        // The quotes keep the two spaces in the value. A folder of only spaces counts as blank and
        // becomes INBOX, while the kind stays IMAP.
        QTest::newRow("a blank folder is the inbox") << QByteArray("Protocol1=imap\nFolder1=\"  \"\n")
                                                     << Protocol::Imap << inbox << QString() << 30 << false;
        // 3651 is one past the upper bound of 3650, so the stored value is dropped and 30 is used
        // instead.
        QTest::newRow("days past ten years are the default")
            << QByteArray("Protocol1=imap\nScreenDays1=3651\n") << Protocol::Imap << inbox << QString() << 30
            << false;
        QTest::newRow("negative days are the default") << QByteArray("Protocol1=imap\nScreenDays1=-1\n")
                                                       << Protocol::Imap << inbox << QString() << 30 << false;
        // The bound itself is kept, so the accepted range is 0 to 3650 with both ends included.
        QTest::newRow("ten years are kept") << QByteArray("Protocol1=imap\nScreenDays1=3650\n")
                                            << Protocol::Imap << inbox << QString() << 3650 << false;
    }
    void storedValuesAreRead()
    {
        QFETCH(QByteArray, lines);
        QFETCH(Protocol, protocol);
        QFETCH(QString, folder);
        QFETCH(QString, junk);
        QFETCH(int, screenDays);
        QFETCH(bool, purge);
        // The rows hold only the account lines, so the section header is added here.
        writeRaw("[Server]\n" + lines);
        const MailboxAccount a = readBack(1);
        QCOMPARE(a.protocol, protocol);
        QCOMPARE(a.folder, folder);
        QCOMPARE(a.junk, junk);
        QCOMPARE(a.screenDays, screenDays);
        QCOMPARE(a.purge, purge);
    }

    // A file written before these keys existed must still lack them after a save, and the account
    // must read back equal to what was set.
    void savingAnOlderFileAddsNoneOfTheNewValues()
    {
        const QByteArray old = "[Server]\nServer1=pop.example.org\nMailbox1=bob\nCheck1=1\nTls1=1\n";
        writeRaw(old);
        SettingsStore store(file());
        GeneralOptions options;
        MailboxAccounts accounts;
        accounts.readServerSettings(store, options);
        MailboxAccount bob = accounts.account(1);
        // The account is changed before it is set back, so the save covers a modified account 1.
        bob.password = QStringLiteral("pw");
        accounts.setAccount(bob);
        // The save result is checked as false, which here means no error was reported; the same
        // check recurs below.
        QVERIFY(!accounts.saveServerSettings(store));
        const QByteArray saved = readRaw();
        // None of the five key names may appear in the file, under any account number.
        for (const char *name : {"Protocol", "Folder", "Junk", "ScreenDays", "Purge"})
            QVERIFY2(!saved.contains(name), saved.constData());
        // The comparison covers the new fields as well, so their defaults must survive the save
        // unchanged.
        QCOMPARE(readBack(1), bob);
    }

    // Folder names are UTF-8 in the file; a POP3 account keeps the IMAP
    // values it had, and only its kind changes.
    void imapAccountRoundTripsAndCanTurnBackToPop3()
    {
        SettingsStore store(file());
        MailboxAccounts accounts;
        const MailboxAccount imap = imapAccount(1);
        accounts.setAccount(imap);
        // Account 2 is a plain POP3 account with default values. It shows that such an account
        // gets no Protocol key at all.
        accounts.setAccount(
            {2, QStringLiteral("pop.example.org"), QStringLiteral("bob"), QStringLiteral("pw"), true});
        QVERIFY(!accounts.saveServerSettings(store));
        const QByteArray saved = readRaw();
        // The folder must appear as the plain UTF-8 bytes of imapAccount's folder, with no
        // escaping, and end its line.
        QVERIFY2(saved.contains("Folder1=Bo\xc3\xaete/\xc3\x89t\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac\n"),
                 saved.constData());
        QVERIFY(saved.contains("Protocol1=imap\n"));
        QVERIFY(!saved.contains("Protocol2"));
        QCOMPARE(readBack(1), imap);
        RecordingMessages messages;
        // GetRemotePOPSettings is checked with the Version161 key set to "161". It must give the
        // same account as the MailboxAccounts read; RecordingMessages only collects what the call
        // reports.
        store.setText(Keys::Version161, QStringLiteral("161"));
        QCOMPARE(GetRemotePOPSettings(store, 1, messages), std::optional<MailboxAccount>(imap));

        MailboxAccount back = imap;
        back.protocol = Protocol::Pop3;
        accounts.setAccount(back);
        QVERIFY(!accounts.saveServerSettings(store));
        // After the switch, the stored kind reads as "pop3" and the whole account, IMAP values
        // included, reads back equal. Account 2 still gains no Protocol2 line.
        QCOMPARE(store.text(Keys::protocol(1)), QStringLiteral("pop3"));
        QCOMPARE(readBack(1), back);
        QVERIFY(!readRaw().contains("Protocol2"));
    }

    // The field column holds an AccountError value as an int, or -1 when validate finds nothing.
    // The message is the full expected text, which names account 4, the number the slot gives
    // every row.
    void imapAccountsAreChecked_data()
    {
        QTest::addColumn<Protocol>("protocol");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("screenDays");
        QTest::addColumn<int>("field"); // -1: no fault
        QTest::addColumn<QString>("message");
        const QString server = QStringLiteral("imap.example.org");
        QTest::newRow("a complete IMAP account") << Protocol::Imap << server << "INBOX" << 30 << -1 << "";
        // 3650 passes the check, so the check allows the same range the read keeps.
        QTest::newRow("the whole folder and ten years are allowed")
            << Protocol::Imap << server << "Archive" << 3650 << -1 << "";
        // A single space counts as a blank folder and gives the Folder error.
        QTest::newRow("blank folder") << Protocol::Imap << server << " " << 30 << int(AccountError::Folder)
                                      << "Mailbox 4 - the IMAP folder to screen is blank";
        QTest::newRow("negative days")
            << Protocol::Imap << server << "INBOX" << -1 << int(AccountError::ScreenDays)
            << "Mailbox 4 - the days to screen must be from 0 to 3650";
        QTest::newRow("days past ten years")
            << Protocol::Imap << server << "INBOX" << 3651 << int(AccountError::ScreenDays)
            << "Mailbox 4 - the days to screen must be from 0 to 3650";
        // For POP3 neither the folder nor the days are checked, so an empty folder with 9999 days
        // passes.
        QTest::newRow("a POP3 account has no folder to check")
            << Protocol::Pop3 << server << "" << 9999 << -1 << "";
        // A row with an empty server, and so an empty user in the slot, counts as unused and is
        // not checked, even with -5 days.
        QTest::newRow("an unused IMAP row is not checked") << Protocol::Imap << ""
                                                           << "" << -5 << -1 << "";
    }
    void imapAccountsAreChecked()
    {
        QFETCH(Protocol, protocol);
        QFETCH(QString, server);
        QFETCH(QString, folder);
        QFETCH(int, screenDays);
        QFETCH(int, field);
        QFETCH(QString, message);
        // The user is left empty whenever the server is, so the unused row has no server and no
        // user.
        MailboxAccount a{4, server, server.isEmpty() ? QString() : QStringLiteral("ann"),
                         QStringLiteral("pw"), true};
        a.protocol = protocol;
        a.folder = folder;
        a.screenDays = screenDays;
        const auto error = MailboxAccounts::validate(a);
        // Mapping a null result to -1 and to an empty message lets rows without an error be
        // compared like the others.
        QCOMPARE(error ? int(error->field) : -1, field);
        QCOMPARE(error ? error->message : QString(), message);
    }

    // The values written only where stored: replaced in any spelling,
    // never added, and no section made for them.
    void whereStoredValuesReplaceOnlyWhatTheFileHas()
    {
        // The file holds the key in lower case only and has no [General] section.
        writeRaw("[Server]\nprotocol1=imap\n");
        SettingsStore store(file());
        // The first list is written in any case. The second list is written only where the file
        // already has the key: Protocol1 matches despite its spelling, while Protocol2 and Logfile
        // are absent and so are skipped.
        QVERIFY(store.write({SettingsStore::textEntry(Keys::server(1), QStringLiteral("pop.example.org"))},
                            {SettingsStore::textEntry(Keys::protocol(1), QStringLiteral("pop3")),
                             SettingsStore::textEntry(Keys::protocol(2), QStringLiteral("pop3")),
                             SettingsStore::textEntry(Keys::Logfile, QStringLiteral("x.log"))}));
        // Looking up the usual spelling finds the replaced value.
        QCOMPARE(store.value(QStringLiteral("Server"), QStringLiteral("Protocol1")), QStringLiteral("pop3"));
        QVERIFY(!store.value(QStringLiteral("Server"), QStringLiteral("Protocol2")));
        const QByteArray saved = readRaw();
        // The old spelling is gone rather than left beside a new line, and skipping Logfile made
        // no [General] section.
        QVERIFY2(!saved.contains("protocol1") && !saved.contains("[General]"), saved.constData());
        // The unconditional entry was written even though Server1 was not in the file before.
        QCOMPARE(store.text(Keys::server(1)), QStringLiteral("pop.example.org"));
    }
};

// Runs the slots without a GUI application object. The .moc include adds the meta-object for a
// QObject class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestAccountKinds)
#include "tst_account_kinds.moc"
