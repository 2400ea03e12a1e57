/*
 * Tests GeneralSettingsFlow, the logic behind the general settings dialog. show fills default
 * paths and the log name, and takes mailbox 1 and the mail program from other programs found in a
 * fixture home. ok checks every account before writing anything, then warns, saves and adds header
 * rules, with keyring passwords handled asynchronously. cancel restores the stored values and the
 * passwords the keyring holds. Each test builds a Rig whose store, flow and fake home all live in
 * one temporary folder.
 */
#include "../settings/FixtureHome.h"
#include "../settings/ScriptedKeyring.h"
#include "core/RecordingMessages.h"
#include "mailbox/GeneralSettingsFlow.h"
#include "settings/AccountPasswords.h"
#include "settings/GeneralOptions.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using Kind = Messages::Kind;

namespace {

// The exact warning that ok gives when an entered or changed user name contains "@".
const QString AtSignText = QStringLiteral(
    "Warning - At least one of your mailboxes contains an \"@\" symbol which should probably not be "
    "specified.  If this is the way your ISP is setup it's OK.  Otherwise, for example, use \"jsmith\" "
    "instead of \"jsmith@example.net\"");

} // namespace

// The models, store and recorder a flow works on, in a temporary folder.
struct Rig
{
    // Members are initialized in declaration order, so dir must come first: store and flow take
    // their paths from it. The tests' structured bindings also unpack these seven members by
    // position, so reordering or adding members breaks every binding.
    QTemporaryDir dir;
    SettingsStore store{dir.filePath(QStringLiteral("settings.ini"))};
    GeneralOptions options;
    MailboxAccounts accounts;
    RecordingMessages messages;
    GeneralSettingsFlow flow{options, accounts, store, messages, dir.path()};
    // The user's home, empty unless a test writes other programs' settings.
    FixtureHome user;

    // Every flow starts with the empty fixture home, no search path and no mailto handler.
    Rig() { useHome(); }
    void useHome(const QStringList &path = {}, const QString &mailtoHandler = {})
    {
        // path lists the directories searched for a mail program; the mail-program test passes the
        // home's bin folder here.
        flow.setUserEnvironment(UserEnvironment::inHome(user.path(), path, mailtoHandler));
    }
    // An account as an earlier run stored it; without a password its
    // password is in the keyring.
    void storeAccount(int n, const QString &server, const QString &name, const QString &password = {})
    {
        // Writes the three keys in one call; an empty password stands for an account whose
        // password is kept in the keyring.
        store.write(
            {SettingsStore::textEntry(Keys::server(n), server),
             SettingsStore::textEntry(Keys::mailbox(n), name),
             SettingsStore::textEntry(Keys::passwd(n), MailboxAccounts::encipheredPassword(password))});
    }
    // Changes only the live model; the store is untouched until ok.
    void setPassword(int n, const QString &password)
    {
        MailboxAccount a = accounts.account(n);
        a.password = password;
        accounts.setAccount(a);
    }
};

class TestGeneralSettingsFlow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Fixes the locale so month-based log names such as "Mar03" come out the same on every
    // machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // A user name with "@" is used as is and deletes on a match. Otherwise the rule reads
    // user@host with any port dropped and does not delete. Each rule names the mailbox number,
    // here 4.
    void protectiveRule_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("matches");
        QTest::addColumn<bool>("deletes");
        QTest::newRow("address as user name") << "pop.example.net:995"
                                              << "ann@example.org"
                                              << "ann@example.org - MailBox #4" << true;
        QTest::newRow("guessed, port dropped") << "pop.example.net:110"
                                               << "ann"
                                               << "ann@pop.example.net - MailBox #4" << false;
        QTest::newRow("plain host") << "mail.example.net"
                                    << "bob"
                                    << "bob@mail.example.net - MailBox #4" << false;
    }
    void protectiveRule()
    {
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(QString, matches);
        QFETCH(bool, deletes);
        const auto rule = GeneralSettingsFlow::protectiveRule({4, server, user, QStringLiteral("pw"), true});
        QCOMPARE(rule.matches, matches);
        QCOMPARE(rule.deleteOnMatch, deletes);
    }

    // On 10 March 2003, show puts the alarm and log files in the flow's folder. After switching to
    // month naming and a successful ok, the next show names the log "Mar03.txt".
    void showFillsDefaultsAndNamesTheLogForTheMonth()
    {
        Rig rig;
        auto &[dir, store, options, accounts, messages, flow, user] = rig;
        flow.show(QDate(2003, 3, 10));
        QCOMPARE(options.values().alarmFile, QDir(dir.path()).filePath(QStringLiteral("harptune.wav")));
        QCOMPARE(options.values().logfile, QDir(dir.path()).filePath(QStringLiteral("logfile.txt")));

        GeneralValues v = options.values();
        v.logNaming = LogNaming::Month;
        options.setValues(v);
        QVERIFY(!flow.ok());
        flow.show(QDate(2003, 3, 10));
        QCOMPARE(options.values().logfile, QDir(dir.path()).filePath(QStringLiteral("Mar03.txt")));
    }

    // The first ok is refused because mailbox 2 has no password, and it leaves no warnings, no
    // rules and no settings file behind. Once the password is filled in, ok gives three warnings
    // and one restart notice. It adds a single deleting rule for ticked mailbox 1, whose user has
    // "@". A repeat ok adds no rule.
    void okWarnsSavesAndAddsOneRuleForANewUserName()
    {
        Rig rig;
        auto &[dir, store, options, accounts, messages, flow, user] = rig;
        QStringList rules;
        // Records each added rule as its match text plus yes or no for deleting.
        flow.setAddHeaderRule([&](const QString &m, bool del) { rules << m + (del ? " yes" : " no"); });
        flow.show(QDate(2026, 12, 12));

        accounts.setAccount({1, "pop.example.net", "ann@example.net", "pw", true});
        accounts.setAccount({2, "pop.example.net", "bob", "", false}); // no password: faulty
        GeneralValues v = options.values();
        v.automatic = true;
        v.kill = true;
        v.sysTray = true;
        v.mailer = QStringLiteral("\"mail");
        options.setValues(v);
        const auto error = flow.ok();
        QVERIFY(error);
        QCOMPARE(error->number, 2);
        // A refused OK shows no warning and writes nothing.
        QVERIFY(messages.entries().isEmpty());
        QVERIFY(rules.isEmpty());
        // The store file is never created by a refused ok.
        QVERIFY(!QFileInfo::exists(store.file()));

        accounts.setAccount({2, "pop.example.net", "bob", "pw", false});
        QVERIFY(!flow.ok());
        QCOMPARE(messages.texts(Kind::Warning).size(), 3); // kill, "@", quotes
        QCOMPARE(messages.texts(Kind::Information),
                 QStringList{"Exit and restart for the Start Up changes to take effect."});
        QCOMPARE(rules, QStringList{"ann@example.net - MailBox #1 yes"}); // bob is not ticked
        QVERIFY(!flow.ok());
        QCOMPARE(rules.size(), 1); // unchanged user names add nothing
        QCOMPARE(store.text(Keys::Automatic), QStringLiteral("1"));
        QCOMPARE(store.text(Keys::mailbox(1)), QStringLiteral("ann@example.net"));
    }

    // field holds an AccountError value as an int, and an empty message means the account is
    // accepted. Ports must be from 1 to 65535, and an IPv6 host needs closing brackets before its
    // port.
    void okChecksEveryFieldBeforeWritingAnything_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::newRow("blank server")
            << ""
            << "cy"
            << "pw" << int(AccountError::Server) << "Mailbox 3 cy has a blank server";
        QTest::newRow("no password") << "pop.example.net"
                                     << "cy"
                                     << "" << int(AccountError::Password)
                                     << "Mailbox 3 - there is no password set";
        QTest::newRow("port past 65535")
            << "pop.example.net:99999"
            << "cy"
            << "pw" << int(AccountError::Server)
            << "Mailbox 3 - the port in \"pop.example.net:99999\" is not a number "
               "from 1 to 65535";
        QTest::newRow("port 0")
            << "pop.example.net:0"
            << "cy"
            << "pw" << int(AccountError::Server)
            << "Mailbox 3 - the port in \"pop.example.net:0\" is not a number from 1 to 65535";
        QTest::newRow("port not a number")
            << "pop.example.net:pop3"
            << "cy"
            << "pw" << int(AccountError::Server)
            << "Mailbox 3 - the port in \"pop.example.net:pop3\" is not a number "
               "from 1 to 65535";
        QTest::newRow("unclosed IPv6 bracket")
            << "[2001:db8::1:995"
            << "cy"
            << "pw" << int(AccountError::Server)
            << "Mailbox 3 - \"[2001:db8::1:995\" is not a server name; write it as host or host:port";
        QTest::newRow("highest port") << "pop.example.net:65535"
                                      << "cy"
                                      << "pw" << 0 << "";
        QTest::newRow("IPv6 with port") << "[2001:db8::1]:995"
                                        << "cy"
                                        << "pw" << 0 << "";
    }
    // Mailbox 1 and the options are edited too, so a refusal must undo nothing and write nothing.
    // The error names mailbox 3 with the expected field and text, and the store file stays byte
    // for byte as before. cancel then returns both accounts and the minutes, 10, to what the store
    // holds.
    void okChecksEveryFieldBeforeWritingAnything()
    {
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, field);
        QFETCH(QString, message);
        Rig rig;
        auto &[dir, store, options, accounts, messages, flow, home] = rig;
        rig.storeAccount(1, "pop.example.net", "ann", "pw1");
        rig.storeAccount(3, "old.example.net", "cy", "old");
        // Reads the raw settings file, or yields empty bytes if it cannot be opened, for a
        // byte-exact before and after comparison.
        const auto stored = [&] {
            QFile file(store.file());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QByteArray before = stored();
        flow.show(QDate(2026, 12, 12));
        // Edits before the faulty account, in it and in the options.
        accounts.setAccount({1, "pop2.example.net", "ann", "pw1", true});
        accounts.setAccount({3, server, user, password, true});
        GeneralValues v = options.values();
        v.minutes = 42;
        v.automatic = true;
        v.kill = true;
        options.setValues(v);

        const auto error = flow.ok();
        if (message.isEmpty()) {
            // Prints the refusal text if an accepted row is unexpectedly refused.
            QVERIFY2(!error, qPrintable(error ? error->message : QString()));
            QCOMPARE(store.text(Keys::server(3)), server);
            return;
        }
        QVERIFY(error);
        QCOMPARE(error->number, 3);
        QCOMPARE(int(error->field), field);
        QCOMPARE(error->message, message);
        QVERIFY(messages.entries().isEmpty()); // not even the warning of deleting without asking
        QCOMPARE(stored(), before);
        // Cancel then finds everything as it was.
        flow.cancel();
        QCOMPARE(accounts.account(1).server, QStringLiteral("pop.example.net"));
        QCOMPARE(accounts.account(3).server, QStringLiteral("old.example.net"));
        QCOMPARE(options.values().minutes, 10);
    }

    void atSignWarningOnlyForAUserNameEnteredOrChanged_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<bool>("warned");
        QTest::newRow("stored, unchanged") << "ann@example.net"
                                           << "ann@example.net" << false;
        QTest::newRow("changed") << "ann@example.net"
                                 << "bob@example.net" << true;
        QTest::newRow("entered in an empty mailbox") << ""
                                                     << "ann@example.net" << true;
        QTest::newRow("changed to a name without one") << "ann@example.net"
                                                       << "ann" << false;
    }
    // The warning comes only when the saved name is new or changed and contains "@". After saving,
    // neither a second ok nor a reopened dialog warns again.
    void atSignWarningOnlyForAUserNameEnteredOrChanged()
    {
        QFETCH(QString, stored);
        QFETCH(QString, entered);
        QFETCH(bool, warned);
        Rig rig;
        auto &[dir, store, options, accounts, messages, flow, home] = rig;
        if (!stored.isEmpty())
            rig.storeAccount(2, "pop.example.net", stored, "pw");
        flow.show(QDate(2026, 12, 12));
        accounts.setAccount({2, "pop.example.net", entered, "pw", true});
        QVERIFY(!flow.ok());
        QCOMPARE(messages.texts(Kind::Warning), warned ? QStringList{AtSignText} : QStringList{});
        // Once saved it is a stored name: the next OK, and the next opening,
        // say nothing of it.
        messages.clear();
        QVERIFY(!flow.ok());
        flow.show(QDate(2026, 12, 12));
        QVERIFY(!flow.ok());
        QCOMPARE(messages.texts(Kind::Warning), QStringList{});
    }

    void cancelPutsBackThePasswordTheKeyringHolds_data()
    {
        QTest::addColumn<QString>("inKeyring"); // at start; empty: none given
        QTest::addColumn<QString>("savedByOk"); // empty: no OK before
        QTest::addColumn<QString>("restored");
        QTest::newRow("as read at start") << "kept pw"
                                          << ""
                                          << "kept pw";
        QTest::newRow("as an earlier OK put it there") << "kept pw"
                                                       << "new pw"
                                                       << "new pw";
        QTest::newRow("none given at start: the check asks") << ""
                                                             << ""
                                                             << "";
    }
    // The keyring is switched on in the store, and mailbox 1 is stored without a password, so its
    // password comes only from the keyring. fill reports through a callback, so QTRY_VERIFY waits
    // for it. If an earlier ok saved a new password, the test waits until the keyring holds it and
    // the store's password is cleared. cancel after typing then restores the keyring's value and
    // leaves the store's password empty.
    void cancelPutsBackThePasswordTheKeyringHolds()
    {
        QFETCH(QString, inKeyring);
        QFETCH(QString, savedByOk);
        QFETCH(QString, restored);
        Rig rig;
        auto &[dir, store, options, accounts, messages, flow, home] = rig;
        ScriptedKeyring keyring;
        AccountPasswords passwords(keyring);
        flow.setPasswords(&passwords);
        markNewStore(store);
        store.setFlag(Keys::UseKeyring, true);
        rig.storeAccount(1, "pop.example.net", "ann");
        if (!inKeyring.isEmpty())
            keyring.entries.insert(PasswordKeyring::key("pop.example.net", "ann"), inKeyring);
        // The program's start.
        options.ReadGeneralSettings(store);
        accounts.readServerSettings(store, options);
        bool filled = false;
        passwords.fill(store, accounts, [&](const QStringList &) { filled = true; });
        QTRY_VERIFY(filled);
        QCOMPARE(accounts.account(1).password, inKeyring);

        if (!savedByOk.isEmpty()) {
            flow.show(QDate(2026, 12, 12));
            rig.setPassword(1, savedByOk);
            QVERIFY(!flow.ok());
            QTRY_COMPARE(keyring.entries.value(PasswordKeyring::key("pop.example.net", "ann")), savedByOk);
            QTRY_COMPARE(store.text(Keys::passwd(1)), QString());
        }
        flow.show(QDate(2026, 12, 12));
        rig.setPassword(1, QStringLiteral("typed, then cancelled"));
        flow.cancel();
        QCOMPARE(accounts.account(1).password, restored);
        QCOMPARE(store.text(Keys::passwd(1)), QString());
    }

    // One refused keyring write turns the option off and stores UseKeyring as 0. It also gives one
    // warning for both mailboxes. Later ok calls make no new keyring writes until the option is
    // turned on again. The passwords then end up in the settings store instead.
    void aRefusedKeyringIsNotAskedAgainUntilItIsTickedAgain()
    {
        Rig rig;
        auto &[dir, store, options, accounts, messages, flow, home] = rig;
        ScriptedKeyring keyring;
        keyring.refuseFromWrite = 1; // no keyring, and its making refused
        AccountPasswords passwords(keyring);
        flow.setPasswords(&passwords);
        markNewStore(store);
        flow.show(QDate(2026, 12, 12));
        accounts.setAccount({1, "pop.example.net", "ann", "pw1", true});
        accounts.setAccount({2, "pop.example.org", "bob", "pw2", true});
        GeneralValues v = options.values();
        v.useKeyring = true;
        options.setValues(v);
        const auto refusals = [&] {
            return messages.texts(Kind::Warning).filter(QStringLiteral("did not take the password")).size();
        };

        QVERIFY(!flow.ok());
        // The option falls back asynchronously after the refusal, so the test polls for it.
        QTRY_COMPARE(options.values().useKeyring, std::optional<bool>(false));
        QCOMPARE(keyring.writes, 1); // one prompt for the two mailboxes
        QCOMPARE(refusals(), 1);
        QCOMPARE(store.optionalInteger(Keys::UseKeyring), std::optional<int>(0));

        // The next OKs leave the keyring alone ...
        QVERIFY(!flow.ok());
        QVERIFY(!flow.ok());
        // ... until the box is ticked again.
        v = options.values();
        v.useKeyring = true;
        options.setValues(v);
        QVERIFY(!flow.ok());
        QTRY_COMPARE(options.values().useKeyring, std::optional<bool>(false));
        QCOMPARE(keyring.writes, 2);
        QCOMPARE(refusals(), 2);
        QVERIFY(!store.text(Keys::passwd(1)).isEmpty());
        QVERIFY(!store.text(Keys::passwd(2)).isEmpty());
    }

    // cancel works even without a show: the live models return to the store's empty values, with
    // 10 minutes and no server for mailbox 3.
    void cancelReturnsToTheStoredValues()
    {
        Rig rig;
        auto &[dir, store, options, accounts, messages, flow, user] = rig;
        accounts.setAccount({3, "pop.x", "cy", "pw", true});
        GeneralValues v = options.values();
        v.minutes = 42;
        options.setValues(v);
        flow.cancel();
        QCOMPARE(options.values().minutes, 10);
        QVERIFY(accounts.account(3).server.isEmpty());
    }
    // Rows list the programs whose settings the fake home holds, checked in a fixed priority
    // order. A row with a stored server for mailbox 1 expects it kept with its user.
    void showTakesMailboxOneFromTheFirstProgramThatHasIt_data()
    {
        QTest::addColumn<QStringList>("programs");
        QTest::addColumn<QString>("storedServer"); // mailbox 1 as stored
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("imap");
        QTest::addColumn<bool>("tls"); // TLS required; otherwise undecided
        const QStringList all{"Thunderbird", "Evolution", "Claws Mail"};
        QTest::newRow("Thunderbird before the others") << all << ""
                                                       << "pop.example.org:995"
                                                       << "ann" << false << true;
        QTest::newRow("Thunderbird's IMAP account")
            << QStringList{"Thunderbird IMAP", "Evolution", "Claws Mail"} << ""
            << "imap.example.org"
            << "imapuser" << true << true;
        QTest::newRow("Evolution next") << QStringList{"Evolution", "Claws Mail"} << ""
                                        << "imap.evo.example"
                                        << "imapper" << true << true;
        QTest::newRow("Claws Mail last") << QStringList{"Claws Mail"} << ""
                                         << "imap.claws.example:143"
                                         << "imapper" << true << false;
        QTest::newRow("none of them") << QStringList{} << ""
                                      << ""
                                      << "" << false << false;
        QTest::newRow("a server already there is kept with its user") << all << "mine.example"
                                                                      << "mine.example"
                                                                      << "me" << false << false;
    }
    // Each program name writes that program's settings into the fixture home; any name not matched
    // earlier falls to the last branch.
    void showTakesMailboxOneFromTheFirstProgramThatHasIt()
    {
        QFETCH(QStringList, programs);
        QFETCH(QString, storedServer);
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(bool, imap);
        QFETCH(bool, tls);
        Rig rig;
        for (const QString &program : programs) {
            if (program == QLatin1String("Thunderbird"))
                OtherPrograms::thunderbird(rig.user);
            else if (program == QLatin1String("Thunderbird IMAP"))
                OtherPrograms::thunderbirdImapOnly(rig.user);
            else if (program == QLatin1String("Evolution"))
                OtherPrograms::evolution(rig.user);
            else
                OtherPrograms::clawsMail(rig.user);
        }
        if (!storedServer.isEmpty()) {
            rig.store.setText(Keys::server(1), storedServer);
            rig.store.setText(Keys::mailbox(1), QStringLiteral("me"));
        }
        // show fills mailbox 1 in the live model: server, user, protocol, and whether TLS is
        // required, left undecided for some sources.
        rig.flow.show(QDate(2003, 3, 10));
        QCOMPARE(rig.accounts.account(1).server, server);
        QCOMPARE(rig.accounts.account(1).user, user);
        QCOMPARE(rig.accounts.account(1).protocol,
                 imap ? MailboxAccount::Protocol::Imap : MailboxAccount::Protocol::Pop3);
        QCOMPARE(rig.accounts.account(1).requireTls, tls ? std::optional<bool>(true) : std::nullopt);
        // Only the live model changed: the store has what it had.
        QCOMPARE(rig.store.text(Keys::server(1)), storedServer);
    }

    // Only an empty stored mailer is replaced by the program found on the search path. The
    // "<blank>" value and a user's own command are kept.
    void showTakesTheMailProgramOnlyWhenThereIsNone_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none yet: the desktop's") << ""
                                                 << "$HOME/bin/thunderbird";
        QTest::newRow("cleared by the user") << "<blank>"
                                             << "<blank>";
        QTest::newRow("the user's own") << "mutt -y"
                                        << "mutt -y";
    }
    void showTakesTheMailProgramOnlyWhenThereIsNone()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        Rig rig;
        // Puts a small script in the home's bin folder; the next line makes that folder the search
        // path.
        rig.user.write(QStringLiteral("bin/thunderbird"), "#!/bin/sh\n", true);
        rig.useHome({rig.user.path(QStringLiteral("bin"))});
        rig.store.setText(Keys::Mailer, stored);
        rig.options.ReadGeneralSettings(rig.store);
        rig.flow.show(QDate(2003, 3, 10));
        // $HOME in the expected text is replaced by the fixture home's path. The second show
        // checks that reopening keeps the same mailer.
        QCOMPARE(rig.options.values().mailer,
                 QString(shown).replace(QStringLiteral("$HOME"), rig.user.path()));
        rig.flow.show(QDate(2003, 3, 10));
        QCOMPARE(rig.options.values().mailer,
                 QString(shown).replace(QStringLiteral("$HOME"), rig.user.path()));
    }
};

QTEST_GUILESS_MAIN(TestGeneralSettingsFlow)
#include "tst_general_settings_flow.moc"
