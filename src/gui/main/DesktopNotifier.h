#pragma once

#include "mailbox/CheckNotice.h"

#include <QHash>
#include <QObject>

class TrayIcon;

// Shows a check's notice on the desktop: through the freedesktop
// notification service, or as the tray icon's message where that service
// is missing. A click on it reports the notice's mailbox.
class DesktopNotifier : public QObject
{
    Q_OBJECT
public:
    explicit DesktopNotifier(TrayIcon &tray, QObject *parent = nullptr);

    void notify(const CheckNotice &notice);

Q_SIGNALS:
    void activated(int mailbox);

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &action);
    void onClosed(uint id, uint reason);

private:
    void showInTray(const CheckNotice &notice);

    TrayIcon &m_tray;
    bool m_listening = false;
    QHash<uint, int> m_mailboxes; // shown notification → its mailbox
    int m_trayMailbox = 0;
};
