#pragma once

#include "Pop3Command.h"
#include "Pop3FlaggedRun.h"
#include "Pop3HeaderCache.h"
#include "Pop3Keeper.h"
#include "Pop3Listing.h"
#include "Pop3Outcome.h"
#include "Pop3ServerAddress.h"
#include "TmsRemoteInfo.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>
#include <optional>

class Pop3Connection;
class Pop3Socket;

// The POP3 client: lists the headers of a mailbox and deletes or retrieves
// flagged messages. Every operation runs asynchronously, reports progress by
// the On... signals and its end once by finished(); nothing waits for a
// listener. Safety: nothing is deleted unless every flagged message is
// verified to be the one listed, a failed run never sends QUIT (so the server
// keeps everything), and flags never outlive a run.
class TmsRemotePOP : public QObject
{
    Q_OBJECT
public:
    enum class Operation { FetchHeaders, ProcessFlagged, Disconnect };
    Q_ENUM(Operation)
    using SocketFactory = std::function<Pop3Socket *()>;
    using Keeper = Pop3Keeper;

    explicit TmsRemotePOP(QObject *parent = nullptr);
    ~TmsRemotePOP() override;

    // Settings, read when an operation starts.
    QString Server; // host, or host:port; port 995 means TLS from the first byte
    QString UserName;
    QString Password;
    quint16 DefaultPort = 110;
    int TimeOut = 1200; // seconds: the longest wait for the server while a reply is outstanding
    QString MessageDirectory;
    bool KeepConnected = false; // stay logged in after FetchHeaders (closed after a minute idle)
    // The account's server has spoken TLS before: without TLS now the
    // session ends before the user name and password are sent.
    bool RequireTls = false;

    // Results of the last FetchHeaders.
    int MessageCount() const { return m_statCount; }
    const TmsRemoteInfo &RemoteInfo() const { return m_info; }

    void FetchHeaders();
    void FlagDelete(int i);
    void FlagRetrieve(int i);
    void ClearFlags(int i);
    void ProcessFlagged();
    // Cancels the running operation: OnCancel at once, the operation's
    // failure ("Operation has been canceled") after Abort returns.
    void Abort();
    // QUIT and close when a session is open, waiting setQuitWaitMs for the
    // answer before the socket is dropped. A listing or a deletion asked
    // for meanwhile starts when the session is closed.
    void Disconnect();
    bool Connected() const;
    bool busy() const { return m_running; }

    // Seams and tuning: the socket maker (tests give a scripted server), the
    // pipelining switch and window, the header cache, the idle close delay.
    void setSocketFactory(SocketFactory factory) { m_factory = std::move(factory); }
    void setPipeliningAllowed(bool on) { m_pipeliningAllowed = on; }
    void setWindow(int commands, qint64 bytes);
    void setHeaderCache(Pop3HeaderCache *cache) { m_cache = cache; }
    // With a keeper, every message flagged for deletion is fetched with RETR
    // and kept before its DELE; the copies of the replies that arrive
    // together are handed over as one batch. An empty keeper deletes without
    // keeping.
    void setKeeper(Keeper keeper) { m_keeper = std::move(keeper); }
    void setIdleCloseMs(int ms) { m_idleTimer.setInterval(ms); }
    void setQuitWaitMs(int ms) { m_quitWaitMs = ms; }
    // The ports that speak TLS from the first byte (995).
    void setTlsPorts(QList<quint16> ports) { m_tlsPorts = std::move(ports); }
    bool pipelining() const;
    bool encrypted() const;
    // The last login went over TLS (STLS or a TLS port).
    bool loggedInOverTls() const { return m_loginTls; }

    static constexpr qint64 HeaderLimit = 1024 * 1024;

Q_SIGNALS:
    void OnOpen();
    void OnUpdatingInfo();
    void OnNextInfoUpdated(int i);
    void OnClosing();
    void OnClosed();
    void OnInfoUpdated();
    void OnTransferringData();
    void OnRetrieving(int i);
    void OnUserMessageSave(int i, const QByteArray &contents);
    void OnRetrieved(int i);
    void OnDeleting(int i);
    // Item i stays on the server: no copy of it could be kept.
    void OnNotKept(int i, const QString &reason);
    void OnDataTransfered();
    void OnCancel();
    void OnError(const QString &message);
    void finished(TmsRemotePOP::Operation operation, const Pop3Outcome &outcome);

private:
    friend class Pop3Listing;
    friend class Pop3FlaggedRun;

    bool begin(Operation op);
    bool waitForGoodbye(Operation op);
    void startWaiting();
    std::optional<QString> settingsProblem();
    void ensureSession(std::function<void()> next);
    void login();
    void readCapabilities(std::function<void()> next, bool afterTls = false);
    void upgrade(std::function<void()> next);
    void authenticate();
    void send(Pop3Command command);
    void onConnectionFailed(const Pop3Outcome &outcome);
    void onConnectionLost();
    void dropConnection(bool withEvents);
    void quitAndClose(bool strict, std::function<void()> next);

    void succeed();
    void fail(Pop3Outcome::Kind kind, QString text);
    void failLater(Pop3Outcome::Kind kind, const QString &text);
    void finish(const Pop3Outcome &outcome);

    SocketFactory m_factory;
    Keeper m_keeper;
    Pop3HeaderCache *m_cache;
    Pop3Connection *m_conn = nullptr;
    bool m_pipeliningAllowed = true;
    int m_windowCommands = 1000;
    qint64 m_windowBytes = 64 * 1024;
    QTimer m_idleTimer;
    int m_quitWaitMs = 5000;
    QList<quint16> m_tlsPorts{995};

    // Session.
    Pop3ServerAddress m_address;
    QString m_mailbox;
    QString m_loginUser;     // whose session the connection holds
    QString m_listedMailbox; // whose messages m_info lists
    QSet<QByteArray> m_caps;
    bool m_loggedIn = false;
    bool m_loginTls = false;
    int m_statCount = 0;

    // Operation.
    Operation m_op = Operation::FetchHeaders;
    bool m_running = false;
    quint64 m_generation = 0;
    bool m_reused = false;
    bool m_replaced = false;
    bool m_quitting = false;
    bool m_listingQueued = false;
    bool m_quitQueued = false;
    int m_replies = 0;
    std::function<void()> m_afterLogin;
    std::optional<Operation> m_waiting; // asked for while the goodbye runs
    bool m_waitingCanceled = false;

    // The last listing and the jobs that work on it.
    TmsRemoteInfo m_info;
    Pop3Listing m_listing{*this};
    Pop3FlaggedRun m_flagged{*this};
};
