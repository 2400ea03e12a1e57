/*
 * Declares the subject rule editor: setRule loads a RuleForms::SubjectRule into the controls and
 * rule() reads it back, with cbWhat's index as the operator.
 */
#pragma once

#include "classify/RuleForms.h"

#include <QDialog>

class Messages;
class QCheckBox;
class QComboBox;
class QRadioButton;

// The subject rule editor.
class TfrmOptionsSubject : public QDialog
{
    Q_OBJECT
public:
    TfrmOptionsSubject(Messages &messages, QWidget *parent = nullptr);

    RuleForms::SubjectRule rule() const;
    void setRule(const RuleForms::SubjectRule &rule);

public Q_SLOTS:
    void btOKClick();
    void cbWhatClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    Messages &m_messages;
    QComboBox *cbWhat;
    QComboBox *edit1;
    QCheckBox *cbCase;
    QRadioButton *rbCheck;
    QRadioButton *rbQuestion;
};
