/*
 * Builds the spam header-rule editor and converts between its controls and a HeaderRule. Four
 * exclusive kinds choose the test: Reply-To mismatch, sender equals To, To lacking a text for one
 * mailbox, or a header pattern. rbReplyTomatchClick shows only the chosen kind's editors, and a
 * pair of radio buttons says whether matches get a check or a question mark. Mailbox entries are
 * built from the accounts that have a server, as "n) user - server host", and entryNumber turns an
 * entry back into n. The country button fills a header "Ends with" pattern from TfrmInternet.
 */
#include "TfrmHeaders.h"

#include "DialogParts.h"
#include "TfrmInternet.h"
#include "core/Messages.h"
#include "settings/MailboxAccounts.h"
#include "settings/SettingsKeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace RuleForms;

namespace {

QRadioButton *kindButton(const char *name, const QString &caption, int help)
{
    auto *button = new QRadioButton(caption);
    button->setObjectName(QString::fromLatin1(name));
    button->setProperty("helpContext", help);
    return button;
}

// The mailbox number an entry names: its text up to the ")".
int entryNumber(const QString &text)
{
    // Example: "3) bob - server mail.example.com" gives 3. Text without ")" is read whole, since
    // left(-1) returns the whole string. Anything not numeric gives 0, a number no account uses.
    bool ok = false;
    const int number = text.left(text.indexOf(QLatin1Char(')'))).toInt(&ok);
    return ok ? number : 0;
}

} // namespace

TfrmHeaders::TfrmHeaders(Messages &messages, const MailboxAccounts &accounts, QWidget *parent)
    : QDialog(parent), m_messages(messages)
{
    setObjectName(QStringLiteral("TfrmHeaders"));
    setWindowTitle(QStringLiteral("Header characteristics"));
    setProperty("helpTopic", QStringLiteral("Rule_Editors"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DialogParts::titleLabel(QStringLiteral("The E-mail header characteristics")));
    layout->addWidget(
        DialogParts::note(QStringLiteral("If text in the e-mail header line follows any of these "
                                         "patterns it will be marked for deletion since it looks like "
                                         "a potential spam.")));
    auto *kinds = new QGroupBox;
    auto *grid = new QGridLayout(kinds);
    rbReplyTomatch = kindButton(
        "rbReplyTomatch", QStringLiteral("The Sender address does not match the 'Reply-to' address"), 3001);
    rbFromEqualsTo = kindButton("rbFromEqualsTo",
                                QStringLiteral("The Sender address equals the 'To' address field"), 3007);
    rbTo = kindButton("rbTo", QStringLiteral("The 'To' address does not contain:"), 3002);
    rbHeader = kindButton("rbHeader", QStringLiteral("Message Header"), 3004);
    grid->addWidget(rbReplyTomatch, 0, 0, 1, 4);
    grid->addWidget(rbFromEqualsTo, 1, 0, 1, 4);
    grid->addWidget(rbTo, 2, 0);
    edTo = new QLineEdit;
    edTo->setObjectName(QStringLiteral("edTo"));
    edTo->setProperty("helpContext", 3002);
    grid->addWidget(edTo, 2, 1, 1, 3);
    lblMailbox = new QLabel(QStringLiteral("For Mailbox:"));
    lblMailbox->setObjectName(QStringLiteral("lblMailbox"));
    grid->addWidget(lblMailbox, 3, 0, Qt::AlignRight);
    cbMailBox = new QComboBox;
    cbMailBox->setObjectName(QStringLiteral("cbMailBox"));
    grid->addWidget(cbMailBox, 3, 1, 1, 3);
    grid->addWidget(rbHeader, 4, 0);
    QStringList shown;
    for (const Operator &op : headerOperators())
        shown << op.shown;
    cbWhat = DialogParts::comboList(QStringLiteral("cbWhat"), shown);
    cbWhat->setProperty("helpContext", 3005);
    grid->addWidget(cbWhat, 4, 1);
    cbHeader = DialogParts::comboList(QStringLiteral("cbHeader"), headerSuggestions());
    cbHeader->setEditable(true);
    cbHeader->setInsertPolicy(QComboBox::NoInsert);
    cbHeader->setProperty("helpContext", 3006);
    cbHeader->setMinimumWidth(200);
    grid->addWidget(cbHeader, 4, 2, 1, 2);
    cbCase = new QCheckBox(QStringLiteral("&Check if case matters (upper/lower)"));
    cbCase->setObjectName(QStringLiteral("cbCase"));
    cbCase->setProperty("helpContext", 2002);
    grid->addWidget(cbCase, 5, 1, 1, 2);
    lblCountry = new QLabel;
    lblCountry->setObjectName(QStringLiteral("lblCountry"));
    grid->addWidget(lblCountry, 5, 3);
    rbHeader->setChecked(true);
    // These seven are exactly the controls rbReplyTomatchClick shows and hides.
    DialogParts::keepPlaceWhenHidden({edTo, lblMailbox, cbMailBox, cbWhat, cbHeader, cbCase, lblCountry});
    layout->addWidget(kinds);

    QGroupBox *mark = DialogParts::markBox(rbCheck, rbQuestion, QStringLiteral("check &mark"));
    mark->setProperty("helpContext", 2003);
    layout->addWidget(mark);
    // The footer's OK runs btOKClick; the returned country button is kept for btCountryClick and
    // setCountryButtonVisible.
    btCountry = DialogParts::countryFooter(this, layout, [this] { btOKClick(); });
    connect(btCountry, &QPushButton::clicked, this, &TfrmHeaders::btCountryClick);
    // toggled fires on setChecked as well as on clicks, and once for the button leaving and once
    // for the one entering. The handler reads only the current states, so running twice gives the
    // same result.
    for (QRadioButton *button : {rbReplyTomatch, rbFromEqualsTo, rbTo, rbHeader})
        connect(button, &QRadioButton::toggled, this, &TfrmHeaders::rbReplyTomatchClick);
    FormCreate(accounts);
    // Applies the visibility rule for the default header kind before the first show.
    rbReplyTomatchClick();
}

void TfrmHeaders::FormCreate(const MailboxAccounts &accounts)
{
    // Accounts without a server are skipped, so the numbers can have gaps: with servers on
    // accounts 1 and 3 the list holds "1) ..." and "3) ...".
    for (int n = 1; n <= Keys::AccountCount; ++n) {
        const MailboxAccount &account = accounts.account(n);
        if (!account.server.isEmpty())
            cbMailBox->addItem(QString::asprintf("%d) %s - server %s", n, qUtf8Printable(account.user),
                                                 qUtf8Printable(account.server)));
    }
    cbMailBox->setCurrentIndex(cbMailBox->count() > 0 ? 0 : -1);
    // Without a mailbox the rule could name none, and would test nothing.
    rbTo->setEnabled(cbMailBox->count() > 0);
}

void TfrmHeaders::rbReplyTomatchClick()
{
    const bool to = rbTo->isChecked();
    const bool header = rbHeader->isChecked();
    edTo->setVisible(to);
    lblMailbox->setVisible(to);
    cbMailBox->setVisible(to);
    cbWhat->setVisible(header);
    cbHeader->setVisible(header);
    cbCase->setVisible(header);
    lblCountry->setVisible(header);
}

HeaderRule TfrmHeaders::rule() const
{
    HeaderRule rule;
    rule.kind = rbReplyTomatch->isChecked()   ? HeaderRule::ReplyTo
                : rbFromEqualsTo->isChecked() ? HeaderRule::FromEqualsTo
                : rbTo->isChecked()           ? HeaderRule::To
                                              : HeaderRule::Header;
    // An index of -1 (no current operator) is stored as 0, the first operator.
    rule.op = qMax(0, cbWhat->currentIndex());
    rule.header = cbHeader->currentText();
    rule.caseSensitive = cbCase->isChecked();
    rule.check = rbCheck->isChecked();
    rule.to = edTo->text();
    // With no mailbox entries currentText is empty, so the stored mailbox is 0.
    rule.mailbox = entryNumber(cbMailBox->currentText());
    return rule;
}

void TfrmHeaders::setRule(const HeaderRule &rule)
{
    cbWhat->setCurrentIndex(rule.op);
    cbHeader->setEditText(rule.header);
    cbCase->setChecked(rule.caseSensitive);
    (rule.check ? rbCheck : rbQuestion)->setChecked(true);
    edTo->setText(rule.to);
    // The first entry whose number equals the rule's mailbox is selected.
    int entry = -1;
    for (int i = 0; i < cbMailBox->count() && entry < 0; ++i) {
        if (entryNumber(cbMailBox->itemText(i)) == rule.mailbox)
            entry = i;
    }
    // A rule for a mailbox that has no server now keeps it unless the user
    // picks another: the first mailbox's wanted mail is not this rule's.
    if (entry < 0 && rule.kind == HeaderRule::To && rule.mailbox >= 1 && rule.mailbox <= Keys::AccountCount) {
        // Example: a To rule for mailbox 2, which has no server, adds "2) - no server";
        // entryNumber reads it back as 2, so OK keeps mailbox 2.
        cbMailBox->addItem(QStringLiteral("%1) - no server").arg(rule.mailbox));
        entry = cbMailBox->count() - 1;
        rbTo->setEnabled(true);
    }
    // When no entry matches and none was added, the current entry stays as it was.
    if (entry >= 0)
        cbMailBox->setCurrentIndex(entry);
    QRadioButton *kind = rule.kind == HeaderRule::ReplyTo        ? rbReplyTomatch
                         : rule.kind == HeaderRule::FromEqualsTo ? rbFromEqualsTo
                         : rule.kind == HeaderRule::To           ? rbTo
                                                                 : rbHeader;
    kind->setChecked(true);
    // Called directly as well: if the kind was already checked, setChecked emits no toggled
    // signal.
    rbReplyTomatchClick();
}

void TfrmHeaders::setCountryButtonVisible(bool visible)
{
    btCountry->setVisible(visible);
}

void TfrmHeaders::btCountryClick()
{
    // Cancelling the picker leaves every control unchanged. Acceptance switches to the header
    // kind, matches the end of the header against the picker's suffix without case, and shows the
    // country name.
    runGuarded(m_messages, [this] {
        TfrmInternet picker(this);
        if (picker.exec() != QDialog::Accepted)
            return;
        rbHeader->setChecked(true);
        rbReplyTomatchClick();
        cbWhat->setCurrentIndex(4); // "Ends with"
        cbHeader->setEditText(picker.suffix());
        cbCase->setChecked(false);
        lblCountry->setText(picker.countryName());
    });
}

void TfrmHeaders::btOKClick()
{
    runGuarded(m_messages, [this] {
        const HeaderRule current = rule();
        // On a message, focus goes to the To text for the To kind and to the header text for every
        // other kind, and the dialog stays open.
        const QString message = validateHeader(current);
        if (!message.isEmpty()) {
            m_messages.error(message);
            if (current.kind == HeaderRule::To)
                edTo->setFocus();
            else
                cbHeader->setFocus();
            return;
        }
        accept();
    });
}
