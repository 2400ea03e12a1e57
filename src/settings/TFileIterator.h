#pragma once

#include <QDateTime>
#include <QFlags>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

// What the walk knows of a file, filled when fiDetails is set.
struct TFileInfo
{
    qint64 size = 0;
    QDateTime time; // last modified
    bool readOnly = false;
    bool hidden = false; // the name begins with "."
    bool symLink = false;
    bool executable = false;
};
Q_DECLARE_METATYPE(TFileInfo)

class TFileIteratorThread;

// Walks folder trees on a worker thread and reports the files in them.
// The root folders are walked one after the other, each depth first, each
// folder walked where it is met, entries by name; the walk skips folders
// whose name begins with ".", never follows a symbolic link to a folder,
// never enters a folder twice (not even one met again from another root)
// and stays out of the kernel's pseudo-file systems, so it cannot loop or
// hang.
//
// OnAddFileQuery runs on the worker thread, so it must only read what it
// captured. OnActivate and OnTerminate are sent on the iterator's own
// thread; OnRootFolder (as each root's walk begins) and OnAddFile reach
// receivers there in the order of the walk, before OnTerminate. The state is
// idle again by the time OnTerminate arrives.
class TFileIterator : public QObject
{
    Q_OBJECT
public:
    enum Option { fiPath = 0x1, fiDetails = 0x2, fiRecurseFolders = 0x4 };
    Q_DECLARE_FLAGS(Options, Option)
    enum class State { Idle, Running, StopRequested };

    // Misuse while a walk runs; its text is for the user.
    class Error : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };
    static const char *const NotAvailableText;
    static const char *const NotOnTheFlyText;

    // Decides whether a file is reported; canAdd is true on entry.
    using AddFileQuery = std::function<void(const QString &fileName, const TFileInfo &info, bool &canAdd)>;

    explicit TFileIterator(QObject *parent = nullptr);
    // Stops a running walk and waits for its thread.
    ~TFileIterator() override;

    QString RootFolder() const { return m_rootFolders.value(0); }
    void setRootFolder(const QString &folder); // throws Error unless idle
    QStringList rootFolders() const { return m_rootFolders; }
    void setRootFolders(const QStringList &folders); // throws Error unless idle
    Options options() const { return m_options; }
    void setOptions(Options options);           // throws Error unless idle
    void setOnAddFileQuery(AddFileQuery query); // throws Error unless idle

    State state() const { return m_state.load(); }
    bool isIdle() const { return state() == State::Idle; }

    // Starts a walk of the root folders; throws Error unless idle. Does nothing
    // when neither OnAddFileQuery nor OnAddFile has a handler.
    void start();
    // Asks a running walk to stop after the entry at hand.
    void requestStop();

    // Folders no walk enters.
    static bool isPseudoFileSystem(const QString &folder);

Q_SIGNALS:
    void OnActivate();
    void OnRootFolder(const QString &folder);
    void OnAddFile(const QString &fileName, const TFileInfo &info);
    void OnTerminate();

private:
    friend class TFileIteratorThread;
    void refuseWhileRunning() const;
    void walkEnded();

    QStringList m_rootFolders{QStringLiteral("/")};
    Options m_options = Options(fiPath | fiDetails | fiRecurseFolders);
    AddFileQuery m_query;
    std::atomic<State> m_state{State::Idle};
    std::shared_ptr<std::atomic<bool>> m_stop;
    std::unique_ptr<TFileIteratorThread> m_thread;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TFileIterator::Options)
