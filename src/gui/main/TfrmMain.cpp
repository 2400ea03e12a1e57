/*
 * Builds the program's main window and turns its buttons, keys, list menu, settings popup and tray
 * actions into commands. Nearly every one of them goes through run(Command), which silences the
 * alarm and calls the handler registered with setCommand, guarded by runGuarded; a command with no
 * handler does nothing. Two timers drive the rest: the check trigger ticks once a minute and runs
 * AutomaticTick, and the splash trigger hides the splash screen once. setBusy and setIdle change
 * what Exit does: while busy it requests a cancel, otherwise it hides to the tray or closes.
 * Closing stores column widths and window placement at most once.
 */
#include "TfrmMain.h"

#include "HelpSystem.h"
#include "MainButtonBar.h"
#include "MainKeys.h"
#include "MarkPictureModel.h"
#include "MessageListView.h"
#include "SettingsPopup.h"
#include "TfrmSplash.h"
#include "TrayIcon.h"
#include "WindowPlacement.h"
#include "core/DataFolder.h"
#include "core/Messages.h"
#include "mail/MessageList.h"
#include "settings/AutostartEntry.h"
#include "settings/GeneralOptions.h"
#include "settings/SettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Caption of the bar's exit button when idle without a tray; HideCaption replaces it when the tray
// is in use.
const QString ExitCaption = QStringLiteral("E&xit");
const QString HideCaption = QStringLiteral("&Hide");
// The tray's Exit1 action shows this while an operation runs, since Exit then cancels it.
const QString CancelCaption = QStringLiteral("Cancel");

// A picture button of the settings bar that runs `slot` when pressed.
struct CommandButton
{
    // Object name given to the popup command; caption keeps its & accelerator, and picture names
    // the image to show.
    const char *name;
    const char *caption;
    const char *picture;
    void (TfrmMain::*slot)();
};

} // namespace

// buildWindow must come first: it creates m_view and m_lblTitle, which buildListMenu, bindKeys and
// UpdateAutomaticCaptions use.
TfrmMain::TfrmMain(const Context &context, TfrmSplash *splash, QWidget *parent)
    : QMainWindow(parent), m_ctx(context), m_splash(splash), m_list(new MessageList(this)),
      m_pictures(new MarkPictureModel(this)), m_tray(new TrayIcon(this))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Vexilo"));
    setWindowIcon(MainButtonBar::picture(QStringLiteral("vexilo")));
    buildWindow();
    connectTray();

    // Relative paths of later work land in the data folder, never beside
    // the program; a failure changes nothing that matters.
    QDir::setCurrent(m_ctx.folder.path());

    // The stored values read below are the start-up state; loadWindowValues at the end then
    // replaces the default size set in buildWindow.
    SettingsStore &store = m_ctx.store;
    // A start at log-in goes to the tray whatever the setting says.
    m_sysTray =
        store.flag(Keys::SysTray) || QCoreApplication::arguments().contains(AutostartEntry::trayOption());
    const bool automatic = store.flag(Keys::Automatic);
    MainState &state = m_ctx.state;
    state.minutesLeft = store.integer(Keys::Minutes);
    state.currentMailbox = store.integer(Keys::Which);
    // An out-of-range stored mailbox, such as 0 or AccountCount + 1, falls back to the first one.
    if (state.currentMailbox < 1 || state.currentMailbox > Keys::AccountCount)
        state.currentMailbox = 1;

    m_checkTrigger.setObjectName(QStringLiteral("checkTrigger"));
    // 60000 ms: one tick a minute, each running Command::AutomaticTick.
    m_checkTrigger.setInterval(60000);
    connect(&m_checkTrigger, &QTimer::timeout, this, &TfrmMain::tmCheckForMailTimer);
    m_splashTrigger.setObjectName(QStringLiteral("splashTrigger"));
    // Single-shot, 1.5 s after the splash reports it has loaded, then timSplashTimer removes it.
    m_splashTrigger.setInterval(1500);
    m_splashTrigger.setSingleShot(true);
    connect(&m_splashTrigger, &QTimer::timeout, this, &TfrmMain::timSplashTimer);

    state.unattended = false;
    m_tray->action(QStringLiteral("EnableAutomatic1"))->setChecked(automatic);
    m_tray->action(QStringLiteral("DisableAutomatic1"))->setChecked(!automatic);
    m_tray->setActive(m_sysTray);
    state.checkInProgress = false;

    // Loads the account for the mailbox just chosen; the callback it passes hides the splash if
    // one is still shown.
    setCurrentMailbox(state.currentMailbox);
    m_ctx.folder.cleanUpEmlFiles();

    if (m_splash) {
        m_splash->showLoaded();
        m_splashTrigger.start();
    }
    // Starts the check trigger when automatic checking is on and sets the title, hint and tray
    // check marks to match.
    UpdateAutomaticCaptions(automatic, state.minutesLeft);
    // Must follow the m_sysTray and tray setup, because the exit caption depends on usesTray().
    setIdle();
    if (!usesTray())
        QMetaObject::invokeMethod(this, &TfrmMain::showApplication, Qt::QueuedConnection);
    loadWindowValues();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::buildWindow()
{
    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 2, 6, 0);
    layout->setSpacing(2);

    m_lblTitle = new QLabel(QStringLiteral("Vexilo"));
    m_lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont title = m_lblTitle->font();
    title.setFamily(QStringLiteral("serif"));
    title.setStyleHint(QFont::Serif);
    title.setPointSize(16);
    title.setBold(true);
    m_lblTitle->setFont(title);
    m_lblTitle->setStyleSheet(QStringLiteral("color: #000080;"));
    layout->addWidget(m_lblTitle);

    auto *bevel = new QFrame;
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    layout->addWidget(bevel);

    m_bar = new MainButtonBar;
    connect(m_bar->checkButton(), &QToolButton::clicked, this, &TfrmMain::btListClick);
    connect(m_bar->optionsButton(), &QToolButton::clicked, this, &TfrmMain::btOptionsClick);
    connect(m_bar->exitButton(), &QToolButton::clicked, this, &TfrmMain::btExitClick);
    // The loop indexes this array by button position, so the bar's message buttons must come in
    // this order and number at most five.
    void (TfrmMain::*const messageSlots[])() = {&TfrmMain::btMarkClick, &TfrmMain::btDeleteClick,
                                                &TfrmMain::btRemarkClick, &TfrmMain::ResetButtonClick,
                                                &TfrmMain::btLaunchClick};
    for (int i = 0; i < m_bar->messageButtons().size(); ++i)
        connect(m_bar->messageButtons().at(i), &QToolButton::clicked, this, messageSlots[i]);
    layout->addWidget(m_bar);

    m_view = new MessageListView;
    m_pictures->setSourceModel(m_list);
    // The view shows m_pictures, which wraps m_list, so what the view displays comes from m_list
    // through the picture model.
    m_view->setModel(m_pictures);
    connect(m_view, &QTreeView::doubleClicked, this, &TfrmMain::btMarkClick);
    // Any click in the list silences the alarm.
    connect(m_view, &QTreeView::clicked, this, [this] { playAlarmSound(false); });
    layout->addWidget(m_view, 1);
    setCentralWidget(central);

    QStatusBar *status = statusBar();
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(true);
    auto *statusPanel0 = new QLabel(QStringLiteral("Right click for more options, double click to mark"));
    statusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    statusPanel0->setFixedWidth(300);
    m_statusPanel1 = new QLabel(QStringLiteral("Ready"));
    m_statusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    status->addWidget(statusPanel0);
    status->addWidget(m_statusPanel1, 1);

    buildSettingsBar();
    buildListMenu();
    bindKeys();

    // Room for the button bar and a glimpse of the list.
    setMinimumSize(476, 70);
    // Default size from the settings keys; loadWindowValues later restores the stored geometry
    // over it.
    resize(Keys::FormWidth.defaultValue.toInt(), Keys::FormHeight.defaultValue.toInt());
    m_ctx.help.installF1(this);
}

void TfrmMain::buildSettingsBar()
{
    m_popup1 = new SettingsPopup(this);
    const CommandButton buttons[] = {
        {"btGeneral", "&General settings", "imGeneral", &TfrmMain::btGeneralClick},
        {"btSpamSetup", "S&pam settings", "imSpam", &TfrmMain::btSpamSetupClick},
        {"btStats", "S&tats", "imStats", &TfrmMain::btStatsClick},
        {"btDeleted", "&Deleted e-mail", "imDeleted", &TfrmMain::btDeletedClick},
        {"btAbout", "A&bout", "imAbout", &TfrmMain::btAboutClick},
        {"btBlammo", "Smash it", "imBlammo", &TfrmMain::btBlammoClick},
        {"btHelp", "&Help", "imHelp", &TfrmMain::btHelpClick},
    };
    // Each entry's member pointer is captured by value, so the lambda calls that slot on this
    // window when the popup command is chosen.
    for (const CommandButton &b : buttons)
        m_popup1->addCommand(b.name, QString::fromLatin1(b.caption), QString::fromLatin1(b.picture),
                             [this, slot = b.slot] { (this->*slot)(); });
}

void TfrmMain::buildListMenu()
{
    m_popupMenu1 = new QMenu(this);
    m_popupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Every action is named for lookup and routed through run(), so the alarm is silenced and the
    // handler is guarded like any other command.
    const auto add = [this](const char *name, const QString &caption, Command command) {
        QAction *a = m_popupMenu1->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, command] { run(command); });
    };
    add("Why1", QStringLiteral("Why was this e-mail marked?"), Command::Why);
    m_popupMenu1->addSeparator();
    add("AddDomain1", QStringLiteral("Add selected sender(s) domain to spam list"), Command::AddDomainToSpam);
    add("AddMessages1", QStringLiteral("Add selected message(s) to spam list"), Command::AddMessagesToSpam);
    add("AddCountry1", QStringLiteral("Add country to spam list"), Command::AddCountryToSpam);
    m_popupMenu1->addSeparator();
    add("AddException1", QStringLiteral("Add selected sender(s) to exceptions list"),
        Command::AddSenderToExceptions);
    m_popupMenu1->addSeparator();
    add("ViewHeaders1", QStringLiteral("View selected message(s) headers"), Command::ViewHeaders);
    add("ViewBody1", QStringLiteral("View body of one message"), Command::ViewBody);
    connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        playAlarmSound(false);
        // The request's point is in viewport coordinates; mapping it to global places the menu at
        // the cursor.
        m_popupMenu1->popup(m_view->viewport()->mapToGlobal(at));
    });
}

void TfrmMain::bindKeys()
{
    auto *keys = new MainKeys(this, m_view);
    connect(keys, &MainKeys::listKeyReleased, this, [this] { playAlarmSound(false); });
    // X also cancels a running check or deletion; while one runs nothing
    // else starts inside it.
    keys->bindAlways(Qt::Key_X, [this] { btExitClick(); });
    // Keys bound with bind() are ignored while an operation runs or the check button is disabled;
    // X, bound with bindAlways, still works so it can cancel.
    keys->setHeldBack([this] { return m_busy || !m_bar->checkButton()->isEnabled(); });
    keys->bind(Qt::Key_C, [this] { btListClick(); });
    keys->bind(Qt::Key_M, [this] { btMarkClick(); });
    keys->bind(Qt::Key_D, [this] { btDeleteClick(); });
    keys->bind(Qt::Key_L, [this] { btLaunchClick(); });
    keys->bind(Qt::Key_R, [this] { ResetButtonClick(); });
    keys->bind(Qt::Key_A, [this] { btRemarkClick(); });
}

void TfrmMain::connectTray()
{
    // Connects the named tray action's trigger to a lambda; the slot type is generic so each
    // lambda can differ.
    const auto on = [this](const char *name, auto slot) {
        connect(m_tray->action(QString::fromLatin1(name)), &QAction::triggered, this, slot);
    };
    on("Show1", [this] { Show1Click(); });
    on("LaunchMailer1", [this] { btLaunchClick(); });
    on("ShowMainScreen1", [this] { ShowMainScreen1Click(); });
    on("Spam1", [this] { btSpamSetupClick(); });
    on("General1", [this] { btGeneralClick(); });
    on("ViewLog1", [this] { run(Command::ViewLog); });
    on("Statistics1", [this] { btStatsClick(); });
    on("Deleted1", [this] { btDeletedClick(); });
    on("EnableAutomatic1", [this] { EnableAutomatic1Click(true); });
    on("DisableAutomatic1", [this] { EnableAutomatic1Click(false); });
    on("Help1", [this] { btHelpClick(); });
    on("About1", [this] { btAboutClick(); });
    on("Exit1", [this] { Exit1Click(); });
    connect(m_tray, &TrayIcon::menuAboutToShow, this, [this] { playAlarmSound(false); });
    // A tray click brings the window back, even from hidden.
    connect(m_tray, &TrayIcon::clicked, this, &TfrmMain::showApplication);
}

void TfrmMain::setCommand(Command command, std::function<void()> handler)
{
    // A second handler for the same command replaces the first.
    m_commands[command] = std::move(handler);
}

void TfrmMain::setSettingsDialogs(QDialog *general, QDialog *spam)
{
    m_general = general;
    m_spam = spam;
}

// With no handler, or an empty one, only the alarm is silenced.
void TfrmMain::run(Command command)
{
    playAlarmSound(false);
    const auto it = m_commands.find(command);
    if (it != m_commands.end() && it->second)
        runGuarded(m_ctx.messages, it->second);
}

bool TfrmMain::setCurrentMailbox(int n)
{
    // The mailbox number is stored even when loading its account fails; then m_currentAccount
    // keeps the previous account and no change is signalled.
    m_ctx.state.currentMailbox = n;
    std::optional<MailboxAccount> account = GetRemotePOPSettings(m_ctx.store, n, m_ctx.messages, [this] {
        if (m_splash)
            m_splash->hide();
    });
    if (!account)
        return false;
    m_currentAccount = std::move(account);
    Q_EMIT currentAccountChanged();
    return true;
}

bool TfrmMain::usesTray() const
{
    // The tray setting alone is not enough: the tray icon must also be active.
    return m_sysTray && m_tray->isActive();
}

QList<int> TfrmMain::selectedRows() const
{
    return m_view->selectedRows();
}

void TfrmMain::setStatusText(const QString &text)
{
    m_statusPanel1->setText(text);
}

QString TfrmMain::statusText() const
{
    return m_statusPanel1->text();
}

bool TfrmMain::pauseCheckTrigger()
{
    // Returns whether the trigger was running so restoreCheckTrigger can put it back as it was.
    const bool wasActive = m_checkTrigger.isActive();
    m_checkTrigger.stop();
    return wasActive;
}

void TfrmMain::resumeCheckTrigger()
{
    // Restarts only when automatic checking is on, whatever the trigger's state was before.
    if (m_ctx.options.values().automatic && !m_checkTrigger.isActive())
        m_checkTrigger.start();
}

void TfrmMain::restoreCheckTrigger(bool wasActive)
{
    // Returns the trigger to its earlier state: running before means start if stopped, stopped
    // before means stop even if something started it meanwhile.
    if (wasActive && !m_checkTrigger.isActive())
        m_checkTrigger.start();
    else if (!wasActive)
        m_checkTrigger.stop();
}

void TfrmMain::disableAllButtons()
{
    m_bar->disableAll();
}

void TfrmMain::enableAllButtons()
{
    // The message buttons are enabled only when the list holds messages.
    m_bar->enableAll(!m_list->isEmpty());
}

void TfrmMain::setBusy()
{
    m_busy = true;
    // The bar's exit button switches to its busy face and the tray's Exit becomes Cancel; setIdle
    // undoes both.
    m_bar->setExitFace(true, {});
    m_tray->action(QStringLiteral("Exit1"))->setText(CancelCaption);
}

void TfrmMain::setIdle()
{
    m_busy = false;
    // With a tray, Exit only hides the window, so its caption says Hide.
    m_bar->setExitFace(false, usesTray() ? HideCaption : ExitCaption);
    m_tray->action(QStringLiteral("Exit1"))->setText(QStringLiteral("Exit"));
}

void TfrmMain::updateCheckButtonFace()
{
    m_bar->setCheckFace(!m_list->isEmpty());
}

void TfrmMain::playAlarmSound(bool on)
{
    if (m_alarmPlayer)
        m_alarmPlayer(on);
}

// For automatic with 1 minute the caption reads "Vexilo - next e-mail check in 1 minute", with 5
// "… 5 minutes"; otherwise it is just "Vexilo" and the trigger stops.
void TfrmMain::UpdateAutomaticCaptions(bool automatic, int minutes)
{
    QString caption = QStringLiteral("Vexilo");
    if (automatic) {
        if (!m_checkTrigger.isActive())
            m_checkTrigger.start();
        caption += QStringLiteral(" - next e-mail check in ") + QString::number(minutes) +
                   (minutes == 1 ? QStringLiteral(" minute") : QStringLiteral(" minutes"));
    } else {
        m_checkTrigger.stop();
    }
    setWindowTitle(caption);
    m_lblTitle->setText(caption);
    m_tray->setHint(caption);
    m_tray->action(QStringLiteral("EnableAutomatic1"))->setChecked(automatic);
    m_tray->action(QStringLiteral("DisableAutomatic1"))->setChecked(!automatic);
    UpdateTrayIcons(automatic);
}

// Keeps the title label and tray hint matching a window title set elsewhere.
void TfrmMain::copyCaptionToTitleAndHint()
{
    m_lblTitle->setText(windowTitle());
    m_tray->setHint(windowTitle());
}

void TfrmMain::UpdateTrayIcons(bool automatic)
{
    m_tray->setAnimated(automatic);
}

void TfrmMain::showApplication()
{
    // The minimized bit must be cleared first, or show() would leave the window minimized.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TfrmMain::hideApplication()
{
    // Without a tray a hidden window could not be brought back.
    if (usesTray())
        hide();
    else
        showMinimized();
}

void TfrmMain::btListClick()
{
    run(Command::Check);
}
void TfrmMain::btMarkClick()
{
    run(Command::Mark);
}
void TfrmMain::btDeleteClick()
{
    run(Command::Delete);
}
void TfrmMain::btRemarkClick()
{
    run(Command::AutoMark);
}
void TfrmMain::ResetButtonClick()
{
    run(Command::ResetMarks);
}
void TfrmMain::btLaunchClick()
{
    run(Command::Launch);
}
void TfrmMain::btStatsClick()
{
    run(Command::Stats);
}
void TfrmMain::btDeletedClick()
{
    run(Command::DeletedMail);
}
void TfrmMain::btAboutClick()
{
    run(Command::About);
}
void TfrmMain::btBlammoClick()
{
    run(Command::Game);
}

void TfrmMain::btOptionsClick()
{
    playAlarmSound(false);
    m_popup1->showBelow(m_bar->optionsButton());
}

void TfrmMain::btExitClick()
{
    exitCommand(false);
}

void TfrmMain::Exit1Click()
{
    exitCommand(true);
}

void TfrmMain::exitCommand(bool fromTray)
{
    playAlarmSound(false);
    // While busy, both Exit and the tray's Cancel only request a cancel.
    if (m_busy) {
        // The running operation clears what it must and ends through its
        // own failure path.
        Q_EMIT cancelRequested();
        return;
    }
    // m_ending makes the later closeEvent skip storing window values and emitting the end request
    // again.
    if (fromTray) {
        // Ends at once: the window's widths and geometry are not stored.
        m_ending = true;
        Q_EMIT programEndRequested();
        return;
    }
    // Exit from the window hides to the tray when one is used; otherwise close() reaches
    // closeEvent, which stores the window values.
    if (usesTray())
        hideApplication();
    else
        close();
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // m_ending ensures the values are stored and the end requested once, even if close arrives
    // again or after a tray Exit.
    if (!m_ending) {
        m_ending = true;
        FormCloseQuery();
        Q_EMIT programEndRequested();
    }
    event->accept();
}

void TfrmMain::FormCloseQuery()
{
    // Column widths and window placement go to the store in one write.
    QList<SettingsStore::Entry> entries = m_view->columnWidthEntries();
    entries.append(WindowPlacement::entries(*this));
    m_ctx.store.write(entries);
}

void TfrmMain::loadWindowValues()
{
    const SettingsStore &store = m_ctx.store;
    m_view->loadColumnWidths(store);

    WindowPlacement::restore(*this, store);
}

void TfrmMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Minimizing with a tray hides the window instead; queued so the hide runs after this state
    // change has been handled.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && usesTray())
        QMetaObject::invokeMethod(this, &TfrmMain::hide, Qt::QueuedConnection);
}

void TfrmMain::btHelpClick()
{
    playAlarmSound(false);
    // resumeCheckTrigger restarts the trigger only if automatic checking is on, even if it was
    // stopped before help was shown.
    m_checkTrigger.stop();
    m_ctx.help.showTopic(HelpSystem::MainTopic);
    resumeCheckTrigger();
}

void TfrmMain::btGeneralClick()
{
    playAlarmSound(false);
    m_checkTrigger.stop();
    if (m_general)
        m_general->exec();
    // Options are read after the dialog closes, so changes made in it take effect here.
    const GeneralValues &options = m_ctx.options.values();
    UpdateAutomaticCaptions(options.automatic, options.minutes);
    // With no preferred mailbox chosen the current one stays.
    if (m_ctx.accounts.which() >= 1 && m_ctx.accounts.which() <= Keys::AccountCount)
        setCurrentMailbox(m_ctx.accounts.which());
    // The countdown restarts at the full interval after the settings dialog.
    m_ctx.state.minutesLeft = options.minutes;
}

void TfrmMain::btSpamSetupClick()
{
    playAlarmSound(false);
    // Unlike the general dialog, spam settings cannot change automatic mode, so the trigger is
    // returned to how it was.
    const bool wasActive = pauseCheckTrigger();
    if (m_spam)
        m_spam->exec();
    restoreCheckTrigger(wasActive);
}

void TfrmMain::EnableAutomatic1Click(bool enable)
{
    playAlarmSound(false);
    // Both the stored flag and the live options change, so the setting survives a restart and
    // applies now.
    m_ctx.store.setFlag(Keys::Automatic, enable);
    GeneralValues values = m_ctx.options.values();
    // Turning automatic checking off resets the countdown to the full interval for when it is next
    // turned on.
    if (!enable)
        m_ctx.state.minutesLeft = values.minutes;
    values.automatic = enable;
    m_ctx.options.setValues(values);
    UpdateAutomaticCaptions(values.automatic, values.minutes);
    Q_EMIT automaticModeChanged(enable);
}

void TfrmMain::Show1Click()
{
    showApplication();
    m_ctx.state.unattended = false;
    // Showing from the tray also starts a check and marks the user as present.
    btListClick();
    resumeCheckTrigger();
}

void TfrmMain::ShowMainScreen1Click()
{
    showApplication();
}

void TfrmMain::timSplashTimer()
{
    if (m_splash) {
        // deleteLater lets any pending events for the splash finish before it is destroyed.
        m_splash->hide();
        m_splash->deleteLater();
    }
    m_splashTrigger.stop();
}

void TfrmMain::tmCheckForMailTimer()
{
    // Each minute's tick is just another command; its handler decides what the tick does.
    run(Command::AutomaticTick);
}
