/*
 * Tests the general settings dialog TfrmGeneral through DialogFixture, which pairs the dialog with
 * a settings store, in-memory accounts and options, a list of added rules and recorded messages.
 * On OK, every field is checked before anything is written: a faulty account shows one error,
 * focuses the field at fault and writes nothing. A valid OK saves everything and closes. Edits go
 * into the in-memory options as they are made. Cancel and Escape restore the stored values, while
 * the close box keeps the edits in memory but writes nothing. The last test runs the whole program
 * through ProgramFixture to see the header rule that a new account adds, and how it is saved.
 */
#include "GeneralDialogFixture.h"

class TestGeneralDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each test points help at the resources in the source tree, and cleanup clears that setting
    // again so it does not carry over between tests.
    void init() { HelpSystem::setHelpFolder(QStringLiteral(VEXILO_SOURCE_DIR "/resources/help")); }

    void cleanup() { HelpSystem::setHelpFolder({}); }

    void freshStoreShowsTheDefaults()
    {
        DialogFixture f;
        f.show();
        QVERIFY(f.find<QRadioButton>("rb1")->isChecked());
        // There are twelve mailboxes, each with a radio button, a tick box ticked by default and a
        // hidden password field.
        for (int n = 1; n <= 12; ++n) {
            QCOMPARE(f.find<QRadioButton>(QStringLiteral("rb%1").arg(n))->text(),
                     QStringLiteral("Mailbox %1").arg(n));
            QVERIFY(f.find<QCheckBox>(QStringLiteral("cb%1").arg(n))->isChecked());
            QCOMPARE(f.edit("edPass", n)->echoMode(), QLineEdit::Password);
        }
        QVERIFY(f.find<QRadioButton>("rbManual")->isChecked());
        QVERIFY(f.find<QCheckBox>("cbConfirmation")->isChecked());
        QVERIFY(f.find<QCheckBox>("cbLaunch")->isChecked());
        QVERIFY(!f.find<QCheckBox>("cbExit")->isChecked());
        QVERIFY(!f.find<QCheckBox>("cbKill")->isChecked());
        QVERIFY(f.find<QCheckBox>("cbAlarm")->isChecked());
        QVERIFY(f.find<QCheckBox>("cbRepeat")->isChecked());
        QVERIFY(!f.find<QCheckBox>("cbSysTray")->isChecked());
        QVERIFY(f.find<QRadioButton>("rbAsIs")->isChecked());
        QCOMPARE(f.find<QLabel>("edCount")->text(), QStringLiteral("0"));
        QCOMPARE(f.find<QLineEdit>("edAlarm")->text(),
                 QDir(f.home.path()).filePath(QStringLiteral("harptune.wav")));
        QCOMPARE(f.find<QLineEdit>("Edit1")->text(),
                 QDir(f.home.path()).filePath(QStringLiteral("logfile.txt")));

        auto *minutes = f.find<QSpinBox>("nMinutes");
        QCOMPARE(minutes->value(), 10);
        QCOMPARE(minutes->minimum(), 2);
        QCOMPARE(minutes->maximum(), 600);
        // The minutes field wraps: stepping up from its maximum of 600 goes to the minimum of 2,
        // never to 601.
        QVERIFY(minutes->wrapping());
        minutes->setValue(600);
        minutes->stepUp();
        QCOMPARE(minutes->value(), 2);

        auto *ras = f.find<QComboBox>("RASComboBox");
        QCOMPARE(ras->count(), 1);
        QCOMPARE(ras->itemText(0), QStringLiteral("None"));
        QVERIFY(!ras->isEditable());

        // The Mailboxes page opens first, and the tab labels are checked in order, six in all.
        QCOMPARE(f.pages()->currentIndex(), TfrmGeneral::PageMailboxes);
        const QStringList tabs = {QStringLiteral("Mailboxes"),    QStringLiteral("Connection"),
                                  QStringLiteral("Automatic"),    QStringLiteral("Start Up"),
                                  QStringLiteral("Activity Log"), QStringLiteral("Mail program")};
        for (int i = 0; i < tabs.size(); ++i)
            QCOMPARE(f.pages()->tabText(i), tabs.at(i));
        QVERIFY(f.dialog->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(f.dialog->windowTitle(), QStringLiteral("General settings"));
        QVERIFY(f.find<QPushButton>("btOK")->isDefault());
        QVERIFY(f.messages.entries().isEmpty());
    }

    void accountErrorWritesNothingAndKeepsTheDialogOpen_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focused");
        // Every row makes mailbox 3 faulty while mailboxes 2 and 4 are valid, so the test can show
        // that valid edits on both sides are not written either.
        QTest::newRow("server without user name") << "pop.example.net"
                                                  << ""
                                                  << "pw"
                                                  << "Mailbox 3 has a server pop.example.net but no mailbox"
                                                  << "edName3";
        QTest::newRow("user name without server") << ""
                                                  << "carol"
                                                  << "pw"
                                                  << "Mailbox 3 carol has a blank server"
                                                  << "edServe3";
        QTest::newRow("no password") << "pop.example.net"
                                     << "carol"
                                     << ""
                                     << "Mailbox 3 - there is no password set"
                                     << "edPass3";
        // The port in host:port must be from 1 to 65535. Here 99999 is rejected and focus goes to
        // the server field.
        QTest::newRow("port out of range") << "pop.example.net:99999"
                                           << "carol"
                                           << "pw"
                                           << "Mailbox 3 - the port in \"pop.example.net:99999\" is not a "
                                              "number from 1 to 65535"
                                           << "edServe3";
    }

    void accountErrorWritesNothingAndKeepsTheDialogOpen()
    {
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(QString, focused);

        DialogFixture f;
        f.storeAccount(4, QStringLiteral("old.example.net"), QStringLiteral("dave"), QStringLiteral("old"));
        f.show();
        f.enterAccount(2, QStringLiteral("pop.example.org"), QStringLiteral("bob"), QStringLiteral("pw2"));
        f.enterAccount(3, server, user, password);
        f.enterAccount(4, QStringLiteral("new.example.net"), QStringLiteral("dan"), QStringLiteral("new"));
        // Another page is showing before OK, so the test can check that an error switches back to
        // the Mailboxes page.
        f.pages()->setCurrentIndex(4);

        f.dialog->btOKClick();

        QCOMPARE(f.messages.texts(Kind::Error), QStringList{message});
        QVERIFY(f.dialog->isVisible());
        QCOMPARE(f.pages()->currentIndex(), TfrmGeneral::PageMailboxes);
        QCOMPARE(f.dialog->focusWidget(), f.find<QLineEdit>(focused));
        // Every field is checked before anything is written: the store
        // keeps what it held, before the faulty account and after it.
        QCOMPARE(f.store.text(Keys::server(2)), QString());
        QCOMPARE(f.store.text(Keys::mailbox(3)), QString());
        QCOMPARE(f.store.text(Keys::server(4)), QStringLiteral("old.example.net"));
        QCOMPARE(f.store.text(Keys::mailbox(4)), QStringLiteral("dave"));
        // The entries stay in the dialog for the user to correct.
        QCOMPARE(f.edit("edServe", 4)->text(), QStringLiteral("new.example.net"));
        // No header rule is added when OK is refused, even though mailbox 4 has a new user name.
        QVERIFY(f.rules.isEmpty());

        // Once corrected, OK saves everything and closes.
        f.messages.clear();
        f.enterAccount(3, QStringLiteral("pop.example.net"), QStringLiteral("carol"), QStringLiteral("pw3"));
        f.dialog->btOKClick();
        QVERIFY(f.messages.texts(Kind::Error).isEmpty());
        QVERIFY(!f.dialog->isVisible());
        QCOMPARE(f.dialog->result(), int(QDialog::Accepted));
        QCOMPARE(f.store.text(Keys::server(4)), QStringLiteral("new.example.net"));
    }

    void refusedOkThenCancelLeavesTheStoreAsItWas()
    {
        DialogFixture f;
        f.storeAccount(1, QStringLiteral("pop.example.net"), QStringLiteral("ann"), QStringLiteral("pw"));
        f.show();
        f.edit("edServe", 1)->clear();
        // The minutes change is on another page from the faulty server. It must not reach the
        // store either, which still holds the default of 10.
        f.find<QSpinBox>("nMinutes")->setValue(45);
        f.dialog->btOKClick();
        QCOMPARE(f.messages.texts(Kind::Error),
                 QStringList{QStringLiteral("Mailbox 1 ann has a blank server")});
        QCOMPARE(f.store.text(Keys::server(1)), QStringLiteral("pop.example.net"));
        QCOMPARE(f.store.integer(Keys::Minutes), 10);

        f.find<QPushButton>("btCancel")->click();
        // After a refused OK, Cancel restores both the in-memory account and the shown fields from
        // the store.
        QCOMPARE(f.accounts.account(1).server, QStringLiteral("pop.example.net"));
        QCOMPARE(f.edit("edServe", 1)->text(), QStringLiteral("pop.example.net"));
        QCOMPARE(f.options.values().minutes, 10);
    }

    void changedUserNameAddsOneHeaderRule()
    {
        DialogFixture f;
        // The stored user name matches the field, so the first OK sees no change and adds no rule.
        f.storeAccount(2, QStringLiteral("pop.example.net:995"), QStringLiteral("ann"), QStringLiteral("pw"));
        f.show();
        // The same user name again adds nothing.
        f.dialog->btOKClick();
        QVERIFY(f.rules.isEmpty());

        f.show();
        f.edit("edName", 2)->setText(QStringLiteral("bob"));
        f.dialog->btOKClick();
        QCOMPARE(f.rules.size(), 1);
        QCOMPARE(f.rules.at(0).matches, QStringLiteral("bob@pop.example.net - MailBox #2"));
        QVERIFY(!f.rules.at(0).deletes);

        // A second OK without a change adds none.
        f.show();
        f.dialog->btOKClick();
        QCOMPARE(f.rules.size(), 1);

        // An unticked account is not protected.
        f.show();
        f.edit("edName", 2)->setText(QStringLiteral("carl"));
        // With mailbox 2 unticked, changing its user name adds no rule.
        f.find<QCheckBox>("cb2")->setChecked(false);
        f.dialog->btOKClick();
        QCOMPARE(f.rules.size(), 1);
    }

    void preferredMailboxIsSavedOnOk()
    {
        DialogFixture f;
        f.show();
        f.find<QRadioButton>("rb3")->setChecked(true);
        f.dialog->btOKClick();
        // The chosen radio button is saved both in the accounts and in the store under
        // Keys::Which.
        QCOMPARE(f.accounts.which(), 3);
        QCOMPARE(f.store.integer(Keys::Which), 3);
    }

    void keepDeletedDaysShowsTheSpaceAndIsSavedOnOk()
    {
        DialogFixture f;
        KeptMail kept(f.home.path());
        KeptMessage m;
        // The keep call is expected to return an empty string, leaving 2048 bytes of kept mail for
        // the space label to report in KB.
        QCOMPARE(kept.keep(m, QByteArray(2048, 'x')), QString());
        f.show();
        QSpinBox *days = f.find<QSpinBox>("nKeepDays");
        QCOMPARE(days->value(), 30);
        QCOMPARE(days->minimum(), 0);
        QVERIFY2(f.find<QLabel>("lblKeptSpace")->text().contains(QStringLiteral("KB")),
                 qPrintable(f.find<QLabel>("lblKeptSpace")->text()));
        days->setValue(0);
        f.dialog->btOKClick();
        // Zero is within range (the minimum is 0) and is saved both in memory and in the store.
        QCOMPARE(f.options.values().keepDeletedDays, 0);
        QCOMPARE(f.store.integer(Keys::KeepDeletedDays), 0);
    }

    void cancelReturnsToTheStoredValues_data()
    {
        QTest::addColumn<bool>("escapeKey");
        QTest::newRow("Cancel button") << false;
        QTest::newRow("Escape key") << true;
    }

    void cancelReturnsToTheStoredValues()
    {
        QFETCH(bool, escapeKey);
        DialogFixture f;
        f.storeAccount(1, QStringLiteral("pop.example.net"), QStringLiteral("ann"), QStringLiteral("pw"));
        // The store holds 25, which differs from the default of 10, so the test can tell a restore
        // from a reset to defaults.
        f.store.setInteger(Keys::Minutes, 25);
        f.show();
        f.edit("edServe", 1)->setText(QStringLiteral("typo.example.net"));
        f.find<QSpinBox>("nMinutes")->setValue(45);
        f.find<QRadioButton>("rbAuto")->setChecked(true);
        QCOMPARE(f.options.values().minutes, 45); // the edit is live

        if (escapeKey)
            QTest::keyClick(f.dialog.get(), Qt::Key_Escape);
        else
            f.find<QPushButton>("btCancel")->click();

        // Both ways reject the dialog and reload every control and in-memory value from the store,
        // with no message.
        QVERIFY(!f.dialog->isVisible());
        QCOMPARE(f.dialog->result(), int(QDialog::Rejected));
        QCOMPARE(f.accounts.account(1).server, QStringLiteral("pop.example.net"));
        QCOMPARE(f.options.values().minutes, 25);
        QVERIFY(!f.options.values().automatic);
        QCOMPARE(f.edit("edServe", 1)->text(), QStringLiteral("pop.example.net"));
        QCOMPARE(f.find<QSpinBox>("nMinutes")->value(), 25);
        QVERIFY(f.find<QRadioButton>("rbManual")->isChecked());
        QVERIFY(f.messages.entries().isEmpty());
    }

    void closeBoxKeepsTheEditsInMemory()
    {
        DialogFixture f;
        f.show();
        f.edit("edServe", 1)->setText(QStringLiteral("pop.example.net"));
        f.find<QSpinBox>("nMinutes")->setValue(45);
        f.find<QCheckBox>("cbExit")->setChecked(true);
        // close() hides the dialog but keeps the in-memory edits and writes none of them to the
        // store.
        f.dialog->close();

        QVERIFY(!f.dialog->isVisible());
        QCOMPARE(f.options.values().minutes, 45);
        QVERIFY(f.options.values().exitWhenEmpty);
        QCOMPARE(f.accounts.account(1).server, QStringLiteral("pop.example.net"));
        QCOMPARE(f.store.integer(Keys::Minutes), 10);
        QVERIFY(f.store.text(Keys::server(1)).isEmpty());
        // The general options are shown as they were left.
        f.show();
        QCOMPARE(f.find<QSpinBox>("nMinutes")->value(), 45);
    }

    void panelsFollowTheirToggles()
    {
        DialogFixture f;
        // The flags set before show decide the initial panels: Automatic hides the manual panel,
        // and Kill hides the sound panel.
        f.store.setFlag(Keys::Automatic, true);
        f.store.setFlag(Keys::Kill, true);
        f.show();
        auto *manual = f.find<QWidget>("pnlManual");
        auto *automatic = f.find<QWidget>("pnlAuto");
        auto *sound = f.find<QWidget>("pnlSound");
        QVERIFY(manual->isHidden());
        QVERIFY(!automatic->isHidden());
        QVERIFY(sound->isHidden());

        // The panels follow their toggles while the dialog is open, not only when it is shown.
        f.find<QCheckBox>("cbKill")->setChecked(false);
        QVERIFY(!sound->isHidden());
        f.find<QRadioButton>("rbManual")->setChecked(true);
        QVERIFY(!manual->isHidden());
        QVERIFY(automatic->isHidden());
    }

    void focusedFieldIsYellow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("server") << "edServe5";
        QTest::newRow("password") << "edPass1";
        QTest::newRow("log file") << "Edit1";
        QTest::newRow("minutes") << "nMinutes";
    }

    void focusedFieldIsYellow()
    {
        QFETCH(QString, name);
        DialogFixture f;
        f.show();
        auto *field = f.find<QWidget>(name);
        // The colour is captured before focus, because leaving the field must restore exactly this
        // colour, not a fixed one.
        const QColor normal = field->palette().color(QPalette::Base);
        QVERIFY(normal != QColor(Qt::yellow));
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(field, &in);
        QCOMPARE(field->palette().color(QPalette::Base), QColor(Qt::yellow));
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(field, &out);
        QCOMPARE(field->palette().color(QPalette::Base), normal);
    }

    void newAccountsRuleGoesOnTopOfTheProgramsHeaderTable()
    {
        ProgramFixture f;
        QCOMPARE(f.start(), VexiloProgram::StartResult::Running);
        TRuleTable &header = f.program->spamSettings().gridHeader();
        // Puts an older rule at the top beforehand, so the test can see that the new rule goes
        // above it and pushes it to row 2.
        header.insertRuleAtTop({QString(), QStringLiteral("Subject contains"), QStringLiteral("older rule"),
                                QStringLiteral("No"), QStringLiteral("No"), QStringLiteral("0")});
        TfrmGeneral *dialog = f.program->generalDialog();
        dialog->show();
        const auto edit = [dialog](const char *name) {
            return dialog->findChild<QLineEdit *>(QString::fromLatin1(name));
        };
        edit("edServe1")->setText(QStringLiteral("pop.example.net:995"));
        // A user name containing "@" brings the warning checked below but does not stop the OK.
        // The rule then uses the name as it stands, without appending the server.
        edit("edName1")->setText(QStringLiteral("ann@example.org"));
        edit("edPass1")->setText(QStringLiteral("secret"));
        dialog->btOKClick();

        QVERIFY(!dialog->isVisible());
        QCOMPARE(f.messages.texts(Kind::Warning),
                 QStringList{"Warning - At least one of your mailboxes contains an \"@\" symbol which should "
                             "probably not be specified.  If this is the way your ISP is setup it's OK.  "
                             "Otherwise, for example, use \"jsmith\" instead of \"jsmith@example.net\""});
        const QStringList expected = {QString(),
                                      QStringLiteral("To does not contain"),
                                      QStringLiteral("ann@example.org - MailBox #1"),
                                      QStringLiteral("No"),
                                      QStringLiteral("Yes"),
                                      QStringLiteral("0")};
        // The new account's rule takes row 1 and reads "To does not contain", with "Yes" in the
        // fifth column.
        QCOMPARE(header.rowCells(1).mid(0, 6), expected);
        QCOMPARE(header.picture(1), 0); // the check mark of a deleting rule
        QCOMPARE(header.cell(2, 2), QStringLiteral("older rule"));
        // The rule tables were saved with it.
        SpamSettings saved(f.program->folder().path());
        QVERIFY(saved.readSettings().isEmpty());
        QCOMPARE(saved.gridHeader().cell(1, 2), QStringLiteral("ann@example.org - MailBox #1"));
    }
};

QTEST_MAIN(TestGeneralDialog)
#include "tst_general_dialog.moc"
