/*
 * A read-only text dialog whose title depends on two mode flags and whose text comes from
 * setLines. Each mode setter refreshes the title at once. Each time the dialog is shown it is
 * centred, and the OK button takes focus.
 */
#include "TfrmViewHeader.h"

#include "gui/rules/DialogParts.h"
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TfrmViewHeader::TfrmViewHeader(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmViewHeader"));
    resize(612, 413);
    setSizeGripEnabled(true);

    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Headers and reasons line up in columns; plain-text mail is often
    // written for a fixed-width font.
    Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btOK->setAutoDefault(true);
    // OK is the default and auto-default button, so Enter closes the dialog through accept.
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblTitle);
    layout->addWidget(Memo1, 1);
    layout->addLayout(buttons);
    // With both modes still off, the window starts with the single e-mail title.
    updateTitle();
}

void TfrmViewHeader::setHeadersMode(bool on)
{
    m_headersMode = on;
    updateTitle();
}

void TfrmViewHeader::setReasonsMode(bool on)
{
    m_reasonsMode = on;
    updateTitle();
}

void TfrmViewHeader::setLines(const QStringList &lines)
{
    // The lines are joined with newlines, and the cursor goes to the start so a long text opens at
    // its top.
    Memo1->setPlainText(lines.join(u'\n'));
    Memo1->moveCursor(QTextCursor::Start);
}

void TfrmViewHeader::updateTitle()
{
    // One window shows three things; the title bar says which.
    if (m_headersMode) {
        setWindowTitle(QStringLiteral("View Selected Headers"));
        lblTitle->setText(QStringLiteral("Contents of selected e-mail headers"));
    } else if (m_reasonsMode) {
        setWindowTitle(QStringLiteral("Why Was This E-mail Marked"));
        lblTitle->setText(QStringLiteral("Reasons that e-mail is marked or not marked"));
    } else {
        setWindowTitle(QStringLiteral("View E-mail"));
        lblTitle->setText(QStringLiteral("Contents of e-mail"));
    }
}

void TfrmViewHeader::showEvent(QShowEvent *event)
{
    // Centred on every show before the base class runs; OK gets the focus afterwards.
    DialogParts::centreOnScreen(this);
    QDialog::showEvent(event);
    btOK->setFocus();
}
