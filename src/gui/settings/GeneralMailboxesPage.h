#pragma once

#include "GeneralPage.h"

#include <QStringList>

#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class TfrmImapAccount;

// The twelve mailbox accounts: which to prefer, which to check, and each
// one's kind (POP3 or IMAP), server, user name and password; an IMAP
// account's details in a dialog of their own.
class GeneralMailboxesPage : public GeneralPage
{
    Q_OBJECT
public:
    explicit GeneralMailboxesPage(const GeneralDialogContext &context, QWidget *parent = nullptr);

    // The accounts live in their own model, not in the general values.
    void load(const GeneralValues &values) override;
    void store(GeneralValues &values) const override;

    // Scrolls to the field the error names and puts the cursor there.
    void showError(const AccountError &error);

    // The folder names account N's details offer, as a check listed them.
    void setFolderChoices(int number, const QStringList &folders);
    // The details dialog of account N, as the "Account..." button opens it:
    // its OK puts the values into the accounts being edited.
    TfrmImapAccount *openAccountDetails(int number);

private:
    void showKind(int number);

    QScrollArea *m_scroll = nullptr;
    std::array<QRadioButton *, 12> m_rb{};
    std::array<QCheckBox *, 12> m_cb{};
    std::array<QLineEdit *, 12> m_edServe{};
    std::array<QLineEdit *, 12> m_edName{};
    std::array<QLineEdit *, 12> m_edPass{};
    std::array<QCheckBox *, 12> m_cbTls{};
    std::array<QComboBox *, 12> m_cbProtocol{};
    std::array<QPushButton *, 12> m_btAccount{};
    std::array<QStringList, 12> m_folderChoices{};
    QCheckBox *m_cbUseKeyring = nullptr;
    // What the boxes showed when loaded: an undecided choice stays
    // undecided unless the user changes the box.
    std::array<std::optional<bool>, 12> m_loadedTls{};
    std::optional<bool> m_loadedKeyring;
};
