/*
 * Tests layout, colouring and edit rules in the spam settings dialog and its separate rule
 * editors. Some tests build a full Fixture and work through its grids. Others create one editor on
 * its own with a RecordingMessages sink and check sizes, visibility and stored values after a
 * change. Modal editors opened by dialog buttons are driven through onNextModal callbacks, which
 * must be registered before the button that opens them is clicked. Grid cells are edited the way a
 * user would: open the cell's line edit, type, press Enter, then wait until the editor is gone.
 */
#include "SpamSettingsFixture.h"
#include "classify/RuleForms.h"
#include "gui/rules/RuleGridDelegate.h"
#include "gui/rules/TfrmAlwaysAccept.h"
#include "gui/rules/TfrmHeaders.h"
#include "gui/rules/TfrmImportSpam.h"
#include "gui/rules/TfrmOptionsFROM.h"
#include "gui/rules/TfrmOptionsSubject.h"

#include <QLayout>
#include <QScreen>

namespace {

// Types `text` into a cell of the grid and ends the edit with Enter.
void typeIntoCell(RuleGridView *grid, const QModelIndex &index, const QString &text)
{
    // The current index has to be set first so that the Enter key commits this cell.
    grid->setCurrentIndex(index);
    grid->edit(index);
    auto *editor = grid->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->setText(text);
    // The guarded pointer becomes null when the view deletes the editor. The wait below uses that
    // to detect the end of the edit, because the view closes its editor asynchronously.
    QPointer<QLineEdit> open(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(open.isNull());
}

} // namespace

class TestRuleDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Fixes the locale so that button texts and number formatting match the literal strings the
    // tests compare.
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    void clearedPatternIsRefusedWithTheEditorsText_data();
    void clearedPatternIsRefusedWithTheEditorsText();
    void rowsBelowARowWithoutWhatAreGreyWithTheReason();
    void importGoesAboveAHalfFilledRow();
    void sortIndicatorShowsTheSortedColumn();
    void dialogOpensCentredOnTheScreen();
    void sizePageNumberFieldsLineUp();
    void whiteListEditorShowsEveryPictureAndAReadableField();
    void editorsKeepTheirWidthWhenTheKindChanges();
    void subjectPatternFieldShowsALongPatternAndStretches();
    void whiteListTitleClickAppliesTheVisibilityRule();
    void importDialogHasAFixedSize();
    void countryPickerShowsItsTitleAndNote();
    void toRuleKeepsAMailboxThatHasNoServer();
};

// Each row gives the grid's object name, the cells of one rule, the column to clear, and the error
// text expected. An empty message means clearing must be accepted silently. The white-list row has
// seven cells, with its kind in the first cell instead of an empty one.
void TestRuleDialogs::clearedPatternIsRefusedWithTheEditorsText_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("message");
    namespace B = RuleForms::BlankText;
    QTest::newRow("subject Starts with")
        << "gridSubject" << QStringList{"", "Starts with", "Win", "No", "Yes", "0"} << 2 << B::Subject;
    QTest::newRow("sender Ends with")
        << "gridFrom" << QStringList{"", "Domain name", "Ends with", ".xx", "Yes", "0"} << 3 << B::Sender;
    QTest::newRow("white-list address")
        << "gridExcept" << QStringList{"E-mail address", "Equals", "a@b.c", "No", "0", "", "3"} << 2
        << B::Email;
    QTest::newRow("subject Is blank needs none")
        << "gridSubject" << QStringList{"", "Is blank", "x", "", "Yes", "0"} << 2 << "";
}

void TestRuleDialogs::clearedPatternIsRefusedWithTheEditorsText()
{
    QFETCH(QString, grid);
    QFETCH(QStringList, row);
    QFETCH(int, column);
    QFETCH(QString, message);
    Fixture f;
    f.dialog->show();
    RuleGridView *view = f.grid(qPrintable(grid));
    view->table().appendRule(row);
    // Model row 0 is table row 1, the rule just appended, which is why the checks read cell(1,
    // column).
    typeIntoCell(view, view->table().index(0, column), QString());
    if (message.isEmpty()) {
        QCOMPARE(view->table().cell(1, column), QString());
        // Gives any queued message a moment to arrive before asserting that none was shown.
        QTest::qWait(20);
        QCOMPARE(f.messages.texts(), QStringList());
        return;
    }
    // A refused edit leaves the original pattern in place. For example, "Win" survives clearing on
    // the "Starts with" row.
    QCOMPARE(view->table().cell(1, column), row.at(column));
    QTRY_COMPARE(f.messages.texts(RecordingMessages::Kind::Error), QStringList{message});
}

void TestRuleDialogs::rowsBelowARowWithoutWhatAreGreyWithTheReason()
{
    // Table rows: 1 is a complete rule, 2 holds only a Matches text with no What, and 3 is a
    // complete rule placed below it. Rows 2 and 3 should both appear grey.
    Fixture f;
    f.addSubjects({"first"});
    f.subject().insertRuleRow(2);
    f.subject().setCell(2, 2, "typed only");
    f.subject().insertRuleRow(3);
    f.subject().setCell(3, 1, "Contains");
    f.subject().setCell(3, 2, "below");
    RuleGridView *grid = f.grid("gridSubject");
    f.dialog->show();
    const QPalette palette = grid->palette();
    // The delegate's own option for a cell tells its colour.
    struct Probe : public RuleGridDelegate
    {
        using RuleGridDelegate::initStyleOption;
        using RuleGridDelegate::RuleGridDelegate;
    };
    Probe probe(f.subject(), {});
    // Takes a model row, which is one less than the table row.
    auto textColour = [&](int modelRow) {
        QStyleOptionViewItem option;
        option.palette = palette;
        probe.initStyleOption(&option, f.subject().index(modelRow, 2));
        return option.palette.color(QPalette::Text);
    };
    const QColor grey = palette.color(QPalette::Disabled, QPalette::Text);
    QVERIFY(textColour(0) != grey);
    QCOMPARE(textColour(1), grey);
    QCOMPARE(textColour(2), grey);
    // Only the greyed rows carry a tooltip that explains why; the normal row 0 has none.
    QVERIFY(grid->model()->index(2, 2).data(Qt::ToolTipRole).toString().startsWith("Not tested"));
    QVERIFY(!grid->model()->index(0, 2).data(Qt::ToolTipRole).isValid());
}

void TestRuleDialogs::importGoesAboveAHalfFilledRow()
{
    Fixture f;
    f.addSubjects({"first"});
    RuleGridView *grid = f.grid("gridSubject");
    f.dialog->show();
    // Enter at the last cell starts a row; only its Matches is filled.
    grid->setCurrentIndex(f.subject().index(0, 5));
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(f.subject().rows(), 3);
    typeIntoCell(grid, f.subject().index(1, 2), "typed only");
    // The import dialog is modal, so its text and OK click are queued before btImport is pressed.
    onNextModal([](QWidget *import) {
        child<QPlainTextEdit>(import, "Memo1")->setPlainText("pills");
        click(import, "btOK");
    });
    click(f.dialog.get(), "btImport");
    // The imported "pills" lands between the complete rule and the half-filled one, rather than
    // after the row still being typed.
    QCOMPARE(column(f.subject(), 2), (QStringList{"first", "pills", "typed only"}));
    QVERIFY(f.subject().isTested(2));
}

void TestRuleDialogs::sortIndicatorShowsTheSortedColumn()
{
    Fixture f;
    f.addSubjects({"b", "a"});
    f.dialog->show();
    RuleGridView *subject = f.grid("gridSubject");
    QHeaderView *header = subject->horizontalHeader();
    // Matches is column 2 in the subject grid but column 3 in the sender grid, because the sender
    // grid has an extra comparison column at index 2.
    QCOMPARE(header->sortIndicatorSection(), 2);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    QCOMPARE(f.grid("gridFrom")->horizontalHeader()->sortIndicatorSection(), 3);
    // "What" does not sort: the indicator stays where the sort is.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    QCOMPARE(header->sortIndicatorSection(), 2);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // The rules also keep their insertion order, so the click reordered nothing.
    QCOMPARE(column(f.subject(), 2), (QStringList{"b", "a"}));
}

void TestRuleDialogs::dialogOpensCentredOnTheScreen()
{
    Fixture f;
    QWidget owner;
    owner.setGeometry(0, 0, 200, 100);
    owner.show();
    // Keeps the dialog's own window flags so that it stays a separate window while it has an
    // owner.
    f.dialog->setParent(&owner, f.dialog->windowFlags());
    f.dialog->show();
    // Compares against the centre of the screen's available area, not the owner's centre. The
    // owner sits in the corner at 200x100, so centring on it would fail the check.
    const QPoint offset = f.dialog->frameGeometry().center() - owner.screen()->availableGeometry().center();
    f.dialog->hide();
    // Reparenting back has to happen before the assertion. owner is destroyed before f, and it
    // would delete a child dialog that the fixture's unique_ptr then deletes again. QVERIFY2
    // returns early on failure, so it comes last.
    f.dialog->setParent(nullptr);
    // Allows up to 4 px in total across x and y, to absorb frame and rounding differences.
    QVERIFY2(offset.manhattanLength() <= 4, qPrintable(QString("%1,%2").arg(offset.x()).arg(offset.y())));
}

void TestRuleDialogs::sizePageNumberFieldsLineUp()
{
    Fixture f;
    // Index 3 is the Size page in the tab order checked by pagesInOrder. Selecting it before
    // show() lays that page out.
    child<QTabWidget>(f.dialog.get(), "PageControl1")->setCurrentIndex(3);
    f.dialog->show();
    auto x = [&f](const char *name) {
        // Maps each widget's origin into dialog coordinates, so widgets in different sub-layouts
        // can be compared.
        return child<QWidget>(f.dialog.get(), name)->mapTo(f.dialog.get(), QPoint()).x();
    };
    QCOMPARE(x("nSmaller"), x("nLarger"));
    QCOMPARE(x("rbSmallerCheck"), x("rbLargerCheck"));
}

void TestRuleDialogs::whiteListEditorShowsEveryPictureAndAReadableField()
{
    RecordingMessages messages;
    TfrmAlwaysAccept editor(messages);
    RuleForms::ExceptRule rule;
    rule.kind = RuleForms::ExceptRule::Line;
    editor.setRule(rule);
    editor.show();
    auto *strip = child<QTableWidget>(&editor, "gridPictures");
    // Every picture cell's rectangle must lie fully inside the viewport, so no picture is cut off
    // or needs scrolling. A failure reports the column number.
    for (int c = 0; c < strip->columnCount(); ++c)
        QVERIFY2(strip->viewport()->rect().contains(strip->visualItemRect(strip->item(0, c))),
                 qPrintable(QString::number(c)));
    auto *field = child<QLineEdit>(&editor, "edSubject");
    QVERIFY(field->width() >= field->fontMetrics().horizontalAdvance(QStringLiteral("Weekly newsletter")));
}

void TestRuleDialogs::editorsKeepTheirWidthWhenTheKindChanges()
{
    RecordingMessages messages;
    MailboxAccounts accounts;
    // Gives the header editor one mailbox, so its To-related choices are available when its kind
    // changes.
    accounts.setAccount({1, QStringLiteral("pop.a"), QStringLiteral("ann"), {}, true});
    TfrmAlwaysAccept always(messages);
    TfrmHeaders headers(messages, accounts);
    TfrmOptionsSubject subject(messages);
    TfrmOptionsFROM from(messages);
    // Each pair is an editor and an action that switches it to another rule kind. The size before
    // and after the action must match.
    const QList<std::pair<QDialog *, std::function<void()>>> changes{
        {&always, [&] { child<QRadioButton>(&always, "rbSubject")->click(); }},
        {&headers, [&] { child<QRadioButton>(&headers, "rbReplyTomatch")->click(); }},
        {&subject, [&] { child<QComboBox>(&subject, "cbWhat")->setCurrentIndex(5); }},
        {&from, [&] { child<QComboBox>(&from, "cbWhat")->setCurrentIndex(7); }},
    };
    for (const auto &[dialog, change] : changes) {
        dialog->show();
        const QSize before = dialog->size();
        change();
        // activate() and processEvents() make any layout change caused by the new kind take effect
        // before the size is measured again.
        dialog->layout()->activate();
        QCoreApplication::processEvents();
        QCOMPARE(dialog->size(), before);
        dialog->hide();
    }
}

void TestRuleDialogs::subjectPatternFieldShowsALongPatternAndStretches()
{
    RecordingMessages messages;
    TfrmOptionsSubject editor(messages);
    // The long pattern is wider than a default line edit. The check below only needs its first
    // words to fit.
    editor.setRule({0, QStringLiteral("Your account has been selected for a special offer"), false, true});
    editor.show();
    auto *field = child<QComboBox>(&editor, "edit1");
    const QFontMetrics fm(field->font());
    QVERIFY2(field->width() >= fm.horizontalAdvance(QStringLiteral("Your account has been selected for a")),
             qPrintable(QString::number(field->width())));
    const int before = field->width();
    // Widening the dialog by 200 px should pass at least 150 px to the field. QTRY waits for the
    // deferred relayout.
    editor.resize(editor.width() + 200, editor.height());
    QTRY_VERIFY2(field->width() >= before + 150, qPrintable(QString::number(field->width())));
}

void TestRuleDialogs::whiteListTitleClickAppliesTheVisibilityRule()
{
    RecordingMessages messages;
    TfrmAlwaysAccept editor(messages);
    editor.show();
    // setChecked does not emit clicked, so the editor has not yet updated which fields are shown.
    // That is why edDomain is still hidden.
    child<QRadioButton>(&editor, "rbDomain")->setChecked(true); // no click: nothing shown yet
    QVERIFY(!child<QLineEdit>(&editor, "edDomain")->isVisible());
    // Clicking the title label applies the visibility rule for the checked kind: the domain field
    // appears and the e-mail field hides.
    QTest::mouseClick(child<QLabel>(&editor, "EsLabel1"), Qt::LeftButton);
    QVERIFY(child<QLineEdit>(&editor, "edDomain")->isVisible());
    QVERIFY(!child<QLineEdit>(&editor, "edEmail")->isVisible());
}

void TestRuleDialogs::importDialogHasAFixedSize()
{
    TfrmImportSpam dialog;
    // Equal minimum and maximum sizes mean the user cannot resize the dialog.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
}

void TestRuleDialogs::countryPickerShowsItsTitleAndNote()
{
    TfrmInternet picker;
    picker.show();
    // The 120 px margin leaves room for window frame buttons next to the title.
    QVERIFY(picker.width() >= picker.fontMetrics().horizontalAdvance(picker.windowTitle()) + 120);
    auto *note = child<QLabel>(&picker, "lblNote");
    // The note may wrap, but to no more than three lines.
    QVERIFY2(note->height() <= 3 * note->fontMetrics().lineSpacing(),
             qPrintable(QString::number(note->height())));
}

void TestRuleDialogs::toRuleKeepsAMailboxThatHasNoServer()
{
    Fixture f;
    // Only mailbox 1 exists, so the rule's "#7" refers to no configured account.
    f.accounts.setAccount({1, QStringLiteral("pop.a"), QStringLiteral("ann"), {}, true});
    f.settings->gridHeader().appendRule({{}, "To does not contain", "me - MailBox #7", "No", "Yes", "0"});
    f.grid("gridHeader")->setCurrentRule(1);
    // Pressing OK without changes must not rewrite or drop the unknown mailbox number.
    onNextModal([](QWidget *editor) { click(editor, "btOK"); });
    click(f.dialog.get(), "btEditHeader");
    QCOMPARE(f.settings->gridHeader().cell(1, 2), QStringLiteral("me - MailBox #7"));

    // Picking another mailbox moves the rule there.
    onNextModal([](QWidget *editor) {
        // Index 0 is account 1, the only entry, so the suffix becomes "#1".
        child<QComboBox>(editor, "cbMailBox")->setCurrentIndex(0);
        click(editor, "btOK");
    });
    click(f.dialog.get(), "btEditHeader");
    QCOMPARE(f.settings->gridHeader().cell(1, 2), QStringLiteral("me - MailBox #1"));
}

QTEST_MAIN(TestRuleDialogs)
#include "tst_rule_dialogs.moc"
