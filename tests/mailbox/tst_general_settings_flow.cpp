#include "core/RecordingMessages.h"
#include "mailbox/GeneralSettingsFlow.h"
#include "settings/GeneralOptions.h"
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
        auto &[dir, store, options, accounts, messages, flow] = rig;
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
        auto &[dir, store, options, accounts, messages, flow] = rig;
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
        auto &[dir, store, options, accounts, messages, flow] = rig;
        accounts.setAccount({3, "pop.x", "cy", "pw", true});
        GeneralValues v = options.values();
        v.minutes = 42;
        options.setValues(v);
        flow.cancel();
        QCOMPARE(options.values().minutes, 10);
        QVERIFY(accounts.account(3).server.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestGeneralSettingsFlow)
#include "tst_general_settings_flow.moc"
