#include "TfrmGeneral.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

TfrmGeneral::TfrmGeneral(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmGeneral"));
    setWindowTitle(QStringLiteral("General settings"));
    setProperty("helpTopic", QStringLiteral("General_Settings"));
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(QStringLiteral("General Settings"));
    heading->setObjectName(QStringLiteral("lblHeading"));
    layout->addWidget(heading);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
