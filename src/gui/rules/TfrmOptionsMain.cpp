/*
 * Builds the Spam Settings dialog, with tabs for four rule grids, the option pages made by
 * SpamOptionPages, the known-spammer list and learning, all working on the shared SpamSettings in
 * the context. The rule grids share one set of command slots: each button is mapped to its grid in
 * m_gridOfButton, and edits go through RuleEditing and RuleGridOps. Settings are read when the
 * dialog is built and synchronized on show. OK removes duplicates and saves, Cancel and Escape
 * reread the saved settings, and the close box closes without either. Counts follow every row
 * change through the grids' model signals.
 */
#include "TfrmOptionsMain.h"

#include "DialogParts.h"
#include "GridPrinter.h"
#include "KnownListPage.h"
#include "LearningPage.h"
#include "RuleEditing.h"
#include "RuleGridView.h"
#include "SpamOptionPages.h"
#include "TfrmImportSpam.h"
#include "classify/RuleGridOps.h"
#include "classify/RuleMaker.h"
#include "classify/SpamSettings.h"
#include "core/Messages.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

TfrmOptionsMain::TfrmOptionsMain(const Context &context, QWidget *parent) : QDialog(parent), m_ctx(context)
{
    setObjectName(QStringLiteral("TfrmOptionsMain"));
    setWindowTitle(QStringLiteral("Spam Settings"));
    setProperty("helpTopic", QStringLiteral("Spam_Settings"));
    // Only the title and close button are asked for, so no minimize or maximize buttons appear,
    // and the size is fixed.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                   Qt::WindowTitleHint);
    // Kept as a member so printGrid asks through it; returning false stops the print, and printing
    // to a file is allowed.
    m_choosePrinter = [this](QPrinter &printer) {
        QPrintDialog dialog(&printer, this);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
        return dialog.exec() == QDialog::Accepted;
    };

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *picture = new QLabel;
    // The SVG icon is drawn at 32 by 32 pixels.
    picture->setPixmap(QIcon(QStringLiteral(":/pictures/imSpam.svg")).pixmap(32, 32));
    top->addWidget(picture);
    top->addWidget(DialogParts::titleLabel(QStringLiteral("Spam Settings")), 1);
    layout->addLayout(top);

    PageControl1 = new QTabWidget;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Every page's tab stays in sight.
    PageControl1->setUsesScrollButtons(false);
    layout->addWidget(PageControl1, 1);

    SpamSettings &s = m_ctx.settings;
    // Views made from the settings' four grids; the count labels below are filled by updateCounts.
    gridSubject = new RuleGridView(s.gridSubject());
    gridSubject->setObjectName(QStringLiteral("gridSubject"));
    gridHeader = new RuleGridView(s.gridHeader());
    gridHeader->setObjectName(QStringLiteral("gridHeader"));
    gridFrom = new RuleGridView(s.gridFrom());
    gridFrom->setObjectName(QStringLiteral("gridFrom"));
    gridExcept = new RuleGridView(s.gridExcept());
    gridExcept->setObjectName(QStringLiteral("gridExcept"));
    lblSubjectCount = DialogParts::countLabel(QStringLiteral("lblSubjectCount"));
    lblHeaderCount = DialogParts::countLabel(QStringLiteral("lblHeaderCount"));
    lblFromCount = DialogParts::countLabel(QStringLiteral("lblFromCount"));
    lblExceptCount = DialogParts::countLabel(QStringLiteral("lblExceptCount"));

    auto *subjectPage = makeRulePage(
        gridSubject,
        QStringLiteral("If a subject line matches the criteria below the email will be considered a SPAM"),
        {button(QStringLiteral("btAddSubject"), QStringLiteral("&Insert"),
                &TfrmOptionsMain::btAddSubjectClick),
         button(QStringLiteral("btEditSubject"), QStringLiteral("&Edit"),
                &TfrmOptionsMain::btEditSubjectClick),
         button(QStringLiteral("btDelSubject"), QStringLiteral("&Delete"),
                &TfrmOptionsMain::btDelSubjectClick),
         button(QStringLiteral("btPrintSubject"), QStringLiteral("&Print"),
                &TfrmOptionsMain::btPrintSubjectClick),
         button(QStringLiteral("btImport"), QStringLiteral("I&mport"), &TfrmOptionsMain::btImportClick)},
        QStringLiteral("btUpSubject"), QStringLiteral("btDownSubject"), lblSubjectCount,
        QStringLiteral("Conditions"));
    // Kept in a variable only to set its help context before the tab is added.
    subjectPage->setProperty("helpContext", 2010);
    PageControl1->addTab(subjectPage, QStringLiteral("Subject"));
    PageControl1->addTab(
        makeRulePage(
            gridHeader,
            QStringLiteral("If an e-mail header matches a criteria below it will be considered a SPAM."),
            {button(QStringLiteral("btAddHeader"), QStringLiteral("&Insert"),
                    &TfrmOptionsMain::btAddHeaderClick),
             button(QStringLiteral("btEditHeader"), QStringLiteral("&Edit"),
                    &TfrmOptionsMain::btEditHeaderClick),
             button(QStringLiteral("btDeleteHeader"), QStringLiteral("&Delete"),
                    &TfrmOptionsMain::btDeleteHeaderClick),
             button(QStringLiteral("btPrintHeader"), QStringLiteral("&Print"),
                    &TfrmOptionsMain::btPrintHeaderClick)},
            QStringLiteral("btUpHeader"), QStringLiteral("btDownHeader"), lblHeaderCount,
            QStringLiteral("Conditions")),
        QStringLiteral("Headers"));
    PageControl1->addTab(
        makeRulePage(
            gridFrom,
            QStringLiteral(
                "If a message is from someone matching a pattern below it will be considered a SPAM"),
            {button(QStringLiteral("btAddFrom"), QStringLiteral("&Insert"), &TfrmOptionsMain::btAddFromClick),
             button(QStringLiteral("btEditFrom"), QStringLiteral("&Edit"), &TfrmOptionsMain::btEditFromClick),
             button(QStringLiteral("btDelFrom"), QStringLiteral("&Delete"), &TfrmOptionsMain::btDelFromClick),
             button(QStringLiteral("btPrintFrom"), QStringLiteral("&Print"),
                    &TfrmOptionsMain::btPrintFromClick)},
            QStringLiteral("btUpSender"), QStringLiteral("btDownSender"), lblFromCount,
            QStringLiteral("Conditions")),
        QStringLiteral("Sender"));
    // Made before the Size and White List tabs and the known-list page, since those use its pages
    // and its whiteOnlyBox and knownBox.
    m_options = new SpamOptionPages(m_ctx.settings, m_ctx.messages, this);
    PageControl1->addTab(m_options->makeSizePage(), QStringLiteral("Size"));
    PageControl1->addTab(
        makeRulePage(gridExcept, QStringLiteral("List of friends and friendly sources of e-mail"),
                     {button(QStringLiteral("btAddExcept"), QStringLiteral("&Insert"),
                             &TfrmOptionsMain::btAddExceptClick),
                      button(QStringLiteral("btEditExcept"), QStringLiteral("&Edit"),
                             &TfrmOptionsMain::btEditExceptClick),
                      button(QStringLiteral("btDelExcept"), QStringLiteral("&Delete"),
                             &TfrmOptionsMain::btDelExceptClick),
                      button(QStringLiteral("btPrintExcept"), QStringLiteral("&Print"),
                             &TfrmOptionsMain::btPrintExceptClick),
                      button(QStringLiteral("btImportExceptions"), QStringLiteral("I&mport"),
                             &TfrmOptionsMain::btImportExceptionsClick)},
                     QStringLiteral("btUpException"), QStringLiteral("btDownException"), lblExceptCount,
                     QStringLiteral("Exceptions"), m_options->whiteOnlyBox()),
        QStringLiteral("White List"));
    m_knownPage = new KnownListPage(m_ctx.settings, m_ctx.known, m_ctx.messages, m_options->knownBox());
    // When the known list reports changed counts, all labels are refreshed.
    connect(m_knownPage, &KnownListPage::countsChanged, this, &TfrmOptionsMain::updateCounts);
    PageControl1->addTab(m_knownPage, QStringLiteral("BlackList"));
    PageControl1->addTab(m_options->makeValidPage(), QStringLiteral("Valid Domains"));
    PageControl1->addTab(m_options->makeAsciiPage(), QStringLiteral("Non-English"));
    PageControl1->addTab(new LearningPage(m_ctx.settings, m_ctx.learner, m_ctx.messages),
                         QStringLiteral("Learning"));
    // Called only once all of m_options' pages have been made.
    m_options->connectControls();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = button(QStringLiteral("btOK"), QStringLiteral("OK"), &TfrmOptionsMain::btOKClick);
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(
        button(QStringLiteral("btCancel"), QStringLiteral("Cancel"), &TfrmOptionsMain::btCancelClick));
    buttons->addWidget(
        button(QStringLiteral("btHelp"), QStringLiteral("&Help"), &TfrmOptionsMain::btHelpClick));
    layout->addLayout(buttons);

    // Each grid gets its stored column widths, routes delete and edit requests from the view to
    // the same commands as the buttons, shows refused edits as errors and refreshes the counts on
    // every row insert, removal or reset.
    for (RuleGridView *grid : {gridSubject, gridHeader, gridFrom, gridExcept}) {
        grid->restoreColumnWidths(m_ctx.store);
        connect(grid, &RuleGridView::deleteRequested, this, [this, grid] { deleteRule(grid); });
        connect(grid, &RuleGridView::editRequested, this, [this, grid] { editRule(grid); });
        connect(grid, &RuleGridView::editRefused, this, &TfrmOptionsMain::reportError);
        // Both signals share one signature, so a single loop connects them.
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(&grid->table(), signal, this, &TfrmOptionsMain::updateCounts);
        connect(&grid->table(), &QAbstractItemModel::modelReset, this, &TfrmOptionsMain::updateCounts);
    }

    // Settings are read only after every page exists, so optionsToControls runs with all pages
    // made.
    FormCreate();
    // At least 605 by 431; a larger layout hint, say 650 by 420, gives 650 by 431.
    setFixedSize(sizeHint().expandedTo(QSize(605, 431)));
}

QPushButton *TfrmOptionsMain::button(const QString &name, const QString &caption,
                                     void (TfrmOptionsMain::*slot)())
{
    return DialogParts::commandButton(this, name, caption, slot);
}

// Lays out a page with the line across the top, the grid on the left, and the buttons, arrows,
// count and caption on the right, with extra, when given, across the bottom. Every button, arrows
// included, is registered in m_gridOfButton under this grid.
QWidget *TfrmOptionsMain::makeRulePage(RuleGridView *grid, const QString &line,
                                       const QList<QPushButton *> &buttons, const QString &up,
                                       const QString &down, QLabel *count, const QString &caption,
                                       QWidget *extra)
{
    auto *page = new QWidget;
    auto *layout = new QGridLayout(page);
    layout->addWidget(new QLabel(line), 0, 0, 1, 2);
    layout->addWidget(grid, 1, 0);
    auto *side = new QVBoxLayout;
    for (QPushButton *b : buttons) {
        m_gridOfButton.insert(b, grid);
        side->addWidget(b);
    }
    side->addSpacing(8);
    auto *arrows = new QHBoxLayout;
    // Every page's arrows share these two slots; moveRule picks the grid through m_gridOfButton.
    auto *upButton = button(up, QString(), &TfrmOptionsMain::btUpSubjectClick);
    upButton->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    upButton->setToolTip(QStringLiteral("Move item up one row"));
    auto *downButton = button(down, QString(), &TfrmOptionsMain::btDownSubjectClick);
    downButton->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    downButton->setToolTip(QStringLiteral("Move item down one row"));
    m_gridOfButton.insert(upButton, grid);
    m_gridOfButton.insert(downButton, grid);
    arrows->addWidget(upButton);
    arrows->addWidget(downButton);
    side->addLayout(arrows);
    side->addStretch();
    side->addWidget(count);
    auto *captionLabel = new QLabel(caption);
    captionLabel->setAlignment(Qt::AlignCenter);
    side->addWidget(captionLabel);
    layout->addLayout(side, 1, 1);
    if (extra)
        layout->addWidget(extra, 2, 0, 1, 2);
    // Only the grid column grows with the page.
    layout->setColumnStretch(0, 1);
    return page;
}

// Lifecycle.

void TfrmOptionsMain::FormCreate()
{
    // readSettings returns error text, which reportError shows only when it is not empty.
    reportError(m_ctx.settings.readSettings());
    m_options->optionsToControls();
    // Starts on the Subject tab.
    PageControl1->setCurrentIndex(0);
}

void TfrmOptionsMain::showEvent(QShowEvent *event)
{
    // What another program saved since is shown; from here on a check saves
    // only its counts: the rows and options shown are the user's until OK or
    // Cancel.
    if (!m_ctx.settings.isEditing())
        reportError(m_ctx.settings.synchronize());
    // Set on every show; hideEvent clears it, so each new opening synchronizes once.
    m_ctx.settings.setEditing(true);
    FormShow();
    DialogParts::centreOnScreen(this);
    QDialog::showEvent(event);
}

void TfrmOptionsMain::FormShow()
{
    // Run on every show, after any synchronize, so the known list, the option controls, the grid
    // headings and the counts reflect the current settings.
    m_knownPage->LoadMemoofKnownSpammers();
    m_options->cbSmallerClick();
    m_options->cbLargerClick();
    m_options->cbAsciiClick();
    m_options->cbValidClick();
    m_ctx.settings.SetGridHeadings();
    updateCounts();
}

void TfrmOptionsMain::btOKClick()
{
    runGuarded(m_ctx.messages, [this] {
        // A list being edited with a line that is no address keeps the
        // dialog open, before anything is written.
        if (m_knownPage->isEditing() && !m_knownPage->takeEdits())
            return;
        for (RuleGridView *grid : {gridSubject, gridHeader, gridFrom, gridExcept})
            RuleGridOps::DeleteDupsFromGrid(grid->table());
        // A save error is reported but the dialog still closes as accepted.
        reportError(m_ctx.settings.Savesettings());
        // The known list is stored after the settings.
        m_knownPage->storeChanges();
        updateCounts();
        // done() hides the dialog, which runs hideEvent and ends the editing state.
        done(QDialog::Accepted);
    });
}

void TfrmOptionsMain::btCancelClick()
{
    runGuarded(m_ctx.messages, [this] {
        // Rereading the saved settings replaces the edited values held in memory.
        reportError(m_ctx.settings.readSettings());
        // A known-list edit in progress is cancelled before its pending changes are dropped.
        if (m_knownPage->isEditing())
            m_knownPage->btCancelChangesClick();
        m_knownPage->dropChanges();
        done(QDialog::Rejected);
    });
}

void TfrmOptionsMain::reject()
{
    // Every QDialog::reject call, Escape included, takes the Cancel path.
    btCancelClick(); // Escape
}

void TfrmOptionsMain::closeEvent(QCloseEvent *event)
{
    // The close box keeps the edits in memory; the next save writes them.
    done(QDialog::Rejected);
    event->accept();
}

void TfrmOptionsMain::hideEvent(QHideEvent *event)
{
    // Runs on OK, Cancel and close alike, so the next show synchronizes again.
    m_ctx.settings.setEditing(false);
    QDialog::hideEvent(event);
}

void TfrmOptionsMain::btHelpClick()
{
    // With no help handler in the context the button does nothing.
    if (m_ctx.showHelp)
        m_ctx.showHelp(QStringLiteral("Spam_Settings"));
}

void TfrmOptionsMain::storeColumnWidths()
{
    // The counterpart of the restoreColumnWidths calls in the constructor, for the same four
    // grids.
    for (RuleGridView *grid : {gridSubject, gridHeader, gridFrom, gridExcept})
        grid->storeColumnWidths(m_ctx.store);
}

void TfrmOptionsMain::reportError(const QString &text)
{
    // Empty text means success.
    if (!text.isEmpty())
        m_ctx.messages.error(text);
}

void TfrmOptionsMain::updateCounts()
{
    // SpamSettings works out the counts from its state and the known list's line count; the known
    // count is shown by the known page, not by a label here.
    const SpamSettings::Counts counts = m_ctx.settings.updateCounts(m_knownPage->lineCount());
    lblSubjectCount->setText(QString::number(counts.subject));
    lblHeaderCount->setText(QString::number(counts.header));
    lblFromCount->setText(QString::number(counts.from));
    lblExceptCount->setText(QString::number(counts.except));
    m_knownPage->showCount(counts.known);
}

// The option pages and the known-spammer list do the work.

void TfrmOptionsMain::cbSmallerClick()
{
    m_options->cbSmallerClick();
}
void TfrmOptionsMain::cbLargerClick()
{
    m_options->cbLargerClick();
}
void TfrmOptionsMain::cbValidClick()
{
    m_options->cbValidClick();
}
void TfrmOptionsMain::cbAsciiClick()
{
    m_options->cbAsciiClick();
}
void TfrmOptionsMain::btClearClick()
{
    m_options->btClearClick();
}
void TfrmOptionsMain::btAsciiResetClick()
{
    m_options->btAsciiResetClick();
}
void TfrmOptionsMain::btAsciiClick()
{
    m_options->btAsciiClick();
}
void TfrmOptionsMain::btEditClick()
{
    m_knownPage->btEditClick();
}
void TfrmOptionsMain::btSaveChangesClick()
{
    m_knownPage->btSaveChangesClick();
}
void TfrmOptionsMain::btCancelChangesClick()
{
    m_knownPage->btCancelChangesClick();
}

// Rule commands.

void TfrmOptionsMain::insertRule(RuleGridView *grid)
{
    runGuarded(m_ctx.messages, [this, grid] {
        // Counts are refreshed after an insert; editRule below does not refresh them.
        RuleEditing::insertRule(grid, m_ctx.messages, m_ctx.accounts, this);
        updateCounts();
    });
}

void TfrmOptionsMain::editRule(RuleGridView *grid)
{
    runGuarded(m_ctx.messages,
               [this, grid] { RuleEditing::editRule(grid, m_ctx.messages, m_ctx.accounts, this); });
}

void TfrmOptionsMain::deleteRule(RuleGridView *grid)
{
    runGuarded(m_ctx.messages, [this, grid] {
        // Removes the grid's current rule; the rowsRemoved connection also refreshes the counts.
        RuleGridOps::deleteRule(grid->table(), grid->currentRule());
        updateCounts();
    });
}

void TfrmOptionsMain::moveRule(int delta)
{
    // sender() is the clicked arrow, so a call not made through a registered button finds no grid
    // and does nothing.
    RuleGridView *grid = m_gridOfButton.value(sender());
    if (!grid)
        return;
    const int row = grid->currentRule();
    // moveRule returns the rule's new row; when it equals the old one, as when a rule at the edge
    // cannot move further, the selection is left alone.
    const int moved = RuleGridOps::moveRule(grid->table(), row, delta);
    if (moved != row)
        grid->setCurrentRule(moved);
}

void TfrmOptionsMain::btUpSubjectClick()
{
    moveRule(-1);
}

void TfrmOptionsMain::btDownSubjectClick()
{
    moveRule(+1);
}

void TfrmOptionsMain::printGrid(RuleGridView *grid)
{
    runGuarded(m_ctx.messages, [this, grid] {
        // A high-resolution printer; with no chooser, or when the user cancels it, nothing is
        // printed.
        QPrinter printer(QPrinter::HighResolution);
        if (!m_choosePrinter || !m_choosePrinter(printer))
            return;
        // The title comes from the table's kind, and the printer is passed the current date and
        // time.
        GridPrinter::print(printer, grid->table(), RuleGridOps::printTitle(grid->table().kind()),
                           QDateTime::currentDateTime());
    });
}

void TfrmOptionsMain::importInto(RuleGridView *grid, const QString &title)
{
    runGuarded(m_ctx.messages, [this, grid, title] {
        {
            TfrmImportSpam dialog(this);
            // An empty title keeps the box's own heading.
            if (!title.isEmpty())
                dialog.setTitle(title);
            if (dialog.exec() == QDialog::Accepted) {
                // Only gridSubject imports subjects; any other grid imports exceptions.
                if (grid == gridSubject)
                    RuleMaker::importSubjects(grid->table(), dialog.lines());
                else
                    RuleMaker::importExceptions(grid->table(), dialog.lines());
            }
        }
        // Saved whichever way the box closed.
        reportError(m_ctx.settings.Savesettings());
        updateCounts();
    });
}

void TfrmOptionsMain::btAddSubjectClick()
{
    insertRule(gridSubject);
}
void TfrmOptionsMain::btEditSubjectClick()
{
    editRule(gridSubject);
}
void TfrmOptionsMain::btDelSubjectClick()
{
    deleteRule(gridSubject);
}
void TfrmOptionsMain::btAddHeaderClick()
{
    insertRule(gridHeader);
}
void TfrmOptionsMain::btEditHeaderClick()
{
    editRule(gridHeader);
}
void TfrmOptionsMain::btDeleteHeaderClick()
{
    deleteRule(gridHeader);
}
void TfrmOptionsMain::btAddFromClick()
{
    insertRule(gridFrom);
}
void TfrmOptionsMain::btEditFromClick()
{
    editRule(gridFrom);
}
void TfrmOptionsMain::btDelFromClick()
{
    deleteRule(gridFrom);
}
void TfrmOptionsMain::btAddExceptClick()
{
    insertRule(gridExcept);
}
void TfrmOptionsMain::btEditExceptClick()
{
    editRule(gridExcept);
}
void TfrmOptionsMain::btDelExceptClick()
{
    deleteRule(gridExcept);
}
void TfrmOptionsMain::btPrintSubjectClick()
{
    printGrid(gridSubject);
}
void TfrmOptionsMain::btPrintHeaderClick()
{
    printGrid(gridHeader);
}
void TfrmOptionsMain::btPrintFromClick()
{
    printGrid(gridFrom);
}
void TfrmOptionsMain::btPrintExceptClick()
{
    printGrid(gridExcept);
}
void TfrmOptionsMain::btImportClick()
{
    // No title, so the box keeps its own heading.
    importInto(gridSubject, {});
}
void TfrmOptionsMain::btImportExceptionsClick()
{
    importInto(gridExcept, QStringLiteral("Import e-mail addresses"));
}
