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
        accounts.setAccount({1, QStringLiteral("pop.example.net"), QStringLiteral("jsmith"), QStringLiteral("pw")});
        const auto before = AccountPasswords::storedKeys(store);
        QVERIFY(!accounts.saveServerSettings(store));
        const QString enciphered = store.text(Keys::passwd(1));

        PasswordKeyring keyring;
        AccountPasswords passwords(keyring);
        std::optional<QStringList> problems;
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
        passwords.fill(store, accounts, [&](const QStringList &p) { problems = p; });
        QTRY_VERIFY_WITH_TIMEOUT(problems.has_value(), 30000);
        QCOMPARE(problems->size(), 1);
        QVERIFY2(problems->first().startsWith(
                     QStringLiteral("The desktop keyring did not give the password for mailbox 3: ")),
                 qPrintable(problems->first()));
        QCOMPARE(accounts.account(3).password, QString());
    }
};

QTEST_GUILESS_MAIN(TestPasswordKeyringNone)
#include "tst_password_keyring_none.moc"
