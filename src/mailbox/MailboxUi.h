#pragma once

#include <QString>

#include <optional>

// What the workflows ask of the window. The main window implements it; the
// command line runs as an unattended check with a hidden window.
class MailboxUi
{
public:
    virtual ~MailboxUi() = default;

    virtual bool isWindowVisible() const = 0;

    virtual void disableAllButtons() = 0;
    virtual void enableAllButtons() = 0;
    virtual void setBusyExit() = 0;
    virtual void setIdleExit() = 0;
    virtual void setCheckFace() = 0;
    virtual void setStatus(const QString &text) = 0;
    virtual void setTrayMenuEnabled(bool enabled) = 0;
    virtual void setTrayCanceled() = 0; // the hammer picture
    virtual void scrollToNewest() = 0;

    // The progress window.
    virtual void showProgress(const QString &title, const QString &server, const QString &user) = 0;
    virtual void setProgressTitle(const QString &title) = 0;
    virtual void setProgressMessage(const QString &text) = 0;
    virtual void setProgressBar(int maximum, int position) = 0;
    virtual void hideProgressBar() = 0;
    virtual void hideProgress() = 0;

    // Commands of the window the workflows call.
    virtual void stopAlarm() = 0;
    virtual bool pauseCheckTimer() = 0; // returns whether it was running
    virtual void restoreCheckTimer(bool running) = 0;
    virtual void updateAutomaticCaptions() = 0;
    virtual void openGeneralSettings() = 0;
    virtual std::optional<int> chooseMailbox(int preset) = 0; // nothing when cancelled
    virtual void exitWhenEmpty() = 0;                         // hide to the tray or close
    // Starts the user's mail program; false when it could not be started
    // (the caller says so).
    virtual bool launchMailProgram() = 0;
};
