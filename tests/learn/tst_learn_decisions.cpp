/*
 * Checks that the mailbox workflows train the Learner only from what the user decides. A check
 * trains nothing, a deletion trains the deleted messages as spam, and un-marking by hand or adding
 * to the white list trains wanted. A later opposite decision moves a message. LearnRig builds a
 * MailboxController over fake POP3, marking and UI parts and hands it a Learner stored in the
 * rig's temporary folder. The tests then read the store's counts.
 */
#include "FakeMailbox.h"
#include "LearnFixtures.h"

#include "activity/ActivityLog.h"
#include "classify/SpamSettings.h"
#include "core/RecordingMessages.h"
#include "learn/LearnStore.h"
#include "mailbox/ListRuleCommands.h"
#include "mailbox/MailboxController.h"
#include "mailbox/UserDecisions.h"
#include "settings/GeneralOptions.h"
#include "settings/MailboxAccounts.h"
#include "settings/SettingsStore.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// The workflows train the learned score from the user's decisions only.
struct LearnRig : WorkflowRig
{
    FakePop3 pop3;
    FakeMarking marking{list};
    FakeUi ui;
    MainState state;
    Learner learner{dir.path()};
    std::unique_ptr<MailboxController> controller;

    LearnRig()
    {
        markNewStore(store);
        accounts.setAccount(
            {1, QStringLiteral("pop.example.org"), QStringLiteral("user"), QStringLiteral("pw"), true});
        accounts.saveServerSettings(store);
        log.setPath(dir.filePath(QStringLiteral("log.txt")));
        // controller is declared last, so it is destroyed before every member passed to it here;
        // &learner is the learner it trains.
        controller = std::make_unique<MailboxController>(MailboxController::Parts{
            list, options, accounts, store, log, messages, pop3, marking, ui, state, nullptr, &learner});
        state.currentMailbox = 1;
        GeneralValues v = options.values();
        // With ask off, a deletion runs without a question; aRefusedDeletionLearnsNothing turns it
        // back on.
        v.ask = false;
        options.setValues(v);
        // The fake mailbox holds four messages, two of them with spam subjects and spam-domain
        // senders.
        pop3.mailbox = {{QStringLiteral("spam one"), QStringLiteral("a@spam.example")},
                        {QStringLiteral("hello"), QStringLiteral("b@friend.example")},
                        {QStringLiteral("maybe"), QStringLiteral("c@maybe.example")},
                        {QStringLiteral("spam two"), QStringLiteral("d@spam.example")}};
    }

    bool check()
    {
        // The spy exists before the click, so the finished signal cannot be missed. check succeeds
        // only if the controller went busy, finished within 5 seconds, and reported true as the
        // signal's first argument.
        QSignalSpy done(controller.get(), &MailboxController::checkFinished);
        controller->btListClick();
        return controller->isBusy() && done.wait(5000) && done.first().first().toBool();
    }

    // When counts cannot be read, all fields become -1, so a test expecting 0 fails instead of
    // passing.
    LearnStore::Counts counts() { return learner.store().counts().value_or(LearnStore::Counts{-1, -1, -1}); }
};

class TestLearnDecisions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aCheckLearnsNothingByItself()
    {
        LearnRig rig;
        QVERIFY(rig.check());
        QCOMPARE(rig.counts().spam + rig.counts().ham, 0);
    }

    void deletedMessagesAreLearnedAsSpam()
    {
        LearnRig rig;
        QVERIFY(rig.check());
        QSignalSpy done(rig.controller.get(), &MailboxController::deleteFinished);
        rig.controller->btDeleteClick();
        // The signal may already have fired during the click, so the spy is checked before
        // waiting.
        QVERIFY(!done.isEmpty() || done.wait(5000));
        QVERIFY(done.first().first().toBool());
        QCOMPARE(rig.counts().spam, 2);
        QCOMPARE(rig.counts().ham, 0);
    }

    void aRefusedDeletionLearnsNothing()
    {
        LearnRig rig;
        GeneralValues v = rig.options.values();
        v.ask = true;
        rig.options.setValues(v);
        QVERIFY(rig.check());
        // The answer false refuses the deletion question, so nothing may be trained as spam.
        rig.messages.setNextAnswer(false);
        rig.controller->btDeleteClick();
        QCOMPARE(rig.counts().spam, 0);
    }

    void unmarkingByHandLearnsWantedAndMarkingLearnsNothing()
    {
        LearnRig rig;
        QVERIFY(rig.check());
        // Only the un-marking of row 0 trains, giving one wanted message and no spam.
        rig.controller->btMarkClick({0, 1}); // 0 is un-marked, 1 marked
        QCOMPARE(rig.counts().ham, 1);
        QCOMPARE(rig.counts().spam, 0);
        // Marked again and deleted: the later decision moves it.
        rig.controller->btMarkClick({0});
        QSignalSpy done(rig.controller.get(), &MailboxController::deleteFinished);
        rig.controller->btDeleteClick();
        QVERIFY(!done.isEmpty() || done.wait(5000));
        QCOMPARE(rig.counts().ham, 0);
        QCOMPARE(rig.counts().spam, 3);
    }

    void whiteListedRowsAreWanted()
    {
        MessageList list;
        // Rows 0..6 get marks -1, 0, 3, 14, 2, 1 and 7, and whiteListed must return rows 2, 3 and
        // 6, that is marks 3, 14 and 7. Each row uses ham(row), so every row has its own key.
        for (int mark : {-1, 0, 3, 14, 2, 1, 7}) {
            list.append(MessageRow::fromHeader(LearnFixtures::ham(list.count()), 100));
            list.setMark(list.count() - 1, mark);
        }
        QCOMPARE(UserDecisions::whiteListed(list), (QList<int>{2, 3, 6}));
        QTemporaryDir dir;
        Learner learner(dir.path());
        QVERIFY(UserDecisions::learn(&learner, list, UserDecisions::whiteListed(list), false).isEmpty());
        QCOMPARE(learner.store().counts()->ham, 3);
        // With a null learner, learn returns no error.
        QVERIFY(UserDecisions::learn(nullptr, list, {0}, true).isEmpty());
    }

    void addingToTheWhiteListLearnsWanted()
    {
        LearnRig rig;
        QVERIFY(rig.check());
        SpamSettings settings(rig.dir.path());
        // The two empty lambdas fill callback slots this test does not need. Adding rows 1 and 2
        // to the exceptions trains both as wanted.
        ListRuleCommands commands({rig.list, settings, rig.messages, [] {}, [] {}, &rig.learner});
        commands.AddtoExceptions1Click({1, 2});
        QCOMPARE(rig.counts().ham, 2);
    }

    void aDamagedStoreIsReportedOnceAndTheDeletionGoesOn()
    {
        LearnRig rig;
        // The store file is filled with junk before anything is trained, so every later training
        // attempt meets a damaged store.
        QFile junk(rig.learner.store().path());
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, 'j'));
        junk.close();
        QVERIFY(rig.check());
        rig.controller->btMarkClick({0}); // un-marked: the failure is shown
        rig.controller->btMarkClick({0}); // marked again: nothing to learn
        QSignalSpy done(rig.controller.get(), &MailboxController::deleteFinished);
        rig.controller->btDeleteClick();
        QVERIFY(!done.isEmpty() || done.wait(5000));
        QVERIFY(done.first().first().toBool());
        // The failed training does not stop the deletion: the server sees one deletion run, and
        // the whole sequence records exactly one warning.
        QCOMPARE(rig.pop3.deletedRuns.size(), 1); // the deletion went on
        int warnings = 0;
        for (const RecordingMessages::Entry &e : rig.messages.entries())
            warnings += e.kind == Messages::Kind::Warning;
        QCOMPARE(warnings, 1);
    }
};

QTEST_GUILESS_MAIN(TestLearnDecisions)
#include "tst_learn_decisions.moc"
