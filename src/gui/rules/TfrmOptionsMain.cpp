#include "TfrmOptionsMain.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

TfrmOptionsMain::TfrmOptionsMain(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmOptionsMain"));
    setWindowTitle(QStringLiteral("Spam Settings"));
    setProperty("helpTopic", QStringLiteral("Spam_Settings"));
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(QStringLiteral("Spam Settings"));
    heading->setObjectName(QStringLiteral("lblHeading"));
    layout->addWidget(heading);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
