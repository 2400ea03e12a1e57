/*
 * Declares the header rule dialog: setRule loads a RuleForms::HeaderRule into its controls and
 * rule() builds one back from them, while the slots handle OK, the rbReplyTomatch button and the
 * country button; the mailbox accounts reach only the constructor and FormCreate.
 */
#pragma once

#include "classify/RuleForms.h"

#include <QDialog>

class MailboxAccounts;
class Messages;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The header rule editor: a message header text, or one of the three
// sender tests.
class TfrmHeaders : public QDialog
{
    Q_OBJECT
public:
    TfrmHeaders(Messages &messages, const MailboxAccounts &accounts, QWidget *parent = nullptr);

    RuleForms::HeaderRule rule() const;
    void setRule(const RuleForms::HeaderRule &rule);
    void setCountryButtonVisible(bool visible);

public Q_SLOTS:
    void btOKClick();
    void rbReplyTomatchClick();
    void btCountryClick();

private:
    void FormCreate(const MailboxAccounts &accounts);

    // A reference, so the Messages given to the constructor must outlive the dialog.
    Messages &m_messages;
    QRadioButton *rbReplyTomatch;
    QRadioButton *rbFromEqualsTo;
    QRadioButton *rbTo;
    QRadioButton *rbHeader;
    QLineEdit *edTo;
    QLabel *lblMailbox;
    QComboBox *cbMailBox;
    QComboBox *cbWhat;
    QComboBox *cbHeader;
    QCheckBox *cbCase;
    QLabel *lblCountry;
    QRadioButton *rbCheck;
    QRadioButton *rbQuestion;
    QPushButton *btCountry;
};
