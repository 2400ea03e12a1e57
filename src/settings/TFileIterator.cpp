/*
 * Walks folder trees on a TFileIteratorThread. When start is called, the thread is given copies of
 * the roots, options and query, plus a stop flag it shares with the iterator, so later changes on
 * the iterator cannot reach a running walk. The thread emits OnRootFolder and OnAddFile on the
 * iterator from the worker thread. At the end it queues walkEnded to the iterator's thread, which
 * joins and frees the thread, sets the state to Idle and emits OnTerminate. Setters and start
 * throw Error unless the state is Idle. requestStop and the destructor set the stop flag, which
 * the walk checks before each root, folder and entry.
 */
#include "TFileIterator.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaMethod>
#include <QThread>

#include <set>
#include <utility>

#include <sys/stat.h>

const char *const TFileIterator::NotAvailableText =
    "Iterator is not available at the moment. Please call later, but do call";
const char *const TFileIterator::NotOnTheFlyText = "Cannot change options on fly. Try later";

// One walk. It reads only what it was given when it started, and tells its
// iterator that it ended through the iterator's own thread.
class TFileIteratorThread : public QThread
{
public:
    TFileIteratorThread(TFileIterator &iterator, QStringList roots, TFileIterator::Options options,
                        TFileIterator::AddFileQuery query, std::shared_ptr<std::atomic<bool>> stop)
        : m_iterator(iterator), m_roots(std::move(roots)), m_options(options), m_query(std::move(query)),
          m_stop(std::move(stop))
    {}

protected:
    void run() override
    {
        try {
            for (QString root : m_roots) {
                if (stopped())
                    break;
                // A trailing slash is dropped except on "/" itself, so "/home/" is reported as
                // "/home"; empty roots are skipped.
                if (root.size() > 1 && root.endsWith(QLatin1Char('/')))
                    root.chop(1);
                if (root.isEmpty())
                    continue;
                // Emitted from the worker thread; with the default connection, a receiver that
                // lives on another thread gets it queued.
                Q_EMIT m_iterator.OnRootFolder(root);
                walk(root);
            }
        } catch (...) {
            // A failed walk ends like any other: the iterator goes idle.
        }
        // The pointer is captured by value. The queued call runs walkEnded on the iterator's
        // thread, posted after the signals this walk queued there, so OnTerminate comes after
        // them.
        TFileIterator *iterator = &m_iterator;
        QMetaObject::invokeMethod(
            iterator, [iterator] { iterator->walkEnded(); }, Qt::QueuedConnection);
    }

private:
    bool stopped() const { return m_stop->load(); }

    void walk(const QString &folder)
    {
        if (stopped() || TFileIterator::isPseudoFileSystem(folder))
            return;
        // A folder met again (a bind mount of its own parent) is not walked
        // twice.
        struct stat st;
        // A folder is identified by device and inode, not by its path, and m_visited lasts for the
        // whole walk. With roots "/a" and "/a/b", "/a/b" is walked under "/a" first, so the second
        // root adds nothing. A folder that cannot be stat'ed is skipped.
        if (::stat(QFile::encodeName(folder).constData(), &st) != 0 ||
            !m_visited.insert({st.st_dev, st.st_ino}).second)
            return;
        // For the root "/" the prefix stays "/", so names come out as "/etc" and not "//etc".
        const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
        // Hidden entries are listed as well and sorted by name; "." and ".." are left out.
        const QFileInfoList entries =
            QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &entry : entries) {
            if (stopped())
                return;
            // isSymLink is tested first because isDir and isFile look through the link.
            if (entry.isSymLink()) {
                // A link to a folder is never followed; a link to a file is
                // the file under the link's name.
                if (entry.isFile())
                    report(prefix, entry);
            } else if (entry.isDir()) {
                // Only folders are skipped for a leading "."; hidden files are still reported.
                // Without fiRecurseFolders only each root's own entries are reported.
                if (!entry.fileName().startsWith(QLatin1Char('.')) &&
                    m_options.testFlag(TFileIterator::fiRecurseFolders))
                    walk(prefix + entry.fileName());
            } else if (entry.isFile()) {
                report(prefix, entry);
            }
        }
    }

    void report(const QString &prefix, const QFileInfo &entry)
    {
        const QString name =
            m_options.testFlag(TFileIterator::fiPath) ? prefix + entry.fileName() : entry.fileName();
        TFileInfo info;
        // Without fiDetails, info keeps its default zero and false values.
        if (m_options.testFlag(TFileIterator::fiDetails)) {
            info.size = entry.size();
            info.time = entry.lastModified();
            info.readOnly = !entry.isWritable();
            info.hidden = entry.fileName().startsWith(QLatin1Char('.'));
            info.symLink = entry.isSymLink();
            info.executable = entry.isExecutable();
        }
        // The query may clear canAdd to drop the file; with no query, every file is emitted.
        bool canAdd = true;
        if (m_query)
            m_query(name, info, canAdd);
        if (canAdd)
            Q_EMIT m_iterator.OnAddFile(name, info);
    }

    TFileIterator &m_iterator;
    const QStringList m_roots;
    const TFileIterator::Options m_options;
    const TFileIterator::AddFileQuery m_query;
    const std::shared_ptr<std::atomic<bool>> m_stop;
    std::set<std::pair<dev_t, ino_t>> m_visited;
};

TFileIterator::TFileIterator(QObject *parent) : QObject(parent)
{
    // Registering TFileInfo lets it travel as an argument of queued OnAddFile signals.
    qRegisterMetaType<TFileInfo>();
}

TFileIterator::~TFileIterator()
{
    if (m_thread) {
        // The walk checks the flag before each entry, so the wait lasts at most until the entry at
        // hand is done.
        m_stop->store(true);
        m_thread->wait();
    }
}

void TFileIterator::refuseWhileRunning() const
{
    if (!isIdle())
        throw Error(NotOnTheFlyText);
}

void TFileIterator::setRootFolder(const QString &folder)
{
    setRootFolders({folder});
}

void TFileIterator::setRootFolders(const QStringList &folders)
{
    refuseWhileRunning();
    m_rootFolders = folders;
}

void TFileIterator::setOptions(Options options)
{
    refuseWhileRunning();
    m_options = options;
}

void TFileIterator::setOnAddFileQuery(AddFileQuery query)
{
    refuseWhileRunning();
    m_query = std::move(query);
}

void TFileIterator::start()
{
    if (!isIdle())
        throw Error(NotAvailableText);
    // With nothing to take the results, no thread starts: the state stays Idle and no signal is
    // sent.
    if (!m_query && !isSignalConnected(QMetaMethod::fromSignal(&TFileIterator::OnAddFile)))
        return;
    // Each walk gets a new flag, so a stop requested of an earlier walk cannot end this one.
    m_stop = std::make_shared<std::atomic<bool>>(false);
    // The state turns Running before OnActivate, so handlers of OnActivate already get Error from
    // the setters.
    m_state = State::Running;
    Q_EMIT OnActivate();
    m_thread = std::make_unique<TFileIteratorThread>(*this, m_rootFolders, m_options, m_query, m_stop);
    m_thread->start();
}

void TFileIterator::requestStop()
{
    // Only a running walk can be asked to stop; in Idle or StopRequested the call does nothing.
    if (state() != State::Running)
        return;
    m_stop->store(true);
    m_state = State::StopRequested;
}

void TFileIterator::walkEnded()
{
    if (m_thread) {
        // run has already returned or is about to, since it queued this call last, so the wait is
        // short; resetting the pointer frees the thread.
        m_thread->wait();
        m_thread.reset();
    }
    // The state is Idle before OnTerminate, so a handler may start the next walk.
    m_state = State::Idle;
    Q_EMIT OnTerminate();
}

bool TFileIterator::isPseudoFileSystem(const QString &folder)
{
    // The path is made absolute and cleaned first: "/sys/" becomes "/sys", and a relative path is
    // resolved against the current folder. "/proc/1" matches, but "/procfs" does not, because the
    // character after the prefix must be '/'.
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    for (const char *pseudo : {"/proc", "/sys", "/dev"}) {
        const QLatin1String p(pseudo);
        if (path == p || (path.startsWith(p) && path.at(p.size()) == QLatin1Char('/')))
            return true;
    }
    return false;
}
