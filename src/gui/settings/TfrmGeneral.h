#pragma once

#include "mailbox/GeneralSettingsFlow.h"

#include <QDate>
#include <QDialog>

#include <array>
#include <functional>

class AlarmPlayer;
class DataFolder;
class GeneralOptions;
class HelpSystem;
class MailboxAccounts;
class Messages;
class AutostartCheckBox;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class QToolButton;
class SettingsStore;

// The general settings dialog: the twelve mailbox accounts and the general
// options. Its controls show the live models and write every edit into them
// at once; OK validates and saves, Cancel (and Escape) goes back to the
// stored values, and the close box leaves the edits in memory.
class TfrmGeneral : public QDialog
{
    Q_OBJECT
public:
    struct Context
    {
        GeneralOptions &options;
        MailboxAccounts &accounts;
        SettingsStore &store;
        Messages &messages;
        const DataFolder &folder;
        HelpSystem &help;
        // Inserts the protective header rule at the top of the header table
        // and saves the rule tables.
        GeneralSettingsFlow::AddHeaderRule addHeaderRule = {};
        // The main window's launch of the mail program and its statistics
        // window; without them the buttons do nothing.
        std::function<void()> launchMailer = {};
        std::function<void()> showStatistics = {};
    };

    explicit TfrmGeneral(const Context &context, QWidget *parent = nullptr);
    ~TfrmGeneral() override;

    // Tests fix the date the log naming rule uses.
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }

    static constexpr int PageMailboxes = 0;

public Q_SLOTS:
    void btOKClick();
    void btCancelClick();
    void btHelpClick();
    // The close box: keeps the edits in memory.
    void reject() override;

    void rbManualClick();
    void cbKillClick();
    void sbLogBrowseClick();
    void sbAlarmBrowseClick();
    void sbTestClick();
    void btViewClick();
    void btClearClick();
    void btStatsClick();
    void btResetClick();
    void sbMailSearchClick();
    void btLaunchClick();
    void btClearMailClick();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildMailboxesPage();
    QWidget *buildConnectionPage();
    QWidget *buildAutomaticPage();
    QWidget *buildStartUpPage();
    QWidget *buildActivityLogPage();
    QWidget *buildMailProgramPage();
    void watchFocus(QWidget *field);
    void watchEdits();

    // Models into the controls, and the controls into the models.
    void loadControls();
    void storeControls();
    void updatePanels();
    void showAccountError(const AccountError &error);
    void stopTestSound();

    Context m_ctx;
    GeneralSettingsFlow m_flow;
    AlarmPlayer *m_player;
    std::function<QDate()> m_today;
    bool m_loading = false;
    bool m_storing = false;

    QTabWidget *m_pages = nullptr;
    QScrollArea *m_mailboxScroll = nullptr;
    std::array<QRadioButton *, 12> m_rb{};
    std::array<QCheckBox *, 12> m_cb{};
    std::array<QLineEdit *, 12> m_edServe{};
    std::array<QLineEdit *, 12> m_edName{};
    std::array<QLineEdit *, 12> m_edPass{};
    QComboBox *RASComboBox = nullptr;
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
    QCheckBox *cbSysTray = nullptr;
    AutostartCheckBox *cbAutostart = nullptr;
    QLineEdit *Edit1 = nullptr;
    QRadioButton *rbAsIs = nullptr;
    QRadioButton *rbMonth = nullptr;
    QRadioButton *rbQuarter = nullptr;
    QLabel *edCount = nullptr;
    QLineEdit *edMail = nullptr;
};
