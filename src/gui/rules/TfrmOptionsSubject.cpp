/*
 * Builds and runs the editor for one subject-line rule: an operator combo, a pattern field with
 * suggestions, a case box and a check-or-question mark choice. setRule fills the controls from a
 * SubjectRule and rule() reads them back in the same order, so a caller loads a rule, shows the
 * dialog and reads rule() once it is accepted. cbWhatClick shows the pattern and case box only for
 * operators that take text, and runs at construction, after setRule and on each show.
 */
#include "TfrmOptionsSubject.h"

#include "DialogParts.h"
#include "core/Messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace RuleForms;

TfrmOptionsSubject::TfrmOptionsSubject(Messages &messages, QWidget *parent)
    : QDialog(parent), m_messages(messages)
{
    setObjectName(QStringLiteral("TfrmOptionsSubject"));
    setWindowTitle(QStringLiteral("Subject line options"));
    setProperty("helpTopic", QStringLiteral("Rule_Editors"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DialogParts::titleLabel(QStringLiteral("The Subject line characteristics")));
    layout->addWidget(
        DialogParts::note(QStringLiteral("If text in the subject line follows any of these patterns it "
                                         "will be marked for deletion since it looks like a potential "
                                         "spam.")));
    layout->addWidget(new QLabel(QStringLiteral("The subject line:")));
    QStringList shown;
    // The combo lists the operators in subjectOperators order, so its index is the rule's op value
    // that rule() and setRule pass through.
    for (const Operator &op : subjectOperators())
        shown << op.shown;
    cbWhat = DialogParts::comboList(QStringLiteral("cbWhat"), shown);
    cbWhat->setProperty("helpContext", 2001);
    edit1 = DialogParts::comboList(QStringLiteral("edit1"), subjectSuggestions());
    edit1->setEditable(true);
    edit1->setInsertPolicy(QComboBox::NoInsert);
    // Starts with no suggestion chosen, so the pattern field is empty until the user types or
    // picks one; NoInsert keeps typed text out of the suggestion list.
    edit1->setCurrentIndex(-1);
    edit1->setProperty("helpContext", 2000);
    // Patterns are often whole phrases: room for some 40 characters, and the
    // field takes the width the dialog gains.
    edit1->setMinimumContentsLength(40);
    edit1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    edit1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout;
    row->addWidget(cbWhat);
    row->addWidget(edit1, 1);
    layout->addLayout(row);
    cbCase = new QCheckBox(QStringLiteral("&Check if case matters (upper/lower)"));
    DialogParts::keepPlaceWhenHidden({edit1, cbCase});
    cbCase->setObjectName(QStringLiteral("cbCase"));
    cbCase->setProperty("helpContext", 2002);
    layout->addWidget(cbCase);

    QGroupBox *mark = DialogParts::markBox(rbCheck, rbQuestion, QStringLiteral("check &mark"));
    mark->setProperty("helpContext", 2003);
    layout->addWidget(mark);
    layout->addWidget(
        DialogParts::note(QStringLiteral("Note: Only messages with a check mark will be deleted.")));
    layout->addLayout(DialogParts::okCancelRow(this, [this] { btOKClick(); }));
    // Either signal re-runs cbWhatClick, so visibility follows both a pick by the user and an
    // index set from code.
    connect(cbWhat, &QComboBox::activated, this, &TfrmOptionsSubject::cbWhatClick);
    connect(cbWhat, &QComboBox::currentIndexChanged, this, &TfrmOptionsSubject::cbWhatClick);
    cbWhatClick();
}

SubjectRule TfrmOptionsSubject::rule() const
{
    return {cbWhat->currentIndex(), edit1->currentText(), cbCase->isChecked(), rbCheck->isChecked()};
}

void TfrmOptionsSubject::setRule(const SubjectRule &rule)
{
    cbWhat->setCurrentIndex(rule.op);
    edit1->setEditText(rule.text);
    cbCase->setChecked(rule.caseSensitive);
    (rule.check ? rbCheck : rbQuestion)->setChecked(true);
    // setCurrentIndex emits no change when op equals the current index, so visibility is refreshed
    // here explicitly.
    cbWhatClick();
}

void TfrmOptionsSubject::cbWhatClick()
{
    edit1->setVisible(takesText(cbWhat->currentIndex()));
    // isHidden reflects the hide just made on edit1 even before the dialog is shown, when
    // isVisible would still be false for both.
    cbCase->setVisible(!edit1->isHidden());
}

void TfrmOptionsSubject::showEvent(QShowEvent *event)
{
    cbWhatClick();
    QDialog::showEvent(event);
}

void TfrmOptionsSubject::btOKClick()
{
    runGuarded(m_messages, [this] {
        const QString message = validateSubject(rule());
        // A non-empty message keeps the dialog open with focus on the pattern; only a rule for
        // which validateSubject returns no message reaches accept.
        if (!message.isEmpty()) {
            m_messages.error(message);
            edit1->setFocus();
            return;
        }
        accept();
    });
}
