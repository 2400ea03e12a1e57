/*
 * Tests the spam settings dialog from end to end: page order, inline grid editing, sorting, moving
 * and deleting rules, option controls, counter resets, the modal rule editors and printing. Each
 * test builds its own Fixture, so settings start empty apart from the known-spammer file. Rule
 * tables are read back with column() and rowCells(), where table row 1 is the first rule. Modal
 * editors and confirmations are scripted ahead of time: editors through onNextModal, and yes/no
 * answers through RecordingMessages::setNextAnswer. Grid edits run through the view's own line
 * editor and Enter key.
 */
#include "SpamSettingsFixture.h"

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
    void upAndDownButtonsKeepTheRuleSelected();
    void reopensOnTheLastPage();
    void enterAppendsRowAndEditReportsNothingSelected();
    void deleteKeyAndButtonLeaveAnEmptyRow();
    void sizeCheckBoxEnablesItsControls();
    void counterResetAsksFirst();
    void subjectInsertAndEditRoundTrip();
    void subjectEditorRefusesBlankText();
    void senderCountryButtonMakesEndsWithRule();
    void headerEditorListsConfiguredMailboxes();
    void whiteListEditorPictureStrip();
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
    // The tab positions here fix the indices used elsewhere: 3 is Size and 6 is Valid Domains.
    QCOMPARE(titles, (QStringList{"Subject", "Headers", "Sender", "Size", "White List", "BlackList",
                                  "Valid Domains", "Non-English", "Learning"}));
    QCOMPARE(f.dialog->windowTitle(), QStringLiteral("Spam Settings"));
}

// Only plain digits are taken as a hit count. Signs, spaces, underscores, empty text and a number
// too large to accept all leave the previous value "7" in place.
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
    // Model row 0 is table row 1, the rule appended with hits "7".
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
    // The header Matches column opens no inline editor. A missing editor after edit() shows the
    // cell is read-only.
    header->edit(f.settings->gridHeader().index(0, 2));
    QVERIFY(!editorOf(header));
    RuleGridView *from = f.grid("gridFrom");
    // In the sender grid, column 2 holds the comparison (Equals) and is read-only. The pattern
    // sits in column 3, which is editable.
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
    // With a single rule the click reorders nothing.
    grid->headingClicked(2);
    QCOMPARE(column(f.subject(), 2), QStringList{"b"});
    f.addSubjects({"a", "c"});
    // With three rules the same click sorts Matches descending, giving c, b, a, and moves the
    // indicator to match.
    grid->headingClicked(2);
    QCOMPARE(column(f.subject(), 2), (QStringList{"c", "b", "a"}));
    QCOMPARE(grid->horizontalHeader()->sortIndicatorSection(), 2);
    QCOMPARE(grid->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
}

void TestSpamSettings::upAndDownButtonsKeepTheRuleSelected()
{
    Fixture f;
    f.addSubjects({"a", "b", "c"});
    RuleGridView *grid = f.grid("gridSubject");
    grid->setCurrentRule(1);
    // Rule 1 is already at the top, so Up changes nothing.
    click(f.dialog.get(), "btUpSubject");
    QCOMPARE(column(f.subject(), 2), (QStringList{"a", "b", "c"}));
    grid->setCurrentRule(3);
    // Rule 3 is the last rule, so Down changes nothing. The following Up swaps c with b, and the
    // selection follows c to rule 2.
    click(f.dialog.get(), "btDownSubject");
    QCOMPARE(column(f.subject(), 2), (QStringList{"a", "b", "c"}));
    click(f.dialog.get(), "btUpSubject");
    QCOMPARE(column(f.subject(), 2), (QStringList{"a", "c", "b"}));
    QCOMPARE(grid->currentRule(), 2);
}

void TestSpamSettings::reopensOnTheLastPage()
{
    Fixture f;
    auto *pages = child<QTabWidget>(f.dialog.get(), "PageControl1");
    QCOMPARE(pages->currentIndex(), 0);
    // Page 6 is chosen during the first modal run. The second run reuses the same dialog object,
    // and it must open on page 6 even though the first run closed with OK.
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
    // Enter at column 4 only moves to column 5, so no row is added yet.
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(grid->currentIndex().column(), 5);
    QCOMPARE(f.subject().rows(), 2);
    // Enter at the last column appends an empty row and selects it as rule 2. Editing that row is
    // refused as "nothing selected".
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(f.subject().rows(), 3);
    QCOMPARE(grid->currentRule(), 2);
    click(f.dialog.get(), "btEditSubject");
    QCOMPARE(f.messages.texts(Messages::Kind::Error), QStringList{"Error: nothing selected to edit"});
    // The sender table says it in a plain box.
    f.messages.clear();
    click(f.dialog.get(), "btEditFrom");
    // The sender grid reports the same text as an Information message, not an Error.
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
    // Alt+Delete must not remove anything: rows() still reads 3, the heading plus two rules.
    QTest::keyClick(grid, Qt::Key_Delete, Qt::AltModifier);
    QCOMPARE(f.subject().rows(), 3);
    QTest::keyClick(grid, Qt::Key_Delete);
    QCOMPARE(column(f.subject(), 2), QStringList{"b"});
    grid->setCurrentRule(1);
    // Deleting the only remaining rule leaves one empty rule row instead of an empty table.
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
    // Checking the box, setting 555 and then unchecking it shows that the value is kept while its
    // controls are disabled. The check below also reads it from settings, where smallerOn is now
    // false.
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
    // Two bumps put "2" in the unknown counter before any reset is tried.
    f.settings->bumpUnknown();
    f.settings->bumpUnknown();
    auto *counter = child<QLabel>(f.dialog.get(), "edUnknown");
    QCOMPARE(counter->text(), QStringLiteral("2"));
    // The next confirmation is answered No, so the first click must leave the counter at 2 while
    // still recording the question.
    f.messages.setNextAnswer(false);
    click(f.dialog.get(), "btClear");
    QCOMPARE(counter->text(), QStringLiteral("2"));
    QCOMPARE(f.messages.texts(Messages::Kind::Confirmation), QStringList{"Really clear out unknown count?"});
    f.messages.setNextAnswer(true);
    click(f.dialog.get(), "btClear");
    // The stored count is a string, so it is compared with "0" and not with a number.
    QCOMPARE(f.settings->options().unknownCount, QStringLiteral("0"));
    QCOMPARE(counter->text(), QStringLiteral("0"));
    f.messages.setNextAnswer(true);
    click(f.dialog.get(), "btAsciiReset");
    QCOMPARE(f.messages.texts(Messages::Kind::Confirmation).last(),
             QStringLiteral("Really clear out Non-English count?"));
}

void TestSpamSettings::subjectInsertAndEditRoundTrip()
{
    Fixture f;
    onNextModal([](QWidget *editor) {
        // Index 3 of cbWhat is "Starts with". The padded "  Win  " is stored trimmed as "Win", and
        // rbQuestion stores "No" in column 4 and picture 1.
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

    // Hits are set to 9 before editing. The result row must keep that 9 even though the rule's
    // kind changes.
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
    // "Is UPPERCASE" needs no pattern, so columns 2 and 3 end up empty. rbCheck turns column 4
    // into "Yes".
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
        // Text made only of spaces counts as blank. OK shows one error and leaves the editor open,
        // and Cancel then adds nothing.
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
        // Index 5 of cbWhat hides the pattern field. Choosing a country then shows it again and
        // switches the rule to a domain "Ends with" rule.
        child<QComboBox>(editor, "cbWhat")->setCurrentIndex(5); // Is blank or empty
        QVERIFY(child<QComboBox>(editor, "edit1")->isHidden());
        // Registered inside the editor's callback because the country picker is a second modal
        // dialog opened from within the editor.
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
    // The stored suffix is the picker's upper-case suffix ".UK", taken from the country chosen by
    // name.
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
    // Mailboxes 1 and 3 are configured, so the editor's list has two entries. The rule's "#3"
    // selects index 1.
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
        // Only the part before " - MailBox #" is shown for editing.
        QCOMPARE(to->text(), QStringLiteral("me"));
        // A suffix typed by hand is not kept. On OK the chosen mailbox replaces it, so "boss -
        // MailBox #7" with index 0 is stored as "boss - MailBox #1".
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
        // The strip's column 8 is stored as picture 11, both in the rule's last cell and through
        // picture().
        child<QTableWidget>(editor, "gridPictures")->setCurrentCell(0, 8);
        click(editor, "btOK");
    });
    click(f.dialog.get(), "btAddExcept");
    TRuleTable &except = f.settings->gridExcept();
    QCOMPARE(except.rowCells(1),
             (QStringList{"E-mail address", "Equals", "friend@example.com", "No", "0", "", "11"}));
    QCOMPARE(except.picture(1), 11);

    // Hits set to 5 beforehand must survive the edit unchanged in column 4.
    except.setCell(1, 4, QStringLiteral("5"));
    f.grid("gridExcept")->setCurrentRule(1);
    onNextModal([&f](QWidget *editor) {
        // A blank e-mail makes OK show an error and keep the editor open. Setting an address and
        // pressing OK again then closes it.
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

void TestSpamSettings::countryPicker_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("suffix");
    // Both spellings of the same country must give ".VA", so the suffix is matched by exact name
    // and does not depend on word order.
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
    // Column 0 holds the code and column 1 the name. The list starts at AF but is not purely
    // alphabetical, because UM comes straight after US.
    QCOMPARE(box->topLevelItemCount(), 243);
    QCOMPARE(box->topLevelItem(0)->text(0), QStringLiteral("AF"));
    const int us =
        box->indexOfTopLevelItem(box->findItems(QStringLiteral("US"), Qt::MatchExactly, 0).value(0));
    QCOMPARE(box->topLevelItem(us + 1)->text(0), QStringLiteral("UM"));
    const auto items = box->findItems(name, Qt::MatchExactly, 1);
    QCOMPARE(items.size(), 1);
    box->setCurrentItem(items.at(0));
    // Calls the OK slot directly, without showing the picker. result() must still read Accepted.
    picker.btOKClick();
    QCOMPARE(picker.result(), int(QDialog::Accepted));
    QCOMPARE(picker.suffix(), suffix);
    QCOMPARE(picker.countryName(), name);
}

void TestSpamSettings::printsGridToPdf()
{
    Fixture f;
    // 120 rules give enough rows that the printed grid cannot fit on one page.
    for (int i = 0; i < 120; ++i)
        f.addSubjects({QStringLiteral("rule %1").arg(i)});
    const QString pdf = f.dir.filePath(QStringLiteral("subject.pdf"));
    int asked = 0;
    // The chooser takes the place of the print dialog: it is called once per print and sets up the
    // printer. Returning true goes ahead with printing.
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
    // Returning false means cancelled: no file may appear, even though an output name was set.
    f.dialog->setPrinterChooser([&](QPrinter &printer) {
        printer.setOutputFileName(none);
        return false;
    });
    click(f.dialog.get(), "btPrintHeader");
    QVERIFY(!QFile::exists(none));

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(f.dir.filePath(QStringLiteral("pages.pdf")));
    // Prints straight through GridPrinter with a high-resolution PDF printer. For 120 rules its
    // result must be at least 2.
    QVERIFY(GridPrinter::print(printer, f.subject(), QStringLiteral("t"), QDateTime::currentDateTime()) >= 2);
}

QTEST_MAIN(TestSpamSettings)
#include "tst_spam_settings.moc"
