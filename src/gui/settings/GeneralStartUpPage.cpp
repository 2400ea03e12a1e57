/*
 * Builds the start-up page: a tray check box that goes through the general values, explanatory
 * labels, and an autostart check box that keeps its own state outside those values. load copies
 * sysTray and has the autostart box read its current state; store writes back only sysTray. The
 * autostart choice takes effect only when applyAutostart is called separately.
 */
#include "GeneralStartUpPage.h"

#include "AutostartCheckBox.h"
#include "GeneralPageParts.h"
#include "settings/GeneralOptions.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

using namespace GeneralParts;

GeneralStartUpPage::GeneralStartUpPage(const GeneralDialogContext &context, QWidget *parent)
    : GeneralPage(context, "TabSheet5", parent)
{
    auto *layout = new QVBoxLayout(this);
    cbSysTray = checkBox("cbSysTray", QStringLiteral("Start Vexilo up in the system tray?"));
    layout->addWidget(cbSysTray);
    layout->addSpacing(8);
    layout->addWidget(
        label(QStringLiteral("If this option is checked, the next time you start up Vexilo, it will "
                             "not display the main screen.  It instead will start up on the system "
                             "tray located on the status bar."),
              true));
    layout->addWidget(
        label(QStringLiteral(
                  "To start from the system tray, right click on the small hammer icon representing Vexilo."),
              true));
    layout->addWidget(
        label(QStringLiteral("Use this option if you are automatically checking new e-mail in the "
                             "background.  Changes will not take effect until the next time you "
                             "launch Vexilo."),
              true));
    layout->addSpacing(8);
    // The autostart box is created with this page as its parent and is kept for load and
    // applyAutostart.
    layout->addWidget(cbAutostart = new AutostartCheckBox(this));
    layout->addStretch();
}

void GeneralStartUpPage::load(const GeneralValues &v)
{
    cbSysTray->setChecked(v.sysTray);
    // The autostart state is read by the box itself; nothing in the values is used.
    cbAutostart->load();
}

void GeneralStartUpPage::store(GeneralValues &v) const
{
    // The autostart box is left out here; its change goes through applyAutostart.
    v.sysTray = cbSysTray->isChecked();
}

QString GeneralStartUpPage::applyAutostart()
{
    // Passes on apply's result: an empty string on success, otherwise the failure text.
    return cbAutostart->apply();
}
