/*
 * Opens the spam settings dialog through a shared Fixture and checks two things against each
 * other: what the dialog leaves in memory and what a fresh SpamSettings or IniFile reads back from
 * the same folder. Each test edits inside the callback it gives to showAnd, and showAnd then ends
 * the dialog with the named button. The tests cover OK, Cancel and the close box, the learning
 * page, an unattended visit saving while the dialog is open, another instance saving first, the
 * known-spammer list, imports and the sensitivity box. Imports go through onNextModal, which must
 * be armed before the click that opens the modal box.
 */
#include "SpamSettingsFixture.h"

#include <QDoubleSpinBox>

// What the spam settings dialog writes, and when: OK, Cancel and the close
// box, the pages' options, the known-spammer list's own Save, imports, and a
// check or another program saving while the dialog is open.
class TestSpamSettingsSaves : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Fixes the default locale to en_US so the spin boxes show and parse values such as 0.8 and
    // 0.99 with a decimal point on any machine.
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    void okRemovesAdjacentDuplicatesAndSaves();
    void cancelReloadsCloseBoxKeeps_data();
    void cancelReloadsCloseBoxKeeps();
    void learningPageControlsReachTheFileAndComeBack();
    void aVisitDuringTheDialogSavesOnlyItsCounts();
    void theDialogOpensOnWhatAnotherProgramSaved();
    void knownListEditSaveAndMissingFile();
    void importSubjectsAndCancelStillSaves();
    void importAddresses();
    void sensitivityWritesOnlyRange();
};

void TestSpamSettingsSaves::okRemovesAdjacentDuplicatesAndSaves()
{
    Fixture f;
    // Only neighbouring equal rows collapse, and only when the case matches:
    // {"dup","dup","x","dup","Dup"} loses its second "dup" and becomes {"dup","x","dup","Dup"}.
    f.addSubjects({"dup", "dup", "x", "dup", "Dup"});
    f.showAnd([] {}, "btOK");
    QCOMPARE(column(f.subject(), 2), (QStringList{"dup", "x", "dup", "Dup"}));
    // A second SpamSettings on the same folder shows what OK wrote; an empty QString from
    // readSettings means the read succeeded.
    SpamSettings reread(f.dir.path());
    QCOMPARE(reread.readSettings(), QString());
    QCOMPARE(column(reread.gridSubject(), 2), (QStringList{"dup", "x", "dup", "Dup"}));
}

void TestSpamSettingsSaves::cancelReloadsCloseBoxKeeps_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("inMemory");
    QTest::addColumn<bool>("whiteOnly");
    // Cancel reloads the saved state into memory, so both the "edited" row and the white-only tick
    // are gone.
    QTest::newRow("Cancel") << "btCancel" << QStringList{"saved"} << false;
    // The close box keeps the edits in memory but, like Cancel, writes nothing; the checks after
    // showAnd find only "saved" in the file.
    QTest::newRow("close box") << "close" << QStringList{"saved", "edited"} << true;
}

void TestSpamSettingsSaves::cancelReloadsCloseBoxKeeps()
{
    QFETCH(QString, how);
    QFETCH(QStringList, inMemory);
    QFETCH(bool, whiteOnly);
    Fixture f;
    f.addSubjects({"saved"});
    // Saving "saved" first gives the baseline that Cancel reloads and that the file must still
    // hold at the end.
    QCOMPARE(f.settings->Savesettings(), QString());
    f.showAnd(
        [&] {
            f.addSubjects({"edited"});
            child<QCheckBox>(f.dialog.get(), "cbWhite")->setChecked(true);
        },
        how.toLatin1().constData());
    QCOMPARE(column(f.subject(), 2), inMemory);
    QCOMPARE(f.settings->options().whiteOnly, whiteOnly);
    // In both rows the file keeps the state from before the dialog opened: just "saved" and
    // white-only off.
    SpamSettings onDisk(f.dir.path());
    onDisk.readSettings();
    QCOMPARE(column(onDisk.gridSubject(), 2), QStringList{"saved"});
    QVERIFY(!onDisk.options().whiteOnly);
}

void TestSpamSettingsSaves::learningPageControlsReachTheFileAndComeBack()
{
    {
        Fixture f;
        f.showAnd(
            [&] {
                // The four controls of the learning page, each set away from what the fixture
                // starts with.
                child<QCheckBox>(f.dialog.get(), "cbLearn")->setChecked(false);
                child<QDoubleSpinBox>(f.dialog.get(), "nLearnQuestion")->setValue(0.8);
                child<QCheckBox>(f.dialog.get(), "cbLearnDelete")->setChecked(true);
                child<QDoubleSpinBox>(f.dialog.get(), "nLearnDelete")->setValue(0.99);
            },
            "btOK");
        IniFile ini;
        QCOMPARE(ini.load(f.dir.filePath(QStringLiteral("vexilo.ini"))), IniFile::LoadResult::Ok);
        // Check boxes are stored as "0" or "1" and spin box values as their decimal text.
        QCOMPARE(ini.value("Learn", "QMonitor"), std::optional<QString>("0"));
        QCOMPARE(ini.value("Learn", "Question"), std::optional<QString>("0.8"));
        QCOMPARE(ini.value("Learn", "QDelete"), std::optional<QString>("1"));
        QCOMPARE(ini.value("Learn", "Delete"), std::optional<QString>("0.99"));

        // The next start shows them again.
        auto settings = std::make_unique<SpamSettings>(f.dir.path());
        // A new SpamSettings and a new options window over the same folder must read the values
        // back into the same controls.
        TfrmOptionsMain again({*settings, f.known, f.accounts, *f.store, f.messages});
        QVERIFY(!child<QCheckBox>(&again, "cbLearn")->isChecked());
        QCOMPARE(child<QDoubleSpinBox>(&again, "nLearnQuestion")->value(), 0.8);
        QVERIFY(child<QCheckBox>(&again, "cbLearnDelete")->isChecked());
        QCOMPARE(child<QDoubleSpinBox>(&again, "nLearnDelete")->value(), 0.99);
    }
}

// An unattended visit saves its hit counts while the user edits in the
// dialog: the file gets the counts and none of the edits, and Cancel brings
// back the rows the dialog started with, with those counts.
void TestSpamSettingsSaves::aVisitDuringTheDialogSavesOnlyItsCounts()
{
    Fixture f;
    f.addSubjects({"offer", "lottery"});
    QCOMPARE(f.settings->Savesettings(), QString());
    const QString file = f.dir.filePath(QStringLiteral("subj.lst"));
    f.showAnd(
        [&] {
            // Row 2 is "lottery", so the table becomes {"offer","lottery win"}.
            f.subject().setCell(2, 2, QStringLiteral("lottery win"));
            f.addSubjects({"typed"});
            // The blank row at 1 pushes the others down: {"", "offer", "lottery win", "typed"}.
            // The hits then go to row 2, which is now "offer", and the file shows "offer" with 4.
            // The counts follow the rule, not the row number.
            f.subject().insertRuleRow(1);
            child<QCheckBox>(f.dialog.get(), "cbWhite")->setChecked(true);
            // The visit marks and stores, as the check does after a mailbox.
            f.subject().addHits(2, 4);
            f.settings->bumpUnknown();
            // synchronize returns an empty QString on success. The reread file shows that it wrote
            // only the hit count and the unknown counter, not the edited text, the added rows or
            // the white-only tick.
            QCOMPARE(f.settings->synchronize(), QString());
            SpamSettings onDisk(f.dir.path());
            QCOMPARE(onDisk.readSettings(), QString());
            QCOMPARE(column(onDisk.gridSubject(), 2), (QStringList{"offer", "lottery"}));
            QCOMPARE(column(onDisk.gridSubject(), 5), (QStringList{"4", "0"}));
            QVERIFY(!onDisk.options().whiteOnly);
            // One bumpUnknown turns the stored counter into the text "1".
            QCOMPARE(onDisk.options().unknownCount, QStringLiteral("1"));
            // The dialog's rows are still the user's.
            QCOMPARE(column(f.subject(), 2), (QStringList{"", "offer", "lottery win", "typed"}));
        },
        "btCancel");
    // After Cancel the table holds the rows the dialog started with, plus the counts the visit
    // saved.
    QCOMPARE(column(f.subject(), 2), (QStringList{"offer", "lottery"}));
    QCOMPARE(column(f.subject(), 5), (QStringList{"4", "0"}));
    QCOMPARE(f.settings->options().unknownCount, QStringLiteral("1"));
    QVERIFY(!f.settings->options().whiteOnly);
}

void TestSpamSettingsSaves::theDialogOpensOnWhatAnotherProgramSaved()
{
    Fixture f;
    f.addSubjects({"offer"});
    QCOMPARE(f.settings->Savesettings(), QString());
    // A second instance on the same folder stands for another program that saves while this one is
    // idle.
    SpamSettings other(f.dir.path()); // a command line, say
    QCOMPARE(other.readSettings(), QString());
    // The six cells are: empty first cell, match kind, rule text, two Yes/No flags, and a hit
    // count of "0".
    other.gridSubject().appendRule({{}, "Contains", "lottery", "No", "Yes", "0"});
    QCOMPARE(other.Savesettings(), QString());
    // The dialog shows "lottery" too, so showing it rereads the folder instead of using the rows
    // loaded at construction.
    f.showAnd([&] { QCOMPARE(column(f.subject(), 2), (QStringList{"offer", "lottery"})); }, "btCancel");
}

void TestSpamSettingsSaves::knownListEditSaveAndMissingFile()
{
    // The fixture starts with a known-spammer list holding one address.
    Fixture f("b@x.com\n");
    auto *memo = child<QTextEdit>(f.dialog.get(), "memo1");
    const QString file = f.dir.filePath(QStringLiteral("known.lst"));
    // Reads known.lst straight from disk, or gives an empty array when the file cannot be opened.
    const auto onDisk = [&file] {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    f.showAnd(
        [&] {
            // The list can only be changed after Edit, and its Save stays disabled until then.
            QVERIFY(memo->isReadOnly());
            QVERIFY(!child<QPushButton>(f.dialog.get(), "btSaveChanges")->isEnabled());
            click(f.dialog.get(), "btEdit");
            QVERIFY(!memo->isReadOnly());
            memo->setPlainText(QStringLiteral("b@x.com\nB@X.COM\n123@y.com\na.org"));
        },
        "btOK"); // OK saves the list being edited
    QVERIFY(memo->isReadOnly());
    QCOMPARE(f.known.entries(), (QStringList{"a.org", "b@x.com"}));
    QVERIFY(onDisk().contains("a.org"));
    QCOMPARE(child<QLabel>(f.dialog.get(), "lblSpamCount")->text(), QStringLiteral("2"));

    // The list's Save takes the lines but leaves the file to the dialog's
    // OK, so the dialog's Cancel undoes it.
    f.showAnd(
        [&] {
            click(f.dialog.get(), "btEdit");
            memo->setPlainText(QStringLiteral("a.org\nb@x.com\nnew@spam.test"));
            // The list's Save takes the three lines into memory and ends editing, but known.lst
            // stays unchanged.
            click(f.dialog.get(), "btSaveChanges");
            QVERIFY(memo->isReadOnly());
            QCOMPARE(f.known.count(), 3);
            QVERIFY(!onDisk().contains("new@spam.test"));
        },
        "btCancel");
    // Cancel reloads the list from the file, so the entry held only in memory is gone from the
    // list and from the editor.
    QCOMPARE(f.known.entries(), (QStringList{"a.org", "b@x.com"}));
    QVERIFY(!memo->toPlainText().contains("new@spam.test"));

    // A line that is no address or domain is refused, and the list stays
    // in the editor; OK then does not close the dialog.
    f.showAnd(
        [&] {
            click(f.dialog.get(), "btEdit");
            memo->setPlainText(QStringLiteral("a.org\nbuy cheap pills now\nb@x.com"));
            // The faulty line gets an error message naming it, and the editor stays writable.
            click(f.dialog.get(), "btSaveChanges");
            QVERIFY(!memo->isReadOnly());
            QCOMPARE(
                f.messages.texts(Messages::Kind::Error).last(),
                QStringLiteral("\"buy cheap pills now\" is neither an e-mail address nor a domain name.  "
                               "Put one address or domain on each line."));
            // OK tries to save the list first; the refusal keeps the dialog open.
            click(f.dialog.get(), "btOK");
            QVERIFY(f.dialog->isVisible());
            // With valid lines in the editor, the OK that ends showAnd saves the list and closes
            // the dialog.
            memo->setPlainText(QStringLiteral("a.org\nb@x.com\nsales@pills.example"));
        },
        "btOK");
    QVERIFY(!f.dialog->isVisible());
    QVERIFY(onDisk().contains("sales@pills.example"));

    // Here the fixture has no list to find, so the dialog shows the not-found panel and hides
    // Edit, and the list cannot be edited.
    Fixture missing(QByteArray{});
    missing.dialog->show();
    auto *panel = child<QLabel>(missing.dialog.get(), "pnlSorting");
    QVERIFY(!panel->isHidden());
    QCOMPARE(panel->text(), QStringLiteral("Could not locate the known spammer blacklist!"));
    QVERIFY(child<QPushButton>(missing.dialog.get(), "btEdit")->isHidden());
}

void TestSpamSettingsSaves::importSubjectsAndCancelStillSaves()
{
    Fixture f;
    // The rules match without regard to case: "Free" is "free" again.
    const auto importLines = [](const QString &text) {
        // The callback runs when the import box opens; it must be set before the click that opens
        // it.
        onNextModal([text](QWidget *box) {
            child<QPlainTextEdit>(box, "Memo1")->setPlainText(text);
            click(box, "btOK");
        });
    };
    // Trace: the second "free" and "Free" are dropped because case is ignored, the blank line is
    // skipped and "  bulk  " is trimmed, which leaves free, cash, bulk.
    importLines(QStringLiteral("free\nfree\nFree\n\ncash\n  bulk  "));
    click(f.dialog.get(), "btImport");
    QCOMPARE(column(f.subject(), 2), (QStringList{"free", "cash", "bulk"}));
    // Imported rows use "Contains (whole word)", the flags No and Yes, a count of "0" and picture
    // 0.
    QCOMPARE(f.subject().rowCells(1), (QStringList{"", "Contains (whole word)", "free", "No", "Yes", "0"}));
    QCOMPARE(f.subject().picture(1), 0);
    QCOMPARE(child<QLabel>(f.dialog.get(), "lblSubjectCount")->text(), QStringLiteral("3"));
    // A second import adds only what the table lacks.
    importLines(QStringLiteral("CASH\nloans"));
    // "CASH" matches the existing "cash" without regard to case, so only "loans" is added.
    click(f.dialog.get(), "btImport");
    QCOMPARE(column(f.subject(), 2), (QStringList{"free", "cash", "bulk", "loans"}));

    // Cancel writes the tables and options all the same.
    f.addSubjects({"unsaved"});
    // The import box is cancelled, yet the file afterwards holds "unsaved": pressing Import writes
    // the tables before the box opens.
    onNextModal([](QWidget *box) { click(box, "btCancel"); });
    click(f.dialog.get(), "btImport");
    SpamSettings onDisk(f.dir.path());
    onDisk.readSettings();
    QCOMPARE(column(onDisk.gridSubject(), 2), (QStringList{"free", "cash", "bulk", "loans", "unsaved"}));
}

void TestSpamSettingsSaves::importAddresses()
{
    Fixture f;
    onNextModal([](QWidget *box) {
        QCOMPARE(child<QLabel>(box, "lblTitle")->text(), QStringLiteral("Import e-mail addresses"));
        child<QPlainTextEdit>(box, "Memo1")->setPlainText(QStringLiteral("a@b.c\nd@e.f"));
        click(box, "btOK");
    });
    // Imported addresses go to the exception table as "Equals" rules on the address.
    click(f.dialog.get(), "btImportExceptions");
    QCOMPARE(f.settings->gridExcept().rowCells(2),
             (QStringList{"E-mail address", "Equals", "d@e.f", "No", "0", "", "3"}));
    QCOMPARE(f.settings->gridExcept().picture(2), 3);
}

void TestSpamSettingsSaves::sensitivityWritesOnlyRange()
{
    Fixture f;
    QCOMPARE(f.settings->Savesettings(), QString());
    // An unsaved edit that a later Cancel must discard.
    child<QCheckBox>(f.dialog.get(), "cbWhite")->setChecked(true);
    // The sensitivity box opens on range index 0; choosing 2 and OK must reach the file at once.
    onNextModal([](QWidget *dialog) {
        auto *range = child<QComboBox>(dialog, "cbRange");
        QCOMPARE(range->currentIndex(), 0);
        range->setCurrentIndex(2);
        click(dialog, "btOK");
    });
    click(f.dialog.get(), "btAscii");
    QCOMPARE(f.settings->options().asciiRange, 2);
    IniFile ini;
    // The return value of load is not checked here; a failed load shows up in the value checks
    // that follow.
    ini.load(f.dir.filePath(QStringLiteral("vexilo.ini")));
    QCOMPARE(ini.value(QStringLiteral("Ascii"), QStringLiteral("Range")),
             std::optional<QString>(QStringLiteral("2")));
    // The unsaved white-only tick is still "0" on disk, because only the range was written.
    QCOMPARE(ini.value(QStringLiteral("WhiteList"), QStringLiteral("QOnly")),
             std::optional<QString>(QStringLiteral("0")));
}

// Creates the application object that the dialogs need and runs each private slot as a test.
QTEST_MAIN(TestSpamSettingsSaves)
#include "tst_spam_settings_saves.moc"
