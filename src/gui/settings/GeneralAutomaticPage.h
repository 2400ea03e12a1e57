#pragma once

#include "GeneralPage.h"

class AlarmPlayer;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// Manual or unattended checking, with the options of each and the alarm
// sound of unattended checks.
class GeneralAutomaticPage : public GeneralPage
{
    Q_OBJECT
public:
    explicit GeneralAutomaticPage(const GeneralDialogContext &context, QWidget *parent = nullptr);

    void load(const GeneralValues &values) override;
    void store(GeneralValues &values) const override;
    // The space kept deleted mail takes.
    void refresh() override;

    // The test sound stops when the dialog goes away.
    void stopTestSound();

public Q_SLOTS:
    void rbManualClick();
    void cbKillClick();
    void sbAlarmBrowseClick();
    void sbTestClick();

private:
    void updatePanels();

    AlarmPlayer *m_player;
    QRadioButton *rbManual = nullptr;
    QRadioButton *rbAuto = nullptr;
    QWidget *pnlManual = nullptr;
    QWidget *pnlAuto = nullptr;
    QWidget *pnlSound = nullptr;
    QCheckBox *cbConfirmation = nullptr;
    QCheckBox *cbLaunch = nullptr;
    QCheckBox *cbExit = nullptr;
    QSpinBox *nMinutes = nullptr;
    QCheckBox *cbKill = nullptr;
    QCheckBox *cbAlarm = nullptr;
    QCheckBox *cbRepeat = nullptr;
    QLineEdit *edAlarm = nullptr;
    QPushButton *sbTest = nullptr;
    QCheckBox *cbNotify = nullptr;
    QSpinBox *nKeepDays = nullptr;
    QLabel *lblKeptSpace = nullptr;
};
