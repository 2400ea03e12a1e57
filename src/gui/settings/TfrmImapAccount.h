#pragma once

#include "settings/MailboxAccounts.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;

// The IMAP details of one mailbox account: the folder screened, the folder
// spam goes to, how many days back a check screens and whether spam is
// deleted for good. It edits a copy: the general settings dialog takes the
// values at OK, and stores them with its own OK.
class TfrmImapAccount : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmImapAccount(const MailboxAccount &account, QWidget *parent = nullptr);

    // The folder names both folder fields offer, as a check listed them; any
    // other name can still be typed. What the fields show stays.
    void setFolderChoices(const QStringList &folders);

    // The account given, with this dialog's values.
    MailboxAccount account() const;

private:
    void updateOk();

    MailboxAccount m_account;
    QComboBox *m_cbFolder = nullptr;
    QComboBox *m_cbJunk = nullptr;
    QSpinBox *m_seScreenDays = nullptr;
    QCheckBox *m_cbPurge = nullptr;
    QPushButton *m_btOK = nullptr;
};
