#pragma once

#include "GeneralPage.h"

class QComboBox;

// The connection to the internet a check would dial; this platform has no
// dial-up, so only "None" is offered and kept.
class GeneralConnectionPage : public GeneralPage
{
    Q_OBJECT
public:
    explicit GeneralConnectionPage(const GeneralDialogContext &context, QWidget *parent = nullptr);

    void load(const GeneralValues &values) override;
    void store(GeneralValues &values) const override;

private:
    QComboBox *RASComboBox = nullptr;
};
