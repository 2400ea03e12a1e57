/*
 * Builds a settings page of twelve fixed account rows, laid out in a scrolling grid under a bold
 * heading row whose column widths match the rows. load copies the accounts model and the keyring
 * choice into the widgets, and remembers the optional TLS and keyring values as they were loaded.
 * store reads every row back, writes each account to the model with setAccount, and records the
 * checked radio button as the preferred mailbox. Each row's kind combo drives showKind, which
 * enables that row's details button only for IMAP. That button opens a dialog whose OK writes only
 * the folder-related fields back to the model.
 */
#include "GeneralMailboxesPage.h"

#include "GeneralPageParts.h"
#include "TfrmImapAccount.h"
#include "settings/GeneralOptions.h"
#include "settings/MailboxAccounts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

using namespace GeneralParts;

namespace {

// Column widths of the account rows, shared by their headings.
constexpr int RadioWidth = 96;
constexpr int CheckWidth = 48;
constexpr int KindWidth = 72;
constexpr int ServerWidth = 180;
constexpr int UserWidth = 170;
constexpr int PasswordWidth = 120;
constexpr int TlsWidth = 88;
constexpr int AccountWidth = 96;

// The kinds in the order of the combo's entries.
constexpr MailboxAccount::Protocol Kinds[] = {MailboxAccount::Protocol::Pop3, MailboxAccount::Protocol::Imap};

// A box that shows an undecided choice as `fallback`; the choice becomes
// the box's state only when the user changed it.
std::optional<bool> choiceOf(const QCheckBox *box, const std::optional<bool> &loaded, bool fallback)
{
    // When the box still shows what the loaded value (or the fallback) implies, the loaded value
    // is returned unchanged, so an unset value stays unset. For example, loaded unset with
    // fallback true and the box checked gives unset; the same box unchecked gives false.
    if (box->isChecked() == loaded.value_or(fallback))
        return loaded;
    // The user changed the box, so its state becomes the stored choice.
    return box->isChecked();
}

} // namespace

// Object names and captions use the 1-based number n (rb1 to rb12), while the member arrays and
// grid rows use the 0-based index n - 1.
GeneralMailboxesPage::GeneralMailboxesPage(const GeneralDialogContext &context, QWidget *parent)
    : GeneralPage(context, "TabSheet6", parent)
{
    auto *layout = new QVBoxLayout(this);

    auto *headings = new QHBoxLayout;
    headings->setContentsMargins(4, 0, 4, 0);
    // Eight entries, one per grid column 0 to 7 in the same order; the last has no text and only
    // holds the width above the Account buttons.
    const std::array<std::pair<const char *, int>, 8> columns{{{"Preferred", RadioWidth},
                                                               {"Check?", CheckWidth},
                                                               {"Kind", KindWidth},
                                                               {"Server", ServerWidth},
                                                               {"User Name/Mailbox", UserWidth},
                                                               {"Password", PasswordWidth},
                                                               {"Require TLS", TlsWidth},
                                                               {"", AccountWidth}}};
    for (const auto &[text, width] : columns) {
        auto *l = label(QString::fromLatin1(text));
        l->setFixedWidth(width);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        headings->addWidget(l);
    }
    // Keeps the headings packed to the left, as grid column 8's stretch does for the rows.
    headings->addStretch();
    layout->addLayout(headings);

    auto *rows = new QWidget;
    rows->setObjectName(QStringLiteral("ScrollBox1Rows"));
    auto *grid = new QGridLayout(rows);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setVerticalSpacing(4);
    // One group makes the radio buttons exclusive, so at most one mailbox is preferred; each
    // button's id is its 1-based number.
    auto *group = new QButtonGroup(this);
    group->setObjectName(QStringLiteral("rbGroup"));
    for (int n = 1; n <= 12; ++n) {
        const int i = n - 1;
        m_rb[i] = new QRadioButton(QStringLiteral("Mailbox ") + QString::number(n));
        m_rb[i]->setObjectName(numbered("rb", n));
        m_rb[i]->setFixedWidth(RadioWidth);
        group->addButton(m_rb[i], n);
        m_cb[i] = new QCheckBox(QStringLiteral("?"));
        m_cb[i]->setObjectName(numbered("cb", n));
        m_cb[i]->setFixedWidth(CheckWidth);
        m_cbProtocol[i] = new QComboBox;
        m_cbProtocol[i]->setObjectName(numbered("cbProtocol", n));
        m_cbProtocol[i]->addItems({QStringLiteral("POP3"), QStringLiteral("IMAP")});
        m_cbProtocol[i]->setFixedWidth(KindWidth);
        m_edServe[i] = new QLineEdit;
        m_edServe[i]->setObjectName(numbered("edServe", n));
        m_edServe[i]->setFixedWidth(ServerWidth);
        m_edName[i] = new QLineEdit;
        m_edName[i]->setObjectName(numbered("edName", n));
        m_edName[i]->setFixedWidth(UserWidth);
        m_edPass[i] = new QLineEdit;
        m_edPass[i]->setObjectName(numbered("edPass", n));
        m_edPass[i]->setFixedWidth(PasswordWidth);
        m_edPass[i]->setEchoMode(QLineEdit::Password);
        m_edPass[i]->setStyleSheet(QStringLiteral("lineedit-password-character: 42")); // "*"

        // On by itself once the server spoke TLS; a server that never
        // offered it stays allowed plain text.
        m_cbTls[i] = new QCheckBox;
        m_cbTls[i]->setObjectName(numbered("cbTls", n));
        m_cbTls[i]->setFixedWidth(TlsWidth);
        m_cbTls[i]->setToolTip(
            QStringLiteral("Require TLS: never send the password to this server in clear"));

        m_btAccount[i] = new QPushButton(QStringLiteral("Account\u2026"));
        m_btAccount[i]->setObjectName(numbered("btAccount", n));
        m_btAccount[i]->setFixedWidth(AccountWidth);
        // Each lambda captures n by value, so each row's button and combo act on their own
        // account.
        connect(m_btAccount[i], &QPushButton::clicked, this, [this, n] { openAccountDetails(n); });
        connect(m_cbProtocol[i], &QComboBox::currentIndexChanged, this, [this, n] { showKind(n); });

        grid->addWidget(m_rb[i], i, 0);
        grid->addWidget(m_cb[i], i, 1);
        grid->addWidget(m_cbProtocol[i], i, 2);
        grid->addWidget(m_edServe[i], i, 3);
        grid->addWidget(m_edName[i], i, 4);
        grid->addWidget(m_edPass[i], i, 5);
        grid->addWidget(m_cbTls[i], i, 6);
        grid->addWidget(m_btAccount[i], i, 7);
        // addItems made index 0 current before the connect above, so the signal never reached
        // showKind; this call disables the button for the POP3 start.
        showKind(n);
    }
    // The spare width goes to an empty column, so the fixed-width columns stay packed at the left.
    grid->setColumnStretch(8, 1);
    // Only the preferred-mailbox default; the rest comes from the model.
    m_rb[0]->setChecked(true);

    m_scroll = named(new QScrollArea, "ScrollBox1");
    m_scroll->setWidget(rows);
    m_scroll->setWidgetResizable(true);
    // No horizontal bar is needed because the minimum width set below already fits the whole row.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Eight rows at a time; the scroll bar reaches the rest.
    const int rowHeight = m_edServe[0]->sizeHint().height() + grid->verticalSpacing();
    // For example, an edit whose size hint is 24 pixels high with a spacing of 4 gives a rowHeight
    // of 28, so the height is 224 plus the top margin of 2 plus twice the frame width.
    m_scroll->setFixedHeight(8 * rowHeight + grid->contentsMargins().top() + 2 * m_scroll->frameWidth());
    // The rows' preferred width, plus room for the always-shown vertical bar, plus 4 pixels of
    // slack.
    m_scroll->setMinimumWidth(rows->sizeHint().width() + m_scroll->verticalScrollBar()->sizeHint().width() +
                              4);
    layout->addWidget(m_scroll);

    layout->addWidget(named(
        label(
            QStringLiteral("In order for Vexilo to work properly you need to specify the name of your POP "
                           "or IMAP server (i.e. ") +
                QStringLiteral("pop.example.net") +
                QStringLiteral("), your user name on that server and the password you use to get your "
                               "mail.  Your internet service provider (ISP) can give you this information."),
            true),
        "lblMailboxes"));
    layout->addWidget(
        label(QStringLiteral("Mailboxes without a check mark will not be checked for e-mail.")));
    m_cbUseKeyring = checkBox("cbUseKeyring", QStringLiteral("Keep passwords in the desktop keyring"));
    layout->addWidget(m_cbUseKeyring);
    layout->addStretch();
}

void GeneralMailboxesPage::load(const GeneralValues &values)
{
    // Never chosen: the first save takes the keyring when one answers.
    m_loadedKeyring = values.useKeyring;
    // An unset choice shows as checked.
    m_cbUseKeyring->setChecked(values.useKeyring.value_or(true));
    // A stored preferred mailbox outside 1 to 12 leaves the buttons as they are.
    const int which = m_ctx.accounts.which();
    if (which >= 1 && which <= 12)
        m_rb[which - 1]->setChecked(true);
    for (int n = 1; n <= 12; ++n) {
        const MailboxAccount &a = m_ctx.accounts.account(n);
        m_edServe[n - 1]->setText(a.server);
        m_edName[n - 1]->setText(a.user);
        m_edPass[n - 1]->setText(a.password);
        m_cb[n - 1]->setChecked(a.check);
        // IMAP maps to index 1; any other protocol shows as POP3 at index 0.
        m_cbProtocol[n - 1]->setCurrentIndex(a.protocol == MailboxAccount::Protocol::Imap ? 1 : 0);
        // An unset TLS choice is kept as unset and shows unchecked until the user changes the box.
        m_loadedTls[n - 1] = a.requireTls;
        m_cbTls[n - 1]->setChecked(a.requireTls.value_or(false));
    }
}

void GeneralMailboxesPage::store(GeneralValues &values) const
{
    // Although the method is const, it writes to the accounts model through the context's
    // reference.
    values.useKeyring = choiceOf(m_cbUseKeyring, m_loadedKeyring, true);
    // Stays 0 when no radio button is checked; the exclusive group leaves at most one checked.
    int which = 0;
    for (int n = 1; n <= 12; ++n) {
        if (m_rb[n - 1]->isChecked())
            which = n;
        // Starts from the model's copy so that fields not shown in the row, such as the ones the
        // details dialog sets, keep their values.
        MailboxAccount a = m_ctx.accounts.account(n);
        a.number = n;
        a.server = m_edServe[n - 1]->text();
        a.user = m_edName[n - 1]->text();
        a.password = m_edPass[n - 1]->text();
        a.check = m_cb[n - 1]->isChecked();
        // Clamping maps an index of -1 (nothing selected) to 0, so the kind becomes POP3.
        a.protocol = Kinds[std::clamp(m_cbProtocol[n - 1]->currentIndex(), 0, 1)];
        a.requireTls = choiceOf(m_cbTls[n - 1], m_loadedTls[n - 1], false);
        m_ctx.accounts.setAccount(a);
    }
    // Set after the loop, once every account has been written.
    m_ctx.accounts.setWhich(which);
}

void GeneralMailboxesPage::showError(const AccountError &error)
{
    // error.number is 1-based; a number outside 1 to 12 is ignored.
    const int i = error.number - 1;
    if (i < 0 || i >= 12)
        return;
    // The user name and the password have their own edits; folder and screen-day errors point at
    // the Account button, since those values live in the details dialog; any other field points at
    // the server edit.
    QWidget *field = error.field == AccountError::User       ? m_edName[i]
                     : error.field == AccountError::Password ? m_edPass[i]
                     : error.field == AccountError::Folder || error.field == AccountError::ScreenDays
                         ? static_cast<QWidget *>(m_btAccount[i])
                         : m_edServe[i];
    // Scrolls the rows below the eighth into view when the error is there.
    m_scroll->ensureWidgetVisible(field);
    field->setFocus(Qt::OtherFocusReason);
}

void GeneralMailboxesPage::showKind(int n)
{
    // Index 1 is IMAP, as in the order of Kinds.
    const bool imap = m_cbProtocol[n - 1]->currentIndex() == 1;
    m_btAccount[n - 1]->setEnabled(imap);
    m_btAccount[n - 1]->setToolTip(imap ? QStringLiteral("The folders of this IMAP account")
                                        : QStringLiteral("For IMAP accounts"));
}

void GeneralMailboxesPage::setFolderChoices(int number, const QStringList &folders)
{
    // Numbers outside 1 to 12 are ignored.
    if (number >= 1 && number <= 12)
        m_folderChoices[number - 1] = folders;
}

TfrmImapAccount *GeneralMailboxesPage::openAccountDetails(int number)
{
    // Returns nullptr for a number outside 1 to 12.
    if (number < 1 || number > 12)
        return nullptr;
    auto *details = new TfrmImapAccount(m_ctx.accounts.account(number), this);
    // The dialog deletes itself on close, so the returned pointer is valid only until then.
    details->setAttribute(Qt::WA_DeleteOnClose);
    // The list supplied through setFolderChoices takes precedence; the context's function is asked
    // only when that list is empty and the function is set.
    QStringList choices = m_folderChoices[number - 1];
    if (choices.isEmpty() && m_ctx.folderChoices)
        choices = m_ctx.folderChoices(number);
    details->setFolderChoices(choices);
    // Only the IMAP details: the rest of the row may have changed since.
    connect(details, &QDialog::accepted, this, [this, details] {
        const MailboxAccount edited = details->account();
        MailboxAccount a = m_ctx.accounts.account(edited.number);
        a.folder = edited.folder;
        a.junk = edited.junk;
        a.screenDays = edited.screenDays;
        a.purge = edited.purge;
        m_ctx.accounts.setAccount(a);
    });
    // open() is window-modal and returns at once; the accepted handler runs later.
    details->open();
    return details;
}
