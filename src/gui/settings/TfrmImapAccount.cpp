/*
 * An editing form over a copy of one mailbox account, with two editable folder lists, a day count
 * and a purge box. account() reads the controls back onto that copy, so fields the form does not
 * show keep their values. OK stays disabled while the folder to screen is blank, and this is
 * checked again on every text change. setFolderChoices can refill both lists at any time without
 * changing what they show.
 */
#include "TfrmImapAccount.h"

#include "GeneralPageParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace GeneralParts;

namespace {

// The text is set before the list has any items, so the field shows the stored name as typed.
QComboBox *folderField(const char *objectName, const QString &text)
{
    auto *combo = named(new QComboBox, objectName);
    combo->setEditable(true);
    // A name typed is the account's value, not a new entry of the list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMinimumWidth(240);
    combo->setCurrentText(text);
    return combo;
}

} // namespace

TfrmImapAccount::TfrmImapAccount(const MailboxAccount &account, QWidget *parent)
    : QDialog(parent), m_account(account)
{
    setObjectName(QStringLiteral("TfrmImapAccount"));
    // For example, account 3 gives "Mailbox 3 - IMAP account".
    setWindowTitle(QStringLiteral("Mailbox %1 - IMAP account").arg(account.number));

    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_cbFolder = folderField("cbFolder", account.folder);
    form->addRow(QStringLiteral("Folder to screen:"), m_cbFolder);

    m_cbJunk = folderField("cbJunk", account.junk);
    m_cbJunk->lineEdit()->setPlaceholderText(QStringLiteral("The server's Junk folder"));
    form->addRow(QStringLiteral("Junk folder (empty = the server's):"), m_cbJunk);

    m_seScreenDays = named(new QSpinBox, "seScreenDays");
    // QSpinBox::setValue clamps a stored value outside 0..MaxScreenDays into that range.
    m_seScreenDays->setRange(0, MailboxAccounts::MaxScreenDays);
    m_seScreenDays->setValue(account.screenDays);
    m_seScreenDays->setToolTip(QStringLiteral("Only the mail of these last days is screened; 0 screens the "
                                              "whole folder"));
    form->addRow(QStringLiteral("Days to screen (0 = all):"), m_seScreenDays);
    layout->addLayout(form);

    m_cbPurge = checkBox("cbPurge", QStringLiteral("Delete spam for good"));
    m_cbPurge->setChecked(account.purge);
    m_cbPurge->setToolTip(QStringLiteral("Delete marked messages instead of moving them to the Junk folder"));
    layout->addWidget(m_cbPurge);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_btOK = button("btAccountOK", QStringLiteral("OK"));
    m_btOK->setDefault(true);
    auto *cancel = button("btAccountCancel", QStringLiteral("Cancel"));
    buttons->addWidget(m_btOK);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(m_btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_cbFolder, &QComboBox::currentTextChanged, this, &TfrmImapAccount::updateOk);
    updateOk();
}

// clear() also empties the edit text, so each field's text is kept and put back. A name that is
// not in the new list, such as a typed "Archive", still shows.
void TfrmImapAccount::setFolderChoices(const QStringList &folders)
{
    for (QComboBox *combo : {m_cbFolder, m_cbJunk}) {
        const QString text = combo->currentText();
        combo->clear();
        combo->addItems(folders);
        combo->setCurrentText(text);
    }
}

MailboxAccount TfrmImapAccount::account() const
{
    MailboxAccount a = m_account;
    a.folder = m_cbFolder->currentText();
    // A junk name of only spaces becomes empty, which means the server's own Junk folder. Any
    // other text is kept as typed, untrimmed, like the screened folder.
    a.junk = m_cbJunk->currentText().trimmed().isEmpty() ? QString() : m_cbJunk->currentText();
    a.screenDays = m_seScreenDays->value();
    a.purge = m_cbPurge->isChecked();
    return a;
}

void TfrmImapAccount::updateOk()
{
    // A check needs a folder to screen.
    const bool blank = m_cbFolder->currentText().trimmed().isEmpty();
    m_btOK->setEnabled(!blank);
    m_btOK->setToolTip(blank ? QStringLiteral("Name the folder to screen") : QString());
}
