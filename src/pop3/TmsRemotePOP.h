#pragma once

#include "MailClientBase.h"
#include "Pop3Command.h"
#include "Pop3FlaggedRun.h"
#include "Pop3HeaderCache.h"
#include "Pop3Keeper.h"
#include "Pop3Listing.h"
#include "Pop3ServerAddress.h"

#include <QByteArray>
#include <QSet>

#include <functional>
#include <optional>

class Pop3Connection;

// The POP3 client: lists the headers of a mailbox and deletes or retrieves
// flagged messages. Every operation runs asynchronously, reports progress by
// the On... signals and its end once by finished(); nothing waits for a
// listener. Safety: nothing is deleted unless every flagged message is
// verified to be the one listed, a failed run never sends QUIT (so the server
// keeps everything), and flags never outlive a run.
class TmsRemotePOP : public MailClientBase
{
    Q_OBJECT
public:
    using Keeper = Pop3Keeper;

    explicit TmsRemotePOP(QObject *parent = nullptr);
    ~TmsRemotePOP() override;

    // Settings besides the shared ones, read when an operation starts; port
    // 995 means TLS from the first byte.
    quint16 DefaultPort = 110;
    QString MessageDirectory;

    // Results of the last FetchHeaders.
    int MessageCount() const { return m_statCount; }

    void FetchHeaders() override;
    void ProcessFlagged() override;
    // Cancels the running operation: OnCancel at once, the operation's
    // failure ("Operation has been canceled") after Abort returns.
    void Abort();
    // QUIT and close when a session is open, waiting setQuitWaitMs for the
    // answer before the socket is dropped. A listing or a deletion asked
    // for meanwhile starts when the session is closed.
    void Disconnect() override;
    bool Connected() const override;

    // Tuning: the pipelining switch and window, the header cache.
    void setPipeliningAllowed(bool on) { m_pipeliningAllowed = on; }
    void setWindow(int commands, qint64 bytes);
    void setHeaderCache(Pop3HeaderCache *cache) { m_cache = cache; }
    // With a keeper, every message flagged for deletion is fetched with RETR
    // and kept before its DELE; the copies of the replies that arrive
    // together are handed over as one batch. An empty keeper deletes without
    // keeping.
    void setKeeper(Keeper keeper) { m_keeper = std::move(keeper); }
    bool pipelining() const;
    bool encrypted() const;

private:
    friend class Pop3Listing;
    friend class Pop3FlaggedRun;

    std::optional<QString> settingsProblem();
    void ensureSession(std::function<void()> next);
    void login();
    void readCapabilities(std::function<void()> next, bool afterTls = false);
    void upgrade(std::function<void()> next);
    void authenticate();
    void send(Pop3Command command);
    void onConnectionFailed(const Pop3Outcome &outcome);
    void onConnectionLost();
    void dropConnection(bool withEvents) override;
    bool hasConnection() const override { return m_conn != nullptr; }
    void beginOwn() override;
    void quitAndClose(bool strict, std::function<void()> next);

    Keeper m_keeper;
    Pop3HeaderCache *m_cache;
    Pop3Connection *m_conn = nullptr;
    bool m_pipeliningAllowed = true;
    int m_windowCommands = 1000;
    qint64 m_windowBytes = 64 * 1024;

    // Session.
    Pop3ServerAddress m_address;
    QString m_mailbox;
    QString m_loginUser;     // whose session the connection holds
    QString m_listedMailbox; // whose messages m_info lists
    QSet<QByteArray> m_caps;
    bool m_loggedIn = false;
    int m_statCount = 0;

    // Operation.
    bool m_listingQueued = false;
    bool m_quitQueued = false;

    // The jobs that work on the last listing.
    Pop3Listing m_listing{*this};
    Pop3FlaggedRun m_flagged{*this};
};
