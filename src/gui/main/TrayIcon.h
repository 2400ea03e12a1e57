#pragma once

#include <QIcon>
#include <QObject>
#include <QTimer>

#include <functional>

class QAction;
class QMenu;
class QSystemTrayIcon;

// The tray icon with its menu popTray. Its items are QActions with object
// names, so the main window and later commands connect to them by name.
class TrayIcon : public QObject
{
    Q_OBJECT
public:
    explicit TrayIcon(QObject *parent = nullptr);
    ~TrayIcon() override;

    // Whether the desktop offers a tray at all. Tests replace the probe; an
    // empty function restores the real one.
    static bool isAvailable();
    static void setAvailabilityProbe(std::function<bool()> probe);

    // Shows or removes the icon. Shown only where a tray exists.
    void setActive(bool on);
    bool isActive() const;

    // Animated: the two frames alternate every second; otherwise the still
    // program icon (or the picture set last).
    void setAnimated(bool on);
    bool isAnimated() const { return m_animation.isActive(); }
    void setPicture(const QIcon &icon);
    void setHint(const QString &text);
    QString hint() const;
    // The menu is switched off while a check runs.
    void setMenuEnabled(bool on);

    // A message beside the icon, where the desktop has no notification
    // service of its own.
    void showMessage(const QString &title, const QString &text);

    QMenu *menu() const { return m_menu; }
    QAction *action(const QString &objectName) const;

Q_SIGNALS:
    void menuAboutToShow();
    // A click on the icon itself.
    void clicked();
    void messageClicked();

private:
    QAction *addItem(QMenu *menu, const char *name, const QString &caption);
    void nextFrame();

    QSystemTrayIcon *m_icon;
    QMenu *m_menu;
    QIcon m_still;
    QIcon m_frames[2];
    int m_frame = 0;
    QTimer m_animation;
};
