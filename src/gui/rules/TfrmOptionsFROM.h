/*
 * Declares the sender rule dialog, which setRule fills from a RuleForms::SenderRule and rule()
 * reads back into one.
 */
#pragma once

#include "classify/RuleForms.h"

#include <QDialog>

class Messages;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

// The sender rule editor.
class TfrmOptionsFROM : public QDialog
{
    Q_OBJECT
public:
    TfrmOptionsFROM(Messages &messages, QWidget *parent = nullptr);

    RuleForms::SenderRule rule() const;
    void setRule(const RuleForms::SenderRule &rule);
    // Shown on Insert only.
    void setCountryButtonVisible(bool visible);

public Q_SLOTS:
    void btOKClick();
    void cbWhatClick();
    void btCountryClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Held by reference, so the Messages passed in must outlive the dialog.
    Messages &m_messages;
    QComboBox *cbDomain;
    QComboBox *cbWhat;
    QComboBox *edit1;
    QLabel *lblCountry;
    QRadioButton *rbCheck;
    QRadioButton *rbQuestion;
    QPushButton *btCountry;
};
