#pragma once

#include "ImapFlaggedRun.h"
#include "ImapFolders.h"
#include "ImapListing.h"
#include "ImapRequest.h"
#include "ImapSession.h"
#include "pop3/Pop3HeaderCache.h"
#include "pop3/Pop3Keeper.h"
#include "pop3/Pop3Outcome.h"
#include "pop3/Pop3ServerAddress.h"
#include "pop3/TmsRemoteInfo.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>
#include <optional>

class ImapConnection;
class Pop3Socket;

// The IMAP client: lists the headers of the messages that arrived in a
// folder lately, without changing anything there (EXAMINE, BODY.PEEK), and
// moves the flagged ones to the Junk folder by UID (or deletes them) after
// keeping a copy of each, or hands flagged messages over whole. Operations
// run asynchronously on the event loop, report progress by the On...
// signals in the order the POP3 client does, and their end once by
// finished(). Safety: nothing leaves the folder unless its UIDVALIDITY is
// still the one listed and the message's copy was kept; a plain EXPUNGE is
// never sent; a failed run closes without LOGOUT and moves nothing more.
class ImapClient : public QObject
{
    Q_OBJECT
public:
    enum class Operation { FetchHeaders, ProcessFlagged, Disconnect };
    Q_ENUM(Operation)
    using SocketFactory = std::function<Pop3Socket *()>;

    explicit ImapClient(QObject *parent = nullptr);
    ~ImapClient() override;

    // Settings, read when an operation starts.
    QString Server; // host or host:port; no port means 993: TLS from the first byte, any other port STARTTLS
    QString UserName;
    QString Password;
    QString Folder = QStringLiteral("INBOX"); // as the user reads it; sent in modified UTF-7
    // Empty: the folder the server marks \Junk, else "Junk" under the
    // personal namespace. Created and subscribed at the first move when
    // missing.
    QString Junk;
    int ScreenDays = 30;        // the messages that arrived this many days back; 0 = the whole folder
    bool Purge = false;         // delete marked mail instead of moving it to Junk
    int TimeOut = 1200;         // seconds: the longest wait for the server while a reply is outstanding
    bool KeepConnected = false; // stay logged in after FetchHeaders (closed after a minute idle)
    // The account's server has spoken TLS before: without TLS now the
    // session ends before the user name and password are sent.
    bool RequireTls = false;

    // Results of the last FetchHeaders.
    int MessageCount() const { return m_messageCount; }
    // How many of the screened messages the header cache did not know: new
    // since the last listing of the folder.
    int newCount() const { return m_newCount; }
    // The screened messages, oldest first; uidl() is the UID in decimal.
    const TmsRemoteInfo &RemoteInfo() const { return m_info; }
    struct MessageState
    {
        quint32 uid = 0;
        QList<QByteArray> flags;
        QDateTime internalDate;
        bool seen() const;
    };
    // Parallel to RemoteInfo(); an empty state for an index outside it.
    const MessageState &message(int i) const;
    quint32 uidValidity() const { return m_uidValidity; }
    // The Junk folder the last ProcessFlagged moved to, empty before.
    QString junkFolder() const { return m_junkFolder; }
    // After ProcessFlagged: empty, or a sentence for the user when the
    // server could remove nothing by UID.
    QString moveNote() const { return m_moveNote; }

    void FetchHeaders();
    void FlagDelete(int i);
    void FlagRetrieve(int i);
    void ClearFlags(int i);
    void ProcessFlagged();
    // Cancels the running operation: OnCancel at once, the operation's
    // failure ("Operation has been canceled") after Abort returns.
    void Abort();
    // LOGOUT and close when a session is open, waiting setQuitWaitMs for the
    // answer. A listing or a run asked for meanwhile starts when it is over.
    void Disconnect();
    bool Connected() const;
    bool busy() const { return m_running; }
    bool loggedInOverTls() const { return m_loginTls; }

    void setSocketFactory(SocketFactory factory) { m_factory = std::move(factory); }
    // Null: nothing is kept from one listing to the next.
    void setHeaderCache(Pop3HeaderCache *cache) { m_cache = cache ? cache : &m_noCache; }
    // Every message about to leave the folder is fetched and kept through
    // the keeper first; one whose copy is not kept stays (OnNotKept). An
    // empty keeper moves without keeping.
    void setKeeper(Pop3Keeper keeper) { m_keeper = std::move(keeper); }
    // The ports that speak TLS from the first byte (993).
    void setTlsPorts(QList<quint16> ports) { m_tlsPorts = std::move(ports); }
    void setIdleCloseMs(int ms) { m_idleTimer.setInterval(ms); }
    void setQuitWaitMs(int ms) { m_quitWaitMs = ms; }
    bool encrypted() const;
    const QSet<QByteArray> &capabilities() const { return m_caps; }

    static constexpr qint64 HeaderLimit = 1024 * 1024;
    static constexpr quint16 DefaultPort = 993;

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
    // Item i stays in the folder: no copy of it could be kept.
    void OnNotKept(int i, const QString &reason);
    void OnDataTransfered();
    void OnCancel();
    void OnError(const QString &message);
    // After a move: where item i went and, when the server said (COPYUID),
    // the folder's UIDVALIDITY and the message's UID there; 0 when unknown.
    void moved(int i, const QString &folder, quint32 uidValidityThere, quint32 uidThere);
    void finished(ImapClient::Operation operation, const Pop3Outcome &outcome);

private:
    friend class ImapSession;
    friend class ImapListing;
    friend class ImapFlaggedRun;
    friend class ImapFolders;

    bool begin(Operation op);
    bool waitForGoodbye(Operation op);
    void startWaiting();
    std::optional<QString> settingsProblem();
    QString folderName() const;
    void ensureSession(std::function<void()> next);

    // Commands and what the server says between them.
    ImapRequest request(QByteArrayView name);
    void send(ImapRequest request);
    void onUntagged(const ImapResponse &r);
    void setCapabilities(const QList<ImapValue> &values);
    // EXAMINE (read-only) or SELECT the folder, then next with its UIDVALIDITY.
    void openFolder(bool readWrite, std::function<void(quint32 uidValidity)> next);
    void refused(const QByteArray &command, const ImapResponse &r);

    void onConnectionFailed(const Pop3Outcome &outcome);
    void onConnectionLost();
    void dropConnection(bool withEvents);
    void logoutAndClose(std::function<void()> next);

    void succeed();
    void fail(Pop3Outcome::Kind kind, QString text);
    void failLater(Pop3Outcome::Kind kind, const QString &text);
    void finish(const Pop3Outcome &outcome);

    SocketFactory m_factory;
    Pop3Keeper m_keeper;
    Pop3HeaderCache m_noCache; // bounds of 0: finds nothing, keeps nothing
    Pop3HeaderCache *m_cache;
    ImapConnection *m_conn = nullptr;
    QTimer m_idleTimer;
    int m_quitWaitMs = 5000;
    QList<quint16> m_tlsPorts{993};

    // Session.
    Pop3ServerAddress m_address;
    QString m_account;   // the cache's key of server and user
    QString m_loginUser; // whose session the connection holds
    QSet<QByteArray> m_caps;
    int m_capsVersion = 0;
    bool m_capsAfterLogin = false; // the capabilities were told since the login
    bool m_loggedIn = false;
    bool m_loginTls = false;
    // The folder open on the connection and what its EXAMINE/SELECT said.
    quint32 m_openValidity = 0;
    int m_exists = 0;

    // Operation.
    Operation m_op = Operation::FetchHeaders;
    bool m_running = false;
    quint64 m_generation = 0;
    bool m_reused = false;
    bool m_replaced = false;
    bool m_quitting = false;
    int m_replies = 0;
    std::function<void()> m_afterLogin;
    std::optional<Operation> m_waiting; // asked for while the goodbye runs
    bool m_waitingCanceled = false;

    // The last listing and what the last run did.
    TmsRemoteInfo m_info;
    QList<MessageState> m_states;
    quint32 m_uidValidity = 0;
    int m_messageCount = 0;
    int m_newCount = 0;
    QString m_listedMailbox; // account and folder of m_info
    QString m_junkFolder;
    QString m_moveNote;

    ImapSession m_session{*this};
    ImapListing m_listing{*this};
    ImapFlaggedRun m_flagged{*this};
    ImapFolders m_folders{*this};
};
