/*
 * A small always-on-top dialog that lists the mailboxes from the accounts and returns the chosen
 * number in selectedMailbox. Each show refills the combo box and preselects the entry that matches
 * selectedMailbox. OK stores the entry's number and accepts. A key filter on the combo box lets
 * one typed character act as OK.
 */
#include "TfrmWhichMailbox.h"

#include "core/Messages.h"
#include "gui/rules/DialogParts.h"
#include "settings/MailboxAccounts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TfrmWhichMailbox::TfrmWhichMailbox(const MailboxAccounts &accounts, Messages &messages, QWidget *parent)
    : QDialog(parent), m_accounts(accounts), m_messages(messages)
{
    setObjectName(QStringLiteral("TfrmWhichMailbox"));
    setWindowTitle(QStringLiteral("Which Mail Box?"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(392, 138);

    auto *label = new QLabel(QStringLiteral("Which mailbox do you wish to check?"), this);
    cbWhich = new QComboBox(this);
    cbWhich->setObjectName(QStringLiteral("cbWhich"));
    // The dialog watches the combo box's keys for the one-stroke choice in eventFilter.
    cbWhich->installEventFilter(this);
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(btOK, &QPushButton::clicked, this, &TfrmWhichMailbox::btOKClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(cbWhich);
    layout->addStretch();
    layout->addLayout(buttons);
}

void TfrmWhichMailbox::showEvent(QShowEvent *event)
{
    FormShow();
    DialogParts::centreOnScreen(this);
    QDialog::showEvent(event);
    cbWhich->setFocus();
}

void TfrmWhichMailbox::FormShow()
{
    cbWhich->clear();
    // Stays -1 when no entry has selectedMailbox's number, which leaves the box without a choice,
    // so OK then reports an error.
    int preset = -1;
    for (const auto &entry : m_accounts.selectionEntries()) {
        if (entry.number == selectedMailbox)
            preset = cbWhich->count();
        cbWhich->addItem(entry.text, entry.number);
    }
    cbWhich->setCurrentIndex(preset);
}

void TfrmWhichMailbox::btOKClick()
{
    // When no entry is chosen, the error is shown and the dialog stays open.
    if (cbWhich->currentIndex() < 0) {
        m_messages.error(QStringLiteral("Mailbox not selected."));
        return;
    }
    // The number is read from the item data, not from the text or the index.
    selectedMailbox = cbWhich->currentData().toInt();
    accept();
}

bool TfrmWhichMailbox::eventFilter(QObject *watched, QEvent *event)
{
    // Acts only on key releases, and only while an entry is current.
    if (watched == cbWhich && event->type() == QEvent::KeyRelease && cbWhich->currentIndex() >= 0) {
        const QString typed = static_cast<QKeyEvent *>(event)->text().toLower();
        // The typed text is lower-cased and must be a single character from 1 to 9 or a to c; the
        // current entry's text must also start with it, so typing 2 while an entry starting with 2
        // is current picks it.
        const bool key = typed.size() == 1 &&
                         ((typed[0] >= u'1' && typed[0] <= u'9') || (typed[0] >= u'a' && typed[0] <= u'c'));
        if (key && cbWhich->currentText().startsWith(typed))
            btOKClick();
    }
    return QDialog::eventFilter(watched, event);
}
