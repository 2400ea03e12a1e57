/*
 * Tests SettingsStore, GeneralOptions, MailboxAccounts and the migration of old passwords against
 * one INI file in a temporary directory. init deletes that file and resets the once-per-run
 * failure report and its handler, so each test starts without a file. Raw QSettings reads and
 * writeRaw check the file on disk without going through SettingsStore. The tests cover these
 * areas: defaults for missing or unreadable values, case-insensitive names, which keys a general
 * save writes, how two copies' saves merge, account validation and the order of an account save,
 * enciphered password round trips, the one-time migration of old stores, and the report for an
 * unwritable path.
 */
#include "core/RecordingMessages.h"
#include "settings/GeneralOptions.h"
#include "settings/MailboxAccounts.h"
#include "settings/SettingsStore.h"
#include "settings/TTextCipher.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class TestSettingsStore : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The same path in every test. init deletes the file before each test.
    QString file() const { return m_dir.filePath(QStringLiteral("settings.ini")); }

    // Writes malformed or oddly cased text that SettingsStore would not produce. Truncate replaces
    // any earlier content.
    void writeRaw(const QString &text)
    {
        QFile f(file());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }

private Q_SLOTS:
    void init()
    {
        QFile::remove(file());
        // The failure report fires only once per run. Resetting it lets
        // unwritableStoreIsReportedOncePerRun see its report no matter which tests ran first.
        SettingsStore::resetFailureReport();
        // Clearing the handler stops a handler from an earlier test, which captured that test's
        // locals, from being called again.
        SettingsStore::setFailureHandler({});
    }

    void freshStoreGivesEveryDefault()
    {
        SettingsStore store(file());
        GeneralOptions options;
        options.ReadGeneralSettings(store);
        MailboxAccounts accounts;
        accounts.readServerSettings(store, options);
        // A default-constructed GeneralValues is expected to equal what an empty store reads as.
        QCOMPARE(options.values(), GeneralValues{});
        QCOMPARE(accounts.which(), 1);
        for (int n = 1; n <= 12; ++n) {
            QVERIFY(accounts.account(n).check);
            QVERIFY(accounts.account(n).server.isEmpty());
        }
        // The expected default widths of the five list columns, checked in order as column(1) to
        // column(5).
        const int columns[] = {260, 190, 130, 40, 130};
        for (int i = 1; i <= 5; ++i)
            QCOMPARE(store.integer(Keys::column(i)), columns[i - 1]);
        QCOMPARE(store.integer(Keys::FormTop), 10);
        QCOMPARE(store.integer(Keys::FormLeft), 10);
        QCOMPARE(store.integer(Keys::FormWidth), 900);
        QCOMPARE(store.integer(Keys::FormHeight), 560);
        QVERIFY(!store.optionalInteger(Keys::gridColumn(QStringLiteral("Subject"), 0)));
        // Only the reads above ran, and the file still does not exist.
        QVERIFY(!QFile::exists(file())); // reading writes nothing
    }

    // A store that never named a log or an alarm uses the data folder's; a
    // path blanked on purpose stays blank, so logging stays off.
    void logAndAlarmPathsDefaultOnlyWhenNeverStored_data()
    {
        // A null QString means never written and is told apart from the blank "" row by isNull.
        QTest::addColumn<QString>("stored"); // null: never written
        QTest::addColumn<QString>("expectedLog");
        QTest::addColumn<QString>("expectedAlarm");
        QTest::newRow("never stored") << QString() << "/data/logfile.txt"
                                      << "/data/harptune.wav";
        QTest::newRow("blanked") << ""
                                 << ""
                                 << "";
        QTest::newRow("chosen") << "/mine/x"
                                << "/mine/x"
                                << "/mine/x";
    }
    void logAndAlarmPathsDefaultOnlyWhenNeverStored()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expectedLog);
        QFETCH(QString, expectedAlarm);
        if (!stored.isNull()) {
            // Two short-lived stores each write one key. The store below then reads both back from
            // the file on disk.
            SettingsStore(file()).setText(Keys::Logfile, stored);
            SettingsStore(file()).setText(Keys::AlarmFile, stored);
        }
        SettingsStore store(file());
        GeneralOptions options;
        options.setDataFolder(QStringLiteral("/data"));
        options.ReadGeneralSettings(store);
        QCOMPARE(options.values().logfile, expectedLog);
        QCOMPARE(options.values().alarmFile, expectedAlarm);
        // The file exists only in the rows that wrote a value, so the defaults themselves are
        // never saved.
        QCOMPARE(QFile::exists(file()), !stored.isNull()); // the defaults are not written
    }

    void unreadableNumbersReadAsDefaults()
    {
        // In QSettings INI files, a group named General is written as [%General], while [General]
        // holds the top-level keys. So FormTop is read as a top-level key, and Minutes, Ask and
        // Kill belong to the General group.
        writeRaw(QStringLiteral("[General]\nFormTop=abc\n[%General]\nMinutes=ten\nAsk=x\nKill=2\n"));
        SettingsStore store(file());
        // "ten" cannot be read as a number, so the default of 10 is used.
        QCOMPARE(store.integer(Keys::Minutes), 10);
        QCOMPARE(store.flag(Keys::Ask), true);
        // A flag counts as on for any number other than 0, so 2 reads as true.
        QCOMPARE(store.flag(Keys::Kill), true); // on when not 0
        QCOMPARE(store.integer(Keys::FormTop), 10);
        // An unreadable value counts as absent for optionalInteger, while integer falls back to
        // the default.
        QVERIFY(!store.optionalInteger(Keys::FormTop));
    }

    void namesMatchWithoutRegardToCase()
    {
        // The group and key are written in lower case, and the store's own names do not match that
        // case exactly.
        writeRaw(QStringLiteral("[server]\nserver1=pop.example.org\n"));
        SettingsStore store(file());
        QCOMPARE(store.text(Keys::server(1)), QStringLiteral("pop.example.org"));
        QVERIFY(store.setText(Keys::server(1), QStringLiteral("mail.example.org")));
        QSettings raw(file(), QSettings::IniFormat);
        raw.beginGroup(QStringLiteral("server"));
        // The write replaced the differently cased key rather than adding a second one. The group
        // keeps its stored case.
        QCOMPARE(raw.childKeys(), QStringList{QStringLiteral("Server1")});
        QCOMPARE(raw.value(QStringLiteral("Server1")).toString(), QStringLiteral("mail.example.org"));
    }

    void saveGeneralSettingsWritesOnlyItsValues()
    {
        SettingsStore store(file());
        GeneralOptions options;
        GeneralValues v;
        v.minutes = 25;
        v.logNaming = LogNaming::Month;
        v.count = QStringLiteral("17");
        options.setValues(v);
        QVERIFY(options.SaveGeneralSettings(store));

        QSettings raw(file(), QSettings::IniFormat);
        QStringList keys = raw.allKeys();
        keys.sort();
        // These are the sorted keys one general save writes. The Logfile group has one flag for
        // each naming.
        QStringList expected{"General/Alarm",           "General/AlarmFile", "General/Ask",
                             "General/Automatic",       "General/Count",     "General/Exit",
                             "General/KeepDeletedDays", "General/Kill",      "General/Launch",
                             "General/Logfile",         "General/Mailer",    "General/Minutes",
                             "General/Notify",          "General/RAS",       "General/Repeat",
                             "General/SysTray",         "Logfile/Asis",      "Logfile/Month",
                             "Logfile/Quarter"};
        // The keyring choice is written only once it was made.
        QCOMPARE(keys, expected);
        QCOMPARE(raw.value("General/Minutes").toString(), QStringLiteral("25"));
        QCOMPARE(raw.value("General/Ask").toString(), QStringLiteral("1"));
        // The chosen naming (Month) is written as 1 and the others as 0.
        QCOMPARE(raw.value("Logfile/Month").toString(), QStringLiteral("1"));
        QCOMPARE(raw.value("Logfile/Asis").toString(), QStringLiteral("0"));

        GeneralOptions back;
        back.ReadGeneralSettings(store);
        // Log naming is read by its own call, and without it the round trip would not match v.
        back.readLogNaming(store);
        QCOMPARE(back.values(), v);
    }

    // The window and a timed check each keep their copy of the general
    // options: a save writes what its program changed and adds its deletions
    // onto the stored spam counter.
    void twoProgramsSavingGeneralOptionsKeepEachOthersChanges()
    {
        SettingsStore store(file());
        GeneralOptions seed;
        GeneralValues v;
        v.count = QStringLiteral("10");
        seed.setValues(v);
        QVERIFY(seed.SaveGeneralSettings(store));

        GeneralOptions window, check;
        window.ReadGeneralSettings(store);
        check.ReadGeneralSettings(store);
        GeneralValues w = window.values();
        w.minutes = 42;
        w.mailer = QStringLiteral("/usr/bin/mail-reader");
        window.setValues(w);
        // window adds 1 to its copy's count and check adds 3 to its own. Each save adds its own
        // deletions onto the stored counter: 10 + 1 = 11, then 11 + 3 = 14. check's copy also
        // reflects 14 afterwards.
        window.addToCount(1);
        QVERIFY(window.SaveGeneralSettings(store));
        check.addToCount(3);
        QVERIFY(check.SaveGeneralSettings(store));
        QCOMPARE(check.values().count, QStringLiteral("14"));

        GeneralOptions after;
        after.ReadGeneralSettings(store);
        QCOMPARE(after.values().minutes, 42);
        // check never changed minutes or mailer, so its save keeps window's values instead of
        // writing back its stale copy.
        QCOMPARE(after.values().mailer, QStringLiteral("/usr/bin/mail-reader"));
        QCOMPARE(after.values().count, QStringLiteral("14"));

        // A counter the user set is written as set.
        w = window.values();
        w.count = QStringLiteral("0");
        window.setValues(w);
        QVERIFY(window.SaveGeneralSettings(store));
        // A counter the user set replaces the stored value instead of being added to it.
        // addToCounter then adds onto it: 0 + 5 = 5.
        QCOMPARE(store.text(Keys::Count), QStringLiteral("0"));
        QCOMPARE(store.addToCounter(Keys::Count, 5), std::optional<qint64>(5));
    }

    void accountSaveStopsAtTheFirstFaultyAccount()
    {
        SettingsStore store(file());
        // Old values in all 12 slots show how far the account save got.
        for (int n = 1; n <= 12; ++n)
            store.setText(Keys::server(n), QStringLiteral("old%1").arg(n));

        MailboxAccounts accounts;
        accounts.setAccount({1, "pop.a", "ann", "pw", true});
        // The fifth field is the check flag. Mailbox 3 has a server but no user.
        accounts.setAccount({3, "pop.c", "", "", false});
        accounts.setAccount({4, "pop.d", "dan", "pw", true});
        const auto error = accounts.saveServerSettings(store);
        QVERIFY(error);
        QCOMPARE(error->number, 3);
        QCOMPARE(error->field, AccountError::User);
        QCOMPARE(error->message, QStringLiteral("Mailbox 3 has a server pop.c but no mailbox"));
        QCOMPARE(store.text(Keys::server(1)), QStringLiteral("pop.a"));
        // Mailbox 2 was never set, so its blank server overwrites old2.
        QCOMPARE(store.text(Keys::server(2)), QString());
        // The save goes mailbox by mailbox in order and writes an account's fields before finding
        // it faulty. Nothing from mailbox 4 on is touched.
        QCOMPARE(store.text(Keys::server(3)), QStringLiteral("pop.c")); // written, then found faulty
        QCOMPARE(store.text(Keys::check(3)), QStringLiteral("0"));
        for (int n = 4; n <= 12; ++n)
            QCOMPARE(store.text(Keys::server(n)), QStringLiteral("old%1").arg(n));
    }

    void accountValidationMessages_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        // This row's password is empty too, yet the message is about the missing user.
        QTest::newRow("no user") << "pop.x"
                                 << ""
                                 << ""
                                 << "Mailbox 5 has a server pop.x but no mailbox";
        QTest::newRow("no server") << ""
                                   << "bob"
                                   << "pw"
                                   << "Mailbox 5 bob has a blank server";
        QTest::newRow("no password") << "pop.x"
                                     << "bob"
                                     << ""
                                     << "Mailbox 5 - there is no password set";
        QTest::newRow("complete") << "pop.x"
                                  << "bob"
                                  << "pw"
                                  << "";
        // A completely empty account is valid and gives no message.
        QTest::newRow("empty") << ""
                               << ""
                               << ""
                               << "";
    }
    void accountValidationMessages()
    {
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, message);
        // validate is called without any store, so it only checks the fields.
        const auto error = MailboxAccounts::validate({5, server, user, password, true});
        QCOMPARE(error ? error->message : QString(), message);
    }

    void passwordsRoundTripAndWhichIsZeroWithoutChoice()
    {
        SettingsStore store(file());
        MailboxAccounts accounts;
        accounts.setWhich(0);
        accounts.setAccount({2, "pop.b", "bea", "pä ss", true});
        QVERIFY(!accounts.saveServerSettings(store));
        QCOMPARE(store.text(Keys::Which), QStringLiteral("0"));
        // Only the length of the enciphered form is checked, not its text.
        QCOMPARE(store.text(Keys::passwd(2)).size(), 2 + 2 * 6);
        QVERIFY(store.text(Keys::passwd(1)).isEmpty());

        MailboxAccounts back;
        back.setAccount({1, {}, {}, QStringLiteral("typed"), true});
        GeneralOptions options;
        back.readServerSettings(store, options);
        QCOMPARE(back.account(2).password, QStringLiteral("pä ss"));
        // An empty stored password keeps the password already in the field rather than clearing
        // it.
        QCOMPARE(back.account(1).password, QStringLiteral("typed")); // empty stored: field kept
    }

    void oldStoreIsMigratedOnceWithAWarning()
    {
        SettingsStore store(file());
        // Without markNewStore and without a version marker, this store counts as old. Each slot
        // gets a password enciphered with this key.
        for (int n = 1; n <= 12; ++n)
            store.setText(Keys::passwd(n),
                          TTextCipher::encipher(QStringLiteral("pw"), QStringLiteral("rovt")));
        store.setText(Keys::server(1), QStringLiteral("pop.a"));
        RecordingMessages messages;
        bool splashHidden = false;

        // The first check finds old passwords. It calls the splash callback, warns once, clears
        // all 12 passwords, writes the 161 marker, and returns nothing.
        QVERIFY(!GetRemotePOPSettings(store, 1, messages, [&] { splashHidden = true; }));
        QVERIFY(splashHidden);
        QCOMPARE(messages.texts(Messages::Kind::Warning),
                 QStringList{"Warning: You will have to re-enter your passwords for all of your mailboxes!  "
                             "Sorry for the inconvenience."});
        for (int n = 1; n <= 12; ++n)
            QVERIFY(store.text(Keys::passwd(n)).isEmpty());
        QCOMPARE(store.text(Keys::Version161), QStringLiteral("161"));

        const auto loaded = GetRemotePOPSettings(store, 1, messages);
        QVERIFY(loaded);
        QCOMPARE(loaded->server, QStringLiteral("pop.a"));
        QVERIFY(loaded->password.isEmpty());
        // The second check loads the account with an empty password and adds no second warning.
        QCOMPARE(messages.entries().size(), 1);
    }

    void oldStoreWithoutPasswordIsMarkedSilently()
    {
        SettingsStore store(file());
        store.setText(Keys::server(1), QStringLiteral("pop.a"));
        RecordingMessages messages;
        // An old store without passwords only gets the marker and no message.
        QVERIFY(!GetRemotePOPSettings(store, 1, messages));
        QVERIFY(messages.entries().isEmpty());
        QCOMPARE(store.text(Keys::Version161), QStringLiteral("161"));
    }

    void newStoreKeepsItsPasswordsAtTheNextCheck()
    {
        SettingsStore store(file());
        // The new-store mark keeps the next check from treating the saved password as old.
        markNewStore(store);
        MailboxAccounts accounts;
        accounts.setAccount({1, "pop.a", "ann", "secret", true});
        QVERIFY(!accounts.saveServerSettings(store));
        RecordingMessages messages;
        const auto loaded = GetRemotePOPSettings(store, 1, messages);
        QVERIFY(loaded);
        QCOMPARE(loaded->password, QStringLiteral("secret"));
        QCOMPARE(loaded->user, QStringLiteral("ann"));
        QVERIFY(messages.entries().isEmpty());
    }

    void unwritableStoreIsReportedOncePerRun()
    {
        const QString blocked = m_dir.filePath(QStringLiteral("blocked"));
        QFile f(blocked);
        // A plain file sits where the store's folder should be, so every write to the store fails.
        QVERIFY(f.open(QIODevice::WriteOnly)); // a file where the store's folder should be
        f.close();
        SettingsStore store(blocked + QStringLiteral("/settings.ini"));
        QStringList reports;
        SettingsStore::setFailureHandler([&](const QString &text) { reports << text; });
        QVERIFY(!store.setText(Keys::Mailer, QStringLiteral("x")));
        QVERIFY(!store.setFlag(Keys::Ask, false));
        // Two failed writes give a single report naming the store's file.
        QCOMPARE(reports, QStringList{QStringLiteral("Unable to save settings to ") + store.file()});
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settings_store.moc"
