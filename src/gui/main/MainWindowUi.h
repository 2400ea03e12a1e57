/*
 * Declares the adapter through which the mailbox workflows and automatic checking drive the main
 * window without depending on its form classes. It implements both MailboxUi and AutomaticUi over
 * references to the main form, the progress form, the options, the accounts and the messages. It
 * owns none of these, so each must outlive it. The notifier is set after construction and may stay
 * empty.
 */
#pragma once

#include "mailbox/AutomaticCheck.h"
#include "mailbox/MailboxUi.h"

#include <functional>

class GeneralOptions;
class MailboxAccounts;
class Messages;
class TfrmMain;
class TfrmRetrieving;

// The main window, its progress window and the mailbox choice as the
// workflows and automatic checking see them.
class MainWindowUi : public MailboxUi, public AutomaticUi
{
public:
    // launchMailProgram calls startMailProgram and passes back its boolean result unchanged.
    MainWindowUi(TfrmMain &main, TfrmRetrieving &progress, const GeneralOptions &options,
                 const MailboxAccounts &accounts, Messages &messages, std::function<bool()> startMailProgram);

    bool isWindowVisible() const override;
    void disableAllButtons() override;
    void enableAllButtons() override;
    void setBusyExit() override;
    void setIdleExit() override;
    void setCheckFace() override;
    void setStatus(const QString &text) override;
    void setTrayMenuEnabled(bool enabled) override;
    void setTrayCanceled() override;
    void scrollToNewest() override;
    void showProgress(const QString &title, const QString &server, const QString &user) override;
    void setProgressTitle(const QString &title) override;
    void setProgressMessage(const QString &text) override;
    void setProgressBar(int maximum, int position) override;
    void hideProgressBar() override;
    void hideProgress() override;
    void stopAlarm() override;
    bool pauseCheckTimer() override;
    void restoreCheckTimer(bool running) override;
    // The overload without arguments reads the automatic flag and the minutes from the general
    // options.
    void updateAutomaticCaptions() override;
    void openGeneralSettings() override;
    std::optional<int> chooseMailbox(int preset) override;
    void exitWhenEmpty() override;
    bool launchMailProgram() override;

    void setCaption(const QString &caption) override;
    void copyCaption() override;
    void updateAutomaticCaptions(bool automatic, int minutes) override;
    void setTriggerActive(bool on) override;
    void showApplication() override;
    void playAlarm() override;
    void notify(const CheckNotice &notice) override;
    // Replaces any earlier receiver; an empty function makes notify do nothing.
    void setNotifier(std::function<void(const CheckNotice &)> notifier) { m_notifier = std::move(notifier); }

private:
    TfrmMain &m_main;
    TfrmRetrieving &m_progress;
    const GeneralOptions &m_options;
    const MailboxAccounts &m_accounts;
    Messages &m_messages;
    std::function<bool()> m_startMailProgram;
    std::function<void(const CheckNotice &)> m_notifier;
};
