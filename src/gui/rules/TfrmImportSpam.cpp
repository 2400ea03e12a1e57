/*
 * Shows a titled plain-text box for entering entries one per line. On OK the box's text is
 * replaced by the lines after RuleMaker::cleanImportLines, so lines() read after the dialog is
 * accepted returns the cleaned list.
 */
#include "TfrmImportSpam.h"

#include "DialogParts.h"

#include "classify/RuleMaker.h"
#include <QLabel>

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TfrmImportSpam::TfrmImportSpam(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmImportSpam"));
    setWindowTitle(QStringLiteral("Import new keywords"));
    auto *layout = new QVBoxLayout(this);
    lblTitle = DialogParts::titleLabel(QStringLiteral("Import spam keywords"));
    layout->addWidget(lblTitle);
    Memo1 = new QPlainTextEdit;
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // No wrapping, so each entry stays on one visible line.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(Memo1, 1);
    layout->addWidget(DialogParts::note(QStringLiteral("A quick way to enter new SPAM subject keywords is to "
                                                       "paste them into the box above or type them in.  They "
                                                       "should be entered one per line.  This will allow you "
                                                       "to quickly expand the number of keywords that Vexilo "
                                                       "searches for.")));
    layout->addLayout(DialogParts::okCancelRow(
        this, [this] { btOKClick(); }, nullptr, false));
    setFixedSize(420, 360);
}

void TfrmImportSpam::setTitle(const QString &title)
{
    lblTitle->setText(title);
}

QStringList TfrmImportSpam::lines() const
{
    const QString text = Memo1->toPlainText();
    // Empty text gives an empty list rather than a list holding one empty string; otherwise
    // "a\nb\n" splits into "a", "b" and a trailing empty line.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void TfrmImportSpam::btOKClick()
{
    // Written back before accept() so callers reading lines() see the cleaned form.
    Memo1->setPlainText(RuleMaker::cleanImportLines(lines()).join(QLatin1Char('\n')));
    accept();
}
