/*
 * Tests password placing where no desktop keyring answers, and with ScriptedKeyring, which refuses
 * writes from a given call onward. Each test builds its own temporary store marked as new, runs
 * AccountPasswords::place or fill, and waits for the callback's problem list. The expectations are
 * these: an unchosen keyring that gets no answer silently leaves the enciphered password in the
 * file and records the file as the choice. A stored keyring choice with no keyring behind it gives
 * a reason per mailbox and an empty password. A refused write ends all keyring calls for that save
 * and leaves every password in the file.
 */
#include "ScriptedKeyring.h"
#include "settings/AccountPasswords.h"
#include "settings/GeneralOptions.h"
#include "settings/MailboxAccounts.h"
#include "settings/PasswordKeyring.h"
#include "settings/SettingsStore.h"

#include <QTemporaryDir>
#include <QTest>

#include <optional>

// No desktop keyring at all: the session bus the tests get answers nobody.
class TestPasswordKeyringNone : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theEncipheredFormStaysAndTheChoiceIsTheFile()
    {
        QTemporaryDir dir;
        SettingsStore store(dir.filePath(QStringLiteral("settings.ini")));
        markNewStore(store);
        MailboxAccounts accounts;
        accounts.setAccount(
            {1, QStringLiteral("pop.example.net"), QStringLiteral("jsmith"), QStringLiteral("pw")});
        // The snapshot is taken before the save, as the dialog does.
        const auto before = AccountPasswords::storedKeys(store);
        QVERIFY(!accounts.saveServerSettings(store));
        // Kept so the test can check that place leaves the file's text unchanged rather than
        // writing it again.
        const QString enciphered = store.text(Keys::passwd(1));

        PasswordKeyring keyring;
        AccountPasswords passwords(keyring);
        std::optional<QStringList> problems;
        // No choice has been made, and nobody answers. The test expects no problem at all, only
        // the file recorded as the choice (0).
        passwords.place(store, before, accounts, std::nullopt, [&](const QStringList &p) { problems = p; });
        QTRY_VERIFY_WITH_TIMEOUT(problems.has_value(), 30000);
        QCOMPARE(*problems, QStringList());
        QCOMPARE(store.optionalInteger(Keys::UseKeyring), std::optional<int>(0));
        QCOMPARE(store.text(Keys::passwd(1)), enciphered);
        QCOMPARE(AccountPasswords::place(store, 1), AccountPasswords::Place::File);
    }

    void aKeyringThatIsGoneGivesTheReason()
    {
        QTemporaryDir dir;
        SettingsStore store(dir.filePath(QStringLiteral("settings.ini")));
        markNewStore(store);
        // The keyring was chosen on another day and holds the password.
        store.write({SettingsStore::flagEntry(Keys::UseKeyring, true),
                     SettingsStore::textEntry(Keys::server(3), QStringLiteral("pop.example.net")),
                     SettingsStore::textEntry(Keys::mailbox(3), QStringLiteral("jsmith"))});
        QCOMPARE(AccountPasswords::place(store, 3), AccountPasswords::Place::Keyring);

        GeneralOptions options;
        MailboxAccounts accounts;
        accounts.readServerSettings(store, options);
        PasswordKeyring keyring;
        AccountPasswords passwords(keyring);
        std::optional<QStringList> problems;
        // fill can only ask the absent keyring for mailbox 3, whose password is not in the file.
        passwords.fill(store, accounts, [&](const QStringList &p) { problems = p; });
        QTRY_VERIFY_WITH_TIMEOUT(problems.has_value(), 30000);
        QCOMPARE(problems->size(), 1);
        QVERIFY2(problems->first().startsWith(
                     QStringLiteral("The desktop keyring did not give the password for mailbox 3: ")),
                 qPrintable(problems->first()));
        // A failed keyring read leaves the password empty rather than filling anything else in.
        QCOMPARE(accounts.account(3).password, QString());
    }

    // A desktop with no keyring yet brings up its prompt to make one at each
    // write: one refused prompt ends the keyring's part of the save, and the
    // file becomes the choice.
    void aRefusedKeyringIsAskedOnceAndEveryPasswordStaysInTheFile_data()
    {
        // When false, no choice is stored and place gets std::nullopt.
        QTest::addColumn<bool>("chosen"); // false: the store never chose
        // The 1-based number of the first keyring write that is refused.
        QTest::addColumn<int>("refuseFromWrite");
        QTest::addColumn<int>("refusedMailbox"); // named in the warning; 0: none
        QTest::newRow("the first prompt dismissed") << true << 1 << 1;
        // Write 1 (mailbox 1) succeeds and write 2 (mailbox 2) is refused, so the warning names
        // mailbox 2. All three passwords still end up in the file.
        QTest::newRow("the second one, after mailbox 1 went in") << true << 2 << 2;
        // A refusal while the store never chose the keyring is expected to give no warning at all.
        QTest::newRow("never chosen: the file, without a word") << false << 1 << 0;
    }
    void aRefusedKeyringIsAskedOnceAndEveryPasswordStaysInTheFile()
    {
        QFETCH(bool, chosen);
        QFETCH(int, refuseFromWrite);
        QFETCH(int, refusedMailbox);
        QTemporaryDir dir;
        SettingsStore store(dir.filePath(QStringLiteral("settings.ini")));
        markNewStore(store);
        // Mailbox 1 was on another server: its old entry would be removed.
        store.write({SettingsStore::textEntry(Keys::server(1), QStringLiteral("old.example.net")),
                     SettingsStore::textEntry(Keys::mailbox(1), QStringLiteral("jsmith"))});
        const auto before = AccountPasswords::storedKeys(store);
        MailboxAccounts accounts;
        accounts.setAccount(
            {1, QStringLiteral("pop.example.net"), QStringLiteral("jsmith"), QStringLiteral("pw1")});
        accounts.setAccount(
            {2, QStringLiteral("pop.example.org"), QStringLiteral("ann"), QStringLiteral("pw2")});
        accounts.setAccount(
            {3, QStringLiteral("mail.example.com"), QStringLiteral("bob"), QStringLiteral("pw3")});
        QVERIFY(!accounts.saveServerSettings(store));
        // In the chosen rows, the flag is set in the store as well as passed to place.
        if (chosen)
            store.setFlag(Keys::UseKeyring, true);

        ScriptedKeyring keyring;
        keyring.refuseFromWrite = refuseFromWrite;
        AccountPasswords passwords(keyring);
        std::optional<QStringList> problems;
        passwords.place(store, before, accounts, chosen ? std::optional<bool>(true) : std::nullopt,
                        [&](const QStringList &p) { problems = p; });
        QTRY_VERIFY(problems.has_value());

        // The refused write is the last keyring call: no write follows it, and no remove happens
        // in any row, not even for the old server.
        QCOMPARE(keyring.writes, refuseFromWrite);
        QCOMPARE(keyring.removes, 0);
        QStringList expected;
        // A row with refusedMailbox 0 expects an empty problem list.
        if (refusedMailbox > 0)
            expected << QStringLiteral(
                            "The desktop keyring did not take the password for mailbox %1: the prompt "
                            "was dismissed. The passwords stay in the settings file, and the keyring "
                            "is not asked again until \"Keep passwords in the desktop keyring\" is "
                            "ticked again.")
                            .arg(refusedMailbox);
        QCOMPARE(*problems, expected);
        // Every row ends with 0 stored as the choice, including the row that never chose.
        QCOMPARE(store.optionalInteger(Keys::UseKeyring), std::optional<int>(0));
        GeneralOptions options;
        MailboxAccounts reread;
        // Reads only the file, without the keyring, so a matching password proves it was kept
        // there.
        reread.readServerSettings(store, options);
        for (int n = 1; n <= 3; ++n) {
            QCOMPARE(AccountPasswords::place(store, n), AccountPasswords::Place::File);
            QCOMPARE(reread.account(n).password, QStringLiteral("pw%1").arg(n));
        }
    }
};

QTEST_GUILESS_MAIN(TestPasswordKeyringNone)
#include "tst_password_keyring_none.moc"
