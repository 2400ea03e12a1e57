#pragma once

#include "GeneralPage.h"

class QLabel;
class QLineEdit;
class QRadioButton;

// The activity log: its file and naming, viewing and clearing it, the
// statistics, and the counter of deleted spam.
class GeneralActivityLogPage : public GeneralPage
{
    Q_OBJECT
public:
    explicit GeneralActivityLogPage(const GeneralDialogContext &context, QWidget *parent = nullptr);

    void load(const GeneralValues &values) override;
    void store(GeneralValues &values) const override;

public Q_SLOTS:
    void sbLogBrowseClick();
    void btViewClick();
    void btClearClick();
    void btStatsClick();
    void btResetClick();

private:
    QLineEdit *Edit1 = nullptr;
    QRadioButton *rbAsIs = nullptr;
    QRadioButton *rbMonth = nullptr;
    QRadioButton *rbQuarter = nullptr;
    QLabel *edCount = nullptr;
};
