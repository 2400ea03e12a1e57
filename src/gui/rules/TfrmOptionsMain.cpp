#include "TfrmOptionsMain.h"

#include "DialogParts.h"
#include "GridPrinter.h"
#include "RuleGridView.h"
#include "RulePictures.h"
#include "TfrmAlwaysAccept.h"
#include "TfrmAscii.h"
#include "TfrmHeaders.h"
#include "TfrmImportSpam.h"
#include "TfrmOptionsFROM.h"
#include "TfrmOptionsSubject.h"
#include "classify/KnownSpammerList.h"
#include "classify/RuleForms.h"
#include "classify/RuleGridOps.h"
#include "classify/RuleMaker.h"
#include "classify/SpamSettings.h"
#include "classify/TextFile.h"
#include "core/Messages.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStringDecoder>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

using namespace RuleForms;

namespace {

const QString Note = QStringLiteral("Note: Only messages with a check mark will be deleted.");

QLabel *counterLabel(const QString &name)
{
    auto *label = new QLabel(QStringLiteral("0"));
    label->setObjectName(name);
    label->setFrameStyle(QFrame::Panel | QFrame::Raised);
    label->setMinimumWidth(60);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLabel *countLabel(const QString &name)
{
    auto *label = new QLabel(QStringLiteral("0"));
    label->setObjectName(name);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 4);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QCheckBox *checkBox(const QString &name, const QString &caption)
{
    auto *box = new QCheckBox(caption);
    box->setObjectName(name);
    return box;
}

} // namespace

TfrmOptionsMain::TfrmOptionsMain(const Context &context, QWidget *parent) : QDialog(parent), m_ctx(context)
{
    setObjectName(QStringLiteral("TfrmOptionsMain"));
    setWindowTitle(QStringLiteral("Spam Settings"));
    setProperty("helpTopic", QStringLiteral("Spam_Settings"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                   Qt::WindowTitleHint);
    m_choosePrinter = [this](QPrinter &printer) {
        QPrintDialog dialog(&printer, this);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
        return dialog.exec() == QDialog::Accepted;
    };

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *picture = new QLabel;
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
    gridSubject = new RuleGridView(s.gridSubject());
    gridSubject->setObjectName(QStringLiteral("gridSubject"));
    gridHeader = new RuleGridView(s.gridHeader());
    gridHeader->setObjectName(QStringLiteral("gridHeader"));
    gridFrom = new RuleGridView(s.gridFrom());
    gridFrom->setObjectName(QStringLiteral("gridFrom"));
    gridExcept = new RuleGridView(s.gridExcept());
    gridExcept->setObjectName(QStringLiteral("gridExcept"));
    lblSubjectCount = countLabel(QStringLiteral("lblSubjectCount"));
    lblHeaderCount = countLabel(QStringLiteral("lblHeaderCount"));
    lblFromCount = countLabel(QStringLiteral("lblFromCount"));
    lblExceptCount = countLabel(QStringLiteral("lblExceptCount"));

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
    PageControl1->addTab(makeSizePage(), QStringLiteral("Size"));
    cbWhite =
        checkBox(QStringLiteral("cbWhite"),
                 QStringLiteral("Only accept e-mail from senders on the White List (very restrictive)"));
    PageControl1->addTab(makeRulePage(gridExcept,
                                      QStringLiteral("List of friends and friendly sources of e-mail"),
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
                                      QStringLiteral("btUpException"), QStringLiteral("btDownException"),
                                      lblExceptCount, QStringLiteral("Exceptions"), cbWhite),
                         QStringLiteral("White List"));
    PageControl1->addTab(makeBlackListPage(), QStringLiteral("BlackList"));
    PageControl1->addTab(makeValidPage(), QStringLiteral("Valid Domains"));
    PageControl1->addTab(makeAsciiPage(), QStringLiteral("Non-English"));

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

    for (RuleGridView *grid : {gridSubject, gridHeader, gridFrom, gridExcept}) {
        grid->restoreColumnWidths(m_ctx.store);
        connect(grid, &RuleGridView::deleteRequested, this, [this, grid] { deleteRule(grid); });
        connect(grid, &RuleGridView::editRequested, this, [this, grid] { editRule(grid); });
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(&grid->table(), signal, this, &TfrmOptionsMain::updateCounts);
        connect(&grid->table(), &QAbstractItemModel::modelReset, this, &TfrmOptionsMain::updateCounts);
    }
    connect(&m_ctx.settings, &SpamSettings::optionsChanged, this, &TfrmOptionsMain::optionsToControls);
    for (QCheckBox *box : {cbWhite, cbSmaller, cbLarger, cbKnownSpammers, cbValid, cbAscii})
        connect(box, &QCheckBox::toggled, this, &TfrmOptionsMain::controlsToOptions);
    for (QRadioButton *rb : {rbSmallerCheck, rbLargerCheck, rbCheck, rbAsciiQuestion})
        connect(rb, &QRadioButton::toggled, this, &TfrmOptionsMain::controlsToOptions);
    for (QSpinBox *spin : {nSmaller, nLarger})
        connect(spin, &QSpinBox::valueChanged, this, &TfrmOptionsMain::controlsToOptions);
    connect(cbSmaller, &QCheckBox::toggled, this, &TfrmOptionsMain::cbSmallerClick);
    connect(cbLarger, &QCheckBox::toggled, this, &TfrmOptionsMain::cbLargerClick);
    connect(cbValid, &QCheckBox::toggled, this, &TfrmOptionsMain::cbValidClick);
    connect(cbAscii, &QCheckBox::toggled, this, &TfrmOptionsMain::cbAsciiClick);

    FormCreate();
    setFixedSize(sizeHint().expandedTo(QSize(605, 431)));
}

QPushButton *TfrmOptionsMain::button(const QString &name, const QString &caption,
                                     void (TfrmOptionsMain::*slot)())
{
    auto *b = new QPushButton(caption);
    b->setObjectName(name);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, slot);
    return b;
}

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
    layout->setColumnStretch(0, 1);
    return page;
}

QWidget *TfrmOptionsMain::makeSizePage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(DialogParts::note(QStringLiteral(
        "Note: Only messages with a check mark will be deleted.  The question mark is to notify you of "
        "a potential spam message to delete.")));
    auto limitPanel = [&](const QString &which, const QString &caption, int maximum, int step,
                          QCheckBox *&box, QSpinBox *&number, QRadioButton *&check, QRadioButton *&question) {
        auto *panel = new QGroupBox;
        auto *grid = new QGridLayout(panel);
        box = checkBox(QStringLiteral("cb") + which, caption);
        number = new QSpinBox;
        number->setObjectName(QStringLiteral("n") + which);
        number->setRange(0, maximum);
        number->setSingleStep(step);
        number->setWrapping(true);
        number->setAccelerated(true);
        number->setMinimumWidth(110);
        check = DialogParts::markButton(QStringLiteral("rb") + which + QStringLiteral("Check"),
                                        QStringLiteral("check mark"), 0);
        question = DialogParts::markButton(QStringLiteral("rb") + which + QStringLiteral("Question"),
                                           QStringLiteral("question"), 1);
        grid->addWidget(box, 0, 0);
        grid->addWidget(number, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("bytes, ")), 0, 2);
        grid->addWidget(new QLabel(QStringLiteral("then mark the message with a")), 1, 0);
        grid->addWidget(check, 1, 1);
        grid->addWidget(question, 1, 2);
        grid->setColumnStretch(3, 1);
        layout->addWidget(panel);
    };
    limitPanel(QStringLiteral("Smaller"), QStringLiteral("If the message size is smaller than"), 100000, 1,
               cbSmaller, nSmaller, rbSmallerCheck, rbSmallerQuestion);
    limitPanel(QStringLiteral("Larger"), QStringLiteral("If the message size is larger than"), 99999999, 100,
               cbLarger, nLarger, rbLargerCheck, rbLargerQuestion);
    layout->addStretch();
    return page;
}

QWidget *TfrmOptionsMain::makeBlackListPage()
{
    auto *page = new QWidget;
    auto *layout = new QGridLayout(page);
    layout->addWidget(
        DialogParts::note(QStringLiteral(
            "This is an editable list of the e-mail addresses and domain names of known spammers "
            "collected from various public sources on the internet.   You may add or delete from this "
            "list.")),
        0, 0);
    auto *known = new QHBoxLayout;
    cbKnownSpammers =
        checkBox(QStringLiteral("cbKnownSpammers"),
                 QStringLiteral("Compare e-mail with this list of known spammers. Will be marked with :"));
    known->addWidget(cbKnownSpammers);
    auto *mark = new QLabel;
    mark->setPixmap(RulePictures::icon(2).pixmap(16, 16));
    known->addWidget(mark);
    known->addStretch();
    layout->addLayout(known, 1, 0);
    memo1 = new QTextEdit;
    memo1->setAcceptRichText(false);
    memo1->setObjectName(QStringLiteral("memo1"));
    memo1->setReadOnly(true);
    memo1->setLineWrapMode(QTextEdit::FixedColumnWidth);
    memo1->setLineWrapColumnOrWidth(80);
    memo1->setBackgroundRole(QPalette::Button);
    layout->addWidget(memo1, 2, 0);
    pnlSorting = new QLabel(memo1);
    pnlSorting->setObjectName(QStringLiteral("pnlSorting"));
    QFont bold = pnlSorting->font();
    bold.setBold(true);
    pnlSorting->setFont(bold);
    pnlSorting->setAlignment(Qt::AlignCenter);
    pnlSorting->setAutoFillBackground(true);
    pnlSorting->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnlSorting->setGeometry(20, 40, 360, 40);
    pnlSorting->hide();
    auto *side = new QVBoxLayout;
    btEdit = button(QStringLiteral("btEdit"), QStringLiteral("&Edit"), &TfrmOptionsMain::btEditClick);
    btSaveChanges = button(QStringLiteral("btSaveChanges"), QStringLiteral("&Save"),
                           &TfrmOptionsMain::btSaveChangesClick);
    btCancelChanges = button(QStringLiteral("btCancelChanges"), QStringLiteral("Cancel"),
                             &TfrmOptionsMain::btCancelChangesClick);
    btSaveChanges->setEnabled(false);
    btCancelChanges->setEnabled(false);
    side->addWidget(btEdit);
    side->addWidget(btSaveChanges);
    side->addWidget(btCancelChanges);
    side->addStretch();
    lblSpamCount = countLabel(QStringLiteral("lblSpamCount"));
    side->addWidget(lblSpamCount);
    auto *caption = new QLabel(QStringLiteral("Spammers"));
    caption->setAlignment(Qt::AlignCenter);
    side->addWidget(caption);
    layout->addLayout(side, 0, 1, 3, 1);
    layout->setRowStretch(2, 1);
    return page;
}

QWidget *TfrmOptionsMain::makeValidPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(DialogParts::note(QStringLiteral(
        "Vexilo can check the \"reply-to\" field for valid domain names.  Often invalid domain names "
        "are good indicators that the e-mail is indeed junk.")));
    layout->addWidget(DialogParts::note(
        QStringLiteral("The domain name is the part of the e-mail address after the @ sign: in the address "
                       "john@example.com the domain is example.com.")));
    auto *slow = new QLabel(QStringLiteral("Note: This operation can be quite slow!"));
    QFont font = slow->font();
    font.setBold(true);
    font.setItalic(true);
    slow->setFont(font);
    layout->addWidget(slow);
    cbValid = checkBox(QStringLiteral("cbValid"),
                       QStringLiteral("Check for valid domain names within the senders e-mail address?"));
    layout->addWidget(cbValid);
    pnlValid = new QGroupBox;
    pnlValid->setObjectName(QStringLiteral("pnlValid"));
    auto *grid = new QGridLayout(pnlValid);
    grid->addWidget(
        new QLabel(QStringLiteral("If the domain name is invalid or unknown mark the message with:")), 0, 0,
        1, 3);
    rbCheck = DialogParts::markButton(QStringLiteral("rbCheck"), QStringLiteral("&check mark"), 0);
    rbQuestion = DialogParts::markButton(QStringLiteral("rbQuestion"), QStringLiteral("&question mark"), 1);
    grid->addWidget(rbCheck, 1, 0);
    grid->addWidget(rbQuestion, 1, 1);
    grid->addWidget(new QLabel(Note), 2, 0, 1, 3);
    edUnknown = counterLabel(QStringLiteral("edUnknown"));
    grid->addWidget(edUnknown, 3, 0);
    grid->addWidget(new QLabel(QStringLiteral("unknown domains have been detected")), 3, 1);
    grid->addWidget(
        button(QStringLiteral("btClear"), QStringLiteral("Reset counter"), &TfrmOptionsMain::btClearClick), 3,
        2);
    layout->addWidget(pnlValid);
    layout->addStretch();
    return page;
}

QWidget *TfrmOptionsMain::makeAsciiPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(DialogParts::note(QStringLiteral(
        "Typically messages which include a majority of non-English language characters in the "
        "subject or sender fields will be spam.  Vexilo can identify these messages as spam.")));
    // The example is eight bytes of an Asian text as a Western code page shows them.
    QStringDecoder western("windows-1252");
    const QString example = western(QByteArray("\xD4\xDA\xB4\xCB\xB5\xC8\xC4\xE3"));
    layout->addWidget(DialogParts::note(
        QStringLiteral("These messages include the Asian character sets.  Example: ") + example));
    cbAscii =
        checkBox(QStringLiteral("cbAscii"),
                 QStringLiteral("Check for non-English characters within the subject and sender fields?"));
    layout->addWidget(cbAscii);
    pnlAscii = new QGroupBox;
    pnlAscii->setObjectName(QStringLiteral("pnlAscii"));
    auto *grid = new QGridLayout(pnlAscii);
    grid->addWidget(new QLabel(QStringLiteral("If NON-ENGLISH characters are found, mark the message with:")),
                    0, 0, 1, 3);
    rbAsciiCheck = DialogParts::markButton(QStringLiteral("rbAsciiCheck"), QStringLiteral("&check mark"), 0);
    rbAsciiQuestion =
        DialogParts::markButton(QStringLiteral("rbAsciiQuestion"), QStringLiteral("&question mark"), 1);
    grid->addWidget(rbAsciiCheck, 1, 0);
    grid->addWidget(rbAsciiQuestion, 1, 1);
    grid->addWidget(new QLabel(Note), 2, 0, 1, 3);
    edAscii = counterLabel(QStringLiteral("edAscii"));
    grid->addWidget(edAscii, 3, 0);
    grid->addWidget(new QLabel(QStringLiteral("messages with non-English characters detected")), 3, 1);
    grid->addWidget(button(QStringLiteral("btAsciiReset"), QStringLiteral("Reset counter"),
                           &TfrmOptionsMain::btAsciiResetClick),
                    3, 2);
    grid->addWidget(
        button(QStringLiteral("btAscii"), QStringLiteral("Set sensitivity"), &TfrmOptionsMain::btAsciiClick),
        4, 2);
    layout->addWidget(pnlAscii);
    layout->addStretch();
    return page;
}

// Lifecycle.

void TfrmOptionsMain::FormCreate()
{
    reportError(m_ctx.settings.readSettings());
    optionsToControls();
    PageControl1->setCurrentIndex(0);
}

void TfrmOptionsMain::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TfrmOptionsMain::FormShow()
{
    LoadMemoofKnownSpammers();
    cbSmallerClick();
    cbLargerClick();
    cbAsciiClick();
    cbValidClick();
    m_ctx.settings.SetGridHeadings();
    updateCounts();
}

void TfrmOptionsMain::btOKClick()
{
    runGuarded(m_ctx.messages, [this] {
        for (RuleGridView *grid : {gridSubject, gridHeader, gridFrom, gridExcept})
            RuleGridOps::DeleteDupsFromGrid(grid->table());
        reportError(m_ctx.settings.Savesettings());
        if (btSaveChanges->isEnabled())
            btSaveChangesClick();
        updateCounts();
        done(QDialog::Accepted);
    });
}

void TfrmOptionsMain::btCancelClick()
{
    runGuarded(m_ctx.messages, [this] {
        reportError(m_ctx.settings.readSettings());
        if (btCancelChanges->isEnabled())
            btCancelChangesClick();
        done(QDialog::Rejected);
    });
}

void TfrmOptionsMain::reject()
{
    btCancelClick(); // Escape
}

void TfrmOptionsMain::closeEvent(QCloseEvent *event)
{
    // The close box keeps the edits in memory; the next save writes them.
    done(QDialog::Rejected);
    event->accept();
}

void TfrmOptionsMain::btHelpClick()
{
    if (m_ctx.showHelp)
        m_ctx.showHelp(QStringLiteral("Spam_Settings"));
}

void TfrmOptionsMain::storeColumnWidths()
{
    for (RuleGridView *grid : {gridSubject, gridHeader, gridFrom, gridExcept})
        grid->storeColumnWidths(m_ctx.store);
}

void TfrmOptionsMain::reportError(const QString &text)
{
    if (!text.isEmpty())
        m_ctx.messages.error(text);
}

void TfrmOptionsMain::updateCounts()
{
    const QString text = memo1->toPlainText();
    const SpamSettings::Counts counts = m_ctx.settings.updateCounts(text.isEmpty() ? 0 : memo1->document()->blockCount());
    lblSubjectCount->setText(QString::number(counts.subject));
    lblHeaderCount->setText(QString::number(counts.header));
    lblFromCount->setText(QString::number(counts.from));
    lblExceptCount->setText(QString::number(counts.except));
    lblSpamCount->setText(QString::number(counts.known));
}

// Options.

void TfrmOptionsMain::optionsToControls()
{
    const TSpamOptions &o = m_ctx.settings.options();
    m_updating = true;
    cbSmaller->setChecked(o.smallerOn);
    nSmaller->setValue(o.smallerNum);
    (o.smallerCheck ? rbSmallerCheck : rbSmallerQuestion)->setChecked(true);
    cbLarger->setChecked(o.largerOn);
    nLarger->setValue(o.largerNum);
    (o.largerCheck ? rbLargerCheck : rbLargerQuestion)->setChecked(true);
    cbKnownSpammers->setChecked(o.knownMonitor);
    cbValid->setChecked(o.validDomains);
    (o.unknownCheck ? rbCheck : rbQuestion)->setChecked(true);
    edUnknown->setText(o.unknownCount);
    cbAscii->setChecked(o.asciiMonitor);
    (o.asciiQuestion ? rbAsciiQuestion : rbAsciiCheck)->setChecked(true);
    edAscii->setText(o.asciiCount);
    cbWhite->setChecked(o.whiteOnly);
    m_updating = false;
    cbValidClick();
}

void TfrmOptionsMain::controlsToOptions()
{
    if (m_updating)
        return;
    TSpamOptions o = m_ctx.settings.options();
    o.smallerOn = cbSmaller->isChecked();
    o.smallerNum = nSmaller->value();
    o.smallerCheck = rbSmallerCheck->isChecked();
    o.largerOn = cbLarger->isChecked();
    o.largerNum = nLarger->value();
    o.largerCheck = rbLargerCheck->isChecked();
    o.knownMonitor = cbKnownSpammers->isChecked();
    o.validDomains = cbValid->isChecked();
    o.unknownCheck = rbCheck->isChecked();
    o.asciiMonitor = cbAscii->isChecked();
    o.asciiQuestion = rbAsciiQuestion->isChecked();
    o.whiteOnly = cbWhite->isChecked();
    m_ctx.settings.setOptions(o);
}

void TfrmOptionsMain::cbSmallerClick()
{
    for (QWidget *w : std::initializer_list<QWidget *>{nSmaller, rbSmallerCheck, rbSmallerQuestion})
        w->setEnabled(cbSmaller->isChecked());
}

void TfrmOptionsMain::cbLargerClick()
{
    for (QWidget *w : std::initializer_list<QWidget *>{nLarger, rbLargerCheck, rbLargerQuestion})
        w->setEnabled(cbLarger->isChecked());
}

void TfrmOptionsMain::cbValidClick()
{
    pnlValid->setVisible(cbValid->isChecked());
}

void TfrmOptionsMain::cbAsciiClick()
{
    pnlAscii->setVisible(cbAscii->isChecked());
}

void TfrmOptionsMain::btClearClick()
{
    runGuarded(m_ctx.messages, [this] {
        if (!m_ctx.messages.confirm(QStringLiteral("Really clear out unknown count?")))
            return;
        TSpamOptions o = m_ctx.settings.options();
        o.unknownCount = QStringLiteral("0");
        m_ctx.settings.setOptions(o);
    });
}

void TfrmOptionsMain::btAsciiResetClick()
{
    runGuarded(m_ctx.messages, [this] {
        if (!m_ctx.messages.confirm(QStringLiteral("Really clear out Non-English count?")))
            return;
        TSpamOptions o = m_ctx.settings.options();
        o.asciiCount = QStringLiteral("0");
        m_ctx.settings.setOptions(o);
    });
}

void TfrmOptionsMain::btAsciiClick()
{
    runGuarded(m_ctx.messages, [this] {
        TfrmAscii dialog(m_ctx.settings.filePath(TSpamOptions::fileName()), m_ctx.messages, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        TSpamOptions o = m_ctx.settings.options();
        o.asciiRange = dialog.range();
        m_ctx.settings.setOptions(o);
    });
}

// The known-spammer list.

void TfrmOptionsMain::LoadMemoofKnownSpammers()
{
    const QString path = m_ctx.settings.filePath(KnownSpammerList::fileName());
    QStringList lines;
    const bool present = TextFile::readLines(path, lines) == TextFile::ReadStatus::Ok;
    memo1->setPlainText(present ? lines.join(QLatin1Char('\n')) : QString());
    for (QPushButton *b : {btEdit, btSaveChanges, btCancelChanges})
        b->setVisible(present);
    pnlSorting->setText(present ? QString()
                                : QStringLiteral("Could not locate the known spammer blacklist!"));
    pnlSorting->setVisible(!present);
}

void TfrmOptionsMain::setKnownEditMode(bool on)
{
    memo1->setReadOnly(!on);
    memo1->setBackgroundRole(on ? QPalette::Base : QPalette::Button);
    memo1->viewport()->setBackgroundRole(on ? QPalette::Base : QPalette::Button);
    btSaveChanges->setEnabled(on);
    btCancelChanges->setEnabled(on);
    if (on)
        memo1->setFocus();
}

void TfrmOptionsMain::btEditClick()
{
    setKnownEditMode(true);
}

void TfrmOptionsMain::btCancelChangesClick()
{
    runGuarded(m_ctx.messages, [this] {
        setKnownEditMode(false);
        LoadMemoofKnownSpammers();
        updateCounts();
    });
}

void TfrmOptionsMain::btSaveChangesClick()
{
    runGuarded(m_ctx.messages, [this] {
        pnlSorting->setText(QStringLiteral("Re-building list ... stand by"));
        pnlSorting->show();
        pnlSorting->repaint();
        setKnownEditMode(false);
        const QString path = m_ctx.settings.filePath(KnownSpammerList::fileName());
        m_ctx.known.rebuildFromLines(memo1->toPlainText().split(QLatin1Char('\n')));
        if (!m_ctx.known.saveIfPresent(path))
            reportError(QStringLiteral("Cannot Create ") + path);
        const int top = memo1->verticalScrollBar()->value();
        LoadMemoofKnownSpammers();
        memo1->verticalScrollBar()->setValue(top);
        updateCounts();
    });
}

// Rule commands.

void TfrmOptionsMain::insertRule(RuleGridView *grid)
{
    runGuarded(m_ctx.messages, [this, grid] {
        TRuleTable &table = grid->table();
        int row = 0;
        switch (table.kind()) {
        case TRuleTable::Subject: {
            TfrmOptionsSubject editor(m_ctx.messages, this);
            editor.setRule(SubjectRule{});
            if (editor.exec() == QDialog::Accepted) {
                row = RuleGridOps::rowForNewRule(table, grid->currentRule());
                writeSubject(table, row, editor.rule());
            }
            break;
        }
        case TRuleTable::From: {
            TfrmOptionsFROM editor(m_ctx.messages, this);
            editor.setRule(SenderRule{});
            editor.setCountryButtonVisible(true);
            if (editor.exec() == QDialog::Accepted) {
                row = RuleGridOps::rowForNewRule(table, grid->currentRule());
                writeSender(table, row, editor.rule());
            }
            break;
        }
        case TRuleTable::Header: {
            TfrmHeaders editor(m_ctx.messages, m_ctx.accounts, this);
            HeaderRule preset;
            preset.header = headerSuggestions().first();
            editor.setRule(preset);
            editor.setCountryButtonVisible(true);
            if (editor.exec() == QDialog::Accepted) {
                row = RuleGridOps::rowForNewRule(table, grid->currentRule());
                HeaderRule rule = editor.rule();
                writeHeader(table, row, rule);
            }
            break;
        }
        case TRuleTable::Except: {
            TfrmAlwaysAccept editor(m_ctx.messages, this);
            editor.setRule(ExceptRule{});
            if (editor.exec() == QDialog::Accepted) {
                row = RuleGridOps::rowForNewRule(table, grid->currentRule());
                writeExcept(table, row, editor.rule());
            }
            break;
        }
        }
        if (row > 0)
            grid->setCurrentRule(row);
        updateCounts();
    });
}

void TfrmOptionsMain::editRule(RuleGridView *grid)
{
    runGuarded(m_ctx.messages, [this, grid] {
        TRuleTable &table = grid->table();
        const int row = grid->currentRule();
        if (row < 1 || table.cell(row, 1).isEmpty()) {
            const QString text = QStringLiteral("Error: nothing selected to edit");
            if (table.kind() == TRuleTable::From)
                m_ctx.messages.information(text);
            else
                m_ctx.messages.error(text);
            return;
        }
        switch (table.kind()) {
        case TRuleTable::Subject: {
            TfrmOptionsSubject editor(m_ctx.messages, this);
            SubjectRule rule = editor.rule();
            readSubject(table, row, rule);
            editor.setRule(rule);
            if (editor.exec() == QDialog::Accepted)
                writeSubject(table, row, editor.rule());
            break;
        }
        case TRuleTable::From: {
            TfrmOptionsFROM editor(m_ctx.messages, this);
            editor.setCountryButtonVisible(false);
            SenderRule rule = editor.rule();
            readSender(table, row, rule);
            editor.setRule(rule);
            if (editor.exec() == QDialog::Accepted)
                writeSender(table, row, editor.rule());
            break;
        }
        case TRuleTable::Header: {
            TfrmHeaders editor(m_ctx.messages, m_ctx.accounts, this);
            editor.setCountryButtonVisible(false);
            HeaderRule rule = editor.rule();
            readHeader(table, row, rule);
            editor.setRule(rule);
            if (editor.exec() == QDialog::Accepted) {
                rule = editor.rule();
                writeHeader(table, row, rule);
            }
            break;
        }
        case TRuleTable::Except: {
            TfrmAlwaysAccept editor(m_ctx.messages, this);
            ExceptRule rule = editor.rule();
            readExcept(table, row, rule);
            editor.setRule(rule);
            if (editor.exec() == QDialog::Accepted)
                writeExcept(table, row, editor.rule());
            break;
        }
        }
    });
}

void TfrmOptionsMain::deleteRule(RuleGridView *grid)
{
    runGuarded(m_ctx.messages, [this, grid] {
        RuleGridOps::deleteRule(grid->table(), grid->currentRule());
        updateCounts();
    });
}

void TfrmOptionsMain::moveRule(int delta)
{
    RuleGridView *grid = m_gridOfButton.value(sender());
    if (!grid)
        return;
    const int row = grid->currentRule();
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
        QPrinter printer(QPrinter::HighResolution);
        if (!m_choosePrinter || !m_choosePrinter(printer))
            return;
        GridPrinter::print(printer, grid->table(), RuleGridOps::printTitle(grid->table().kind()),
                           QDateTime::currentDateTime());
    });
}

void TfrmOptionsMain::importInto(RuleGridView *grid, const QString &title)
{
    runGuarded(m_ctx.messages, [this, grid, title] {
        {
            TfrmImportSpam dialog(this);
            if (!title.isEmpty())
                dialog.setTitle(title);
            if (dialog.exec() == QDialog::Accepted) {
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
    importInto(gridSubject, {});
}
void TfrmOptionsMain::btImportExceptionsClick()
{
    importInto(gridExcept, QStringLiteral("Import e-mail addresses"));
}
