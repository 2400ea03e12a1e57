#pragma once

#include <QWidget>

class Learner;
class Messages;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class SpamSettings;

// The Learning page of the spam settings dialog: whether the learned header
// score marks mail, its two thresholds, what was learned so far and the
// command that forgets it. Edits go to the live options at once, as on the
// other option pages.
class LearningPage : public QWidget
{
    Q_OBJECT
public:
    LearningPage(SpamSettings &settings, Learner *learner, Messages &messages, QWidget *parent = nullptr);

    void optionsToControls();
    void controlsToOptions();
    // The counts as the store holds them now.
    void showCounts();
    void btForgetClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    SpamSettings &m_settings;
    Learner *m_learner;
    Messages &m_messages;
    bool m_updating = false;

    QCheckBox *cbLearn;
    QDoubleSpinBox *nLearnQuestion;
    QCheckBox *cbLearnDelete;
    QDoubleSpinBox *nLearnDelete;
    QLabel *lblLearnCounts;
    QPushButton *btForget;
};
