/*
 * Drives the general settings dialog through DialogFixture to check the Mailboxes page's protocol
 * combo and the TfrmImapAccount details window that a row's Account... button opens. Each test
 * seeds the fixture's store, shows the dialog, edits widgets found by object name, then presses
 * the general OK or Cancel. It then reads back both the store and f.accounts, the in-memory
 * accounts the dialog shows next. Edits reach f.accounts at once, but they reach the store only at
 * the general OK, and a general Cancel also puts f.accounts back to what is stored.
 */
#include "GeneralDialogFixture.h"
#include "gui/settings/GeneralMailboxesPage.h"
#include "gui/settings/TfrmImapAccount.h"

// The kind of each mailbox on the Mailboxes page and the IMAP details
// dialog its "Account..." button opens: edits are stored at the general
// dialog's OK and dropped by its Cancel.
class TestGeneralDialogImap : public QObject
{
    Q_OBJECT

    static void storeImapAccount(DialogFixture &f, int n)
    {
        // Seeds mailbox n and then writes its protocol key as imap, because storeAccount alone
        // yields a POP3 row, as the POP3 cases of the first test rely on.
        f.storeAccount(n, QStringLiteral("imap.example.org"), QStringLiteral("ann"), QStringLiteral("pw"));
        f.store.setText(Keys::protocol(n), QStringLiteral("imap"));
    }

    // Returns null instead of clicking when the button is disabled, so a caller's QVERIFY(details)
    // fails for a non-IMAP row; otherwise the click opens the details as a child of the dialog,
    // found with findChild.
    static TfrmImapAccount *openDetails(DialogFixture &f, int n)
    {
        auto *button = f.find<QPushButton>(QStringLiteral("btAccount%1").arg(n));
        if (!button->isEnabled())
            return nullptr;
        button->click();
        return f.dialog->findChild<TfrmImapAccount *>();
    }

private Q_SLOTS:
    // Each row flips the stored kind to the other one and then confirms or cancels; a POP3 row
    // under Cancel expects no Protocol1 key at all, since storeAccount writes none for POP3 and
    // Cancel writes nothing.
    void theKindIsStoredAtOkOnly_data()
    {
        QTest::addColumn<bool>("storedImap");
        QTest::addColumn<bool>("ok");        // the general dialog's OK, else its Cancel
        QTest::addColumn<QString>("stored"); // Server\Protocol1 afterwards; "-" for none
        QTest::newRow("POP3 turned IMAP, OK") << false << true << "imap";
        QTest::newRow("POP3 turned IMAP, Cancel") << false << false << "-";
        QTest::newRow("IMAP turned POP3, OK") << true << true << "pop3";
        QTest::newRow("IMAP turned POP3, Cancel") << true << false << "imap";
    }
    void theKindIsStoredAtOkOnly()
    {
        QFETCH(bool, storedImap);
        QFETCH(bool, ok);
        QFETCH(QString, stored);
        DialogFixture f;
        if (storedImap)
            storeImapAccount(f, 1);
        else
            f.storeAccount(1, QStringLiteral("pop.example.org"), QStringLiteral("ann"), QStringLiteral("pw"));
        f.show();
        auto *kind = f.find<QComboBox>("cbProtocol1");
        QCOMPARE(kind->currentText(), storedImap ? QStringLiteral("IMAP") : QStringLiteral("POP3"));
        // The Account... button is enabled only while the row's kind is IMAP.
        QCOMPARE(f.find<QPushButton>("btAccount1")->isEnabled(), storedImap);
        QVERIFY(!f.find<QPushButton>("btAccount2")->isEnabled()); // an unused row is POP3

        // Changing the combo updates f.accounts immediately, before either button, so the final
        // comparison shows whether Cancel undid it.
        kind->setCurrentText(storedImap ? QStringLiteral("POP3") : QStringLiteral("IMAP"));
        QCOMPARE(f.find<QPushButton>("btAccount1")->isEnabled(), !storedImap);
        QCOMPARE(f.accounts.account(1).protocol,
                 storedImap ? MailboxAccount::Protocol::Pop3 : MailboxAccount::Protocol::Imap);
        if (ok)
            f.dialog->btOKClick();
        else
            f.dialog->btCancelClick();
        QVERIFY(f.messages.texts(Kind::Error).isEmpty());
        // value() yields an optional; value_or maps an absent key to the "-" used in the data
        // rows.
        QCOMPARE(f.store.value(QStringLiteral("Server"), QStringLiteral("Protocol1")).value_or("-"), stored);
        // protocolChoice turns the expected text, "-" included, back into the kind f.accounts must
        // hold after either button.
        QCOMPARE(f.accounts.account(1).protocol, MailboxAccounts::protocolChoice(stored));
    }

    // With changed false, either Cancel alone must leave all four detail values at their defaults.
    void detailsAreStoredAtTheGeneralOkOnly_data()
    {
        QTest::addColumn<bool>("detailsOk");
        QTest::addColumn<bool>("generalOk");
        QTest::addColumn<bool>("changed");
        QTest::newRow("both OK") << true << true << true;
        QTest::newRow("details OK, general Cancel") << true << false << false;
        QTest::newRow("details Cancel, general OK") << false << true << false;
    }
    void detailsAreStoredAtTheGeneralOkOnly()
    {
        QFETCH(bool, detailsOk);
        QFETCH(bool, generalOk);
        QFETCH(bool, changed);
        DialogFixture f;
        storeImapAccount(f, 2);
        f.show();
        TfrmImapAccount *details = openDetails(f, 2);
        QVERIFY(details);
        QVERIFY(details->isVisible());
        QCOMPARE(details->windowTitle(), QStringLiteral("Mailbox 2 - IMAP account"));
        auto *folder = GuiTest::child<QComboBox>(details, "cbFolder");
        auto *junk = GuiTest::child<QComboBox>(details, "cbJunk");
        auto *days = GuiTest::child<QSpinBox>(details, "seScreenDays");
        auto *purge = GuiTest::child<QCheckBox>(details, "cbPurge");
        // These are the defaults of a freshly stored IMAP account: INBOX, no junk folder, 30
        // screening days and no purge.
        QCOMPARE(folder->currentText(), QStringLiteral("INBOX"));
        QCOMPARE(junk->currentText(), QString());
        QCOMPARE(days->value(), 30);
        QVERIFY(!purge->isChecked());

        // A non-ASCII folder name and 0 days check that the values survive storage unchanged and
        // that 0 is accepted.
        folder->setCurrentText(QStringLiteral("Listes/Café"));
        junk->setCurrentText(QStringLiteral("Pourriel"));
        days->setValue(0);
        purge->setChecked(true);
        GuiTest::child<QPushButton>(details, detailsOk ? "btAccountOK" : "btAccountCancel")->click();
        QVERIFY(!details->isVisible());
        // The server typed meanwhile on the page is not undone by the details.
        f.edit("edServe", 2)->setText(QStringLiteral("imap2.example.org"));
        if (generalOk)
            f.dialog->btOKClick();
        else
            f.dialog->btCancelClick();
        QVERIFY(f.messages.texts(Kind::Error).isEmpty());

        const MailboxAccount stored = MailboxAccounts::storedAccount(f.store, 2);
        QCOMPARE(stored.folder, changed ? QStringLiteral("Listes/Café") : QStringLiteral("INBOX"));
        QCOMPARE(stored.junk, changed ? QStringLiteral("Pourriel") : QString());
        QCOMPARE(stored.screenDays, changed ? 0 : 30);
        QCOMPARE(stored.purge, changed);
        // The server was edited on the page, not in the details, so it follows only the general
        // button, whatever detailsOk was.
        QCOMPARE(stored.server,
                 generalOk ? QStringLiteral("imap2.example.org") : QStringLiteral("imap.example.org"));
        QCOMPARE(f.accounts.account(2), stored); // what the dialog shows next
    }

    void detailsOfferTheFoldersGivenAndNeedAFolder()
    {
        DialogFixture f;
        storeImapAccount(f, 3);
        f.show();
        // setFolderChoices gives both the folder and the junk combo the same list, in the order
        // given.
        f.dialog->mailboxesPage()->setFolderChoices(
            3, {QStringLiteral("Archive"), QStringLiteral("INBOX"), QStringLiteral("Spam")});
        TfrmImapAccount *details = openDetails(f, 3);
        QVERIFY(details);
        auto *folder = GuiTest::child<QComboBox>(details, "cbFolder");
        auto *junk = GuiTest::child<QComboBox>(details, "cbJunk");
        for (QComboBox *combo : {folder, junk}) {
            QVERIFY(combo->isEditable());
            QCOMPARE(combo->count(), 3);
            QCOMPARE(combo->itemText(2), QStringLiteral("Spam"));
        }
        // The lists do not replace what the account has.
        QCOMPARE(folder->currentText(), QStringLiteral("INBOX"));
        QCOMPARE(junk->currentText(), QString());
        auto *days = GuiTest::child<QSpinBox>(details, "seScreenDays");
        QCOMPARE(days->minimum(), 0);
        QCOMPARE(days->maximum(), 3650);

        auto *ok = GuiTest::child<QPushButton>(details, "btAccountOK");
        // A folder of only spaces disables the details' OK; index 0 picks Archive and enables it
        // again.
        folder->setCurrentText(QStringLiteral("  "));
        QVERIFY(!ok->isEnabled());
        folder->setCurrentIndex(0);
        QVERIFY(ok->isEnabled());
        // A blank junk name does not block OK and ends up empty in f.accounts.
        junk->setCurrentText(QStringLiteral(" "));
        ok->click();
        QCOMPARE(f.accounts.account(3).folder, QStringLiteral("Archive"));
        QCOMPARE(f.accounts.account(3).junk, QString()); // blank: the server's own
    }

    void aBlankFolderStopsOkAtTheAccountButton()
    {
        DialogFixture f;
        storeImapAccount(f, 4);
        f.show();
        // Writes a blank folder straight into f.accounts without the details window, so the
        // general OK's own check has to catch it.
        MailboxAccount a = f.accounts.account(4);
        a.folder = QStringLiteral(" ");
        f.accounts.setAccount(a);
        f.dialog->btOKClick();
        QCOMPARE(f.messages.texts(Kind::Error),
                 QStringList{QStringLiteral("Mailbox 4 - the IMAP folder to screen is blank")});
        QVERIFY(f.dialog->isVisible());
        // Focus moves to that row's Account... button, and the Folder4 key is not written.
        QCOMPARE(f.dialog->focusWidget(), f.find<QPushButton>("btAccount4"));
        QVERIFY(!f.store.value(QStringLiteral("Server"), QStringLiteral("Folder4")));
    }
};

QTEST_MAIN(TestGeneralDialogImap)
#include "tst_general_dialog_imap.moc"
