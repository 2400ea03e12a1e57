/*
 * Builds the white-list rule editor and converts between its controls and an ExceptRule. Three
 * exclusive kinds (address, domain, header line) each have their own editors, and EsLabel1Click
 * shows only the checked kind's editors and focuses its edit. It runs after construction, on every
 * show, at the end of setRule, and whenever a kind or the title is clicked. The chosen picture is
 * kept in m_picture within 3 to 14 and maps to grid column picture minus 3: fillUpGrid pushes it
 * into the grid and the currentCellChanged handler reads it back. OK builds a rule, checks it with
 * validateExcept and accepts only when no message comes back.
 */
#include "TfrmAlwaysAccept.h"

#include "DialogParts.h"
#include "RulePictures.h"
#include "core/Messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace RuleForms;

namespace {

// Number of picture cells; with the offset of 3 used below they cover pictures 3 to 14.
constexpr int PictureCells = 12;

QRadioButton *kindButton(const char *name, const QString &caption)
{
    auto *button = new QRadioButton(caption);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

QLineEdit *lineEdit(const char *name)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

} // namespace

TfrmAlwaysAccept::TfrmAlwaysAccept(Messages &messages, QWidget *parent)
    : QDialog(parent), m_messages(messages)
{
    setObjectName(QStringLiteral("TfrmAlwaysAccept"));
    setWindowTitle(QStringLiteral("Accept e-mail from"));
    setProperty("helpTopic", QStringLiteral("Rule_Editors"));
    auto *layout = new QVBoxLayout(this);
    auto *title =
        DialogParts::titleLabel(QStringLiteral("Always accept e-mail when:"), QStringLiteral("EsLabel1"));
    layout->addWidget(title);

    auto *grid = new QGridLayout;
    rbEmail = kindButton("rbEmail", QStringLiteral("The explicit e-mail address is:"));
    rbDomain = kindButton("rbDomain", QStringLiteral("The domain name is:"));
    rbSubject = kindButton("rbSubject", QStringLiteral("When the"));
    edEmail = lineEdit("edEmail");
    edDomain = lineEdit("edDomain");
    edSubject = lineEdit("edSubject");
    lblEmailHint = new QLabel(QStringLiteral("Type in an e-mail address (friend@example.com)"));
    lblDomainHint = new QLabel(QStringLiteral("The domain is the part after the '@' symbol"));
    grid->addWidget(rbEmail, 0, 0);
    grid->addWidget(edEmail, 0, 1, 1, 3);
    grid->addWidget(lblEmailHint, 1, 1, 1, 3);
    grid->addWidget(rbDomain, 2, 0);
    grid->addWidget(edDomain, 2, 1, 1, 3);
    grid->addWidget(lblDomainHint, 3, 1, 1, 3);
    grid->addWidget(rbSubject, 4, 0);
    // cbLine is absent from the visibility rule and the keep-place list, so it stays visible
    // whichever kind is checked.
    cbLine = DialogParts::comboList(QStringLiteral("cbLine"), exceptLines());
    grid->addWidget(cbLine, 4, 1);
    QStringList shown;
    for (const Operator &op : headerOperators())
        shown << op.shown;
    cbWhat = DialogParts::comboList(QStringLiteral("cbWhat"), shown);
    cbWhat->setProperty("helpContext", 2001);
    grid->addWidget(cbWhat, 4, 2);
    // Wide enough to read a subject text beside the two lists.
    edSubject->setMinimumWidth(edSubject->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 24);
    grid->addWidget(edSubject, 4, 3);
    cbCase = new QCheckBox(QStringLiteral("&Check if case matters (upper/lower)"));
    cbCase->setObjectName(QStringLiteral("cbCase"));
    cbCase->setProperty("helpContext", 2002);
    grid->addWidget(cbCase, 5, 2, 1, 2);
    grid->setColumnStretch(3, 1);
    layout->addLayout(grid);
    rbEmail->setChecked(true);
    // These seven are exactly the controls EsLabel1Click shows and hides.
    DialogParts::keepPlaceWhenHidden(
        {edEmail, lblEmailHint, edDomain, lblDomainHint, cbWhat, edSubject, cbCase});

    layout->addWidget(DialogParts::note(QStringLiteral(
        "Select an image to easily associate an incoming e-mail from a friend or mailing list.")));
    gridPictures = new QTableWidget(1, PictureCells);
    gridPictures->setObjectName(QStringLiteral("gridPictures"));
    gridPictures->horizontalHeader()->hide();
    gridPictures->verticalHeader()->hide();
    // The style's smallest section would be wider than a cell.
    gridPictures->horizontalHeader()->setMinimumSectionSize(22);
    gridPictures->verticalHeader()->setMinimumSectionSize(21);
    gridPictures->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    gridPictures->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    gridPictures->horizontalHeader()->setDefaultSectionSize(22);
    gridPictures->verticalHeader()->setDefaultSectionSize(21);
    gridPictures->setIconSize(QSize(16, 16));
    gridPictures->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridPictures->setSelectionMode(QAbstractItemView::SingleSelection);
    gridPictures->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gridPictures->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The size fits the cells exactly: 12 × 22 = 264 pixels plus the frame on each side, by one
    // 21-pixel row plus the frame. That is why both scroll bars can stay off.
    gridPictures->setFixedSize(PictureCells * 22 + 2 * gridPictures->frameWidth(),
                               21 + 2 * gridPictures->frameWidth());
    for (int c = 0; c < PictureCells; ++c) {
        auto *item = new QTableWidgetItem;
        // Column c shows picture c + 3, so column 0 is picture 3 and column 11 is picture 14.
        item->setIcon(RulePictures::icon(c + 3));
        gridPictures->setItem(0, c, item);
    }
    // The column is -1 when no cell is current; m_picture then keeps its last value instead of
    // becoming 2.
    connect(gridPictures, &QTableWidget::currentCellChanged, this,
            [this](int, int column) { m_picture = column >= 0 ? 3 + column : m_picture; });
    layout->addWidget(gridPictures);

    layout->addLayout(DialogParts::okCancelRow(this, [this] { btOKClick(); }));
    // clicked is emitted only on user action, not by setChecked, so setRule calls EsLabel1Click
    // itself.
    for (QRadioButton *button : {rbEmail, rbDomain, rbSubject})
        connect(button, &QRadioButton::clicked, this, &TfrmAlwaysAccept::EsLabel1Click);
    title->installEventFilter(this);
    // Syncs the grid to the default picture 3 and the view to the checked address kind before the
    // first show.
    fillUpGrid();
    EsLabel1Click();
}

void TfrmAlwaysAccept::fillUpGrid()
{
    // Clamps before mapping to a column: picture 20 selects column 11 (picture 14), and picture 0
    // selects column 0 (picture 3).
    gridPictures->setCurrentCell(0, qBound(3, m_picture, 14) - 3);
}

int TfrmAlwaysAccept::picture() const
{
    return m_picture;
}

void TfrmAlwaysAccept::EsLabel1Click()
{
    const bool email = rbEmail->isChecked(), domain = rbDomain->isChecked(), line = rbSubject->isChecked();
    edEmail->setVisible(email);
    lblEmailHint->setVisible(email);
    edDomain->setVisible(domain);
    lblDomainHint->setVisible(domain);
    cbWhat->setVisible(line);
    edSubject->setVisible(line);
    cbCase->setVisible(line);
    (email ? edEmail : (domain ? edDomain : edSubject))->setFocus();
}

bool TfrmAlwaysAccept::eventFilter(QObject *watched, QEvent *event)
{
    // A click on the title applies the visibility rule, as a click on a kind does.
    if (watched->objectName() == u"EsLabel1" && event->type() == QEvent::MouseButtonRelease)
        EsLabel1Click();
    return QDialog::eventFilter(watched, event);
}

// Re-applies the picture and visibility each time the dialog appears, so a reused dialog matches
// its current state.
void TfrmAlwaysAccept::showEvent(QShowEvent *event)
{
    fillUpGrid();
    EsLabel1Click();
    QDialog::showEvent(event);
}

// All three texts are copied whatever the kind, so switching kind and back keeps what was typed.
// The operator index is -1 when cbWhat has no current entry; qMax turns that into 0, the first
// operator.
ExceptRule TfrmAlwaysAccept::rule() const
{
    ExceptRule rule;
    rule.kind = rbEmail->isChecked() ? ExceptRule::Email
                                     : (rbDomain->isChecked() ? ExceptRule::Domain : ExceptRule::Line);
    rule.email = edEmail->text();
    rule.domain = edDomain->text();
    rule.text = edSubject->text();
    rule.line = cbLine->currentText();
    rule.op = qMax(0, cbWhat->currentIndex());
    rule.caseSensitive = cbCase->isChecked();
    rule.picture = m_picture;
    return rule;
}

void TfrmAlwaysAccept::setRule(const ExceptRule &rule)
{
    edEmail->setText(rule.email);
    edDomain->setText(rule.domain);
    edSubject->setText(rule.text);
    // A header name the list does not offer is kept as read, so OK does not
    // silently change what the rule looks at.
    if (cbLine->findText(rule.line) < 0 && !rule.line.isEmpty())
        cbLine->addItem(rule.line);
    cbLine->setCurrentIndex(cbLine->findText(rule.line));
    cbWhat->setCurrentIndex(rule.op);
    cbCase->setChecked(rule.caseSensitive);
    // Out-of-range pictures are clamped here too, so picture() never leaves 3 to 14.
    m_picture = qBound(3, rule.picture, 14);
    (rule.kind == ExceptRule::Email ? rbEmail : (rule.kind == ExceptRule::Domain ? rbDomain : rbSubject))
        ->setChecked(true);
    // The kind is checked before the visibility rule runs, so the right editors are shown and
    // focused.
    fillUpGrid();
    EsLabel1Click();
}

// On a validation message the dialog stays open and focus moves to the edit of the rule's kind;
// only an empty message reaches accept().
void TfrmAlwaysAccept::btOKClick()
{
    runGuarded(m_messages, [this] {
        const ExceptRule current = rule();
        const QString message = validateExcept(current);
        if (!message.isEmpty()) {
            m_messages.error(message);
            (current.kind == ExceptRule::Email ? edEmail
                                               : (current.kind == ExceptRule::Domain ? edDomain : edSubject))
                ->setFocus();
            return;
        }
        accept();
    });
}
