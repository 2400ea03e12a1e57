#pragma once

#include "ImapFlaggedRun.h"
#include "ImapFolders.h"
#include "ImapListing.h"
#include "ImapPutBack.h"
#include "ImapPutBackRun.h"
#include "ImapRequest.h"
#include "ImapSession.h"
#include "pop3/MailClientBase.h"
#include "pop3/Pop3HeaderCache.h"
#include "pop3/Pop3Keeper.h"
#include "pop3/Pop3ServerAddress.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

class ImapConnection;

// The IMAP client: lists the headers of the messages that arrived in a
// folder lately, without changing anything there (EXAMINE, BODY.PEEK), and
// moves the flagged ones to the Junk folder by UID (or deletes them) after
// keeping a copy of each, or hands flagged messages over whole. Operations
// run asynchronously on the event loop, report progress by the On...
// signals in the order the POP3 client does, and their end once by
// finished(). Safety: nothing leaves the folder unless its UIDVALIDITY is
// still the one listed and the message's copy was kept; a plain EXPUNGE is
// never sent; a failed run closes without LOGOUT and moves nothing more.
class ImapClient : public MailClientBase
{
    Q_OBJECT
public:
    explicit ImapClient(QObject *parent = nullptr);
    ~ImapClient() override;

    // Settings besides the shared ones, read when an operation starts. No
    // port in Server means 993: TLS from the first byte, any other port
    // STARTTLS.
    QString Folder = QStringLiteral("INBOX"); // as the user reads it; sent in modified UTF-7
    // Empty: the folder the server marks \Junk, else "Junk" under the
    // personal namespace. Created and subscribed at the first move when
    // missing.
    QString Junk;
    int ScreenDays = 30; // the messages that arrived this many days back; 0 = the whole folder
    bool Purge = false;  // delete marked mail instead of moving it to Junk
    // A listing also asks for the account's folders (see folders()).
    bool ListFolders = false;

    // Results of the last FetchHeaders.
    int MessageCount() const { return m_messageCount; }
    // How many of the screened messages the header cache did not know: new
    // since the last listing of the folder.
    int newCount() const { return m_newCount; }
    // The account's folders the last listing found (INBOX first, the rest in
    // alphabetical order), when ListFolders asked for them; else empty.
    QStringList folders() const { return m_folderNames; }
    // RemoteInfo(): the screened messages, oldest first; uidl() is the UID
    // in decimal.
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
    // After ProcessFlagged or PutBack: empty, or a sentence for the user
    // when the server could remove nothing by UID.
    QString moveNote() const { return m_moveNote; }

    void FetchHeaders() override;
    void ProcessFlagged() override;
    // Puts a message moved to Junk (or deleted) back into its folder: moved
    // back from Junk when the server still has it there, else the kept copy
    // appended. Ends with finished(Operation::PutBack, outcome); how it went
    // is putBackWay() then. A \Deleted flag the message took along is
    // cleared in the folder when the server told the UID it got there
    // (COPYUID), else it stays.
    void PutBack(const ImapPutBack &request);
    // After a PutBack that succeeded: Moved or Appended; None before.
    PutBackWay putBackWay() const { return m_putBackWay; }
    // Cancels the running operation: OnCancel at once, the operation's
    // failure ("Operation has been canceled") after Abort returns.
    void Abort();
    // LOGOUT and close when a session is open, waiting setQuitWaitMs for the
    // answer. A listing or a run asked for meanwhile starts when it is over.
    void Disconnect() override;
    bool Connected() const override;

    // Null: nothing is kept from one listing to the next.
    void setHeaderCache(Pop3HeaderCache *cache) { m_cache = cache ? cache : &m_noCache; }
    // Every message about to leave the folder is fetched and kept through
    // the keeper first; one whose copy is not kept stays (OnNotKept). An
    // empty keeper moves without keeping.
    void setKeeper(Pop3Keeper keeper) { m_keeper = std::move(keeper); }
    bool encrypted() const;
    const QSet<QByteArray> &capabilities() const { return m_caps; }

    static constexpr quint16 DefaultPort = 993;

Q_SIGNALS:
    // After a move: where item i went and, when the server said (COPYUID),
    // the folder's UIDVALIDITY and the message's UID there; 0 when unknown.
    void moved(int i, const QString &folder, quint32 uidValidityThere, quint32 uidThere);

private:
    friend class ImapSession;
    friend class ImapListing;
    friend class ImapFlaggedRun;
    friend class ImapFolders;
    friend class ImapPutBackRun;
    friend class ImapIdler;

    std::optional<QString> settingsProblem();
    QString folderName() const;
    // Whether the operation's first commands may travel behind a one-line
    // login, before its answer: only a listing's, and only when the search
    // is bounded by days, since the capabilities the login may add (ESEARCH
    // among them) are not known yet.
    bool pipelinesBehindLogin() const { return m_op == Operation::FetchHeaders && ScreenDays > 0; }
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
    void dropConnection(bool withEvents) override;
    bool hasConnection() const override { return m_conn != nullptr; }
    void startOwn(Operation op) override;
    void logoutAndClose(std::function<void()> next);

    Pop3Keeper m_keeper;
    Pop3HeaderCache m_noCache; // bounds of 0: finds nothing, keeps nothing
    Pop3HeaderCache *m_cache;
    ImapConnection *m_conn = nullptr;

    // Session.
    Pop3ServerAddress m_address;
    QString m_account;   // the cache's key of server and user
    QString m_loginUser; // whose session the connection holds
    QSet<QByteArray> m_caps;
    int m_capsVersion = 0;
    bool m_capsAfterLogin = false; // the capabilities were told since the login
    bool m_loggedIn = false;
    // The folder open on the connection and what its EXAMINE/SELECT said.
    quint32 m_openValidity = 0;
    int m_exists = 0;

    // The last listing and what the last run did.
    QList<MessageState> m_states;
    quint32 m_uidValidity = 0;
    int m_messageCount = 0;
    int m_newCount = 0;
    QStringList m_folderNames;
    QString m_listedMailbox; // account and folder of m_info
    QString m_junkFolder;
    QString m_moveNote;
    ImapPutBack m_putBackRequest;
    PutBackWay m_putBackWay = PutBackWay::None;

    ImapSession m_session{*this};
    ImapListing m_listing{*this};
    ImapFlaggedRun m_flagged{*this};
    ImapFolders m_folders{*this};
    ImapPutBackRun m_putBack{*this};
};
