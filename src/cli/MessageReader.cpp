#include "MessageReader.h"

#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace ClassifyCommand {

namespace {

// More than a header block ever keeps, so the cut never shows.
constexpr qsizetype HeaderBytesKept = 4 * 1024 * 1024;

// Finds where the header ends, block by block: just past the line end of the
// first empty line (a bare LF, or CR LF).
class HeaderEnd
{
public:
    // The index in data just past the end, or -1 when the header goes on.
    qsizetype feed(const char *data, qsizetype n)
    {
        qsizetype i = 0;
        while (i < n) {
            if (m_state == Inside) {
                const void *lf = std::memchr(data + i, '\n', size_t(n - i));
                if (!lf)
                    return -1;
                i = static_cast<const char *>(lf) - data + 1;
                m_state = LineStart;
                continue;
            }
            const char c = data[i++];
            if (c == '\n')
                return i;
            m_state = (m_state == LineStart && c == '\r') ? AfterCr : Inside;
        }
        return -1;
    }

private:
    enum { Inside, LineStart, AfterCr } m_state = LineStart;
};

} // namespace

bool readMessageFile(const QString &path, MessageFile &message, QString &error)
{
    // One block for every file of a run: a fresh one per file costs more
    // than reading a message's header does.
    constexpr size_t BlockSize = 128 * 1024;
    static thread_local const std::unique_ptr<char[]> block(new char[BlockSize]);
    const auto failed = [&error](int code) {
        error = QString::fromLocal8Bit(std::strerror(code));
        return false;
    };
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return failed(errno);
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    message = {};
    HeaderEnd headerEnd;
    bool inHeader = true;
    char previous = 0;
    for (;;) {
        const ssize_t n = ::read(fd, block.get(), BlockSize);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failed(errno);
        }
        if (n == 0)
            break;
        const char *data = block.get();
        if (inHeader) {
            const qsizetype end = headerEnd.feed(data, qsizetype(n));
            const qsizetype take = end >= 0 ? end : qsizetype(n);
            message.header.append(data, std::min(take, HeaderBytesKept - message.header.size()));
            inHeader = end < 0 && message.header.size() < HeaderBytesKept;
        }
        message.listedSize += n;
        for (const char *lf = static_cast<const char *>(std::memchr(data, '\n', size_t(n))); lf;
             lf = static_cast<const char *>(std::memchr(lf + 1, '\n', size_t(data + n - lf - 1)))) {
            if ((lf == data ? previous : lf[-1]) != '\r')
                ++message.listedSize;
        }
        previous = data[n - 1];
    }
    return true;
}

MessageReader::MessageReader(QStringList files) : m_thread([this, files = std::move(files)] { work(files); })
{}

MessageReader::~MessageReader()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_thread.join();
}

void MessageReader::countWith(HeaderRules::Counter counter, int mailbox)
{
    const std::lock_guard lock(m_mutex);
    m_counter.emplace(std::move(counter));
    m_mailbox = mailbox;
}

bool MessageReader::next(Item &item)
{
    if (m_taken.empty()) {
        std::unique_lock lock(m_mutex);
        m_waiting = true;
        m_changed.wait(lock, [this] { return !m_items.empty() || m_done; });
        m_waiting = false;
        m_taken.swap(m_items); // all that is ready, for one wait
    }
    if (m_taken.empty())
        return false;
    item = std::move(m_taken.front());
    m_taken.pop_front();
    return true;
}

void MessageReader::work(const QStringList &files)
{
    // A waiting caller is woken for a few items at a time, not for each.
    constexpr size_t WakeFor = 16;
    pthread_setname_np(pthread_self(), "vexilo-reader");
    std::optional<HeaderRules::Counter> counter;
    int mailbox = 0;
    for (const QString &path : files) {
        Item item;
        item.path = path;
        MessageFile message;
        if (readMessageFile(path, message, item.error)) {
            item.row = MessageRow::fromHeader(HeaderBlock::fromMessage(message.header), message.listedSize);
            if (!counter) {
                const std::lock_guard lock(m_mutex);
                if (m_counter) {
                    counter = std::move(m_counter);
                    mailbox = m_mailbox;
                }
            }
            // A caller waiting for items counts them itself, the sooner.
            if (counter && !m_waiting.load(std::memory_order_relaxed))
                item.tally = counter->count(item.row.header, mailbox);
        }
        const std::lock_guard lock(m_mutex);
        if (m_stop)
            return;
        m_items.push_back(std::move(item));
        if (m_waiting && m_items.size() >= WakeFor)
            m_changed.notify_one();
    }
    const std::lock_guard lock(m_mutex);
    m_done = true;
    m_changed.notify_one();
}

} // namespace ClassifyCommand
