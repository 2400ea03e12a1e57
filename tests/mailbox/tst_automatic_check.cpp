/*
 * Tests how the automatic check counts down the minutes one timer tick at a time, visits the
 * ticked mailboxes in order once the count runs out, and then stops at a mailbox with marked
 * messages, deletes them when kill is on, or tells the user. MailboxesPop3 keeps one mailbox per
 * user name, so the client's account switches during a visit swap the listed messages. Rig writes
 * the accounts into the store, sets the options, and builds a MailboxController and an
 * AutomaticCheck over the same fakes and MainState. tick() drives one timer call and waits for
 * tickFinished.
 */
#include "FakeMailbox.h"

#include "activity/ActivityLog.h"
#include "core/RecordingMessages.h"
#include "mailbox/AutomaticCheck.h"
#include "mailbox/MailboxController.h"
#include "settings/GeneralOptions.h"
#include "settings/MailboxAccounts.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QMap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A client whose mailbox is the one of the account it holds.
class MailboxesPop3 : public FakePop3
{
public:
    QMap<QString, QList<FakeMessage>> boxes; // by user name
    QStringList fetchedUsers;

    // Before switching, the loaded mailbox is saved under the outgoing user, so deletions made
    // during one mailbox's visit survive the switch. The incoming user then gets their stored box,
    // or an empty list if none was set.
    void setAccount(const QString &server, const QString &user, const QString &password) override
    {
        if (!usr.isEmpty())
            boxes[usr] = mailbox;
        FakePop3::setAccount(server, user, password);
        mailbox = boxes.value(user);
    }
    // Logs the user of every listing, so tests can count visits per mailbox and see which
    // mailboxes were never opened.
    void FetchHeaders() override
    {
        fetchedUsers << usr;
        FakePop3::FetchHeaders();
    }
    // Flushes the loaded mailbox into boxes first, so asking for the currently loaded user returns
    // its contents after deletions rather than a stale copy.
    QList<FakeMessage> box(const QString &user)
    {
        boxes[usr] = mailbox;
        return boxes.value(user);
    }
};

class FakeAutomaticUi : public AutomaticUi
{
public:
    QString caption;
    // copyCaption snapshots whatever caption is current, so a test can compare the two to see that
    // the final caption was copied.
    QString copied; // title label and tray hint
    // Starts true; every tick must leave it true again, as Rig::tick verifies.
    bool triggerActive = true;
    int shown = 0;
    int alarms = 0;
    void setCaption(const QString &c) override { caption = c; }
    void copyCaption() override { copied = caption; }
    void updateAutomaticCaptions(bool automatic, int) override { triggerActive = automatic; }
    void setTriggerActive(bool on) override { triggerActive = on; }
    void showApplication() override { ++shown; }
    void playAlarm() override { ++alarms; }
    QList<CheckNotice> notices;
    void notify(const CheckNotice &notice) override { notices << notice; }
};

FakeMessage message(const char *subject)
{
    return {QString::fromLatin1(subject), QStringLiteral("x@example.org")};
}

// Accounts 1 to 12 as the test gives them, automatic mode on.
struct Rig : WorkflowRig
{
    MailboxesPop3 pop3;
    FakeMarking marking{list};
    FakeUi ui;
    FakeAutomaticUi autoUi;
    MainState state;
    std::unique_ptr<MailboxController> controller;
    std::unique_ptr<AutomaticCheck> automatic;

    // Order matters: store keys and options are written before readServerSettings loads the
    // accounts, and the controller exists before AutomaticCheck, which takes it by reference.
    Rig(const QList<MailboxAccount> &mailboxes, int minutes, bool kill)
    {
        markNewStore(store);
        // Written as a hand-edited store may hold them: a ticked mailbox
        // without a user name is one the dialog would refuse.
        for (int n = 1; n <= 12; ++n)
            store.setFlag(Keys::check(n), false);
        // Only the listed accounts get server, user, enciphered password and a ticked flag; the
        // loop above unticks the other slots up to 12.
        for (const MailboxAccount &a : mailboxes) {
            store.setText(Keys::server(a.number), a.server);
            store.setText(Keys::mailbox(a.number), a.user);
            store.setText(Keys::passwd(a.number), MailboxAccounts::encipheredPassword(a.password));
            store.setFlag(Keys::check(a.number), true);
        }
        GeneralValues v = options.values();
        v.automatic = true;
        v.minutes = minutes;
        v.kill = kill;
        options.setValues(v);
        accounts.readServerSettings(store, options);
        // The countdown starts at the full interval, so with 3 minutes the third tick is the one
        // that visits.
        state.minutesLeft = minutes;
        log.setPath(dir.filePath(QStringLiteral("log.txt")));
        controller = std::make_unique<MailboxController>(MailboxController::Parts{
            list, options, accounts, store, log, messages, pop3, marking, ui, state});
        automatic = std::make_unique<AutomaticCheck>(
            AutomaticCheck::Parts{*controller, pop3, accounts, options, list, state, autoUi});
    }

    // One tick, waited for to its end.
    void tick()
    {
        // The spy is made before the call, so an emission made synchronously inside
        // tmCheckForMailTimer is still caught; otherwise the test waits up to five seconds.
        QSignalSpy done(automatic.get(), &AutomaticCheck::tickFinished);
        automatic->tmCheckForMailTimer();
        QVERIFY(!done.isEmpty() || done.wait(5000));
        // After each tick the unattended flag must be cleared and the trigger re-enabled, whatever
        // the tick did.
        QVERIFY(!state.unattended);
        QVERIFY(autoUi.triggerActive);
    }
};

// Defaults give server popN.example.org and user userN; passing "" yields an empty user name for a
// ticked mailbox that is not filled in.
MailboxAccount account(int n, const char *user = nullptr)
{
    return {n, QStringLiteral("pop%1.example.org").arg(n),
            user ? QString::fromLatin1(user) : QStringLiteral("user%1").arg(n), QStringLiteral("pw"), true};
}

} // namespace

class TestAutomaticCheck : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // With 3 minutes, the first two ticks only count down, to 2 and then 1, with no listing. The
    // third tick lists user1 once, finds nothing, copies the caption and resets minutesLeft to 3.
    void minutesCountDownToAVisitAndStartAgain()
    {
        Rig r({account(1)}, 3, false);
        r.tick();
        QCOMPARE(r.autoUi.caption, QStringLiteral("Vexilo - next e-mail check in 2 minutes"));
        r.tick();
        QCOMPARE(r.autoUi.caption, QStringLiteral("Vexilo - next e-mail check in 1 minute"));
        QVERIFY(r.pop3.fetchedUsers.isEmpty());
        r.tick();
        QCOMPARE(r.pop3.fetchedUsers, QStringList{QStringLiteral("user1")});
        QCOMPARE(r.autoUi.caption, QStringLiteral("Vexilo - No waiting spam found"));
        QCOMPARE(r.autoUi.copied, r.autoUi.caption);
        QCOMPARE(r.state.minutesLeft, 3);
    }

    void minutesTexts()
    {
        // Only 1 takes the singular; 0 and 10 are plural.
        QCOMPARE(AutomaticCheck::minutesText(1), QStringLiteral("1 minute"));
        QCOMPARE(AutomaticCheck::minutesText(0), QStringLiteral("0 minutes"));
        QCOMPARE(AutomaticCheck::minutesText(10), QStringLiteral("10 minutes"));
    }

    // user1 has nothing marked, so the visit goes on to user2 and stops there: user3 is never
    // listed. The caption counts all three listed messages. With kill off the window is shown
    // once, the alarm plays once and nothing is deleted.
    void visitStopsAtTheFirstMailboxWithMarkedMessages()
    {
        Rig r({account(1), account(2), account(3)}, 1, false);
        r.pop3.boxes[QStringLiteral("user1")] = {message("hello")};
        r.pop3.boxes[QStringLiteral("user2")] = {message("spam one"), message("hi"), message("spam two")};
        r.pop3.boxes[QStringLiteral("user3")] = {message("spam three")};
        r.tick();
        QCOMPARE(r.pop3.fetchedUsers, (QStringList{QStringLiteral("user1"), QStringLiteral("user2")}));
        QCOMPARE(r.autoUi.caption, QStringLiteral("Vexilo - MailBox user2 - 3 messages"));
        QCOMPARE(r.autoUi.shown, 1);
        QCOMPARE(r.autoUi.alarms, 1);
        QCOMPARE(r.state.currentMailbox, 2);
        QCOMPARE(r.pop3.user(), QStringLiteral("user2")); // the last visited stays loaded
        QCOMPARE(r.list.count(), 3);
        QVERIFY(r.pop3.deletedRuns.isEmpty());
    }

    // With kill on, user1 is listed twice: once for the check and once more after its deletion.
    // Mailbox 2 has no user name and is skipped, not listed with an empty name. The visit ends at
    // mailbox 3 with no alarm and no message box.
    void automaticDeletionCleansEveryTickedMailboxAndSkipsUnfilledOnes()
    {
        Rig r({account(1), account(2, ""), account(3)}, 1, true);
        r.pop3.boxes[QStringLiteral("user1")] = {message("spam one"), message("hello")};
        r.pop3.boxes[QStringLiteral("user3")] = {message("known sender"), message("spam")};
        r.tick();
        QCOMPARE(r.pop3.fetchedUsers.count(QStringLiteral("user1")), 2); // the check, then the new listing
        QVERIFY(!r.pop3.fetchedUsers.contains(QString()));
        QCOMPARE(r.pop3.box(QStringLiteral("user1")).size(), 1);
        QCOMPARE(r.pop3.box(QStringLiteral("user3")).size(), 0);
        QCOMPARE(r.autoUi.caption, QStringLiteral("Vexilo - No waiting spam found"));
        QCOMPARE(r.autoUi.alarms, 0);
        QCOMPARE(r.state.currentMailbox, 3);
        QVERIFY(r.messages.entries().isEmpty());
    }

    // failAfterItems 1 breaks user1's listing after one message, so user1 keeps both messages
    // while the visit still reaches user2 and deletes its one message.
    void aFailedCheckDeletesNothingAndTheVisitGoesOn()
    {
        Rig r({account(1), account(2)}, 1, true);
        r.pop3.boxes[QStringLiteral("user1")] = {message("spam one"), message("spam two")};
        r.pop3.boxes[QStringLiteral("user2")] = {message("spam three")};
        // The first listing breaks after one message.
        r.pop3.failWith = {Pop3Port::Outcome::SocketError, QStringLiteral("Connection lost")};
        r.pop3.failAfterItems = 1;
        r.tick();
        QCOMPARE(r.pop3.box(QStringLiteral("user1")).size(), 2);
        QCOMPARE(r.pop3.box(QStringLiteral("user2")).size(), 0);
    }

    // Rows cover a server with a port, which the address drops, and a user name holding "@", which
    // is used alone as the address, in both plural and singular.
    void notificationTexts_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<QString>("waiting");
        QTest::newRow("several") << "pop.example.net:995" << "jsmith" << 5
                                 << "Vexilo deleted 5 spam messages from jsmith@pop.example.net"
                                 << "5 messages in jsmith@pop.example.net wait for your decision";
        QTest::newRow("one") << "pop.example.net" << "jsmith@example.net" << 1
                             << "Vexilo deleted 1 spam message from jsmith@example.net"
                             << "1 message in jsmith@example.net waits for your decision";
    }
    void notificationTexts()
    {
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(int, count);
        QFETCH(QString, deleted);
        QFETCH(QString, waiting);
        const QString address = CheckNotice::address(server, user);
        QCOMPARE(CheckNotice::deletedText(count, address), deleted);
        QCOMPARE(CheckNotice::waitingText(count, address), waiting);
        // An IMAP account's spam went to its Junk folder.
        QString moved = deleted;
        // Passing a folder name changes "deleted" to "moved" and appends " to " and the folder.
        moved.replace(QLatin1String(" deleted "), QLatin1String(" moved ")).append(QLatin1String(" to Spam"));
        QCOMPARE(CheckNotice::deletedText(count, address, QStringLiteral("Spam")), moved);
    }

    // What happened while the window was hidden is told once per mailbox;
    // nothing when the user saw it, chose no notifications, or nothing
    // happened.
    void notifiesOnlyWhatHappenedUnseen_data()
    {
        QTest::addColumn<bool>("kill");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("option");
        QTest::addColumn<bool>("spam");
        QTest::addColumn<QString>("text");
        QTest::newRow("deleted") << true << false << true << true
                                 << "Vexilo deleted 2 spam messages from user2@pop2.example.org";
        QTest::newRow("waiting") << false << false << true << true
                                 << "2 messages in user2@pop2.example.org wait for your decision";
        QTest::newRow("window shown") << true << true << true << true << QString();
        QTest::newRow("option off") << true << false << false << true << QString();
        QTest::newRow("nothing happened") << true << false << true << false << QString();
    }
    // Mailbox 1 never has anything to report; only mailbox 2 can yield a notice, and only when the
    // window is hidden, the notify option is on and mailbox 2 holds marked messages.
    void notifiesOnlyWhatHappenedUnseen()
    {
        QFETCH(bool, kill);
        QFETCH(bool, visible);
        QFETCH(bool, option);
        QFETCH(bool, spam);
        QFETCH(QString, text);
        Rig r({account(1), account(2)}, 1, kill);
        r.ui.visible = visible;
        GeneralValues v = r.options.values();
        v.notify = option;
        r.options.setValues(v);
        r.pop3.boxes[QStringLiteral("user1")] = {message("hello")};
        r.pop3.boxes[QStringLiteral("user2")] = spam ? QList<FakeMessage>{message("spam one"), message("hi"),
                                                                          message("spam two")}
                                                     : QList<FakeMessage>{message("hi")};
        r.tick();
        if (text.isEmpty())
            QCOMPARE(r.autoUi.notices, QList<CheckNotice>());
        else
            QCOMPARE(r.autoUi.notices, (QList<CheckNotice>{{text, 2}}));
    }

    // The user's own list check is started and left running. The timer tick arrives while the
    // controller is busy, so it counts down but skips its visit. The single listing seen after
    // checkFinished is the user's own.
    void aTickDuringTheUsersOwnCheckSkipsItsVisit()
    {
        Rig r({account(1)}, 1, false);
        r.pop3.boxes[QStringLiteral("user1")] = {message("hello")};
        r.state.currentMailbox = 1;
        r.controller->btListClick(); // the user's check, still running
        QVERIFY(r.controller->isBusy());
        r.automatic->tmCheckForMailTimer();
        QCOMPARE(r.state.minutesLeft, 1); // counted on from Minutes
        QSignalSpy done(r.controller.get(), &MailboxController::checkFinished);
        QVERIFY(done.wait(5000));
        QCOMPARE(r.pop3.fetchedUsers.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestAutomaticCheck)
#include "tst_automatic_check.moc"
