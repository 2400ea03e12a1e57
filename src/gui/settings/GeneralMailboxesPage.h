#pragma once

#include "GeneralPage.h"

#include <array>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QScrollArea;

// The twelve mailbox accounts: which to prefer, which to check, and each
// one's server, user name and password.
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

private:
    QScrollArea *m_scroll = nullptr;
    std::array<QRadioButton *, 12> m_rb{};
    std::array<QCheckBox *, 12> m_cb{};
    std::array<QLineEdit *, 12> m_edServe{};
    std::array<QLineEdit *, 12> m_edName{};
    std::array<QLineEdit *, 12> m_edPass{};
};
