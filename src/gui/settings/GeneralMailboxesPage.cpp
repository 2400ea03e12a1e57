#include "GeneralMailboxesPage.h"

#include "GeneralPageParts.h"
#include "settings/MailboxAccounts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace GeneralParts;

namespace {

// Column widths of the account rows, shared by their headings.
constexpr int RadioWidth = 96;
constexpr int CheckWidth = 48;
constexpr int ServerWidth = 190;
constexpr int UserWidth = 190;
constexpr int PasswordWidth = 130;

} // namespace

GeneralMailboxesPage::GeneralMailboxesPage(const GeneralDialogContext &context, QWidget *parent)
    : GeneralPage(context, "TabSheet6", parent)
{
    auto *layout = new QVBoxLayout(this);

    auto *headings = new QHBoxLayout;
    headings->setContentsMargins(4, 0, 4, 0);
    const std::array<std::pair<const char *, int>, 5> columns{{{"Preferred", RadioWidth},
                                                               {"Check?", CheckWidth},
                                                               {"POP Server", ServerWidth},
                                                               {"User Name/Mailbox", UserWidth},
                                                               {"Password", PasswordWidth}}};
    for (const auto &[text, width] : columns) {
        auto *l = label(QString::fromLatin1(text));
        l->setFixedWidth(width);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        headings->addWidget(l);
    }
    headings->addStretch();
    layout->addLayout(headings);

    auto *rows = new QWidget;
    rows->setObjectName(QStringLiteral("ScrollBox1Rows"));
    auto *grid = new QGridLayout(rows);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setVerticalSpacing(4);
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

        grid->addWidget(m_rb[i], i, 0);
        grid->addWidget(m_cb[i], i, 1);
        grid->addWidget(m_edServe[i], i, 2);
        grid->addWidget(m_edName[i], i, 3);
        grid->addWidget(m_edPass[i], i, 4);
    }
    grid->setColumnStretch(5, 1);
    // Only the preferred-mailbox default; the rest comes from the model.
    m_rb[0]->setChecked(true);

    m_scroll = named(new QScrollArea, "ScrollBox1");
    m_scroll->setWidget(rows);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Eight rows at a time; the scroll bar reaches the rest.
    const int rowHeight = m_edServe[0]->sizeHint().height() + grid->verticalSpacing();
    m_scroll->setFixedHeight(8 * rowHeight + grid->contentsMargins().top() + 2 * m_scroll->frameWidth());
    m_scroll->setMinimumWidth(rows->sizeHint().width() + m_scroll->verticalScrollBar()->sizeHint().width() +
                              4);
    layout->addWidget(m_scroll);

    layout->addWidget(named(
        label(
            QStringLiteral("In order for Vexilo to work properly you need to specify the name of your POP "
                           "server (i.e. ") +
                QStringLiteral("pop.example.net") +
                QStringLiteral("), your user name on that server and the password you use to get your "
                               "mail.  Your internet service provider (ISP) can give you this information."),
            true),
        "lblMailboxes"));
    layout->addWidget(
        label(QStringLiteral("Mailboxes without a check mark will not be checked for e-mail.")));
    layout->addStretch();
}

void GeneralMailboxesPage::load(const GeneralValues &)
{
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
    }
}

void GeneralMailboxesPage::store(GeneralValues &) const
{
    int which = 0;
    for (int n = 1; n <= 12; ++n) {
        if (m_rb[n - 1]->isChecked())
            which = n;
        MailboxAccount a = m_ctx.accounts.account(n);
        a.number = n;
        a.server = m_edServe[n - 1]->text();
        a.user = m_edName[n - 1]->text();
        a.password = m_edPass[n - 1]->text();
        a.check = m_cb[n - 1]->isChecked();
        m_ctx.accounts.setAccount(a);
    }
    m_ctx.accounts.setWhich(which);
}

void GeneralMailboxesPage::showError(const AccountError &error)
{
    const int i = error.number - 1;
    if (i < 0 || i >= 12)
        return;
    QLineEdit *field = error.field == AccountError::User       ? m_edName[i]
                       : error.field == AccountError::Password ? m_edPass[i]
                                                               : m_edServe[i];
    m_scroll->ensureWidgetVisible(field);
    field->setFocus(Qt::OtherFocusReason);
}
