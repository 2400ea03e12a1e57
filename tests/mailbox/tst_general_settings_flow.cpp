#include "../settings/FixtureHome.h"
#include "core/RecordingMessages.h"
#include "mailbox/GeneralSettingsFlow.h"
#include "settings/GeneralOptions.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using Kind = Messages::Kind;

// The models, store and recorder a flow works on, in a temporary folder.
struct Rig
{
    QTemporaryDir dir;
    SettingsStore store{dir.filePath(QStringLiteral("settings.ini"))};
    GeneralOptions options;
    MailboxAccounts accounts;
    RecordingMessages messages;
    GeneralSettingsFlow flow{options, accounts, store, messages, dir.path()};
    // The user's home, empty unless a test writes other programs' settings.
    FixtureHome user;

    Rig() { useHome(); }
    void useHome(const QStringList &path = {}, const QString &mailtoHandler = {})
    {
        flow.setUserEnvironment(UserEnvironment::inHome(user.path(), path, mailtoHandler));
    }
};

class TestGeneralSettingsFlow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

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

    void okWarnsSavesAndAddsOneRuleForANewUserName()
    {
        Rig rig;
        auto &[dir, store, options, accounts, messages, flow, user] = rig;
        QStringList rules;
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
        QCOMPARE(messages.texts(Kind::Warning).size(), 3); // kill, "@", quotes
        QCOMPARE(messages.texts(Kind::Information),
                 QStringList{"Exit and restart for the Start Up changes to take effect."});
        QVERIFY(rules.isEmpty()); // the save stopped before the rules

        accounts.setAccount({2, "pop.example.net", "bob", "pw", false});
        QVERIFY(!flow.ok());
        QCOMPARE(rules, QStringList{"ann@example.net - MailBox #1 yes"}); // bob is not ticked
        QVERIFY(!flow.ok());
        QCOMPARE(rules.size(), 1); // unchanged user names add nothing
        QCOMPARE(store.text(Keys::Automatic), QStringLiteral("1"));
        QCOMPARE(store.text(Keys::mailbox(1)), QStringLiteral("ann@example.net"));
    }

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
    void showTakesMailboxOneFromTheFirstProgramThatHasIt_data()
    {
        QTest::addColumn<QStringList>("programs");
        QTest::addColumn<QString>("storedServer"); // mailbox 1 as stored
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        const QStringList all{"Thunderbird", "Evolution", "Claws Mail"};
        QTest::newRow("Thunderbird before the others") << all << ""
                                                       << "pop.example.org:995"
                                                       << "ann";
        QTest::newRow("Thunderbird with IMAP only: Evolution next")
            << QStringList{"Thunderbird IMAP", "Evolution", "Claws Mail"} << ""
            << "pop.evo.example:995"
            << "carol";
        QTest::newRow("Claws Mail last") << QStringList{"Claws Mail"} << ""
                                         << "pop.claws.example:1110"
                                         << "dave";
        QTest::newRow("none of them") << QStringList{} << ""
                                      << ""
                                      << "";
        QTest::newRow("a server already there is kept with its user") << all << "mine.example"
                                                                      << "mine.example"
                                                                      << "me";
    }
    void showTakesMailboxOneFromTheFirstProgramThatHasIt()
    {
        QFETCH(QStringList, programs);
        QFETCH(QString, storedServer);
        QFETCH(QString, server);
        QFETCH(QString, user);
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
        rig.flow.show(QDate(2003, 3, 10));
        QCOMPARE(rig.accounts.account(1).server, server);
        QCOMPARE(rig.accounts.account(1).user, user);
        // Only the live model changed: the store has what it had.
        QCOMPARE(rig.store.text(Keys::server(1)), storedServer);
    }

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
        rig.user.write(QStringLiteral("bin/thunderbird"), "#!/bin/sh\n", true);
        rig.useHome({rig.user.path(QStringLiteral("bin"))});
        rig.store.setText(Keys::Mailer, stored);
        rig.options.ReadGeneralSettings(rig.store);
        rig.flow.show(QDate(2003, 3, 10));
        QCOMPARE(rig.options.values().mailer,
                 QString(shown).replace(QStringLiteral("$HOME"), rig.user.path()));
        rig.flow.show(QDate(2003, 3, 10));
        QCOMPARE(rig.options.values().mailer,
                 QString(shown).replace(QStringLiteral("$HOME"), rig.user.path()));
    }
};

QTEST_GUILESS_MAIN(TestGeneralSettingsFlow)
#include "tst_general_settings_flow.moc"
