#include "FakeMailbox.h"

#include "activity/ActivityLog.h"
#include "core/FileLock.h"
#include "core/RecordingMessages.h"
#include "mailbox/MailboxController.h"
#include "settings/GeneralOptions.h"
#include "settings/MailboxAccounts.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Kind = Messages::Kind;

// Everything a workflow touches, on a temporary store and log.
struct Rig : WorkflowRig
{
    FakePop3 pop3;
    FakeMarking marking{list};
    FakeUi ui;
    MainState state;
    std::unique_ptr<MailboxController> controller;

    explicit Rig(const QList<int> &mailboxes = {1})
    {
        markNewStore(store);
        for (int n : mailboxes)
            accounts.setAccount({n, QStringLiteral("pop%1.example.org").arg(n),
                                 QStringLiteral("user%1").arg(n), QStringLiteral("pw"), true});
        accounts.saveServerSettings(store);
        log.setPath(dir.filePath(QStringLiteral("log.txt")));
        controller = std::make_unique<MailboxController>(MailboxController::Parts{
            list, options, accounts, store, log, messages, pop3, marking, ui, state});
        state.currentMailbox = mailboxes.isEmpty() ? 1 : mailboxes.first();
    }

    void setOptions(const std::function<void(GeneralValues &)> &change)
    {
        GeneralValues v = options.values();
        change(v);
        options.setValues(v);
    }

    QStringList logLines() const
    {
        QFile f(dir.filePath(QStringLiteral("log.txt")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
        lines.removeAll(QString());
        return lines;
    }

    bool check()
    {
        QSignalSpy done(controller.get(), &MailboxController::checkFinished);
        controller->btListClick();
        if (!controller->isBusy())
            return false;
        return done.wait(5000) && done.first().first().toBool();
    }

    bool deleteMarked()
    {
        QSignalSpy done(controller.get(), &MailboxController::deleteFinished);
        controller->btDeleteClick();
        if (done.isEmpty() && !done.wait(5000))
            return false;
        return done.first().first().toBool();
    }

    QStringList subjects() const
    {
        QStringList out;
        for (const MessageRow &r : list.rows())
            out << r.subject;
        return out;
    }
};

static QList<FakeMessage> sampleMailbox()
{
    return {{"hello", "Ann <ann@example.org>", 120},
            {"spam offer", "x@spam.test", 200},
            {"maybe offer", "y@spam.test", 300},
            {"known sender", "k@known.test", 400},
            {"lunch", "bob@example.org", 500}};
}

class TestMailboxController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The tests' session bus answers nobody: the keyring is gone.
    void aKeyringThatDoesNotGiveThePasswordEndsTheCheckBeforeAnyLogin()
    {
        Rig r;
        r.store.write({SettingsStore::flagEntry(Keys::UseKeyring, true),
                       SettingsStore::textEntry(Keys::passwd(1), QString())});
        MailboxAccount a = r.accounts.account(1);
        a.password.clear(); // the keyring gave nothing at start either
        r.accounts.setAccount(a);
        QVERIFY(!r.check());
        QCOMPARE(r.pop3.fetchCount, 0);
        const QStringList errors = r.messages.texts(Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(
                     QStringLiteral("The desktop keyring did not give the password for mailbox 1: ")),
                 qPrintable(errors.first()));
        QVERIFY(r.logLines().first().startsWith(QStringLiteral("ERROR The desktop keyring did not give")));
        QVERIFY(!r.controller->isBusy());
        QVERIFY(r.ui.buttonsEnabled);

        // A password the program already holds (given at start or typed
        // since) needs no keyring.
        a.password = QStringLiteral("pw");
        r.accounts.setAccount(a);
        QVERIFY(r.check());
        QCOMPARE(r.pop3.pwd, QStringLiteral("pw"));
    }

    void aSessionOverTlsIsRequiredFromThenOn_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("after");
        QTest::newRow("undecided, TLS seen") << "" << true << "1";
        QTest::newRow("undecided, plain server") << "" << false << "";
        QTest::newRow("plain allowed on purpose") << "0" << true << "0";
        QTest::newRow("required") << "1" << true << "1";
    }
    void aSessionOverTlsIsRequiredFromThenOn()
    {
        QFETCH(QString, stored);
        QFETCH(bool, tls);
        QFETCH(QString, after);
        Rig r;
        r.store.setText(Keys::tls(1), stored);
        r.pop3.tlsLogin = tls;
        QVERIFY(r.check());
        QCOMPARE(r.pop3.requireTls, stored == QLatin1String("1"));
        QCOMPARE(r.store.text(Keys::tls(1)), after);
        if (stored.isEmpty()) // the live account learns it too, so a save keeps it
            QCOMPARE(r.accounts.account(1).requireTls, MailboxAccounts::tlsChoice(after));
        QVERIFY(r.check());
        QCOMPARE(r.pop3.requireTls, after == QLatin1String("1"));
    }

    void checkFillsAndMarksRowsInServerOrderThenLogsAndSaves()
    {
        Rig rig;
        rig.pop3.mailbox = sampleMailbox();
        QVERIFY(rig.check());
        QCOMPARE(rig.subjects(),
                 (QStringList{"hello", "spam offer", "maybe offer", "known sender", "lunch"}));
        QCOMPARE(rig.list.row(0).sender, QStringLiteral("ann@example.org"));
        QCOMPARE(rig.list.row(4).size, 500);
        QCOMPARE(rig.list.mark(1), 0);
        QCOMPARE(rig.list.mark(3), 2);
        QCOMPARE(rig.marking.markedOrder, (QList<int>{0, 1, 2, 3, 4}));
        QCOMPARE(rig.marking.finalPasses, 1);
        QCOMPARE(rig.marking.saves, 1);
        QCOMPARE(rig.ui.status, QStringLiteral("Message Total: 5 Number Marked: 2"));
        QVERIFY(rig.ui.buttonsEnabled);
        QVERIFY(!rig.ui.busyExit);
        QVERIFY(!rig.ui.progressShown);
        QCOMPARE(rig.ui.choices, 0); // one ticked mailbox: no dialog
        QCOMPARE(rig.pop3.usr, QStringLiteral("user1"));
        QCOMPARE(rig.pop3.pwd, QStringLiteral("pw"));
        QVERIFY(rig.pop3.keepConnected); // only mailbox 1 has a server
        const QStringList log = rig.logLines();
        QCOMPARE(log.size(), 1);
        QVERIFY(log[0].startsWith(
            QLatin1String("MAIL CHECK 5 msg(s) for \"user1\" on server pop1.example.org at ")));
    }

    void finalPassWaitsForARowThatAwaitsItsAnswer()
    {
        Rig rig;
        rig.pop3.mailbox = sampleMailbox();
        rig.marking.holdRow = 2;
        QSignalSpy done(rig.controller.get(), &MailboxController::checkFinished);
        rig.controller->btListClick();
        QTRY_COMPARE(rig.pop3.itemCount(), 5);
        QCOMPARE(rig.marking.markedOrder, (QList<int>{0, 1})); // rows after the held one wait
        QCOMPARE(rig.marking.finalPasses, 0);
        QVERIFY(done.isEmpty());
        QVERIFY(rig.controller->isBusy());
        rig.marking.release();
        QTRY_COMPARE(done.size(), 1);
        QCOMPARE(rig.marking.markedOrder, (QList<int>{0, 1, 2, 3, 4}));
        QCOMPARE(rig.marking.finalPasses, 1);
    }

    void emptyMailboxLogsZeroAndExitsOnlyWhenAsked()
    {
        Rig rig;
        QVERIFY(rig.check());
        QCOMPARE(rig.list.count(), 0);
        QCOMPARE(rig.ui.exits, 0);
        QVERIFY(rig.logLines().first().startsWith(QLatin1String("MAIL CHECK 0 msg(s)")));
        rig.setOptions([](GeneralValues &v) { v.exitWhenEmpty = true; });
        QVERIFY(rig.check());
        QCOMPARE(rig.ui.exits, 1);
    }

    void failedCheckNeverEndsTheProgram()
    {
        Rig rig;
        rig.setOptions([](GeneralValues &v) { v.exitWhenEmpty = true; });
        rig.pop3.failWith = {Pop3Port::Outcome::SocketError, QStringLiteral("Connection refused")};
        QVERIFY(!rig.check());
        QCOMPARE(rig.ui.exits, 0);
    }

    void failureBoxes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("errorRecord");
        QTest::newRow("wrong password")
            << int(Pop3Port::Outcome::NegativeReply) << "[AUTH] Authentication failed."
            << "\"[AUTH] Authentication failed.\"  Unable to connect to your mailbox - \"user1\".  Either "
               "your "
               "UserName/Mailbox or Password is incorrect.  Go to the General Settings screen to correct "
               "your "
               "mailbox or password."
            << false;
        QTest::newRow("unknown host") << int(Pop3Port::Outcome::SocketError) << "Host not found"
                                      << "\"Host not found\"  Unable to connect to your remote POP Server - "
                                         "\"pop1.example.org\".  Your "
                                         "remote POP server is either unavailable or incorrectly specified.  "
                                         "Go to the General Settings "
                                         "screen to correct the POP server."
                                      << true;
        QTest::newRow("time-out")
            << int(Pop3Port::Outcome::TimeOut) << "Operation timed out"
            << "\"Operation timed out\"  Unable to connect to your mailbox - \"user1\".  "
               "Either your UserName/Mailbox or Password is incorrect.  Go to the General "
               "Settings screen to correct your mailbox or password."
            << true;
    }
    void failureBoxes()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(QString, box);
        QFETCH(bool, errorRecord);
        Rig rig;
        rig.pop3.failWith = {Pop3Port::Outcome::Kind(kind), message};
        QVERIFY(!rig.check());
        QCOMPARE(rig.messages.texts(Kind::Error), QStringList{box});
        const QStringList log = rig.logLines();
        QCOMPARE(log.size(), errorRecord ? 2 : 1);
        if (errorRecord)
            QVERIFY(log[0].startsWith("ERROR " + message + " FOR user1 ON pop1.example.org AT "));
        QVERIFY(log.last().startsWith(QLatin1String("MAIL CHECK 0 msg(s) for \"user1\"")));
        QVERIFY(rig.ui.buttonsEnabled);
        QVERIFY(!rig.ui.busyExit);
    }

    void unattendedHiddenCheckShowsNoBox()
    {
        Rig rig;
        rig.state.unattended = true;
        rig.ui.visible = false;
        rig.setOptions([](GeneralValues &v) { v.automatic = true; });
        rig.state.minutesLeft = 0;
        rig.pop3.failWith = {Pop3Port::Outcome::SocketError, QStringLiteral("Connection refused")};
        QVERIFY(!rig.check());
        QVERIFY(rig.messages.entries().isEmpty());
        QCOMPARE(rig.logLines().size(), 2);
    }

    void cancelEmptiesTheListAndSaysSo()
    {
        Rig rig;
        rig.pop3.mailbox = sampleMailbox();
        rig.marking.holdRow = 1; // keep the check busy
        QSignalSpy done(rig.controller.get(), &MailboxController::checkFinished);
        rig.controller->btListClick();
        QTRY_VERIFY(rig.list.count() >= 2);
        rig.pop3.failWith = {}; // the abort makes the client fail
        rig.controller->cancel();
        QCOMPARE(rig.list.count(), 0);
        QTRY_COMPARE(done.size(), 1);
        QCOMPARE(rig.messages.texts(Kind::Error), QStringList{"Operation has been canceled"});
        QCOMPARE(rig.list.count(), 0);
        QVERIFY(rig.logLines().last().startsWith(QLatin1String("MAIL CHECK 0 msg(s)")));
    }

    void cancelWhileARowAwaitsItsAnswerEndsTheCheck()
    {
        Rig rig;
        rig.pop3.mailbox = sampleMailbox();
        rig.marking.holdRow = 1;
        QSignalSpy done(rig.controller.get(), &MailboxController::checkFinished);
        rig.controller->btListClick();
        QTRY_COMPARE(rig.pop3.itemCount(), 5); // the fetch is over, the marks are not
        rig.controller->cancel();
        QTRY_COMPARE(done.size(), 1);
        QCOMPARE(rig.list.count(), 0);
        QVERIFY(!rig.controller->isBusy());
        QCOMPARE(rig.messages.texts(Kind::Error), QStringList{"Operation has been canceled"});
    }

    void twoTickedMailboxesAskWhichAndCancelChangesNothing()
    {
        Rig rig({1, 3});
        rig.ui.nextChoice = std::nullopt;
        rig.controller->btListClick();
        QCOMPARE(rig.ui.choices, 1);
        QVERIFY(!rig.controller->isBusy());
        QCOMPARE(rig.pop3.fetchCount, 0);
        QVERIFY(rig.logLines().isEmpty());

        rig.ui.nextChoice = 3;
        QVERIFY(rig.check());
        QCOMPARE(rig.state.currentMailbox, 3);
        QCOMPARE(rig.accounts.which(), 3);
        QCOMPARE(rig.pop3.usr, QStringLiteral("user3"));
        QVERIFY(!rig.pop3.keepConnected);
    }

    // The rows stay mailbox 1's: so must the client, for views, explanations
    // and "To does not contain" rules.
    void aCancelledChoiceLeavesTheClientOnTheListedMailbox()
    {
        Rig rig({1, 3});
        rig.ui.nextChoice = 1;
        QVERIFY(rig.check());
        rig.state.currentMailbox = 3;
        rig.ui.nextChoice = std::nullopt;
        rig.controller->btListClick();
        QCOMPARE(rig.ui.choices, 2);
        QCOMPARE(rig.pop3.usr, QStringLiteral("user1"));
        QCOMPARE(rig.pop3.server(), QStringLiteral("pop1.example.org"));
    }

    void aMailboxAnotherProgramScreensIsNeitherCheckedNorCleaned()
    {
        Rig rig;
        rig.options.setDataFolder(rig.dir.path());
        rig.pop3.mailbox = sampleMailbox();
        QVERIFY(rig.check()); // two rows marked
        rig.messages.setNextAnswer(true);
        const int fetches = rig.pop3.fetchCount;
        const QString note = QStringLiteral("Mailbox 1 is being checked by another Vexilo");
        const FileLock other(FileLock::mailboxLock(rig.dir.path(), 1), FileLock::Mode::Try);
        QVERIFY(other.isLocked());
        QSignalSpy busy(rig.controller.get(), &MailboxController::mailboxBusy);

        rig.controller->btListClick();
        QVERIFY(!rig.controller->isBusy());
        QCOMPARE(rig.pop3.fetchCount, fetches);
        QCOMPARE(rig.ui.status, note);
        QCOMPARE(rig.messages.texts(Kind::Information), QStringList{note});
        QVERIFY(!rig.deleteMarked());
        QVERIFY(rig.pop3.flaggedDelete.isEmpty());
        QVERIFY(rig.pop3.deletedRuns.isEmpty());
        QCOMPARE(busy.size(), 2);
        QVERIFY(!rig.state.deleting);
    }

    void oneTickedMailboxThatIsNotCurrentIsCheckedWithoutAsking()
    {
        Rig rig({1, 4});
        MailboxAccount first = rig.accounts.account(1);
        first.check = false;
        rig.accounts.setAccount(first);
        QVERIFY(rig.check());
        QCOMPARE(rig.ui.choices, 0);
        QCOMPARE(rig.state.currentMailbox, 4);
        QCOMPARE(rig.pop3.usr, QStringLiteral("user4"));
    }

    void anEmptyCurrentMailboxGivesWayToTheTickedOne()
    {
        Rig rig({2});
        rig.state.currentMailbox = 1; // preferred, but never filled in
        QVERIFY(rig.check());
        QCOMPARE(rig.state.currentMailbox, 2);
        QVERIFY(rig.messages.entries().isEmpty());
    }

    void missingAccountOpensTheSettings()
    {
        Rig rig(QList<int>{});
        rig.controller->btListClick();
        QCOMPARE(rig.messages.texts(Kind::Error), QStringList{"At least ONE mailbox needs to be checked."});
        QCOMPARE(rig.ui.generalSettingsOpened, 1);
    }

    void deleteRemovesRowsMarkedZeroAndTwoOnlyAndRelists()
    {
        Rig rig;
        rig.setOptions([](GeneralValues &v) { v.launch = false; });
        rig.pop3.mailbox = sampleMailbox();
        QVERIFY(rig.check());
        rig.messages.setNextAnswer(true);
        QSignalSpy deleted(rig.controller.get(), &MailboxController::messagesDeleted);
        QVERIFY(rig.deleteMarked());
        QCOMPARE(rig.messages.texts(Kind::Confirmation),
                 QStringList{"Really delete 2 messages from server?"});
        QCOMPARE(rig.pop3.deletedRuns, (QList<QList<int>>{{1, 3}}));
        QCOMPARE(deleted.first().first().toInt(), 2);
        // Listed again: no MAIL CHECK record, no save of the rule tables.
        QCOMPARE(rig.subjects(), (QStringList{"hello", "maybe offer", "lunch"}));
        QCOMPARE(rig.marking.saves, 1);
        QCOMPARE(rig.options.values().count, QStringLiteral("2"));
        QCOMPARE(rig.store.text(Keys::Count), QStringLiteral("2"));
        QCOMPARE(rig.ui.status, QStringLiteral("There were 2 messages deleted"));
        const QStringList log = rig.logLines();
        QCOMPARE(log.size(), 1 + 2 * 5);
        QVERIFY(log[1].startsWith(QLatin1String("DELETE SPAM on ")));
        QCOMPARE(log[3], QStringLiteral("   Subject: spam offer"));
        QCOMPARE(log[8], QStringLiteral("   Subject: known sender"));
        QVERIFY(!rig.state.deleting);
        QCOMPARE(rig.ui.launches, 0);
    }

    void deletionListingCases_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<bool>("launch");
        QTest::addColumn<QString>("mailer");
        QTest::addColumn<bool>("starts"); // the mail program can be started
        QTest::addColumn<bool>("allMarked");
        QTest::addColumn<bool>("relisted");
        QTest::addColumn<bool>("launched");
        const QString mailer = QStringLiteral("mailprogram --inbox");
        QTest::newRow("manual, launch, rows left")
            << false << true << mailer << true << false << false << true;
        QTest::newRow("manual, launch, all deleted")
            << false << true << mailer << true << true << true << false;
        QTest::newRow("manual, no launch") << false << false << mailer << true << false << true << false;
        QTest::newRow("automatic, launch, rows left")
            << true << true << mailer << true << false << true << true;
        // Nothing would start: the rest is listed as without the setting.
        QTest::newRow("manual, launch, no mail program")
            << false << true << "" << true << false << true << false;
        QTest::newRow("manual, launch, mail program cleared")
            << false << true << "<blank>" << true << false << true << false;
        QTest::newRow("manual, launch, mail program fails")
            << false << true << mailer << false << false << true << true;
    }
    void deletionListingCases()
    {
        QFETCH(bool, automatic);
        QFETCH(bool, launch);
        QFETCH(QString, mailer);
        QFETCH(bool, starts);
        QFETCH(bool, allMarked);
        QFETCH(bool, relisted);
        QFETCH(bool, launched);
        Rig rig;
        rig.setOptions([&](GeneralValues &v) {
            v.automatic = automatic;
            v.launch = launch;
            v.mailer = mailer;
            v.ask = false;
        });
        rig.ui.launchWorks = starts;
        rig.pop3.mailbox = allMarked
                               ? QList<FakeMessage>{{"spam 1", "a@spam.test"}, {"spam 2", "b@spam.test"}}
                               : sampleMailbox();
        rig.state.minutesLeft = 5;
        QVERIFY(rig.check());
        QSignalSpy done(rig.controller.get(), &MailboxController::deleteFinished);
        rig.controller->btDeleteClick();
        QTRY_COMPARE(done.size(), 1);
        QVERIFY(done.first().first().toBool());
        QCOMPARE(rig.pop3.fetchCount, relisted ? 2 : 1);
        QTRY_COMPARE(rig.ui.launches, launched ? 1 : 0);
        // A started mail program takes the mail: the rows listed again go.
        QCOMPARE(rig.list.isEmpty(), !relisted || allMarked || (launched && starts));
        QCOMPARE(rig.messages.texts(Kind::Error),
                 launched && !starts ? QStringList{"Unable to launch mail program. "} : QStringList{});
    }

    void nothingMarkedAsksNothingAndConnectsNowhere()
    {
        Rig rig;
        rig.pop3.mailbox = {{"hello", "a@example.org"}};
        QVERIFY(rig.check());
        QVERIFY(rig.deleteMarked());
        QCOMPARE(rig.messages.texts(Kind::Information),
                 QStringList{"There were no messages marked to delete!"});
        QCOMPARE(rig.pop3.processCount, 0);
        rig.messages.clear();
        rig.setOptions([](GeneralValues &v) { v.automatic = true; });
        QVERIFY(rig.deleteMarked());
        QVERIFY(rig.messages.entries().isEmpty());
    }

    void refusedConfirmationChangesNothing()
    {
        Rig rig;
        rig.pop3.mailbox = sampleMailbox();
        QVERIFY(rig.check());
        rig.messages.setNextAnswer(false);
        QVERIFY(rig.deleteMarked());
        QCOMPARE(rig.pop3.processCount, 0);
        QCOMPARE(rig.list.count(), 5);
    }

    void failedDeletionLogsNoDeletionAndKeepsCounter()
    {
        Rig rig;
        rig.pop3.mailbox = sampleMailbox();
        QVERIFY(rig.check());
        rig.messages.setNextAnswer(true);
        rig.pop3.failWith = {Pop3Port::Outcome::SocketError, QStringLiteral("IDs are different")};
        QVERIFY(!rig.deleteMarked());
        QCOMPARE(rig.messages.texts(Kind::UnexpectedError), QStringList{"IDs are different"});
        QCOMPARE(rig.pop3.mailbox.size(), 5);
        QCOMPARE(rig.list.count(), 5);
        QCOMPARE(rig.options.values().count, QStringLiteral("0"));
        for (const QString &line : rig.logLines())
            QVERIFY(!line.startsWith(QLatin1String("DELETE SPAM")));
        QVERIFY(!rig.state.deleting);
        QVERIFY(!rig.ui.busyExit);
    }

    void deletionUsesTheAccountThatListedTheRows()
    {
        Rig rig({1, 2});
        rig.setOptions([](GeneralValues &v) {
            v.ask = false;
            v.launch = false;
        });
        rig.pop3.mailbox = sampleMailbox();
        rig.ui.nextChoice = 2;
        QVERIFY(rig.check());
        // The general settings closed with mailbox 1 preferred: it is current
        // from now on, and its account went into the client.
        rig.state.currentMailbox = 1;
        QVERIFY(rig.controller->loadAccount(1));
        QVERIFY(rig.deleteMarked());
        QCOMPARE(rig.pop3.processUsers, QStringList{"user2"});
        QCOMPARE(rig.pop3.fetchUsers, (QStringList{"user2", "user2"})); // the listing after it too
        const QStringList servers = rig.logLines().filter("   Server:  ");
        QCOMPARE(servers, QStringList(2, "   Server:  pop2.example.org Mailbox: user2"));
        QCOMPARE(rig.state.currentMailbox, 1);
        QCOMPARE(rig.controller->listedAccount()->number, 2);
    }

    void closingAKeptSessionOutsideAJobLeavesTheTotals()
    {
        Rig rig;
        rig.pop3.mailbox = sampleMailbox();
        QVERIFY(rig.check());
        QCOMPARE(rig.ui.status, QStringLiteral("Message Total: 5 Number Marked: 2"));
        Q_EMIT rig.pop3.OnClosing(); // the idle close of the kept session
        Q_EMIT rig.pop3.OnClosed();
        QCOMPARE(rig.ui.status, QStringLiteral("Message Total: 5 Number Marked: 2"));
    }

    void launch_data()
    {
        QTest::addColumn<QString>("mailer");
        QTest::addColumn<bool>("starts"); // the mail program can be started
        QTest::addColumn<int>("launches");
        QTest::addColumn<QString>("error");
        const QString notSpecified = QStringLiteral("Mail program not specified in the general settings. ");
        QTest::newRow("none set") << "" << true << 0 << notSpecified;
        QTest::newRow("blank") << " \r\n\b" << true << 0 << notSpecified;
        QTest::newRow("cleared by the user") << "<blank>" << true << 0 << notSpecified;
        QTest::newRow("cannot be started")
            << "mailprogram" << false << 1 << "Unable to launch mail program. ";
        QTest::newRow("started") << "mailprogram" << true << 1 << "";
    }
    void launch()
    {
        QFETCH(QString, mailer);
        QFETCH(bool, starts);
        QFETCH(int, launches);
        QFETCH(QString, error);
        Rig rig;
        rig.setOptions([&](GeneralValues &v) { v.mailer = mailer; });
        rig.ui.launchWorks = starts;
        rig.pop3.mailbox = sampleMailbox();
        QVERIFY(rig.check());
        rig.messages.clear();
        rig.controller->btLaunchClick();
        QTRY_COMPARE(rig.ui.launches, launches);
        QCOMPARE(rig.messages.texts(Kind::Error), error.isEmpty() ? QStringList{} : QStringList{error});
        // Without a mail program to start the kept session stays; a started
        // one takes the mail, so the listed rows go.
        QCOMPARE(rig.pop3.disconnects, launches);
        QCOMPARE(rig.list.isEmpty(), launches == 1 && starts);
    }

    void launchClosesAKeptSessionFirst()
    {
        Rig rig;
        rig.setOptions([](GeneralValues &v) { v.mailer = QStringLiteral("mailprogram"); });
        rig.pop3.mailbox = sampleMailbox();
        QVERIFY(rig.check());
        QVERIFY(rig.pop3.connected); // only mailbox 1: the session is kept
        rig.controller->btLaunchClick();
        QCOMPARE(rig.pop3.disconnects, 1);
        QCOMPARE(rig.ui.launches, 0); // not before the goodbye is over
        QTRY_COMPARE(rig.ui.launches, 1);
        rig.controller->btLaunchClick(); // nothing kept now: at once
        QCOMPARE(rig.ui.launches, 2);
        QCOMPARE(rig.pop3.disconnects, 1);
    }

    void deletePressedTwiceDeletesOnce()
    {
        Rig rig;
        rig.setOptions([](GeneralValues &v) {
            v.ask = false;
            v.mailer = QStringLiteral("mailprogram");
        });
        rig.pop3.mailbox = sampleMailbox();
        QVERIFY(rig.check());
        QSignalSpy done(rig.controller.get(), &MailboxController::deleteFinished);
        rig.controller->btDeleteClick();
        rig.controller->btDeleteClick();
        QVERIFY(done.wait(5000));
        QCOMPARE(rig.pop3.processCount, 1);
        rig.controller->btListClick(); // no check inside a deletion either
        QCOMPARE(rig.pop3.fetchCount, 2);
    }

    void markCommandsToggleAndCount()
    {
        Rig rig;
        rig.pop3.mailbox = sampleMailbox();
        QVERIFY(rig.check());
        rig.controller->btMarkClick({0, 1, 2, 3});
        QCOMPARE(rig.list.mark(0), 0);
        QCOMPARE(rig.list.mark(1), -1);
        QCOMPARE(rig.list.mark(2), 0);
        QCOMPARE(rig.list.mark(3), 0);
        QCOMPARE(rig.ui.status, QStringLiteral("Message Total: 5 Number Marked: 3"));
        rig.controller->btMarkClick({});
        QCOMPARE(rig.messages.texts(Kind::Information).size(), 1);
        QVERIFY(rig.messages.texts(Kind::Information)
                    .first()
                    .startsWith(QLatin1String("No messages were selected.")));
        rig.controller->ResetButtonClick();
        QCOMPARE(rig.list.markedCount(), 0);
        QCOMPARE(rig.ui.status, QStringLiteral("Message Total: 5 Number Marked: 0"));
    }
};

QTEST_GUILESS_MAIN(TestMailboxController)
#include "tst_mailbox_controller.moc"
