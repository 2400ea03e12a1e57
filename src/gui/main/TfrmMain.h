#pragma once

#include "mailbox/MainState.h"
#include "settings/MailboxAccounts.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>
#include <optional>

class DataFolder;
class GeneralOptions;
class HelpSystem;
class MainButtonBar;
class MarkPictureModel;
class MessageList;
class MessageListView;
class Messages;
class QDialog;
class QFrame;
class QLabel;
class QMenu;
class QToolButton;
class QTreeView;
class SettingsStore;
class TfrmSplash;
class SettingsPopup;
class TrayIcon;

// The main window: title, button bar, message list and status bar. It holds
// the state the mailbox commands share (current mailbox and its account,
// busy and idle, the automatic-check trigger) and runs no engine logic of
// its own: the commands are plugged in with setCommand.
class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    // The long-lived objects the window works with; they outlive it.
    struct Context
    {
        const DataFolder &folder;
        SettingsStore &store;
        GeneralOptions &options;
        MailboxAccounts &accounts;
        Messages &messages;
        HelpSystem &help;
        MainState &state;
    };

    // Commands provided by the mailbox, rule and information work. Each
    // runs after the alarm has stopped, guarded so that no exception
    // leaves it; a command nobody provided does nothing.
    enum class Command {
        Check,      // btListClick
        Mark,       // btMarkClick, double click on a row
        Delete,     // btDeleteClick
        AutoMark,   // btRemarkClick
        ResetMarks, // ResetButtonClick
        Launch,     // btLaunchClick
        Stats,      // btStats, tray "Statistics"
        About,      // btAbout, tray "About"
        Game,       // btBlammo
        Why,        // list menu: why was this marked
        AddDomainToSpam,
        AddMessagesToSpam,
        AddCountryToSpam,
        AddSenderToExceptions,
        ViewHeaders,
        ViewBody,
        ViewLog,       // tray "View log file"
        AutomaticTick, // checkTrigger: tmCheckForMailTimer
    };

    // Reads the stored window values, loads the current account and sets
    // the start state. With the tray in use the window stays hidden;
    // otherwise it shows itself once the event loop runs.
    explicit TfrmMain(const Context &context, TfrmSplash *splash = nullptr, QWidget *parent = nullptr);
    ~TfrmMain() override;

    void setCommand(Command command, std::function<void()> handler);
    // The two settings dialogs, created after the window.
    void setSettingsDialogs(QDialog *general, QDialog *spam);
    // Plays (true) or stops (false) the alarm; provided with the alarm sound.
    void setAlarmPlayer(std::function<void(bool)> player) { m_alarmPlayer = std::move(player); }

    // State shared with the commands.
    int currentMailbox() const { return m_ctx.state.currentMailbox; }
    // Makes mailbox n current and loads its account from the store; false
    // when nothing was loaded (the store's first call after an upgrade).
    bool setCurrentMailbox(int n);
    const std::optional<MailboxAccount> &currentAccount() const { return m_currentAccount; }
    bool sysTray() const { return m_sysTray; }
    // The tray is in use: SysTray is on and the desktop has a tray.
    bool usesTray() const;
    MainState &state() { return m_ctx.state; }
    int minutesLeft() const { return m_ctx.state.minutesLeft; }
    bool checkInProgress() const { return m_ctx.state.checkInProgress; }
    bool unattended() const { return m_ctx.state.unattended; }
    bool deleting() const { return m_ctx.state.deleting; }
    bool isBusy() const { return m_busy; }

    MessageList *messageList() const { return m_list; }
    MessageListView *listView() const { return m_view; }
    // Selected rows in list order.
    QList<int> selectedRows() const;
    void setStatusText(const QString &text);
    QString statusText() const;
    TrayIcon *trayIcon() const { return m_tray; }
    QTimer *checkTrigger() { return &m_checkTrigger; }

    // The pausing rule: a modal dialog or outside program stops the
    // automatic check while it runs. pause returns whether it was running.
    bool pauseCheckTrigger();
    void resumeCheckTrigger(); // runs again when automatic checking is chosen
    void restoreCheckTrigger(bool wasActive);

public Q_SLOTS:
    void disableAllButtons();
    void enableAllButtons();
    // The exit button while a check or deletion runs ("Cancel") and after.
    void setBusy();
    void setIdle();
    // The check button's face: rows listed or an empty list.
    void updateCheckButtonFace();
    void playAlarmSound(bool on);
    void UpdateAutomaticCaptions(bool automatic, int minutes);
    void UpdateTrayIcons(bool automatic);
    // The window caption, as a step of automatic checking set it, copied to
    // the title label and the tray hint.
    void copyCaptionToTitleAndHint();
    // Brings the window forward, also out of the tray; hides it to the tray
    // (only where a tray is in use).
    void showApplication();
    void hideApplication();

    void btListClick();
    void btMarkClick();
    void btDeleteClick();
    void btRemarkClick();
    void ResetButtonClick();
    void btLaunchClick();
    void btOptionsClick();
    void btExitClick();
    void Exit1Click();
    void btHelpClick();
    void btGeneralClick();
    void btSpamSetupClick();
    void btStatsClick();
    void btAboutClick();
    void btBlammoClick();
    void EnableAutomatic1Click(bool enable);
    void Show1Click();
    void ShowMainScreen1Click();
    void timSplashTimer();
    void tmCheckForMailTimer();

Q_SIGNALS:
    // Another mailbox's account is loaded (currentAccount()).
    void currentAccountChanged();
    // The exit button was pressed as "Cancel": the running operation must
    // abort and end through its own failure path.
    void cancelRequested();
    // The window closed (widths and geometry stored) or the tray's Exit was
    // chosen (not stored): the program ends now.
    void programEndRequested();
    // Automatic checking switched on or off from the tray menu.
    void automaticModeChanged(bool on);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildWindow();
    void buildSettingsBar();
    void buildListMenu();
    void bindKeys();
    void connectTray();
    void run(Command command);
    void exitCommand(bool fromTray);
    void FormCloseQuery();
    void loadWindowValues();

    Context m_ctx;
    QPointer<TfrmSplash> m_splash;
    std::map<Command, std::function<void()>> m_commands;
    std::function<void(bool)> m_alarmPlayer;
    QPointer<QDialog> m_general;
    QPointer<QDialog> m_spam;

    std::optional<MailboxAccount> m_currentAccount;
    bool m_sysTray = false;
    bool m_busy = false;
    bool m_ending = false;

    QTimer m_checkTrigger;
    QTimer m_splashTrigger;

    MessageList *m_list;
    MarkPictureModel *m_pictures;
    TrayIcon *m_tray;
    QLabel *m_lblTitle = nullptr;
    MainButtonBar *m_bar = nullptr;
    SettingsPopup *m_popup1 = nullptr;
    MessageListView *m_view = nullptr;
    QMenu *m_popupMenu1 = nullptr;
    QLabel *m_statusPanel1 = nullptr;
};
