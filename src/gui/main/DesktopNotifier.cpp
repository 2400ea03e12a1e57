/*
 * Sends each notice asynchronously to the session bus's freedesktop notification service. The id
 * the service returns is stored with the notice's mailbox, and an action invoked on that id
 * becomes activated(). When the bus is not connected or the call fails, the notice goes to the
 * tray icon instead, and a click there reports the last tray notice's mailbox.
 */
#include "DesktopNotifier.h"

#include "TrayIcon.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusMessage>

namespace {
const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");
} // namespace

DesktopNotifier::DesktopNotifier(TrayIcon &tray, QObject *parent) : QObject(parent), m_tray(tray)
{
    connect(&m_tray, &TrayIcon::messageClicked, this, [this] {
        // Only the most recent tray notice's mailbox is kept; while it is 0, a click emits
        // nothing.
        if (m_trayMailbox)
            Q_EMIT activated(m_trayMailbox);
    });
}

void DesktopNotifier::notify(const CheckNotice &notice)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return showInTray(notice);
    // Subscribes to the service's two signals once, on the first notice sent over the bus.
    if (!m_listening) {
        bus.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this,
                    SLOT(onActionInvoked(uint, QString)));
        bus.connect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this,
                    SLOT(onClosed(uint, uint)));
        m_listening = true;
    }
    // The arguments follow the Notify method. A replaces id of 0 asks for a new notification,
    // actions come as key and label pairs, and -1 leaves the timeout to the server.
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
    // The "default" action is the click on the notification itself.
    call << QStringLiteral("Vexilo") << uint(0) << QStringLiteral("vexilo") << QStringLiteral("Vexilo")
         << notice.text << QStringList{QStringLiteral("default"), QStringLiteral("Show")} << QVariantMap()
         << int(-1);
    // The call is asynchronous so the window does not wait on the service; the notice is captured
    // by value for use when the reply arrives.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, notice](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError())
            return showInTray(notice);
        m_mailboxes.insert(reply.value(), notice.mailbox);
    });
}

void DesktopNotifier::showInTray(const CheckNotice &notice)
{
    m_trayMailbox = notice.mailbox;
    m_tray.showMessage(QStringLiteral("Vexilo"), notice.text);
}

void DesktopNotifier::onActionInvoked(uint id, const QString &)
{
    const auto it = m_mailboxes.constFind(id);
    if (it == m_mailboxes.cend())
        return; // another program's
    const int mailbox = *it;
    // Erased so that the same id can report its mailbox only once.
    m_mailboxes.erase(it);
    Q_EMIT activated(mailbox);
}

void DesktopNotifier::onClosed(uint id, uint)
{
    // Dropped on any close reason; removing an id already taken by an action does nothing.
    m_mailboxes.remove(id);
}
