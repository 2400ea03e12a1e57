/*
 * Adapts the main window, the progress window and the mailbox dialog to the MailboxUi and
 * AutomaticUi calls, mostly by passing each call unchanged to TfrmMain or TfrmRetrieving. The
 * forms, options, accounts and messages are held by reference and must outlive this object. The
 * mail-program launcher and the notifier are callables supplied from outside. A few calls add
 * steps of their own: chooseMailbox pauses automatic checking while its dialog runs, exitWhenEmpty
 * chooses between hiding and closing, and notify does nothing until a notifier is set.
 */
#include "MainWindowUi.h"

#include "MessageListView.h"
#include "TfrmMain.h"
#include "TfrmRetrieving.h"
#include "TfrmWhichMailbox.h"
#include "TrayIcon.h"
#include "settings/GeneralOptions.h"

#include <QTreeView>

MainWindowUi::MainWindowUi(TfrmMain &main, TfrmRetrieving &progress, const GeneralOptions &options,
                           const MailboxAccounts &accounts, Messages &messages,
                           std::function<bool()> startMailProgram)
    : m_main(main), m_progress(progress), m_options(options), m_accounts(accounts), m_messages(messages),
      m_startMailProgram(std::move(startMailProgram))
{}

bool MainWindowUi::isWindowVisible() const
{
    return m_main.isVisible();
}
void MainWindowUi::disableAllButtons()
{
    m_main.disableAllButtons();
}
void MainWindowUi::enableAllButtons()
{
    m_main.enableAllButtons();
}
void MainWindowUi::setBusyExit()
{
    m_main.setBusy();
}
void MainWindowUi::setIdleExit()
{
    m_main.setIdle();
}
void MainWindowUi::setCheckFace()
{
    m_main.updateCheckButtonFace();
}
void MainWindowUi::setStatus(const QString &text)
{
    m_main.setStatusText(text);
}
void MainWindowUi::setTrayMenuEnabled(bool enabled)
{
    m_main.trayIcon()->setMenuEnabled(enabled);
}
void MainWindowUi::setTrayCanceled()
{
    // A canceled retrieval is shown by swapping the tray picture for the hammer picture from the
    // resources.
    m_main.trayIcon()->setPicture(QIcon(QStringLiteral(":/pictures/imHammer.svg")));
}
void MainWindowUi::scrollToNewest()
{
    m_main.listView()->scrollToBottom();
}

void MainWindowUi::showProgress(const QString &title, const QString &server, const QString &user)
{
    m_progress.start(title, server, user);
}

void MainWindowUi::setProgressTitle(const QString &title)
{
    m_progress.setTitle(title);
}
void MainWindowUi::setProgressMessage(const QString &text)
{
    m_progress.setMessage(text);
}
void MainWindowUi::setProgressBar(int maximum, int position)
{
    m_progress.setBar(maximum, position);
}
void MainWindowUi::hideProgressBar()
{
    m_progress.hideBar();
}
void MainWindowUi::hideProgress()
{
    m_progress.hide();
}
void MainWindowUi::stopAlarm()
{
    m_main.playAlarmSound(false);
}
// The answer is whether the check trigger was running before the pause, so that restoreCheckTimer
// can put it back as it was.
bool MainWindowUi::pauseCheckTimer()
{
    return m_main.pauseCheckTrigger();
}
void MainWindowUi::restoreCheckTimer(bool running)
{
    m_main.restoreCheckTrigger(running);
}

// Reads the automatic flag and the interval from the current general options; the two-argument
// overload below takes them from the caller instead.
void MainWindowUi::updateAutomaticCaptions()
{
    m_main.UpdateAutomaticCaptions(m_options.values().automatic, m_options.values().minutes);
}

void MainWindowUi::openGeneralSettings()
{
    m_main.btGeneralClick();
}

// Returns the chosen mailbox, or nothing when the dialog is canceled; preset is the entry selected
// when the dialog opens.
std::optional<int> MainWindowUi::chooseMailbox(int preset)
{
    TfrmWhichMailbox dialog(m_accounts, m_messages, &m_main);
    dialog.selectedMailbox = preset;
    // Automatic checks are paused while the modal dialog runs, so no check starts under it. The
    // timer's earlier state is restored whether or not the user chose a mailbox.
    const bool wasRunning = m_main.pauseCheckTrigger();
    const bool chosen = dialog.exec() == QDialog::Accepted;
    m_main.restoreCheckTrigger(wasRunning);
    if (!chosen)
        return std::nullopt;
    return dialog.selectedMailbox;
}

void MainWindowUi::exitWhenEmpty()
{
    // With a tray icon the program only hides and keeps running; without one, closing the main
    // window is the way out.
    if (m_main.usesTray())
        m_main.hideApplication();
    else
        m_main.close();
}

bool MainWindowUi::launchMailProgram()
{
    return m_startMailProgram();
}

void MainWindowUi::setCaption(const QString &caption)
{
    m_main.setWindowTitle(caption);
}
void MainWindowUi::copyCaption()
{
    m_main.copyCaptionToTitleAndHint();
}
void MainWindowUi::updateAutomaticCaptions(bool automatic, int minutes)
{
    m_main.UpdateAutomaticCaptions(automatic, minutes);
}
void MainWindowUi::setTriggerActive(bool on)
{
    // Starts or stops the check timer outright, unlike pauseCheckTimer, which remembers the
    // earlier state.
    if (on)
        m_main.checkTrigger()->start();
    else
        m_main.checkTrigger()->stop();
}
void MainWindowUi::showApplication()
{
    m_main.showApplication();
}
void MainWindowUi::playAlarm()
{
    m_main.playAlarmSound(true);
}

void MainWindowUi::notify(const CheckNotice &notice)
{
    // Notices are dropped until setNotifier has supplied a receiver.
    if (m_notifier)
        m_notifier(notice);
}
