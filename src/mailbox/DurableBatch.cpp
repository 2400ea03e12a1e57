#include "DurableBatch.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int SyncThreads = 4;

QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

template <typename Call> int noInterrupt(Call call)
{
    int r;
    do
        r = call();
    while (r < 0 && errno == EINTR);
    return r;
}

// fdatasync() of each file, a few at a time: the syncs that run together
// share the disk's cache flushes, where one after the other each waits for
// its own. Returns the errno of each file's sync, 0 when it is on disk.
std::vector<int> syncData(const QList<int> &fds)
{
    std::vector<int> errors(size_t(fds.size()), 0);
    std::atomic<qsizetype> next{0};
    auto sync = [&] {
        for (qsizetype k; (k = next++) < fds.size();)
            if (fds[k] >= 0 && noInterrupt([&] { return ::fdatasync(fds[k]); }) != 0)
                errors[size_t(k)] = errno;
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < SyncThreads && t < fds.size(); ++t) {
        try {
            helpers.emplace_back(sync);
        } catch (const std::system_error &) {
            break; // fewer helpers, the same syncs
        }
    }
    sync();
    for (std::thread &helper : helpers)
        helper.join();
    return errors;
}

} // namespace

QStringList DurableBatch::write()
{
    const qsizetype count = m_files.size();
    QStringList problems(count);
    QList<int> fds(count, -1);
    QList<QByteArray> parts(count), finals(count);
    const QDir dir(m_folder);
    auto failed = [&](qsizetype k, const QString &what) {
        problems[k] = QStringLiteral("%1 cannot be written: %2")
                          .arg(QDir::toNativeSeparators(dir.filePath(m_files[k].name)), what);
        if (fds[k] >= 0)
            ::close(fds[k]);
        fds[k] = -1;
        ::unlink(parts[k].constData());
    };

    // A few hundred files at a time at most, so that a large batch never
    // runs the process out of descriptors.
    for (qsizetype from = 0, to = 0; from < count; from = to) {
        to = std::min(count, from + MaxOpenFiles);
        // Written to the system's cache first, each under its temporary name.
        for (qsizetype k = from; k < to; ++k) {
            finals[k] = QFile::encodeName(dir.filePath(m_files[k].name));
            parts[k] = finals[k] + PartSuffix.data();
            fds[k] = noInterrupt(
                [&] { return ::open(parts[k].constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); });
            if (fds[k] < 0 && (errno == EMFILE || errno == ENFILE) && k > from) {
                // Out of descriptors: this part ends here, the rest follows.
                to = k;
                break;
            }
            if (fds[k] < 0) {
                // Not ours to remove, should it exist.
                problems[k] = QStringLiteral("%1 cannot be written: %2")
                                  .arg(QDir::toNativeSeparators(dir.filePath(m_files[k].name)), lastError());
                continue;
            }
            // Exactly private, whatever the umask.
            if (::fchmod(fds[k], 0600) != 0 || !writeAll(fds[k], m_files[k].bytes))
                failed(k, lastError());
        }
#ifdef SYNC_FILE_RANGE_WRITE
        // All of them go to the disk at once; the syncs below then mostly
        // wait for writes already under way. Only a hint: errors show below.
        for (qsizetype k = from; k < to; ++k)
            if (fds[k] >= 0)
                ::sync_file_range(fds[k], 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
        const std::vector<int> errors = syncData(fds.mid(from, to - from));
        for (qsizetype k = from; k < to; ++k) {
            if (fds[k] < 0)
                continue;
            if (const int error = errors[size_t(k - from)]) {
                errno = error;
                failed(k, lastError());
                continue;
            }
            const int fd = std::exchange(fds[k], -1);
            if (::close(fd) != 0 && errno != EINTR) {
                failed(k, lastError());
                continue;
            }
            if (::rename(parts[k].constData(), finals[k].constData()) != 0)
                failed(k, lastError());
        }
    }

    // The new names are on disk only once the folder is.
    bool anyPlaced = false;
    for (const QString &p : std::as_const(problems))
        anyPlaced = anyPlaced || p.isEmpty();
    if (!anyPlaced)
        return problems;
    const int folder = noInterrupt(
        [&] { return ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    const bool synced = folder >= 0 && noInterrupt([&] { return ::fsync(folder); }) == 0;
    const QString error = synced ? QString() : lastError();
    if (folder >= 0)
        ::close(folder);
    if (!synced) {
        for (qsizetype k = 0; k < count; ++k) {
            if (problems[k].isEmpty()) {
                ::unlink(finals[k].constData());
                failed(k, error);
            }
        }
    }
    return problems;
}
