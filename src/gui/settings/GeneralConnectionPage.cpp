/*
 * Builds the connection tab, whose combo only ever holds "None" at index 0, and maps its index to
 * GeneralValues::ras.
 */
#include "GeneralConnectionPage.h"

#include "GeneralPageParts.h"
#include "settings/GeneralOptions.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace GeneralParts;

GeneralConnectionPage::GeneralConnectionPage(const GeneralDialogContext &context, QWidget *parent)
    : GeneralPage(context, "TabSheet4", parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label(QStringLiteral("Specify a default connection to the internet:")));
    RASComboBox = named(new QComboBox, "RASComboBox", 2350);
    RASComboBox->addItem(QStringLiteral("None"));
    RASComboBox->setMinimumWidth(260);
    auto *row = new QHBoxLayout;
    row->addWidget(RASComboBox);
    row->addStretch();
    layout->addLayout(row);
    layout->addSpacing(12);
    layout->addWidget(
        label(QStringLiteral("Select 'none' if you do not want Vexilo to dial in to the internet "
                             "or are using a cable modem or high speed connection."),
              true));
    layout->addWidget(label(QStringLiteral("None - is the preferred setting.  Connect to the internet first "
                                           "before running Vexilo."),
                            true));
    layout->addStretch();
}

void GeneralConnectionPage::load(const GeneralValues &v)
{
    // A saved index outside the combo is ignored and the current choice stays; e.g. ras 3 against
    // one item leaves index 0, which store then writes back.
    if (v.ras >= 0 && v.ras < RASComboBox->count())
        RASComboBox->setCurrentIndex(v.ras);
}

void GeneralConnectionPage::store(GeneralValues &v) const
{
    // The index is stored as is, so after OK a previously out-of-range value is replaced by 0.
    v.ras = RASComboBox->currentIndex();
}
