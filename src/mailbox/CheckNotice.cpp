/*
 * Builds the wording of the unattended-check notifications and decides whether one is due at all.
 * Both deleted and waiting return nothing unless the option is on, the window is hidden and the
 * count is positive. When a notice is due, its text is paired with the mailbox number.
 */
#include "CheckNotice.h"

#include "GeneralSettingsFlow.h"

QString CheckNotice::address(const QString &server, const QString &user)
{
    // A user name that already holds an @ is taken as the whole address. Otherwise the server's
    // host is appended, and with no host the bare user name is used.
    if (user.contains(QLatin1Char('@')))
        return user;
    const QString host = GeneralSettingsFlow::hostOf(server);
    return host.isEmpty() ? user : user + QLatin1Char('@') + host;
}

QString CheckNotice::deletedText(int count, const QString &address, const QString &movedTo)
{
    // A non-empty folder name turns the wording from deleted to moved, and a count of exactly 1
    // takes the singular.
    if (!movedTo.isEmpty())
        return count == 1 ? QStringLiteral("Vexilo moved 1 spam message from %1 to %2").arg(address, movedTo)
                          : QStringLiteral("Vexilo moved %1 spam messages from %2 to %3")
                                .arg(QString::number(count), address, movedTo);
    return count == 1 ? QStringLiteral("Vexilo deleted 1 spam message from %1").arg(address)
                      : QStringLiteral("Vexilo deleted %1 spam messages from %2").arg(count).arg(address);
}

QString CheckNotice::waitingText(int count, const QString &address)
{
    return count == 1 ? QStringLiteral("1 message in %1 waits for your decision").arg(address)
                      : QStringLiteral("%1 messages in %2 wait for your decision").arg(count).arg(address);
}

std::optional<CheckNotice> CheckNotice::deleted(bool optionOn, bool windowHidden, int count, int mailbox,
                                                const QString &server, const QString &user,
                                                const QString &movedTo)
{
    if (!optionOn || !windowHidden || count <= 0)
        return std::nullopt;
    return CheckNotice{deletedText(count, address(server, user), movedTo), mailbox};
}

std::optional<CheckNotice> CheckNotice::waiting(bool optionOn, bool windowHidden, int count, int mailbox,
                                                const QString &server, const QString &user)
{
    if (!optionOn || !windowHidden || count <= 0)
        return std::nullopt;
    return CheckNotice{waitingText(count, address(server, user)), mailbox};
}
