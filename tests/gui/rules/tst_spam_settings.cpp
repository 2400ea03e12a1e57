#include "SpamSettingsFixture.h"

#include <QDoubleSpinBox>

class TestSpamSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    void pagesInOrder();
    void hitsCellKeepsOldValueOnBadText_data();
    void hitsCellKeepsOldValueOnBadText();
    void matchesCellEditableOnlyWhereAllowed();
    void headingClickSortsWithTwoRulesOnly();
    void okRemovesAdjacentDuplicatesAndSaves();
    void upAndDownButtonsKeepTheRuleSelected();
    void cancelReloadsCloseBoxKeeps_data();
    void cancelReloadsCloseBoxKeeps();
    void reopensOnTheLastPage();
    void enterAppendsRowAndEditReportsNothingSelected();
    void deleteKeyAndButtonLeaveAnEmptyRow();
    void sizeCheckBoxEnablesItsControls();
    void counterResetAsksFirst();
    void learningPageControlsReachTheFileAndComeBack();
    void aVisitDuringTheDialogSavesOnlyItsCounts();
    void theDialogOpensOnWhatAnotherProgramSaved();
    void knownListEditSaveAndMissingFile();
    void subjectInsertAndEditRoundTrip();
    void subjectEditorRefusesBlankText();
    void senderCountryButtonMakesEndsWithRule();
    void headerEditorListsConfiguredMailboxes();
    void whiteListEditorPictureStrip();
    void importSubjectsAndCancelStillSaves();
    void importAddresses();
    void sensitivityWritesOnlyRange();
    void countryPicker_data();
    void countryPicker();
    void printsGridToPdf();
};

void TestSpamSettings::pagesInOrder()
{
    Fixture f;
    auto *pages = child<QTabWidget>(f.dialog.get(), "PageControl1");
    QStringList titles;
    for (int i = 0; i < pages->count(); ++i)
        titles << pages->tabText(i);
    QCOMPARE(titles, (QStringList{"Subject", "Headers", "Sender", "Size", "White List", "BlackList",
                                  "Valid Domains", "Non-English", "Learning"}));
    QCOMPARE(f.dialog->windowTitle(), QStringLiteral("Spam Settings"));
}

void TestSpamSettings::hitsCellKeepsOldValueOnBadText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("12") << "12"
                        << "12";
    QTest::newRow("empty") << ""
                           << "7";
    QTest::newRow("minus") << "-1"
                           << "7";
    QTest::newRow("plus") << "+5"
                          << "7";
    QTest::newRow("blank") << " 5"
                           << "7";
    QTest::newRow("underscore") << "1_2"
                                << "7";
    QTest::newRow("too large") << "99999999999"
                               << "7";
}

void TestSpamSettings::hitsCellKeepsOldValueOnBadText()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    Fixture f;
    f.subject().appendRule({{}, "Contains", "x", "No", "Yes", "7"});
    RuleGridView *grid = f.grid("gridSubject");
    f.dialog->show();
    const QModelIndex hits = f.subject().index(0, 5);
    grid->setCurrentIndex(hits);
    grid->edit(hits);
    auto *editor = grid->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->setText(typed);
    QPointer<QLineEdit> open(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(open.isNull()); // the edit ends after the key
    QCOMPARE(f.subject().cell(1, 5), kept);
}

void TestSpamSettings::matchesCellEditableOnlyWhereAllowed()
{
    Fixture f;
    f.dialog->show();
    f.settings->gridHeader().appendRule({{}, "Contains", "X-1", "No", "Yes", "0"});
    f.settings->gridFrom().appendRule({{}, "Domain name", "Equals", "a.com", "Yes", "0"});
    f.settings->gridExcept().appendRule({"E-mail address", "Equals", "a@b.c", "No", "0", {}, "3"});
    auto editorOf = [](RuleGridView *grid) { return grid->viewport()->findChild<QLineEdit *>(); };
    RuleGridView *header = f.grid("gridHeader");
    header->edit(f.settings->gridHeader().index(0, 2));
    QVERIFY(!editorOf(header));
    RuleGridView *from = f.grid("gridFrom");
    from->edit(f.settings->gridFrom().index(0, 2));
    QVERIFY(!editorOf(from));
    from->edit(f.settings->gridFrom().index(0, 3));
    QVERIFY(editorOf(from));

    // An empty white-list match would accept every message: refused.
    RuleGridView *except = f.grid("gridExcept");
    const QModelIndex matches = f.settings->gridExcept().index(0, 2);
    except->setCurrentIndex(matches);
    except->edit(matches);
    auto *editor = editorOf(except);
    QVERIFY(editor);
    editor->clear();
    QPointer<QLineEdit> open(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(open.isNull());
    QCOMPARE(f.settings->gridExcept().cell(1, 2), QStringLiteral("a@b.c"));
}

void TestSpamSettings::headingClickSortsWithTwoRulesOnly()
{
    Fixture f;
    f.addSubjects({"b"});
    RuleGridView *grid = f.grid("gridSubject");
    grid->headingClicked(2);
    QCOMPARE(column(f.subject(), 2), QStringList{"b"});
    f.addSubjects({"a", "c"});
    grid->headingClicked(2);
    QCOMPARE(column(f.subject(), 2), (QStringList{"c", "b", "a"}));
    QCOMPARE(grid->horizontalHeader()->sortIndicatorSection(), 2);
    QCOMPARE(grid->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
}

void TestSpamSettings::okRemovesAdjacentDuplicatesAndSaves()
{
    Fixture f;
    f.addSubjects({"dup", "dup", "x", "dup", "Dup"});
    f.showAnd([] {}, "btOK");
    QCOMPARE(column(f.subject(), 2), (QStringList{"dup", "x", "dup", "Dup"}));
    SpamSettings reread(f.dir.path());
    QCOMPARE(reread.readSettings(), QString());
    QCOMPARE(column(reread.gridSubject(), 2), (QStringList{"dup", "x", "dup", "Dup"}));
}

void TestSpamSettings::upAndDownButtonsKeepTheRuleSelected()
{
    Fixture f;
    f.addSubjects({"a", "b", "c"});
    RuleGridView *grid = f.grid("gridSubject");
    grid->setCurrentRule(1);
    click(f.dialog.get(), "btUpSubject");
    QCOMPARE(column(f.subject(), 2), (QStringList{"a", "b", "c"}));
    grid->setCurrentRule(3);
    click(f.dialog.get(), "btDownSubject");
    QCOMPARE(column(f.subject(), 2), (QStringList{"a", "b", "c"}));
    click(f.dialog.get(), "btUpSubject");
    QCOMPARE(column(f.subject(), 2), (QStringList{"a", "c", "b"}));
    QCOMPARE(grid->currentRule(), 2);
}

void TestSpamSettings::cancelReloadsCloseBoxKeeps_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("inMemory");
    QTest::addColumn<bool>("whiteOnly");
    QTest::newRow("Cancel") << "btCancel" << QStringList{"saved"} << false;
    QTest::newRow("close box") << "close" << QStringList{"saved", "edited"} << true;
}

void TestSpamSettings::cancelReloadsCloseBoxKeeps()
{
    QFETCH(QString, how);
    QFETCH(QStringList, inMemory);
    QFETCH(bool, whiteOnly);
    Fixture f;
    f.addSubjects({"saved"});
    QCOMPARE(f.settings->Savesettings(), QString());
    f.showAnd(
        [&] {
            f.addSubjects({"edited"});
            child<QCheckBox>(f.dialog.get(), "cbWhite")->setChecked(true);
        },
        how.toLatin1().constData());
    QCOMPARE(column(f.subject(), 2), inMemory);
    QCOMPARE(f.settings->options().whiteOnly, whiteOnly);
    SpamSettings onDisk(f.dir.path());
    onDisk.readSettings();
    QCOMPARE(column(onDisk.gridSubject(), 2), QStringList{"saved"});
    QVERIFY(!onDisk.options().whiteOnly);
}

void TestSpamSettings::reopensOnTheLastPage()
{
    Fixture f;
    auto *pages = child<QTabWidget>(f.dialog.get(), "PageControl1");
    QCOMPARE(pages->currentIndex(), 0);
    f.showAnd([&] { pages->setCurrentIndex(6); }, "btOK");
    f.showAnd([&] { QCOMPARE(pages->currentIndex(), 6); }, "btCancel");
}

void TestSpamSettings::enterAppendsRowAndEditReportsNothingSelected()
{
    Fixture f;
    f.addSubjects({"a"});
    f.dialog->show();
    RuleGridView *grid = f.grid("gridSubject");
    grid->setFocus();
    grid->setCurrentIndex(f.subject().index(0, 4));
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(grid->currentIndex().column(), 5);
    QCOMPARE(f.subject().rows(), 2);
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(f.subject().rows(), 3);
    QCOMPARE(grid->currentRule(), 2);
    click(f.dialog.get(), "btEditSubject");
    QCOMPARE(f.messages.texts(Messages::Kind::Error), QStringList{"Error: nothing selected to edit"});
    // The sender table says it in a plain box.
    f.messages.clear();
    click(f.dialog.get(), "btEditFrom");
    QCOMPARE(f.messages.texts(Messages::Kind::Information), QStringList{"Error: nothing selected to edit"});
}

void TestSpamSettings::deleteKeyAndButtonLeaveAnEmptyRow()
{
    Fixture f;
    f.addSubjects({"a", "b"});
    f.dialog->show();
    RuleGridView *grid = f.grid("gridSubject");
    grid->setFocus();
    grid->setCurrentRule(1);
    QTest::keyClick(grid, Qt::Key_Delete, Qt::AltModifier);
    QCOMPARE(f.subject().rows(), 3);
    QTest::keyClick(grid, Qt::Key_Delete);
    QCOMPARE(column(f.subject(), 2), QStringList{"b"});
    grid->setCurrentRule(1);
    click(f.dialog.get(), "btDelSubject");
    QCOMPARE(f.subject().rows(), 2);
    QVERIFY(f.subject().isEmptyRuleRow(1));
    QCOMPARE(child<QLabel>(f.dialog.get(), "lblSubjectCount")->text(), QStringLiteral("1"));
}

void TestSpamSettings::sizeCheckBoxEnablesItsControls()
{
    Fixture f;
    auto *cb = child<QCheckBox>(f.dialog.get(), "cbSmaller");
    auto *n = child<QSpinBox>(f.dialog.get(), "nSmaller");
    cb->setChecked(true);
    n->setValue(555);
    QVERIFY(n->isEnabled());
    cb->setChecked(false);
    QVERIFY(!n->isEnabled());
    QVERIFY(!child<QRadioButton>(f.dialog.get(), "rbSmallerQuestion")->isEnabled());
    QCOMPARE(n->value(), 555);
    QCOMPARE(f.settings->options().smallerNum, 555);
    QVERIFY(!f.settings->options().smallerOn);
    // The spinners wrap at the ends and step by 1 and 100.
    n->setValue(100000);
    n->stepUp();
    QCOMPARE(n->value(), 0);
    QCOMPARE(child<QSpinBox>(f.dialog.get(), "nLarger")->singleStep(), 100);
}

void TestSpamSettings::counterResetAsksFirst()
{
    Fixture f;
    f.settings->bumpUnknown();
    f.settings->bumpUnknown();
    auto *counter = child<QLabel>(f.dialog.get(), "edUnknown");
    QCOMPARE(counter->text(), QStringLiteral("2"));
    f.messages.setNextAnswer(false);
    click(f.dialog.get(), "btClear");
    QCOMPARE(counter->text(), QStringLiteral("2"));
    QCOMPARE(f.messages.texts(Messages::Kind::Confirmation), QStringList{"Really clear out unknown count?"});
    f.messages.setNextAnswer(true);
    click(f.dialog.get(), "btClear");
    QCOMPARE(f.settings->options().unknownCount, QStringLiteral("0"));
    QCOMPARE(counter->text(), QStringLiteral("0"));
    f.messages.setNextAnswer(true);
    click(f.dialog.get(), "btAsciiReset");
    QCOMPARE(f.messages.texts(Messages::Kind::Confirmation).last(),
             QStringLiteral("Really clear out Non-English count?"));
}

void TestSpamSettings::learningPageControlsReachTheFileAndComeBack()
{
    {
        Fixture f;
        f.showAnd(
            [&] {
                child<QCheckBox>(f.dialog.get(), "cbLearn")->setChecked(false);
                child<QDoubleSpinBox>(f.dialog.get(), "nLearnQuestion")->setValue(0.8);
                child<QCheckBox>(f.dialog.get(), "cbLearnDelete")->setChecked(true);
                child<QDoubleSpinBox>(f.dialog.get(), "nLearnDelete")->setValue(0.99);
            },
            "btOK");
        IniFile ini;
        QCOMPARE(ini.load(f.dir.filePath(QStringLiteral("vexilo.ini"))), IniFile::LoadResult::Ok);
        QCOMPARE(ini.value("Learn", "QMonitor"), std::optional<QString>("0"));
        QCOMPARE(ini.value("Learn", "Question"), std::optional<QString>("0.8"));
        QCOMPARE(ini.value("Learn", "QDelete"), std::optional<QString>("1"));
        QCOMPARE(ini.value("Learn", "Delete"), std::optional<QString>("0.99"));

        // The next start shows them again.
        auto settings = std::make_unique<SpamSettings>(f.dir.path());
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
void TestSpamSettings::aVisitDuringTheDialogSavesOnlyItsCounts()
{
    Fixture f;
    f.addSubjects({"offer", "lottery"});
    QCOMPARE(f.settings->Savesettings(), QString());
    const QString file = f.dir.filePath(QStringLiteral("subj.lst"));
    f.showAnd(
        [&] {
            f.subject().setCell(2, 2, QStringLiteral("lottery win"));
            f.addSubjects({"typed"});
            f.subject().insertRuleRow(1);
            child<QCheckBox>(f.dialog.get(), "cbWhite")->setChecked(true);
            // The visit marks and stores, as the check does after a mailbox.
            f.subject().addHits(2, 4);
            f.settings->bumpUnknown();
            QCOMPARE(f.settings->synchronize(), QString());
            SpamSettings onDisk(f.dir.path());
            QCOMPARE(onDisk.readSettings(), QString());
            QCOMPARE(column(onDisk.gridSubject(), 2), (QStringList{"offer", "lottery"}));
            QCOMPARE(column(onDisk.gridSubject(), 5), (QStringList{"4", "0"}));
            QVERIFY(!onDisk.options().whiteOnly);
            QCOMPARE(onDisk.options().unknownCount, QStringLiteral("1"));
            // The dialog's rows are still the user's.
            QCOMPARE(column(f.subject(), 2), (QStringList{"", "offer", "lottery win", "typed"}));
        },
        "btCancel");
    QCOMPARE(column(f.subject(), 2), (QStringList{"offer", "lottery"}));
    QCOMPARE(column(f.subject(), 5), (QStringList{"4", "0"}));
    QCOMPARE(f.settings->options().unknownCount, QStringLiteral("1"));
    QVERIFY(!f.settings->options().whiteOnly);
}

void TestSpamSettings::theDialogOpensOnWhatAnotherProgramSaved()
{
    Fixture f;
    f.addSubjects({"offer"});
    QCOMPARE(f.settings->Savesettings(), QString());
    SpamSettings other(f.dir.path()); // a command line, say
    QCOMPARE(other.readSettings(), QString());
    other.gridSubject().appendRule({{}, "Contains", "lottery", "No", "Yes", "0"});
    QCOMPARE(other.Savesettings(), QString());
    f.showAnd([&] { QCOMPARE(column(f.subject(), 2), (QStringList{"offer", "lottery"})); }, "btCancel");
}

void TestSpamSettings::knownListEditSaveAndMissingFile()
{
    Fixture f("b@x.com\n");
    auto *memo = child<QTextEdit>(f.dialog.get(), "memo1");
    const QString file = f.dir.filePath(QStringLiteral("known.lst"));
    const auto onDisk = [&file] {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    f.showAnd(
        [&] {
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
            click(f.dialog.get(), "btSaveChanges");
            QVERIFY(memo->isReadOnly());
            QCOMPARE(f.known.count(), 3);
            QVERIFY(!onDisk().contains("new@spam.test"));
        },
        "btCancel");
    QCOMPARE(f.known.entries(), (QStringList{"a.org", "b@x.com"}));
    QVERIFY(!memo->toPlainText().contains("new@spam.test"));

    // A line that is no address or domain is refused, and the list stays
    // in the editor; OK then does not close the dialog.
    f.showAnd(
        [&] {
            click(f.dialog.get(), "btEdit");
            memo->setPlainText(QStringLiteral("a.org\nbuy cheap pills now\nb@x.com"));
            click(f.dialog.get(), "btSaveChanges");
            QVERIFY(!memo->isReadOnly());
            QCOMPARE(
                f.messages.texts(Messages::Kind::Error).last(),
                QStringLiteral("\"buy cheap pills now\" is neither an e-mail address nor a domain name.  "
                               "Put one address or domain on each line."));
            click(f.dialog.get(), "btOK");
            QVERIFY(f.dialog->isVisible());
            memo->setPlainText(QStringLiteral("a.org\nb@x.com\nsales@pills.example"));
        },
        "btOK");
    QVERIFY(!f.dialog->isVisible());
    QVERIFY(onDisk().contains("sales@pills.example"));

    Fixture missing(QByteArray{});
    missing.dialog->show();
    auto *panel = child<QLabel>(missing.dialog.get(), "pnlSorting");
    QVERIFY(!panel->isHidden());
    QCOMPARE(panel->text(), QStringLiteral("Could not locate the known spammer blacklist!"));
    QVERIFY(child<QPushButton>(missing.dialog.get(), "btEdit")->isHidden());
}

void TestSpamSettings::subjectInsertAndEditRoundTrip()
{
    Fixture f;
    onNextModal([](QWidget *editor) {
        child<QComboBox>(editor, "cbWhat")->setCurrentIndex(3);
        child<QComboBox>(editor, "edit1")->setEditText(QStringLiteral("  Win  "));
        child<QRadioButton>(editor, "rbQuestion")->setChecked(true);
        click(editor, "btOK");
    });
    click(f.dialog.get(), "btAddSubject");
    QCOMPARE(f.subject().rows(), 2);
    QCOMPARE(f.subject().rowCells(1), (QStringList{"", "Starts with", "Win", "No", "No", "0"}));
    QCOMPARE(f.subject().picture(1), 1);
    QCOMPARE(child<QLabel>(f.dialog.get(), "lblSubjectCount")->text(), QStringLiteral("1"));

    f.subject().setCell(1, 5, QStringLiteral("9"));
    f.grid("gridSubject")->setCurrentRule(1);
    onNextModal([](QWidget *editor) {
        QCOMPARE(child<QComboBox>(editor, "edit1")->currentText(), QStringLiteral("Win"));
        QVERIFY(child<QRadioButton>(editor, "rbQuestion")->isChecked());
        child<QComboBox>(editor, "cbWhat")->setCurrentIndex(6); // Is all UPPERCASE
        child<QRadioButton>(editor, "rbCheck")->setChecked(true);
        click(editor, "btOK");
    });
    click(f.dialog.get(), "btEditSubject");
    QCOMPARE(f.subject().rowCells(1), (QStringList{"", "Is UPPERCASE", "", "", "Yes", "9"}));

    // Insert on a selected rule puts the new one in its place.
    f.addSubjects({"second"});
    f.grid("gridSubject")->setCurrentRule(2);
    onNextModal([](QWidget *editor) {
        child<QComboBox>(editor, "edit1")->setEditText(QStringLiteral("new"));
        click(editor, "btOK");
    });
    click(f.dialog.get(), "btAddSubject");
    QCOMPARE(column(f.subject(), 2), (QStringList{"", "new", "second"}));
}

void TestSpamSettings::subjectEditorRefusesBlankText()
{
    Fixture f;
    onNextModal([&f](QWidget *editor) {
        child<QComboBox>(editor, "edit1")->setEditText(QStringLiteral("   "));
        click(editor, "btOK");
        QVERIFY(editor->isVisible());
        QCOMPARE(f.messages.texts(Messages::Kind::Error).size(), 1);
        click(editor, "btCancel");
    });
    click(f.dialog.get(), "btAddSubject");
    QVERIFY(f.subject().isEmptyRuleRow(1));
}

void TestSpamSettings::senderCountryButtonMakesEndsWithRule()
{
    Fixture f;
    onNextModal([](QWidget *editor) {
        child<QComboBox>(editor, "cbWhat")->setCurrentIndex(5); // Is blank or empty
        QVERIFY(child<QComboBox>(editor, "edit1")->isHidden());
        onNextModal([](QWidget *picker) {
            auto *box = child<QTreeWidget>(picker, "Box");
            const auto items = box->findItems(QStringLiteral("United Kingdom"), Qt::MatchExactly, 1);
            box->setCurrentItem(items.value(0));
            click(picker, "btOK");
        });
        click(editor, "btCountry");
        QVERIFY(!child<QComboBox>(editor, "edit1")->isHidden());
        QCOMPARE(child<QLabel>(editor, "lblCountry")->text(), QStringLiteral("United Kingdom"));
        click(editor, "btOK");
    });
    click(f.dialog.get(), "btAddFrom");
    QCOMPARE(f.settings->gridFrom().rowCells(1),
             (QStringList{"", "Domain name", "Ends with", ".UK", "Yes", "0"}));

    // Editing hides the country button.
    f.grid("gridFrom")->setCurrentRule(1);
    onNextModal([](QWidget *editor) {
        QVERIFY(child<QPushButton>(editor, "btCountry")->isHidden());
        click(editor, "btCancel");
    });
    click(f.dialog.get(), "btEditFrom");
}

void TestSpamSettings::headerEditorListsConfiguredMailboxes()
{
    Fixture f;
    MailboxAccount one{1, QStringLiteral("pop.a"), QStringLiteral("ann"), {}, true};
    MailboxAccount three{3, QStringLiteral("pop.c"), QStringLiteral("cy"), {}, true};
    f.accounts.setAccount(one);
    f.accounts.setAccount(three);
    f.settings->gridHeader().appendRule({{}, "To does not contain", "me - MailBox #3", "No", "Yes", "0"});
    f.grid("gridHeader")->setCurrentRule(1);
    onNextModal([](QWidget *editor) {
        auto *boxes = child<QComboBox>(editor, "cbMailBox");
        QCOMPARE(boxes->count(), 2);
        QCOMPARE(boxes->itemText(0), QStringLiteral("1) ann - server pop.a"));
        QCOMPARE(boxes->currentIndex(), 1);
        QVERIFY(child<QRadioButton>(editor, "rbTo")->isChecked());
        auto *to = child<QLineEdit>(editor, "edTo");
        QCOMPARE(to->text(), QStringLiteral("me"));
        to->setText(QStringLiteral("boss - MailBox #7"));
        boxes->setCurrentIndex(0);
        click(editor, "btOK");
    });
    click(f.dialog.get(), "btEditHeader");
    QCOMPARE(f.settings->gridHeader().cell(1, 2), QStringLiteral("boss - MailBox #1"));

    // Without any mailbox the To rule cannot be chosen.
    Fixture empty;
    onNextModal([](QWidget *editor) {
        QVERIFY(!child<QRadioButton>(editor, "rbTo")->isEnabled());
        QCOMPARE(child<QComboBox>(editor, "cbHeader")->currentText(), QStringLiteral("X-1"));
        click(editor, "btOK");
    });
    click(empty.dialog.get(), "btAddHeader");
    QCOMPARE(empty.settings->gridHeader().rowCells(1),
             (QStringList{"", "Contains", "X-1", "No", "Yes", "0"}));
}

void TestSpamSettings::whiteListEditorPictureStrip()
{
    Fixture f;
    onNextModal([](QWidget *editor) {
        child<QLineEdit>(editor, "edEmail")->setText(QStringLiteral("friend@example.com"));
        child<QTableWidget>(editor, "gridPictures")->setCurrentCell(0, 8);
        click(editor, "btOK");
    });
    click(f.dialog.get(), "btAddExcept");
    TRuleTable &except = f.settings->gridExcept();
    QCOMPARE(except.rowCells(1),
             (QStringList{"E-mail address", "Equals", "friend@example.com", "No", "0", "", "11"}));
    QCOMPARE(except.picture(1), 11);

    except.setCell(1, 4, QStringLiteral("5"));
    f.grid("gridExcept")->setCurrentRule(1);
    onNextModal([&f](QWidget *editor) {
        child<QLineEdit>(editor, "edEmail")->clear();
        click(editor, "btOK");
        QCOMPARE(f.messages.texts(Messages::Kind::Error), QStringList{"The email line cannot be blank"});
        child<QLineEdit>(editor, "edEmail")->setText(QStringLiteral("pal@example.com"));
        click(editor, "btOK");
    });
    click(f.dialog.get(), "btEditExcept");
    QCOMPARE(except.rowCells(1),
             (QStringList{"E-mail address", "Equals", "pal@example.com", "No", "5", "", "11"}));
}

void TestSpamSettings::importSubjectsAndCancelStillSaves()
{
    Fixture f;
    // The rules match without regard to case: "Free" is "free" again.
    const auto importLines = [](const QString &text) {
        onNextModal([text](QWidget *box) {
            child<QPlainTextEdit>(box, "Memo1")->setPlainText(text);
            click(box, "btOK");
        });
    };
    importLines(QStringLiteral("free\nfree\nFree\n\ncash\n  bulk  "));
    click(f.dialog.get(), "btImport");
    QCOMPARE(column(f.subject(), 2), (QStringList{"free", "cash", "bulk"}));
    QCOMPARE(f.subject().rowCells(1), (QStringList{"", "Contains (whole word)", "free", "No", "Yes", "0"}));
    QCOMPARE(f.subject().picture(1), 0);
    QCOMPARE(child<QLabel>(f.dialog.get(), "lblSubjectCount")->text(), QStringLiteral("3"));
    // A second import adds only what the table lacks.
    importLines(QStringLiteral("CASH\nloans"));
    click(f.dialog.get(), "btImport");
    QCOMPARE(column(f.subject(), 2), (QStringList{"free", "cash", "bulk", "loans"}));

    // Cancel writes the tables and options all the same.
    f.addSubjects({"unsaved"});
    onNextModal([](QWidget *box) { click(box, "btCancel"); });
    click(f.dialog.get(), "btImport");
    SpamSettings onDisk(f.dir.path());
    onDisk.readSettings();
    QCOMPARE(column(onDisk.gridSubject(), 2), (QStringList{"free", "cash", "bulk", "loans", "unsaved"}));
}

void TestSpamSettings::importAddresses()
{
    Fixture f;
    onNextModal([](QWidget *box) {
        QCOMPARE(child<QLabel>(box, "lblTitle")->text(), QStringLiteral("Import e-mail addresses"));
        child<QPlainTextEdit>(box, "Memo1")->setPlainText(QStringLiteral("a@b.c\nd@e.f"));
        click(box, "btOK");
    });
    click(f.dialog.get(), "btImportExceptions");
    QCOMPARE(f.settings->gridExcept().rowCells(2),
             (QStringList{"E-mail address", "Equals", "d@e.f", "No", "0", "", "3"}));
    QCOMPARE(f.settings->gridExcept().picture(2), 3);
}

void TestSpamSettings::sensitivityWritesOnlyRange()
{
    Fixture f;
    QCOMPARE(f.settings->Savesettings(), QString());
    // An unsaved edit that a later Cancel must discard.
    child<QCheckBox>(f.dialog.get(), "cbWhite")->setChecked(true);
    onNextModal([](QWidget *dialog) {
        auto *range = child<QComboBox>(dialog, "cbRange");
        QCOMPARE(range->currentIndex(), 0);
        range->setCurrentIndex(2);
        click(dialog, "btOK");
    });
    click(f.dialog.get(), "btAscii");
    QCOMPARE(f.settings->options().asciiRange, 2);
    IniFile ini;
    ini.load(f.dir.filePath(QStringLiteral("vexilo.ini")));
    QCOMPARE(ini.value(QStringLiteral("Ascii"), QStringLiteral("Range")),
             std::optional<QString>(QStringLiteral("2")));
    QCOMPARE(ini.value(QStringLiteral("WhiteList"), QStringLiteral("QOnly")),
             std::optional<QString>(QStringLiteral("0")));
}

void TestSpamSettings::countryPicker_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("United Kingdom") << "United Kingdom"
                                    << ".UK";
    QTest::newRow("Holy See") << "Holy See (Vatican City State)"
                              << ".VA";
    QTest::newRow("Vatican City State") << "Vatican City State (Holy See)"
                                        << ".VA";
}

void TestSpamSettings::countryPicker()
{
    QFETCH(QString, name);
    QFETCH(QString, suffix);
    TfrmInternet picker;
    auto *box = child<QTreeWidget>(&picker, "Box");
    QCOMPARE(box->topLevelItemCount(), 243);
    QCOMPARE(box->topLevelItem(0)->text(0), QStringLiteral("AF"));
    const int us =
        box->indexOfTopLevelItem(box->findItems(QStringLiteral("US"), Qt::MatchExactly, 0).value(0));
    QCOMPARE(box->topLevelItem(us + 1)->text(0), QStringLiteral("UM"));
    const auto items = box->findItems(name, Qt::MatchExactly, 1);
    QCOMPARE(items.size(), 1);
    box->setCurrentItem(items.at(0));
    picker.btOKClick();
    QCOMPARE(picker.result(), int(QDialog::Accepted));
    QCOMPARE(picker.suffix(), suffix);
    QCOMPARE(picker.countryName(), name);
}

void TestSpamSettings::printsGridToPdf()
{
    Fixture f;
    for (int i = 0; i < 120; ++i)
        f.addSubjects({QStringLiteral("rule %1").arg(i)});
    const QString pdf = f.dir.filePath(QStringLiteral("subject.pdf"));
    int asked = 0;
    f.dialog->setPrinterChooser([&](QPrinter &printer) {
        ++asked;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    click(f.dialog.get(), "btPrintSubject");
    QCOMPARE(asked, 1);
    QVERIFY(QFileInfo(pdf).size() > 1000);

    // A cancelled print dialog prints nothing.
    const QString none = f.dir.filePath(QStringLiteral("none.pdf"));
    f.dialog->setPrinterChooser([&](QPrinter &printer) {
        printer.setOutputFileName(none);
        return false;
    });
    click(f.dialog.get(), "btPrintHeader");
    QVERIFY(!QFile::exists(none));

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(f.dir.filePath(QStringLiteral("pages.pdf")));
    QVERIFY(GridPrinter::print(printer, f.subject(), QStringLiteral("t"), QDateTime::currentDateTime()) >= 2);
}

QTEST_MAIN(TestSpamSettings)
#include "tst_spam_settings.moc"
