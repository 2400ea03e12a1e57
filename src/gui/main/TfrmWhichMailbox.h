#pragma once

#include <QDialog>

class MailboxAccounts;
class Messages;
class QComboBox;
class QPushButton;

// Asks which mailbox a manual check should look at. Typing a mailbox's digit
// or letter picks it and closes the dialog in one stroke.
class TfrmWhichMailbox : public QDialog
{
    Q_OBJECT
public:
    TfrmWhichMailbox(const MailboxAccounts &accounts, Messages &messages, QWidget *parent = nullptr);

    // Set before showing, read after OK.
    int selectedMailbox = 0;

    QComboBox *cbWhich;
    QPushButton *btOK;
    QPushButton *btCancel;

public Q_SLOTS:
    void FormShow();
    void btOKClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const MailboxAccounts &m_accounts;
    Messages &m_messages;
};
