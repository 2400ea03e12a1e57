#pragma once

#include "Pop3Command.h"
#include "Pop3HeaderCache.h"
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
    // QUIT and close when a session is open.
    void Disconnect();
    bool Connected() const;
    bool busy() const { return m_running; }

    // Seams and tuning: the socket maker (tests give a scripted server), the
    // pipelining switch and window, the header cache, the idle close delay.
    void setSocketFactory(SocketFactory factory) { m_factory = std::move(factory); }
    void setPipeliningAllowed(bool on) { m_pipeliningAllowed = on; }
    void setWindow(int commands, qint64 bytes);
    void setHeaderCache(Pop3HeaderCache *cache) { m_cache = cache; }
    void setIdleCloseMs(int ms) { m_idleTimer.setInterval(ms); }
    // The ports that speak TLS from the first byte (995).
    void setTlsPorts(QList<quint16> ports) { m_tlsPorts = std::move(ports); }
    bool pipelining() const;
    bool encrypted() const;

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
    void OnDataTransfered();
    void OnCancel();
    void OnError(const QString &message);
    void finished(TmsRemotePOP::Operation operation, const Pop3Outcome &outcome);

private:
    bool begin(Operation op);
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

    // Listing (TmsRemotePOPListing.cpp).
    void startListing();
    void queueListing();
    void planHeaders();
    void queueTops();
    void queueQuitAfterListing();
    void announceReady();
    void fetchDone();

    void verifyFlagged();
    void verifyByHeaders(const QList<int> &flagged);
    void transferFlagged();

    void succeed();
    void fail(Pop3Outcome::Kind kind, QString text);
    void failLater(Pop3Outcome::Kind kind, const QString &text);
    void finish(const Pop3Outcome &outcome);

    // The value of each "n value ..." line of LIST and UIDL (its first word
    // after the number), by message number.
    static QHash<int, QByteArray> numbered(const QList<QByteArray> &lines);
    static QString replyText(const Pop3Reply &reply);
    // "TOP n lines" for message index i: the header kept up to HeaderLimit.
    static Pop3Command topCommand(int i, int bodyLines);

    SocketFactory m_factory;
    Pop3HeaderCache *m_cache;
    Pop3Connection *m_conn = nullptr;
    bool m_pipeliningAllowed = true;
    int m_windowCommands = 1000;
    qint64 m_windowBytes = 64 * 1024;
    QTimer m_idleTimer;
    QList<quint16> m_tlsPorts{995};

    // Session.
    Pop3ServerAddress m_address;
    QString m_mailbox;
    QString m_loginUser; // whose session the connection holds
    QSet<QByteArray> m_caps;
    bool m_loggedIn = false;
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

    // Listing. STAT's count is the server's word: what is kept grows with the
    // lines the server actually sends, by message index, and only a bounded
    // number of TOPs wait in the queue at a time.
    static constexpr int TopsQueued = 2000;
    TmsRemoteInfo m_info;
    QHash<int, qint64> m_sizes;
    QHash<int, QByteArray> m_uidls;
    QHash<int, TmsRemoteInfoItem> m_pending;
    int m_announced = 0;
    int m_nextTop = 0;
    int m_topsWaiting = 0;

    // Verification by headers.
    QHash<int, qint64> m_checkSizes;
    QHash<int, std::optional<QList<QByteArray>>> m_checkHeaders;
    int m_checksLeft = 0;
    int m_transfersLeft = 0;
};
