/*
 * Opens or creates a lock file with mode 0600 and takes an exclusive flock on it, waiting or not
 * as Mode says. Holding the descriptor means holding the lock.
 */
#include "FileLock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

FileLock::FileLock(const QString &path, Mode mode)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const int operation = LOCK_EX | (mode == Mode::Try ? LOCK_NB : 0);
    int rc;
    // A signal interrupting flock retries it, so it is not taken as a refusal.
    do
        rc = ::flock(fd, operation);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return;
    }
    m_fd = fd;
}

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing the only descriptor releases the lock
}

QString FileLock::sharedFilesLock(const QString &dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral(".files.lock"));
}

QString FileLock::mailboxLock(const QString &dataFolder, int n)
{
    return QDir(dataFolder).filePath(QStringLiteral(".mailbox-%1.lock").arg(n));
}
