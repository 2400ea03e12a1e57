/*
 * Edits one sender rule as three choices (the address part, the operator and an optional text)
 * plus a check-or-question mark. setRule and rule() map the controls to a SenderRule by combo
 * index, and cbWhatClick hides the text box whenever the chosen operator takes no text. The
 * country button runs TfrmInternet and turns its choice into a domain ends-with rule. OK accepts
 * only when validateSender returns no message.
 */
#include "TfrmOptionsFROM.h"

#include "DialogParts.h"
#include "TfrmInternet.h"
#include "core/Messages.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace RuleForms;

TfrmOptionsFROM::TfrmOptionsFROM(Messages &messages, QWidget *parent) : QDialog(parent), m_messages(messages)
{
    setObjectName(QStringLiteral("TfrmOptionsFROM"));
    setWindowTitle(QStringLiteral("Sender characteristics"));
    setProperty("helpTopic", QStringLiteral("Rule_Editors"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DialogParts::titleLabel(QStringLiteral("The Sender characteristics")));
    layout->addWidget(DialogParts::note(
        QStringLiteral("If the sender matches the distinguishing characteristics below it will be marked for "
                       "deletion.")));
    layout->addWidget(
        new QLabel(QStringLiteral("The sender's e-mail/domain address (as viewed on the main screen):")));
    cbDomain = DialogParts::comboList(QStringLiteral("cbDomain"), senderWhats());
    QStringList shown;
    // Operators are listed in senderOperators() order, so cbWhat's index is the operator index
    // that takesText and SenderRule use.
    for (const Operator &op : senderOperators())
        shown << op.shown;
    cbWhat = DialogParts::comboList(QStringLiteral("cbWhat"), shown);
    cbWhat->setMaxVisibleItems(10);
    cbWhat->setProperty("helpContext", 2001);
    edit1 = DialogParts::comboList(QStringLiteral("edit1"), senderSuggestions());
    DialogParts::keepPlaceWhenHidden({edit1});
    edit1->setEditable(true);
    // Typed text stays as the edit text and is not added to the suggestions.
    edit1->setInsertPolicy(QComboBox::NoInsert);
    // No suggestion is preselected, so the box starts empty.
    edit1->setCurrentIndex(-1);
    edit1->setProperty("helpContext", 2000);
    auto *row = new QHBoxLayout;
    row->addWidget(cbDomain);
    row->addWidget(cbWhat);
    row->addWidget(edit1, 1);
    layout->addLayout(row);

    auto *hints = new QGridLayout;
    hints->addWidget(new QLabel(QStringLiteral("Hint:")), 0, 0);
    hints->addWidget(new QLabel(QStringLiteral("An e-mail address includes the domain.")), 0, 1);
    hints->addWidget(new QLabel(QStringLiteral("The domain is after the @ symbol.")), 1, 1);
    hints->addWidget(new QLabel(QStringLiteral("All numeric: 1234567@example.com")), 2, 1);
    hints->addWidget(new QLabel(QStringLiteral("Half numeric: abc1234@example.com")), 3, 1);
    lblCountry = new QLabel;
    lblCountry->setObjectName(QStringLiteral("lblCountry"));
    hints->addWidget(lblCountry, 0, 2, 2, 1);
    layout->addLayout(hints);

    QGroupBox *mark = DialogParts::markBox(rbCheck, rbQuestion, QStringLiteral("&check mark"));
    layout->addWidget(mark);
    btCountry = DialogParts::countryFooter(this, layout, [this] { btOKClick(); });
    connect(btCountry, &QPushButton::clicked, this, &TfrmOptionsFROM::btCountryClick);
    connect(cbWhat, &QComboBox::currentIndexChanged, this, &TfrmOptionsFROM::cbWhatClick);
    // Sets the text box's visibility for the starting operator.
    cbWhatClick();
}

SenderRule TfrmOptionsFROM::rule() const
{
    // A hidden text box gives an empty text, so a rule whose operator takes none never carries
    // leftover text.
    return {cbDomain->currentIndex(), cbWhat->currentIndex(),
            edit1->isHidden() ? QString() : edit1->currentText(), rbCheck->isChecked()};
}

void TfrmOptionsFROM::setRule(const SenderRule &rule)
{
    cbDomain->setCurrentIndex(rule.what);
    cbWhat->setCurrentIndex(rule.op);
    edit1->setEditText(rule.text);
    (rule.check ? rbCheck : rbQuestion)->setChecked(true);
    // Called directly because setCurrentIndex emits no change signal when cbWhat is already at
    // rule.op.
    cbWhatClick();
}

void TfrmOptionsFROM::setCountryButtonVisible(bool visible)
{
    btCountry->setVisible(visible);
}

void TfrmOptionsFROM::cbWhatClick()
{
    edit1->setVisible(takesText(cbWhat->currentIndex()));
}

void TfrmOptionsFROM::showEvent(QShowEvent *event)
{
    cbWhatClick();
    QDialog::showEvent(event);
}

void TfrmOptionsFROM::btCountryClick()
{
    runGuarded(m_messages, [this] {
        TfrmInternet picker(this);
        // Cancelling the picker leaves every field as it was.
        if (picker.exec() != QDialog::Accepted)
            return;
        // These indexes must stay in step with the order of senderWhats() and senderOperators().
        cbDomain->setCurrentIndex(1); // "Domain name"
        cbWhat->setCurrentIndex(4);   // "Ends with"
        edit1->setEditText(picker.suffix());
        lblCountry->setText(picker.countryName());
        // Makes sure the text box holding the suffix is visible even when cbWhat was already at
        // index 4.
        cbWhatClick();
    });
}

void TfrmOptionsFROM::btOKClick()
{
    runGuarded(m_messages, [this] {
        const QString message = validateSender(rule());
        // A non-empty message means the rule is refused: it is shown, focus returns to the text
        // box and the dialog stays open.
        if (!message.isEmpty()) {
            m_messages.error(message);
            edit1->setFocus();
            return;
        }
        accept();
    });
}
