#pragma once

#include "GeneralPage.h"

class QLineEdit;

// The user's own mail program: its command line, finding it, and starting it.
class GeneralMailProgramPage : public GeneralPage
{
    Q_OBJECT
public:
    explicit GeneralMailProgramPage(const GeneralDialogContext &context, QWidget *parent = nullptr);

    void load(const GeneralValues &values) override;
    void store(GeneralValues &values) const override;

public Q_SLOTS:
    void sbMailSearchClick();
    void btLaunchClick();
    void btClearMailClick();

private:
    QLineEdit *edMail = nullptr;
};
