/*
 * Tests PasswordKeyring and AccountPasswords against a live Secret Service. Each test gets a fresh
 * temporary settings file and a keyring service name built from the test function's name, so one
 * test never sees another's entries. The helpers read, write, place and reload turn the
 * callback-based calls into blocking ones: the callback fills a local std::optional, and
 * QTest::qWaitFor runs the event loop until it is set or a timeout passes. save works like the
 * dialog's OK: it takes a snapshot of the stored keys, writes the server settings, then places the
 * passwords against that snapshot. The locking test is declared last because it leaves the keyring
 * locked.
 */
#include "SecretService.h"
#include "settings/AccountPasswords.h"
#include "settings/GeneralOptions.h"
#include "settings/MailboxAccounts.h"
#include "settings/PasswordKeyring.h"
#include "settings/SettingsStore.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

// The passwords against a real Secret Service: a gnome-keyring-daemon on a
// private session bus (tests/servers/keyring-session runs this test).
class TestPasswordKeyring : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Replaced in init for each test. The keyring below is one object for the whole run, and only
    // its service name changes.
    std::unique_ptr<SettingsStore> m_store;
    PasswordKeyring m_keyring;

    // Waits up to 15 s. A timeout gives a Failed result with the reason "no answer" instead of an
    // empty optional, so callers can compare status directly.
    PasswordKeyring::Result read(const QString &server, const QString &user)
    {
        std::optional<PasswordKeyring::Result> result;
        m_keyring.read(server, user, [&](const PasswordKeyring::Result &r) { result = r; });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 15000))
            return {PasswordKeyring::Result::Failed, {}, QStringLiteral("no answer")};
        return *result;
    }

    // True only when the callback came within 15 s and reported ok(). A timeout and a refusal both
    // give false.
    bool write(const QString &server, const QString &user, const QString &password)
    {
        std::optional<bool> ok;
        m_keyring.write(server, user, password, [&](const PasswordKeyring::Result &r) { ok = r.ok(); });
        return QTest::qWaitFor([&] { return ok.has_value(); }, 15000) && *ok;
    }

    // Waits 30 s, twice as long as a single read, because one placing can make a keyring call for
    // each account. On a timeout, the single returned problem makes a comparison with an empty
    // list fail and show that text.
    QStringList place(const MailboxAccounts &accounts, const AccountPasswords::Keys12 &before,
                      std::optional<bool> useKeyring)
    {
        AccountPasswords passwords(m_keyring);
        std::optional<QStringList> problems;
        passwords.place(*m_store, before, accounts, useKeyring, [&](const QStringList &p) { problems = p; });
        if (!QTest::qWaitFor([&] { return problems.has_value(); }, 30000))
            return {QStringLiteral("placing the passwords never ended")};
        return *problems;
    }

    // Saves the accounts as the general settings dialog's OK does.
    QStringList save(MailboxAccounts &accounts, std::optional<bool> useKeyring)
    {
        // The snapshot is taken before saveServerSettings overwrites the file, so place can still
        // see each account's earlier server and user. This is how a renamed server's old keyring
        // entry is found.
        const auto before = AccountPasswords::storedKeys(*m_store);
        // A validation error ends the save. Its message becomes the only problem, and no password
        // is placed.
        if (const auto error = accounts.saveServerSettings(*m_store))
            return {error->message};
        return place(accounts, before, useKeyring);
    }

    // Account 2 has a port and an e-mail address as user, so keyring entries keyed by server and
    // user are tested with both forms.
    static void setTwoAccounts(MailboxAccounts &accounts)
    {
        accounts.setAccount(
            {1, QStringLiteral("pop.example.net"), QStringLiteral("jsmith"), QStringLiteral("pw one")});
        accounts.setAccount({2, QStringLiteral("mail.example.org:995"), QStringLiteral("ann@example.org"),
                             QStringLiteral("pw two")});
    }

    // The accounts as a fresh start of the program sees them: the file, then
    // the keyring.
    void reload(MailboxAccounts &accounts, QStringList *problems = nullptr)
    {
        GeneralOptions options;
        // All 12 slots are cleared before reading. readServerSettings keeps an in-memory password
        // when the file holds none, so this makes a password that is neither in the file nor in
        // the keyring read back as empty.
        for (int n = 1; n <= 12; ++n)
            accounts.setAccount({n, {}, {}, {}, true});
        accounts.readServerSettings(*m_store, options);
        AccountPasswords passwords(m_keyring);
        std::optional<QStringList> result;
        passwords.fill(*m_store, accounts, [&](const QStringList &p) { result = p; });
        const bool answered = QTest::qWaitFor([&] { return result.has_value(); }, 15000);
        // When no list is passed, a timeout or any reported problem goes unnoticed.
        if (problems)
            *problems = answered ? *result : QStringList{QStringLiteral("no answer")};
    }
    // Reads through a new MailboxAccounts, so the result comes only from the file and the keyring,
    // never from the object that was saved.
    QString reloadedPassword(int n)
    {
        MailboxAccounts accounts;
        reload(accounts);
        return accounts.account(n).password;
    }

private Q_SLOTS:
    // Without a reachable Secret Service, every test would only measure timeouts, so the whole run
    // fails at once.
    void initTestCase() { QVERIFY2(SecretService::available(), "run this test through keyring-session"); }

    void init()
    {
        // A new directory for each test, so the previous test's settings file goes away with the
        // old one.
        m_dir = std::make_unique<QTemporaryDir>();
        m_store = std::make_unique<SettingsStore>(m_dir->filePath(QStringLiteral("settings.ini")));
        // Without this mark the store counts as old, and the next GetRemotePOPSettings would clear
        // its passwords (see tst_settings_store).
        markNewStore(*m_store);
        // Each test its own entries.
        m_keyring.setService(QStringLiteral("vexilo-test-") + QTest::currentTestFunction());
    }

    void storesAndReadsBackPerServerAndUser()
    {
        // The server is written in mixed case and read back in lower case: the test expects server
        // names to match without regard to case.
        QVERIFY(
            write(QStringLiteral("POP.Example.net"), QStringLiteral("jsmith"), QStringLiteral("s3cret pw")));
        QCOMPARE(read(QStringLiteral("pop.example.net"), QStringLiteral("jsmith")).password,
                 QStringLiteral("s3cret pw"));
        // Another user on the same server, or the same user elsewhere, is
        // another entry.
        QCOMPARE(read(QStringLiteral("pop.example.net"), QStringLiteral("ann")).status,
                 PasswordKeyring::Result::NotFound);
        QCOMPARE(read(QStringLiteral("pop.example.org"), QStringLiteral("jsmith")).status,
                 PasswordKeyring::Result::NotFound);
        QVERIFY(write(QStringLiteral("pop.example.net"), QStringLiteral("jsmith"), QStringLiteral("new")));
        QCOMPARE(read(QStringLiteral("pop.example.net"), QStringLiteral("jsmith")).password,
                 QStringLiteral("new"));

        std::optional<bool> removed;
        m_keyring.remove(QStringLiteral("pop.example.net"), QStringLiteral("jsmith"),
                         [&](const PasswordKeyring::Result &r) { removed = r.ok(); });
        // Uses QTRY_VERIFY's default wait, which is shorter than the helpers' 15 s.
        QTRY_VERIFY(removed.has_value());
        QVERIFY(*removed);
        QCOMPARE(read(QStringLiteral("pop.example.net"), QStringLiteral("jsmith")).status,
                 PasswordKeyring::Result::NotFound);
    }

    void theOldFormMovesToTheKeyringAtTheFirstSave()
    {
        // A store from before the keyring: enciphered passwords, no choice.
        MailboxAccounts old;
        setTwoAccounts(old);
        // saveServerSettings returns an empty optional on success. With no keyring choice stored,
        // the password goes into the file in enciphered form.
        QVERIFY(!old.saveServerSettings(*m_store));
        QVERIFY(!m_store->text(Keys::passwd(1)).isEmpty());

        MailboxAccounts accounts;
        reload(accounts);
        QCOMPARE(accounts.account(1).password, QStringLiteral("pw one"));
        // std::nullopt means no choice has been made yet. Because the keyring answers, place is
        // expected to choose it and to empty the file's password fields.
        QCOMPARE(save(accounts, std::nullopt), QStringList());

        // A keyring answered: it is chosen, and the file holds no password.
        QCOMPARE(m_store->optionalInteger(Keys::UseKeyring), std::optional<int>(1));
        QCOMPARE(m_store->text(Keys::passwd(1)), QString());
        QCOMPARE(m_store->text(Keys::passwd(2)), QString());
        QCOMPARE(AccountPasswords::place(*m_store, 1), AccountPasswords::Place::Keyring);
        QCOMPARE(read(QStringLiteral("pop.example.net"), QStringLiteral("jsmith")).password,
                 QStringLiteral("pw one"));

        QStringList problems;
        MailboxAccounts again;
        reload(again, &problems);
        QCOMPARE(problems, QStringList());
        QCOMPARE(again.account(1).password, QStringLiteral("pw one"));
        QCOMPARE(again.account(2).password, QStringLiteral("pw two"));
        // Mailbox 3 was never set. It reads back as empty only because reload clears every slot
        // first.
        QCOMPARE(again.account(3).password, QString());
    }

    void passwordsMoveBothWaysWhenTheOptionChanges()
    {
        MailboxAccounts written;
        setTwoAccounts(written);
        // The choice is set both in the store and as the argument, as the dialog would do.
        m_store->setFlag(Keys::UseKeyring, true);
        QCOMPARE(save(written, true), QStringList());
        QCOMPARE(m_store->text(Keys::passwd(2)), QString());
        MailboxAccounts accounts;
        reload(accounts);
        QCOMPARE(accounts.account(2).password, QStringLiteral("pw two"));

        // Given up: back into the file, and out of the keyring.
        m_store->setFlag(Keys::UseKeyring, false);
        // Turning the option off should rewrite each password into the file and remove its keyring
        // entry. The NotFound read below checks the removal.
        QCOMPARE(save(accounts, false), QStringList());
        QCOMPARE(AccountPasswords::place(*m_store, 2), AccountPasswords::Place::File);
        QVERIFY(!m_store->text(Keys::passwd(2)).isEmpty());
        QCOMPARE(reloadedPassword(2), QStringLiteral("pw two"));
        QCOMPARE(read(QStringLiteral("mail.example.org:995"), QStringLiteral("ann@example.org")).status,
                 PasswordKeyring::Result::NotFound);

        // And in again.
        m_store->setFlag(Keys::UseKeyring, true);
        QCOMPARE(save(accounts, true), QStringList());
        QCOMPARE(m_store->text(Keys::passwd(2)), QString());
        QCOMPARE(reloadedPassword(2), QStringLiteral("pw two"));
    }

    void aChangedServerOrUserTakesItsEntryAlong()
    {
        MailboxAccounts accounts;
        setTwoAccounts(accounts);
        m_store->setFlag(Keys::UseKeyring, true);
        QCOMPARE(save(accounts, true), QStringList());
        MailboxAccount a = accounts.account(1);
        // Only the server changes. The before-snapshot lets place write the entry under the new
        // server and remove the one under the old server.
        a.server = QStringLiteral("pop3.example.net");
        accounts.setAccount(a);
        QCOMPARE(save(accounts, true), QStringList());
        QCOMPARE(read(QStringLiteral("pop3.example.net"), QStringLiteral("jsmith")).password,
                 QStringLiteral("pw one"));
        QCOMPARE(read(QStringLiteral("pop.example.net"), QStringLiteral("jsmith")).status,
                 PasswordKeyring::Result::NotFound);
    }

    // Last: the keyring stays locked for the rest of the session.
    void aLockedKeyringGivesTheReasonAndNoPassword()
    {
        MailboxAccounts accounts;
        setTwoAccounts(accounts);
        m_store->setFlag(Keys::UseKeyring, true);
        QCOMPARE(save(accounts, true), QStringList());
        // From here on, keyring reads and writes fail for the rest of the session.
        QVERIFY(SecretService::lockLoginKeyring());

        QStringList problems;
        MailboxAccounts locked;
        reload(locked, &problems);
        QCOMPARE(locked.account(1).password, QString());
        // One problem for each account kept in the keyring: mailboxes 1 and 2.
        QCOMPARE(problems.size(), 2);
        QVERIFY2(problems.at(0).startsWith(
                     QStringLiteral("The desktop keyring did not give the password for mailbox 1: ")),
                 qPrintable(problems.at(0)));

        // A save into a locked keyring keeps the passwords in the file and
        // asks the keyring once: the refusal is the choice of the file.
        MailboxAccounts again;
        setTwoAccounts(again);
        const QStringList saveProblems = save(again, true);
        // Only one problem: after the first write is refused, mailbox 2 is not offered to the
        // keyring. The stored choice then drops to 0 and both passwords land in the file.
        QCOMPARE(saveProblems.size(), 1);
        QVERIFY2(saveProblems.at(0).startsWith(
                     QStringLiteral("The desktop keyring did not take the password for mailbox 1: ")),
                 qPrintable(saveProblems.at(0)));
        QCOMPARE(m_store->optionalInteger(Keys::UseKeyring), std::optional<int>(0));
        QCOMPARE(AccountPasswords::place(*m_store, 1), AccountPasswords::Place::File);
        QCOMPARE(AccountPasswords::place(*m_store, 2), AccountPasswords::Place::File);
        QCOMPARE(reloadedPassword(1), QStringLiteral("pw one"));
        QCOMPARE(reloadedPassword(2), QStringLiteral("pw two"));
    }
};

QTEST_GUILESS_MAIN(TestPasswordKeyring)
#include "tst_password_keyring.moc"
