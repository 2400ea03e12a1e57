/*
 * Builds the mail-program tab: a path field that load and store copy to and from
 * GeneralValues::mailer, a search button, a launch button handed to the context's launcher, and a
 * clear button that writes the no-program marker into the field.
 */
#include "GeneralMailProgramPage.h"

#include "GeneralPageParts.h"
#include "core/Messages.h"
#include "settings/GeneralOptions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace GeneralParts;

GeneralMailProgramPage::GeneralMailProgramPage(const GeneralDialogContext &context, QWidget *parent)
    : GeneralPage(context, "TabSheet2", parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label(QStringLiteral("Mail program path/name:")));
    auto *path = new QHBoxLayout;
    edMail = named(new QLineEdit, "edMail", 2030);
    auto *search = browseButton("sbMailSearch", QStringLiteral("Find mail program"));
    path->addWidget(edMail);
    path->addWidget(search);
    layout->addLayout(path);
    layout->addSpacing(8);

    auto *actions = new QHBoxLayout;
    auto *launch = button("btLaunch", QStringLiteral("Launch mail program"), 2022);
    auto *clear = button("btClearMail", QStringLiteral("Clear mail path"), 2022);
    actions->addWidget(launch);
    actions->addWidget(clear);
    actions->addStretch();
    layout->addLayout(actions);
    layout->addSpacing(8);
    layout->addWidget(label(QStringLiteral("Vexilo does not support AOL, MSN  or Compuserve mail.  Sorry.")));
    layout->addStretch();

    connect(search, &QToolButton::clicked, this, &GeneralMailProgramPage::sbMailSearchClick);
    connect(launch, &QPushButton::clicked, this, &GeneralMailProgramPage::btLaunchClick);
    connect(clear, &QPushButton::clicked, this, &GeneralMailProgramPage::btClearMailClick);
}

void GeneralMailProgramPage::load(const GeneralValues &v)
{
    edMail->setText(v.mailer);
}

void GeneralMailProgramPage::store(GeneralValues &v) const
{
    // The text goes out unchanged, so the "<blank>" marker set by the clear button is saved as the
    // mailer.
    v.mailer = edMail->text();
}

void GeneralMailProgramPage::sbMailSearchClick()
{
    // The search for installed mail programs comes with the mail program
    // detection.
}

void GeneralMailProgramPage::btLaunchClick()
{
    // With no launcher in the context the button does nothing; the launcher is passed as it is,
    // without the path in edMail.
    if (m_ctx.launchMailer)
        runGuarded(m_ctx.messages, m_ctx.launchMailer);
}

void GeneralMailProgramPage::btClearMailClick()
{
    // "<blank>" marks that there is no mail program, so no path is looked
    // up again when the dialog is shown.
    edMail->setText(QStringLiteral("<blank>"));
}
