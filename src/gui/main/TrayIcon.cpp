/*
 * Wraps a QSystemTrayIcon and a context menu whose items are named QActions, which action finds
 * again by name. The icon shows only where a tray is available, and a replaceable static probe
 * decides that. It shows a still picture, a picture set by setPicture, or two frames that
 * alternate every second. A click or double click on the icon becomes clicked.
 */
#include "TrayIcon.h"

#include <QActionGroup>
#include <QMenu>
#include <QSystemTrayIcon>

namespace {

std::function<bool()> &probe()
{
    // One function shared by every TrayIcon; when it is empty, the real tray check is used.
    static std::function<bool()> p;
    return p;
}

} // namespace

bool TrayIcon::isAvailable()
{
    return probe() ? probe()() : QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::setAvailabilityProbe(std::function<bool()> p)
{
    probe() = std::move(p);
}

TrayIcon::TrayIcon(QObject *parent)
    : QObject(parent), m_icon(new QSystemTrayIcon(this)), m_menu(new QMenu),
      m_still(QStringLiteral(":/pictures/vexilo.svg"))
{
    m_frames[0] = QIcon(QStringLiteral(":/pictures/anim1.svg"));
    m_frames[1] = QIcon(QStringLiteral(":/pictures/anim2.svg"));
    m_menu->setObjectName(QStringLiteral("popTray"));

    addItem(m_menu, "Show1", QStringLiteral("Check e-mail for spam"));
    addItem(m_menu, "LaunchMailer1", QStringLiteral("Launch e-mail program"));
    m_menu->addSeparator();
    addItem(m_menu, "ShowMainScreen1", QStringLiteral("Main screen"));
    QMenu *settings = m_menu->addMenu(QStringLiteral("Settings"));
    settings->setObjectName(QStringLiteral("Settings1"));
    addItem(settings, "Spam1", QStringLiteral("Spam"));
    addItem(settings, "General1", QStringLiteral("General"));
    addItem(settings, "ViewLog1", QStringLiteral("View log file"));
    addItem(m_menu, "Statistics1", QStringLiteral("Statistics"));
    addItem(m_menu, "Deleted1", QStringLiteral("Deleted e-mail"));
    m_menu->addSeparator();
    // The group is exclusive, so checking one mode unchecks the other; disable starts checked.
    auto *modes = new QActionGroup(this);
    QAction *enable = addItem(m_menu, "EnableAutomatic1", QStringLiteral("Enable automatic check"));
    QAction *disable = addItem(m_menu, "DisableAutomatic1", QStringLiteral("Disable automatic check"));
    for (QAction *a : {enable, disable}) {
        a->setCheckable(true);
        modes->addAction(a);
    }
    disable->setChecked(true);
    m_menu->addSeparator();
    QMenu *info = m_menu->addMenu(QStringLiteral("Help/Info"));
    info->setObjectName(QStringLiteral("HelpInfo1"));
    addItem(info, "Help1", QStringLiteral("Help"));
    addItem(info, "About1", QStringLiteral("About"));
    m_menu->addSeparator();
    addItem(m_menu, "Exit1", QStringLiteral("Exit"));

    m_icon->setIcon(m_still);
    m_icon->setToolTip(QStringLiteral("Vexilo"));
    m_icon->setContextMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, &TrayIcon::menuAboutToShow);
    connect(m_icon, &QSystemTrayIcon::messageClicked, this, &TrayIcon::messageClicked);
    // A single click and a double click both emit clicked; other activation reasons do not.
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            Q_EMIT clicked();
    });
    m_animation.setInterval(1000);
    connect(&m_animation, &QTimer::timeout, this, &TrayIcon::nextFrame);
}

TrayIcon::~TrayIcon()
{
    // The menu was created without a parent, so it is deleted here; the icon and the timer belong
    // to the object.
    delete m_menu;
}

QAction *TrayIcon::addItem(QMenu *menu, const char *name, const QString &caption)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

QAction *TrayIcon::action(const QString &objectName) const
{
    // findChild searches recursively, so items in the Settings and Help/Info submenus are found
    // too.
    return m_menu->findChild<QAction *>(objectName);
}

void TrayIcon::setActive(bool on)
{
    // Shown only when asked for and a tray exists; setActive(true) on a desktop without a tray
    // leaves the icon hidden, and isActive then returns false.
    m_icon->setVisible(on && isAvailable());
}

bool TrayIcon::isActive() const
{
    return m_icon->isVisible();
}

void TrayIcon::setAnimated(bool on)
{
    // Asking for the current state does nothing, so repeated setAnimated(true) calls do not
    // restart at frame 0.
    if (on == m_animation.isActive())
        return;
    if (on) {
        m_frame = 0;
        m_icon->setIcon(m_frames[0]);
        m_animation.start();
    } else {
        m_animation.stop();
        m_icon->setIcon(m_still);
    }
}

void TrayIcon::nextFrame()
{
    // Alternates between frames 0 and 1 on each tick.
    m_frame = 1 - m_frame;
    m_icon->setIcon(m_frames[m_frame]);
}

void TrayIcon::setPicture(const QIcon &icon)
{
    // Stopping the timer keeps the next tick from replacing this picture with a frame.
    m_animation.stop();
    m_icon->setIcon(icon);
}

void TrayIcon::setHint(const QString &text)
{
    m_icon->setToolTip(text);
}

QString TrayIcon::hint() const
{
    return m_icon->toolTip();
}

void TrayIcon::setMenuEnabled(bool on)
{
    // With no context menu set, the icon offers no menu until it is turned on again.
    m_icon->setContextMenu(on ? m_menu : nullptr);
}

void TrayIcon::showMessage(const QString &title, const QString &text)
{
    m_icon->showMessage(title, text, m_still);
}
