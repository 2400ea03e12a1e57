#pragma once

#include <QObject>

class Messages;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;
class SpamSettings;

// The option controls of the spam settings dialog: the Size, Valid Domains
// and Non-English pages, and the two check boxes that stand on the White
// List and BlackList pages. Every edit goes to the live options at once.
class SpamOptionPages : public QObject
{
    Q_OBJECT
public:
    // `dialog` parents the boxes and dialogs the pages open.
    SpamOptionPages(SpamSettings &settings, Messages &messages, QWidget *dialog);

    QWidget *makeSizePage();
    QWidget *makeValidPage();
    QWidget *makeAsciiPage();
    QCheckBox *whiteOnlyBox() const { return cbWhite; }
    QCheckBox *knownBox() const { return cbKnownSpammers; }

    void optionsToControls();
    void controlsToOptions();
    void cbSmallerClick();
    void cbLargerClick();
    void cbValidClick();
    void cbAsciiClick();
    void btClearClick();
    void btAsciiResetClick();
    void btAsciiClick();

    // After makeSizePage, makeValidPage and makeAsciiPage.
    void connectControls();

private:
    QPushButton *button(const QString &name, const QString &caption, void (SpamOptionPages::*slot)());

    SpamSettings &m_settings;
    Messages &m_messages;
    QWidget *m_dialog;
    bool m_updating = false;

    QCheckBox *cbWhite, *cbKnownSpammers;
    QCheckBox *cbSmaller = nullptr, *cbLarger = nullptr;
    QSpinBox *nSmaller = nullptr, *nLarger = nullptr;
    QRadioButton *rbSmallerCheck = nullptr, *rbSmallerQuestion = nullptr, *rbLargerCheck = nullptr,
                 *rbLargerQuestion = nullptr;
    QCheckBox *cbValid = nullptr;
    QWidget *pnlValid = nullptr;
    QRadioButton *rbCheck = nullptr, *rbQuestion = nullptr;
    QLabel *edUnknown = nullptr;
    QCheckBox *cbAscii = nullptr;
    QWidget *pnlAscii = nullptr;
    QRadioButton *rbAsciiCheck = nullptr, *rbAsciiQuestion = nullptr;
    QLabel *edAscii = nullptr;
};
