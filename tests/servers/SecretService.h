#pragma once

#include <QProcess>
#include <QString>

// What a test does to the private keyring of tests/servers/keyring-session
// through the Secret Service's own D-Bus interface, as another program or
// the desktop would.
namespace SecretService {

// Locks the login keyring; false when the service did not do it.
inline bool lockLoginKeyring()
{
    QProcess p;
    p.start(QStringLiteral("dbus-send"),
            {QStringLiteral("--session"), QStringLiteral("--print-reply"),
             QStringLiteral("--dest=org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
             QStringLiteral("org.freedesktop.Secret.Service.Lock"),
             QStringLiteral("array:objpath:/org/freedesktop/secrets/collection/login")});
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 &&
           p.readAllStandardOutput().contains("collection/login");
}

// Runs inside keyring-session.
inline bool available()
{
    return qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS") &&
           qEnvironmentVariable("HOME").contains(QLatin1String("vexilo-keyring"));
}

} // namespace SecretService
