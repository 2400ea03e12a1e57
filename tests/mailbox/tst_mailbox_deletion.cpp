/*
 * Exercises the controller's deletion job after a normal check, using the same Rig: the
 * confirmation, which rows reach the port, the DELETE SPAM log records, the stored counter, the
 * listing afterwards and whether the mail program starts. Each test first lists a mailbox with
 * rig.check(), then deletes either through rig.deleteMarked() or the Delete button, waiting on
 * deleteFinished where the job ends later. The table-driven tests pair the automatic, launch and
 * mailer settings with the expected relisting, launch and error box. The remaining tests cover
 * unattended runs that leave read mail, refused and failed deletions, which account is used,
 * closing a kept session and repeated presses.
 */
#include "ControllerRig.h"

// The deletion job of the mailbox controller: what is deleted, what is
// logged and counted, the listing after it and the mail program's launch.
class TestMailboxDeletion : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void deleteRemovesRowsMarkedZeroAndTwoOnlyAndRelists()
    {
        Rig rig;
        // Launch is turned off, so the listing after the deletion is not replaced by starting the
        // mail program.
        rig.setOptions([](GeneralValues &v) { v.launch = false; });
        rig.pop3.mailbox = sampleMailbox();
        QVERIFY(rig.check());
        rig.messages.setNextAnswer(true);
        QSignalSpy deleted(rig.controller.get(), &MailboxController::messagesDeleted);
        // deleteMarked() returns true here. The later tests show it also returns true when nothing
        // is marked or the confirmation is refused, and false only when the port fails.
        QVERIFY(rig.deleteMarked());
        QCOMPARE(rig.messages.texts(Kind::Confirmation),
                 QStringList{"Really delete 2 messages from server?"});
        // Rows 1 and 3, the rows marked 0 and 2, go to the port in one run.
        QCOMPARE(rig.pop3.deletedRuns, (QList<QList<int>>{{1, 3}}));
        // messagesDeleted carries the number deleted, 2 here.
        QCOMPARE(deleted.first().first().toInt(), 2);
        // Listed again: no MAIL CHECK record, no save of the rule tables.
        QCOMPARE(rig.subjects(), (QStringList{"hello", "maybe offer", "lunch"}));
        // saves is still 1 from the check, so the listing after the deletion does not save again.
        QCOMPARE(rig.marking.saves, 1);
        // The counter, "0" before, is stored as "2" in both the options and the settings store.
        QCOMPARE(rig.options.values().count, QStringLiteral("2"));
        QCOMPARE(rig.store.text(Keys::Count), QStringLiteral("2"));
        QCOMPARE(rig.ui.status, QStringLiteral("There were 2 messages deleted"));
        const QStringList log = rig.logLines();
        // The log holds the 1 MAIL CHECK record from the check plus five lines per deleted
        // message. The first message's block starts at log[1] with its subject at log[3]; the
        // second's subject is at log[8].
        QCOMPARE(log.size(), 1 + 2 * 5);
        QVERIFY(log[1].startsWith(QLatin1String("DELETE SPAM on ")));
        QCOMPARE(log[3], QStringLiteral("   Subject: spam offer"));
        QCOMPARE(log[8], QStringLiteral("   Subject: known sender"));
        QVERIFY(!rig.state.deleting);
        QCOMPARE(rig.ui.launches, 0);
    }

    // Each row pairs the settings and whether the mail program starts with the expected outcome.
    // For example, "manual, launch, rows left" starts the mail program instead of listing again.
    // "all deleted" lists again and launches nothing. Automatic mode both lists and launches.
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
        // allMarked uses two messages that are both marked, so the deletion leaves no rows behind.
        rig.pop3.mailbox = allMarked
                               ? QList<FakeMessage>{{"spam 1", "a@spam.test"}, {"spam 2", "b@spam.test"}}
                               : sampleMailbox();
        rig.state.minutesLeft = 5;
        QVERIFY(rig.check());
        QSignalSpy done(rig.controller.get(), &MailboxController::deleteFinished);
        rig.controller->btDeleteClick();
        QTRY_COMPARE(done.size(), 1);
        QVERIFY(done.first().first().toBool());
        // A fetchCount of 2 means the check plus one listing after the deletion; 1 means no
        // relisting.
        QCOMPARE(rig.pop3.fetchCount, relisted ? 2 : 1);
        QTRY_COMPARE(rig.ui.launches, launched ? 1 : 0);
        // A started mail program takes the mail: the rows listed again go.
        QCOMPARE(rig.list.isEmpty(), !relisted || allMarked || (launched && starts));
        QCOMPARE(rig.messages.texts(Kind::Error),
                 launched && !starts ? QStringList{"Unable to launch mail program. "} : QStringList{});
    }

    // An IMAP port moves to Junk and says so; an unattended run leaves the
    // marked mail the user has read, which the user's own Delete takes.
    void unattendedRunLeavesReadMailAndSaysWhereMailWent()
    {
        Rig rig;
        rig.setOptions([](GeneralValues &v) {
            v.launch = false;
            v.ask = false;
        });
        rig.pop3.mailbox = sampleMailbox();
        rig.pop3.junk = QStringLiteral("Junk");
        // "spam offer", row 1 and marked 0, counts as read on the server.
        rig.pop3.readSubjects = {QStringLiteral("spam offer")};
        QVERIFY(rig.check());
        rig.state.unattended = true;
        QVERIFY(rig.deleteMarked());
        // The unattended run sends only row 3; the read row 1 is left on the server.
        QCOMPARE(rig.pop3.deletedRuns, (QList<QList<int>>{{3}}));
        // With a junk folder set, the status says the messages were moved there rather than
        // deleted.
        QCOMPARE(rig.ui.status, QStringLiteral("There were 1 messages moved to Junk"));
        QCOMPARE(rig.subjects(), (QStringList{"hello", "spam offer", "maybe offer", "lunch"}));
        QCOMPARE(rig.list.mark(1), 0); // listed again with its mark
        QVERIFY(rig.logLines().contains(QStringLiteral("   Moved to: Junk")));

        rig.state.unattended = false;
        rig.pop3.note = QStringLiteral("The server cannot remove messages by UID");
        // The user's own Delete now takes row 1. The port's note is appended to the status after a
        // period.
        QVERIFY(rig.deleteMarked());
        QCOMPARE(rig.pop3.deletedRuns.last(), QList<int>{1});
        QCOMPARE(rig.ui.status,
                 QStringLiteral("There were 1 messages moved to Junk. The server cannot remove messages by UID"));
    }

    void nothingMarkedAsksNothingAndConnectsNowhere()
    {
        Rig rig;
        rig.pop3.mailbox = {{"hello", "a@example.org"}};
        QVERIFY(rig.check());
        // In manual mode nothing marked gives one information box, and the port is never asked to
        // process anything.
        QVERIFY(rig.deleteMarked());
        QCOMPARE(rig.messages.texts(Kind::Information),
                 QStringList{"There were no messages marked to delete!"});
        QCOMPARE(rig.pop3.processCount, 0);
        rig.messages.clear();
        rig.setOptions([](GeneralValues &v) { v.automatic = true; });
        // In automatic mode the same empty case is silent.
        QVERIFY(rig.deleteMarked());
        QVERIFY(rig.messages.entries().isEmpty());
    }

    void refusedConfirmationChangesNothing()
    {
        Rig rig;
        rig.pop3.mailbox = sampleMailbox();
        QVERIFY(rig.check());
        rig.messages.setNextAnswer(false);
        // A refused confirmation still returns true, but the port processes nothing and all five
        // rows stay.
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
        // The port fails, so the call returns false and the port's text is shown as an
        // unexpected-error box.
        QVERIFY(!rig.deleteMarked());
        QCOMPARE(rig.messages.texts(Kind::UnexpectedError), QStringList{"IDs are different"});
        // Everything stays as it was: all five messages and rows, counter "0", no DELETE SPAM
        // record, and the deleting and busy-exit flags cleared.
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
        // The check lists mailbox 2.
        QVERIFY(rig.check());
        // The general settings closed with mailbox 1 preferred: it is current
        // from now on, and its account went into the client.
        rig.state.currentMailbox = 1;
        // Loading account 1 afterwards must not move the deletion away from mailbox 2. The port
        // run, both fetches and both Server log lines use user2 on pop2, while mailbox 1 stays
        // current and listedAccount stays 2.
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
        // Closing signals that arrive outside a job must not overwrite the check's totals in the
        // status.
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
        // A mailer made only of whitespace and control characters, or "<blank>", counts as not
        // specified: nothing is launched and the session is not closed.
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
        // With mailbox 1 alone the session is kept open after the check.
        QVERIFY(rig.pop3.connected); // only mailbox 1: the session is kept
        rig.controller->btLaunchClick();
        // The click first disconnects the kept session and launches only after the close has
        // finished, so the launch count rises later.
        QCOMPARE(rig.pop3.disconnects, 1);
        QCOMPARE(rig.ui.launches, 0); // not before the goodbye is over
        QTRY_COMPARE(rig.ui.launches, 1);
        // With no session left, the second click launches immediately without a new disconnect.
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
        // The second press arrives while the first deletion is still running and is ignored, so
        // the port processes the mailbox only once.
        rig.controller->btDeleteClick();
        rig.controller->btDeleteClick();
        QVERIFY(done.wait(5000));
        QCOMPARE(rig.pop3.processCount, 1);
        rig.controller->btListClick(); // no check inside a deletion either
        QCOMPARE(rig.pop3.fetchCount, 2);
    }
};

QTEST_GUILESS_MAIN(TestMailboxDeletion)
#include "tst_mailbox_deletion.moc"
