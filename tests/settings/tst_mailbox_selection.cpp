/*
 * Checks MailboxAccounts' numbered mailbox list: accounts are stored by number with setAccount,
 * and the tests read back the selection entries, counts, first ticked number, server lookup and
 * the per-account checks. Entries label mailboxes below 10 with a digit and 10 upward with
 * letters, and mailboxFromEntry turns a label back into its number.
 */
#include "settings/MailboxAccounts.h"

#include <QTest>

#include <memory>

class TestMailboxSelection : public QObject
{
    Q_OBJECT

    static std::unique_ptr<MailboxAccounts> withServers(const QList<int> &numbers, bool ticked = true)
    {
        // Each number n gets server popN.example.org and user userN, all ticked or all unticked by
        // the flag.
        auto accounts = std::make_unique<MailboxAccounts>();
        for (int n : numbers)
            accounts->setAccount({n, QStringLiteral("pop%1.example.org").arg(n), QStringLiteral("user%1").arg(n),
                                 QStringLiteral("pw"), ticked});
        return accounts;
    }

private Q_SLOTS:
    void entriesUseDigitsThenLetters()
    {
        MailboxAccounts accounts;
        accounts.setAccount({2, "pop.b", "bea", "pw", true});
        accounts.setAccount({5, "pop.e", "eve", "pw", true});
        accounts.setAccount({7, "pop.g", "gus", "pw", false}); // not ticked: not offered
        accounts.setAccount({11, "pop.k", "kim", "pw", true});
        accounts.setAccount({12, "", "lee", "pw", true}); // no server: not offered
        // Only ticked accounts with a server are listed, in number order, so 7 and 12 drop out.
        const auto entries = accounts.selectionEntries();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0].text, QStringLiteral("2) Mailbox bea - Server pop.b"));
        QCOMPARE(entries[1].text, QStringLiteral("5) Mailbox eve - Server pop.e"));
        // Mailbox 11 is labelled b, since a stands for 10.
        QCOMPARE(entries[2].text, QStringLiteral("b) Mailbox kim - Server pop.k"));
        // Four accounts are ticked, but 12 has no server, so the count is 3 and matches the
        // entries.
        QCOMPARE(accounts.HowManyMailboxesChecked(), 3);
        QCOMPARE(accounts.FirstMailboxChecked(), 2);
    }

    void entryTextNamesItsMailbox_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mailbox");
        QTest::newRow("digit") << "9) Mailbox x - Server y" << 9;
        QTest::newRow("a") << "a) Mailbox x - Server y" << 10;
        // c is 12: letters count on from 10 at a.
        QTest::newRow("c") << "c) Mailbox x - Server y" << 12;
    }
    void entryTextNamesItsMailbox()
    {
        QFETCH(QString, text);
        QFETCH(int, mailbox);
        QCOMPARE(MailboxAccounts::mailboxFromEntry(text), mailbox);
    }

    void onlyOneMailboxIgnoresTheTicks()
    {
        // An unticked lone account still counts, but a lone account at number 2 does not, so the
        // check depends on the number as well as the count.
        QVERIFY(withServers({1}, false)->OnlyOneMailbox());
        QVERIFY(!withServers({1, 4})->OnlyOneMailbox());
        QVERIFY(!withServers({2})->OnlyOneMailbox());
        // With no accounts, the first checked mailbox is 0.
        QCOMPARE(withServers({})->FirstMailboxChecked(), 0);
    }

    void serverToIndexIgnoresCase()
    {
        const auto accounts = withServers({1, 3});
        // Server and user must both match, ignoring case, giving 3; a user belonging to another
        // server gives 0.
        QCOMPARE(accounts->serverToIndex(QStringLiteral("POP3.Example.org"), QStringLiteral("USER3")), 3);
        QCOMPARE(accounts->serverToIndex(QStringLiteral("pop3.example.org"), QStringLiteral("user1")), 0);
    }

    void okChecksLookAtTickedAccountsOnly()
    {
        MailboxAccounts accounts;
        accounts.setAccount({1, "pop.x", "ann@example.net", "pw", false});
        accounts.setAccount({2, "pop.hotmail.com", "bob", "pw", false});
        // With nothing ticked, CheckUserMailboxes passes and CheckForAOL finds nothing, though the
        // same accounts fail once ticked.
        QVERIFY(accounts.CheckUserMailboxes());
        QVERIFY(!accounts.CheckForAOL());
        accounts.setAccount({1, "pop.x", "ann@example.net", "pw", true});
        accounts.setAccount({2, "POP.HOTMAIL.COM", "bob", "pw", true});
        // Once both are ticked, CheckUserMailboxes fails and CheckForAOL reports true, with the
        // server now written in capitals.
        QVERIFY(!accounts.CheckUserMailboxes());
        QVERIFY(accounts.CheckForAOL());
    }
};

QTEST_GUILESS_MAIN(TestMailboxSelection)
#include "tst_mailbox_selection.moc"
