#include "InstanceGuard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include <unistd.h>

namespace {

const QByteArray ShowRequest = QByteArrayLiteral("show\n");
constexpr int WaitMs = 2000;

QString socketFolder()
{
    // The user's runtime folder when the session has one; asking Qt for it
    // otherwise only prints a warning and falls back to a folder in /tmp.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return QDir::tempPath();
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

} // namespace

InstanceGuard::InstanceGuard(const QString &dataFolder, QObject *parent)
    : QObject(parent), m_name(serverNameFor(dataFolder))
{}

InstanceGuard::~InstanceGuard() = default;

QString InstanceGuard::serverNameFor(const QString &dataFolder)
{
    // The folder may not exist yet, so its path is cleaned, not resolved.
    const QString folder = QDir::cleanPath(QDir(dataFolder).absolutePath());
    const QByteArray id = QByteArray::number(qulonglong(getuid())) + '\0' + folder.toUtf8();
    const QByteArray hash = QCryptographicHash::hash(id, QCryptographicHash::Sha256).toHex().left(24);
    return socketFolder() + QStringLiteral("/vexilo-") + QString::fromLatin1(hash);
}

bool InstanceGuard::isRunning(const QString &dataFolder)
{
    QLocalSocket socket;
    socket.connectToServer(serverNameFor(dataFolder));
    const bool running = socket.waitForConnected(WaitMs);
    socket.abort();
    return running;
}

bool InstanceGuard::askRunningToComeForward() const
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(WaitMs))
        return false;
    socket.write(ShowRequest);
    socket.waitForBytesWritten(WaitMs);
    socket.disconnectFromServer();
    return true;
}

bool InstanceGuard::claim()
{
    if (m_server)
        return true;
    // Two programs started at the same moment take turns here, so exactly
    // one of them ends up listening.
    QLockFile lock(m_name + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    lock.tryLock(WaitMs);

    if (askRunningToComeForward())
        return false;

    // A socket file left by a program that crashed answers nobody.
    QLocalServer::removeServer(m_name);
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_name)) {
        // Without the socket the guard cannot work; running unguarded beats
        // not running at all.
        delete server;
        return true;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &InstanceGuard::readRequest);
    return true;
}

void InstanceGuard::readRequest()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        const auto read = [this, socket] {
            while (socket->canReadLine()) {
                if (socket->readLine() == ShowRequest)
                    Q_EMIT activationRequested();
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        read();
    }
}
