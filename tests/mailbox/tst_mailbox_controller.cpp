/*
 * Drives the mailbox controller through a Rig that bundles fakes for settings, accounts, the POP3
 * port, the row list, the marking engine, message boxes and UI state, then checks what each run
 * leaves behind: rows, marks, status text, log lines and boxes. Most tests call rig.check() for a
 * whole list run and then read the fakes. Others press the controller's buttons directly and wait
 * with QSignalSpy or QTRY_ macros, because a check can end asynchronously. The cases cover a
 * keyring that gives no password, learning to require TLS, a marking row held back, cancelling,
 * failure boxes, choosing among several ticked mailboxes, a mailbox lock that is already held, and
 * the mark commands.
 */
#include "ControllerRig.h"

class TestMailboxController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The tests' session bus answers nobody: the keyring is gone.
    void aKeyringThatDoesNotGiveThePasswordEndsTheCheckBeforeAnyLogin()
    {
        Rig r;
        // The keyring flag is on and the stored password is empty, so only the keyring could
        // supply a password, and here it supplies nothing.
        r.store.write({SettingsStore::flagEntry(Keys::UseKeyring, true),
                       SettingsStore::textEntry(Keys::passwd(1), QString())});
        MailboxAccount a = r.accounts.account(1);
        a.password.clear(); // the keyring gave nothing at start either
        r.accounts.setAccount(a);
        // The check fails before the port fetches anything, so fetchCount stays 0.
        QVERIFY(!r.check());
        QCOMPARE(r.pop3.fetchCount, 0);
        const QStringList errors = r.messages.texts(Kind::Error);
        QCOMPARE(errors.size(), 1);
        // Only the prefix is compared: the box text starts with the mailbox number, and the rest
        // depends on the bus error.
        QVERIFY2(errors.first().startsWith(
                     QStringLiteral("The desktop keyring did not give the password for mailbox 1: ")),
                 qPrintable(errors.first()));
        // The same failure is also the first log record, written as an ERROR line.
        QVERIFY(r.logLines().first().startsWith(QStringLiteral("ERROR The desktop keyring did not give")));
        // After the failure the controller must be idle with its buttons enabled again, or the
        // user could not retry.
        QVERIFY(!r.controller->isBusy());
        QVERIFY(r.ui.buttonsEnabled);

        // A password the program already holds (given at start or typed
        // since) needs no keyring.
        a.password = QStringLiteral("pw");
        r.accounts.setAccount(a);
        // The keyring flag is unchanged, but the account now holds "pw", and that value reaches
        // the port.
        QVERIFY(r.check());
        QCOMPARE(r.pop3.pwd, QStringLiteral("pw"));
    }

    // Each row gives the stored TLS setting, whether the login went over TLS, and the setting
    // expected afterwards. For example, an undecided "" with TLS seen becomes "1"; a plain server
    // leaves "" undecided; a deliberate "0" stays "0" even over TLS.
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
        // The first check requires TLS only when the stored value was already "1".
        QCOMPARE(r.pop3.requireTls, stored == QLatin1String("1"));
        QCOMPARE(r.store.text(Keys::tls(1)), after);
        if (stored.isEmpty()) // the live account learns it too, so a save keeps it
            QCOMPARE(r.accounts.account(1).requireTls, MailboxAccounts::tlsChoice(after));
        // The second check shows the learned value in use: the "undecided, TLS seen" row now
        // requires TLS.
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
        // Row 1 gets mark 0 and row 3 gets mark 2; these are the two rows counted as marked in the
        // status below.
        QCOMPARE(rig.list.mark(1), 0);
        QCOMPARE(rig.list.mark(3), 2);
        // Marking runs once for each row in row order, followed by one final pass and one save.
        QCOMPARE(rig.marking.markedOrder, (QList<int>{0, 1, 2, 3, 4}));
        QCOMPARE(rig.marking.finalPasses, 1);
        QCOMPARE(rig.marking.saves, 1);
        // The status is built from 5 rows, with the marks on rows 1 and 3 counted as 2 marked.
        QCOMPARE(rig.ui.status, QStringLiteral("Message Total: 5 Number Marked: 2"));
        QVERIFY(rig.ui.buttonsEnabled);
        QVERIFY(!rig.ui.busyExit);
        QVERIFY(!rig.ui.progressShown);
        QCOMPARE(rig.ui.choices, 0); // one ticked mailbox: no dialog
        QCOMPARE(rig.pop3.usr, QStringLiteral("user1"));
        QCOMPARE(rig.pop3.pwd, QStringLiteral("pw"));
        QVERIFY(rig.pop3.keepConnected); // only mailbox 1 has a server
        const QStringList log = rig.logLines();
        // A successful check writes exactly one log record, the MAIL CHECK line.
        QCOMPARE(log.size(), 1);
        QVERIFY(log[0].startsWith(
            QLatin1String("MAIL CHECK 5 msg(s) for \"user1\" on server pop1.example.org at ")));
    }

    void finalPassWaitsForARowThatAwaitsItsAnswer()
    {
        Rig rig;
        rig.pop3.mailbox = sampleMailbox();
        // Row 2's marking answer is held until release() is called.
        rig.marking.holdRow = 2;
        QSignalSpy done(rig.controller.get(), &MailboxController::checkFinished);
        rig.controller->btListClick();
        // The fetch of all five items finishes, even though marking cannot get past the held row.
        QTRY_COMPARE(rig.pop3.itemCount(), 5);
        QCOMPARE(rig.marking.markedOrder, (QList<int>{0, 1})); // rows after the held one wait
        // While row 2 waits there is no final pass, no checkFinished signal, and the controller
        // stays busy.
        QCOMPARE(rig.marking.finalPasses, 0);
        QVERIFY(done.isEmpty());
        QVERIFY(rig.controller->isBusy());
        // Releasing the row lets rows 2 to 4 be marked in order, then the final pass runs and the
        // check ends.
        rig.marking.release();
        QTRY_COMPARE(done.size(), 1);
        QCOMPARE(rig.marking.markedOrder, (QList<int>{0, 1, 2, 3, 4}));
        QCOMPARE(rig.marking.finalPasses, 1);
    }

    void emptyMailboxLogsZeroAndExitsOnlyWhenAsked()
    {
        Rig rig;
        // No mailbox is set on the port, so the check lists zero messages.
        QVERIFY(rig.check());
        QCOMPARE(rig.list.count(), 0);
        QCOMPARE(rig.ui.exits, 0);
        QVERIFY(rig.logLines().first().startsWith(QLatin1String("MAIL CHECK 0 msg(s)")));
        // With exitWhenEmpty set, the same empty result now exits once.
        rig.setOptions([](GeneralValues &v) { v.exitWhenEmpty = true; });
        QVERIFY(rig.check());
        QCOMPARE(rig.ui.exits, 1);
    }

    void failedCheckNeverEndsTheProgram()
    {
        Rig rig;
        rig.setOptions([](GeneralValues &v) { v.exitWhenEmpty = true; });
        // Even with exitWhenEmpty set, a failed check lists no rows but must not end the program.
        rig.pop3.failWith = {Pop3Port::Outcome::SocketError, QStringLiteral("Connection refused")};
        QVERIFY(!rig.check());
        QCOMPARE(rig.ui.exits, 0);
    }

    // Each row gives the port outcome, the server's text, the exact box text, and whether an ERROR
    // log record comes before MAIL CHECK. A negative reply blames the mailbox or password and has
    // no ERROR record; a socket error blames the server; a time-out blames the mailbox or password
    // but is still logged as an ERROR.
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
        // The log has 2 lines when an ERROR record is expected and 1 otherwise; the MAIL CHECK 0
        // record is always last.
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
        // The run is unattended, the window is hidden, automatic mode is on and minutesLeft is 0.
        // The failure then shows no box at all, yet both log records are still written.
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
        // Holding row 1 keeps the check running so that the cancel arrives in the middle of it.
        rig.marking.holdRow = 1; // keep the check busy
        QSignalSpy done(rig.controller.get(), &MailboxController::checkFinished);
        rig.controller->btListClick();
        QTRY_VERIFY(rig.list.count() >= 2);
        rig.pop3.failWith = {}; // the abort makes the client fail
        rig.controller->cancel();
        // The cancel empties the list at once, before checkFinished is emitted.
        QCOMPARE(rig.list.count(), 0);
        QTRY_COMPARE(done.size(), 1);
        // The cancelled check reports one error box and logs zero messages.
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
        // Cancelling now finds no fetch to abort, only a row that is still waiting for its mark.
        QTRY_COMPARE(rig.pop3.itemCount(), 5); // the fetch is over, the marks are not
        rig.controller->cancel();
        // The cancel alone ends the check, even though the held row is never released.
        QTRY_COMPARE(done.size(), 1);
        QCOMPARE(rig.list.count(), 0);
        QVERIFY(!rig.controller->isBusy());
        QCOMPARE(rig.messages.texts(Kind::Error), QStringList{"Operation has been canceled"});
    }

    void twoTickedMailboxesAskWhichAndCancelChangesNothing()
    {
        // Mailboxes 1 and 3 are ticked. A nextChoice of nullopt means the user cancels the choice
        // dialog.
        Rig rig({1, 3});
        rig.ui.nextChoice = std::nullopt;
        rig.controller->btListClick();
        // One dialog is shown, then nothing happens: the controller is not busy, there is no fetch
        // and no log record.
        QCOMPARE(rig.ui.choices, 1);
        QVERIFY(!rig.controller->isBusy());
        QCOMPARE(rig.pop3.fetchCount, 0);
        QVERIFY(rig.logLines().isEmpty());

        rig.ui.nextChoice = 3;
        // Choosing 3 makes it the current mailbox, loads its account and sends user3 to the port.
        // Unlike the mailbox-1 checks, the session is not kept.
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
        // Mailbox 1 is listed and then mailbox 3 is made current. The second dialog is cancelled,
        // so the port must keep user1 and pop1.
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
        // The data folder is the rig's temporary directory, so the lock file below lives there.
        rig.options.setDataFolder(rig.dir.path());
        rig.pop3.mailbox = sampleMailbox();
        QVERIFY(rig.check()); // two rows marked
        rig.messages.setNextAnswer(true);
        const int fetches = rig.pop3.fetchCount;
        const QString note = QStringLiteral("Mailbox 1 is being checked by another Vexilo");
        // This Try-mode lock on mailbox 1 is held for the whole test, so the controller finds the
        // lock already taken.
        const FileLock other(FileLock::mailboxLock(rig.dir.path(), 1), FileLock::Mode::Try);
        QVERIFY(other.isLocked());
        QSignalSpy busy(rig.controller.get(), &MailboxController::mailboxBusy);

        rig.controller->btListClick();
        // The check is refused outright: the controller is not busy and fetchCount is unchanged.
        // The note appears both as the status and as an information box.
        QVERIFY(!rig.controller->isBusy());
        QCOMPARE(rig.pop3.fetchCount, fetches);
        QCOMPARE(rig.ui.status, note);
        QCOMPARE(rig.messages.texts(Kind::Information), QStringList{note});
        // Deletion is refused the same way: nothing is flagged and no delete run happens.
        QVERIFY(!rig.deleteMarked());
        QVERIFY(rig.pop3.flaggedDelete.isEmpty());
        QVERIFY(rig.pop3.deletedRuns.isEmpty());
        // mailboxBusy is emitted once for each refused job, the check and the delete.
        QCOMPARE(busy.size(), 2);
        QVERIFY(!rig.state.deleting);
    }

    void oneTickedMailboxThatIsNotCurrentIsCheckedWithoutAsking()
    {
        Rig rig({1, 4});
        MailboxAccount first = rig.accounts.account(1);
        // Unticking mailbox 1 leaves mailbox 4 as the only ticked one, so it is checked without a
        // dialog even though it was not current.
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
        // With no mailbox ticked, clicking gives the error box and opens the general settings
        // once.
        rig.controller->btListClick();
        QCOMPARE(rig.messages.texts(Kind::Error), QStringList{"At least ONE mailbox needs to be checked."});
        QCOMPARE(rig.ui.generalSettingsOpened, 1);
    }

    void markCommandsToggleAndCount()
    {
        Rig rig;
        rig.pop3.mailbox = sampleMailbox();
        QVERIFY(rig.check());
        // Rows 0, 2 and 3 end at mark 0, including row 3, which had 2. Row 1, which was 0, goes to
        // -1. That makes 3 marked.
        rig.controller->btMarkClick({0, 1, 2, 3});
        QCOMPARE(rig.list.mark(0), 0);
        QCOMPARE(rig.list.mark(1), -1);
        QCOMPARE(rig.list.mark(2), 0);
        QCOMPARE(rig.list.mark(3), 0);
        QCOMPARE(rig.ui.status, QStringLiteral("Message Total: 5 Number Marked: 3"));
        // An empty selection changes no marks and shows exactly one information box.
        rig.controller->btMarkClick({});
        QCOMPARE(rig.messages.texts(Kind::Information).size(), 1);
        QVERIFY(rig.messages.texts(Kind::Information)
                    .first()
                    .startsWith(QLatin1String("No messages were selected.")));
        // Reset clears every mark, and the status shows 0 marked.
        rig.controller->ResetButtonClick();
        QCOMPARE(rig.list.markedCount(), 0);
        QCOMPARE(rig.ui.status, QStringLiteral("Message Total: 5 Number Marked: 0"));
    }
};

QTEST_GUILESS_MAIN(TestMailboxController)
#include "tst_mailbox_controller.moc"
