#pragma once

#include "GeneralPage.h"

class AutostartCheckBox;
class QCheckBox;

// How Vexilo starts: in the tray, and whether it starts at log-in.
class GeneralStartUpPage : public GeneralPage
{
    Q_OBJECT
public:
    explicit GeneralStartUpPage(const GeneralDialogContext &context, QWidget *parent = nullptr);

    void load(const GeneralValues &values) override;
    void store(GeneralValues &values) const override;

    // Writes or removes the autostart entry; empty when done, else what failed.
    QString applyAutostart();

private:
    QCheckBox *cbSysTray = nullptr;
    AutostartCheckBox *cbAutostart = nullptr;
};
