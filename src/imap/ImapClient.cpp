/*
 * An IMAP mail client on MailClientBase, with 993 as its default port. Each operation
 * (FetchHeaders, ProcessFlagged, PutBack and Disconnect) passes waitForGoodbye and begin and
 * checks its settings; ensureSession then runs its job after login, reusing a logged-in connection
 * kept for the same account. onUntagged routes the server's untagged data to the job of the
 * operation under way (m_listing, m_flagged, m_putBack or m_folders) and keeps shared session
 * state: capabilities, the message count and UIDVALIDITY. m_generation is raised whenever a run is
 * abandoned, so deferred callbacks of that run do nothing. onConnectionFailed treats a failed
 * goodbye as success and replaces a dropped idle session once.
 */
#include "ImapClient.h"

#include "ImapConnection.h"
#include "core/Text.h"

#include <limits>

namespace {

const QString CanceledText = QStringLiteral("Operation has been canceled");

} // namespace

bool ImapClient::MessageState::seen() const
{
    // Flag names are compared without regard to case.
    for (const QByteArray &flag : flags)
        if (flag.compare("\\Seen", Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

ImapClient::ImapClient(QObject *parent) : MailClientBase({993}, parent), m_cache(&Pop3HeaderCache::shared())
{
    m_noCache.setLimits(0, 0);
}

ImapClient::~ImapClient()
{
    // Its signals are cut first, so deleting the connection cannot call back into a client that is
    // being destroyed.
    if (m_conn) {
        m_conn->disconnect(this);
        delete m_conn;
    }
}

const ImapClient::MessageState &ImapClient::message(int i) const
{
    static const MessageState none;
    // An index out of range gets an empty state instead of failing.
    return i >= 0 && i < m_states.size() ? m_states.at(i) : none;
}

bool ImapClient::encrypted() const
{
    return m_conn && m_conn->isEncrypted();
}

bool ImapClient::Connected() const
{
    // An open socket is not enough; the login must have finished too.
    return m_conn && m_conn->isOpen() && m_loggedIn;
}

// ---- operations ----------------------------------------------------------

QString ImapClient::folderName() const
{
    // A blank folder name means INBOX.
    return Text::isBlank(Folder) ? QStringLiteral("INBOX") : Folder;
}

// More than a check: it drops a kept session that belongs to another account and sets m_address
// and m_account, the key that the cache and ProcessFlagged's mailbox check use.
std::optional<QString> ImapClient::settingsProblem()
{
    if (Text::isBlank(Server))
        return QStringLiteral("No IMAP server was given");
    const auto address = Pop3ServerAddress::parse(Server, DefaultPort);
    if (!address.valid)
        return QStringLiteral("The IMAP server \"%1\" is not a valid host or host:port")
            .arg(Server.trimmed());
    if (const auto problem = credentialsProblem())
        return problem;
    // For example, a session kept for user x on host:993 is dropped when the settings now name
    // user y.
    if (Connected() &&
        (address.host != m_address.host || address.port != m_address.port || UserName != m_loginUser)) {
        // A kept session of another account is no use.
        dropConnection(true);
    }
    m_address = address;
    m_account = Pop3HeaderCache::key(m_address.host, m_address.port, UserName);
    return std::nullopt;
}

void ImapClient::FetchHeaders()
{
    // Nothing starts when waitForGoodbye returns true or begin returns false.
    if (waitForGoodbye(Operation::FetchHeaders) || !begin(Operation::FetchHeaders))
        return;
    if (const auto problem = settingsProblem())
        return failLater(Pop3Outcome::SocketError, *problem);
    ensureSession([this] { m_listing.start(); });
}

void ImapClient::ProcessFlagged()
{
    if (waitForGoodbye(Operation::ProcessFlagged))
        return;
    if (!begin(Operation::ProcessFlagged)) {
        // The flags set for a refused run go with it.
        m_info.clearAllFlags();
        return;
    }
    m_moveNote.clear();
    // With nothing flagged, success is reported on the next turn of the event loop. An Abort or
    // Disconnect in between ends the run or raises m_generation, so the deferred call does
    // nothing.
    if (m_info.isEmpty()) {
        QTimer::singleShot(0, this, [this, gen = m_generation] {
            if (m_running && gen == m_generation)
                succeed();
        });
        return;
    }
    // This sets m_account, which the mailbox comparison below depends on.
    if (const auto problem = settingsProblem())
        return failLater(Pop3Outcome::SocketError, *problem);
    // UIDs mean something only in the folder that listed them.
    if (m_account + QLatin1Char('\n') + folderName() != m_listedMailbox)
        return failLater(Pop3Outcome::SocketError,
                         QStringLiteral("The listed messages belong to another mailbox"));
    ensureSession([this] {
        // A handler of this signal may end the run, so m_running is checked before the job starts.
        Q_EMIT OnTransferringData();
        if (m_running)
            m_flagged.start();
    });
}

void ImapClient::PutBack(const ImapPutBack &request)
{
    if (waitForGoodbye(Operation::PutBack)) {
        // The request is kept so that startOwn can send it again later.
        m_putBackRequest = request;
        return;
    }
    if (!begin(Operation::PutBack))
        return;
    m_putBackRequest = request;
    m_putBackWay = PutBackWay::None;
    m_moveNote.clear();
    if (const auto problem = settingsProblem())
        return failLater(Pop3Outcome::SocketError, *problem);
    if (Text::isBlank(request.folder))
        return failLater(Pop3Outcome::SocketError,
                         QStringLiteral("No folder was given to put the message back into"));
    ensureSession([this] { m_putBack.start(m_putBackRequest); });
}

// Only PutBack takes an argument, so it is the only operation here that is replayed with its
// stored request.
void ImapClient::startOwn(Operation op)
{
    if (op == Operation::PutBack)
        PutBack(m_putBackRequest);
}

void ImapClient::Abort()
{
    // OnCancel is emitted in every case, even with no run under way.
    Q_EMIT OnCancel();
    if (!m_running) {
        if (m_conn)
            dropConnection(true);
        return;
    }
    // A Disconnect that is still waiting ends as a success, and m_waitingCanceled records that it
    // was canceled.
    if (m_op == Operation::Disconnect && m_waiting) {
        m_waitingCanceled = true;
        dropConnection(true);
        return succeed();
    }
    dropConnection(true);
    // Whatever the run was about to do next is no longer its to do.
    ++m_generation;
    failLater(Pop3Outcome::Canceled, CanceledText);
}

void ImapClient::Disconnect()
{
    if (m_running && m_op == Operation::Disconnect)
        return; // its end is reported once
    if (m_running) {
        // Leaving in the middle of a run: close without another command.
        dropConnection(true);
        ++m_generation;
        failLater(Pop3Outcome::Canceled, CanceledText);
        return;
    }
    // Without a login, a half-open connection is closed without events, and the end is reported on
    // the next turn of the event loop without begin.
    if (!Connected()) {
        if (m_conn)
            dropConnection(false);
        QTimer::singleShot(0, this,
                           [this] { Q_EMIT finished(Operation::Disconnect, Pop3Outcome::success()); });
        return;
    }
    // Logged in: the Disconnect run sends LOGOUT and succeeds once the reply comes.
    begin(Operation::Disconnect);
    logoutAndClose([this] { succeed(); });
}

// ---- session ---------------------------------------------------------------

void ImapClient::ensureSession(std::function<void()> next)
{
    // A reused session runs the job at once with TimeOut turned into milliseconds (30 gives
    // 30000). m_reused lets onConnectionFailed log in again once; otherwise m_session starts a new
    // connection, and m_afterLogin is left for it.
    m_afterLogin = std::move(next);
    if (Connected()) {
        m_reused = true;
        m_conn->setTimeOut(TimeOut * 1000);
        m_afterLogin();
        return;
    }
    m_session.start();
}

ImapRequest ImapClient::request(QByteArrayView name)
{
    // Without a connection (a handler failed the run) the request goes
    // nowhere: send() drops it.
    return m_conn ? m_conn->request(name) : ImapRequest("A0", name);
}

void ImapClient::send(ImapRequest request)
{
    if (!m_conn || !m_conn->isOpen())
        return;
    if (request.onDone) {
        // Each reply is counted before its handler runs, so m_replies == 0 means the server has
        // answered nothing during this run.
        request.onDone = [this, handler = std::move(request.onDone)](const ImapResponse &r) {
            ++m_replies;
            handler(r);
        };
    }
    m_conn->send(std::move(request));
}

void ImapClient::refused(const QByteArray &command, const ImapResponse &r)
{
    // For example: "The server refused SELECT: " followed by the server's text.
    QString text = QStringLiteral("The server refused ") + QString::fromLatin1(command);
    if (!r.text.isEmpty())
        text += QStringLiteral(": ") + r.message();
    fail(Pop3Outcome::NegativeReply, text);
}

void ImapClient::setCapabilities(const QList<ImapValue> &values)
{
    m_caps.clear();
    for (const ImapValue &v : values)
        if (const auto bytes = v.stringBytes())
            m_caps.insert(bytes->toUpper());
    // m_capsVersion is raised each time the capability set is replaced.
    ++m_capsVersion;
    if (m_conn)
        m_conn->setNonSynchronizingLimit(m_caps.contains("LITERAL+")   ? qint64(1) << 40
                                         : m_caps.contains("LITERAL-") ? 4096
                                                                       : 0);
}

// What the server says between the answers: the state of the session and
// the open folder here, the data of a command to the job that asked.
void ImapClient::onUntagged(const ImapResponse &r)
{
    if (r.name == "CAPABILITY")
        return setCapabilities(r.values);
    if (r.number && r.name == "EXISTS") {
        // A count above the int range is clamped to INT_MAX.
        m_exists = int(qMin<quint64>(*r.number, quint64(std::numeric_limits<int>::max())));
        return;
    }
    if (r.number && r.name == "EXPUNGE") {
        // Each EXPUNGE removes one message, and the count never goes below 0.
        m_exists = qMax(0, m_exists - 1);
        return;
    }
    // FETCH data that arrives during any other operation is dropped.
    if (r.number && r.name == "FETCH") {
        if (m_op == Operation::FetchHeaders)
            m_listing.onFetch(r);
        else if (m_op == Operation::ProcessFlagged)
            m_flagged.onFetch(r);
        else if (m_op == Operation::PutBack)
            m_putBack.onFetch(r);
        return;
    }
    // SEARCH results go to the listing unless a PutBack is under way.
    if (r.name == "SEARCH" || r.name == "ESEARCH")
        return m_op == Operation::PutBack ? m_putBack.onSearch(r) : m_listing.onSearch(r);
    if (r.name == "LIST")
        return m_op == Operation::FetchHeaders ? m_listing.onList(r) : m_folders.onList(r);
    if (r.name == "NAMESPACE")
        return m_folders.onNamespace(r);
    // UIDVALIDITY is clamped to 32 bits, and COPYUID goes to the put-back job during PutBack and
    // to the flagged job otherwise.
    if (r.status == "OK") {
        if (r.code == "CAPABILITY")
            setCapabilities(r.codeArgs);
        else if (r.code == "UIDVALIDITY" && !r.codeArgs.isEmpty() && r.codeArgs.first().isNumber())
            m_openValidity = quint32(qMin<quint64>(r.codeArgs.first().number, 0xffffffffu));
        else if (r.code == "COPYUID" && m_op == Operation::PutBack)
            m_putBack.onCopyUid(r);
        else if (r.code == "COPYUID")
            m_flagged.onCopyUid(r);
    }
}

// SELECT opens the folder read-write and EXAMINE opens it read-only; next receives the folder's
// UIDVALIDITY, or 0 when the server sent none.
void ImapClient::openFolder(bool readWrite, std::function<void(quint32)> next)
{
    const QByteArray name = readWrite ? "SELECT" : "EXAMINE";
    ImapRequest open = request(name);
    open.command.mailbox(folderName());
    // The values are reset as the command leaves, so only this open's untagged replies fill them
    // in.
    open.onSend = [this] {
        m_openValidity = 0;
        m_exists = 0;
    };
    open.onDone = [this, name, readWrite, next = std::move(next)](const ImapResponse &r) {
        if (!r.isOk())
            return refused(name, r);
        // A SELECT answered with READ-ONLY fails, since nothing could be moved or deleted.
        if (readWrite && r.code == "READ-ONLY")
            return fail(
                Pop3Outcome::SocketError,
                QStringLiteral("The server opens %1 read-only: nothing can leave it").arg(folderName()));
        next(m_openValidity);
    };
    send(std::move(open));
}

void ImapClient::onConnectionFailed(const Pop3Outcome &outcome)
{
    if (!m_running) {
        dropConnection(false);
        return;
    }
    // During the goodbye, everything asked for is already done, so the run ends as a success and
    // OnInfoUpdated still reaches fetch listeners.
    if (m_quitting) {
        // Only the goodbye failed; everything asked for is done.
        dropConnection(false);
        Q_EMIT OnClosed();
        if (m_op == Operation::FetchHeaders)
            Q_EMIT OnInfoUpdated();
        return succeed();
    }
    // The retry happens only for a reused session, only once per run, before any reply and only on
    // a socket error.
    if (m_reused && !m_replaced && m_replies == 0 && outcome.kind == Pop3Outcome::SocketError) {
        // The server dropped the kept session while it sat idle: log in
        // again once, without troubling the user.
        m_replaced = true;
        m_reused = false;
        return m_session.start();
    }
    fail(outcome.kind, outcome.text);
}

void ImapClient::onConnectionLost()
{
    // A loss during the goodbye carries no text, since the run succeeds anyway.
    if (m_running && m_quitting)
        return onConnectionFailed(Pop3Outcome::failure(Pop3Outcome::SocketError, {}));
    if (m_running)
        return onConnectionFailed(Pop3Outcome::failure(Pop3Outcome::SocketError,
                                                       QStringLiteral("The server closed the connection")));
    dropConnection(false);
}

void ImapClient::dropConnection(bool withEvents)
{
    // The login is cleared even when there is no connection.
    m_loggedIn = false;
    if (!m_conn)
        return;
    // m_conn is cleared and its signals are cut before abort, so the abort cannot call
    // onConnectionLost. deleteLater defers the deletion, because this can run from inside one of
    // the connection's own signals.
    ImapConnection *conn = std::exchange(m_conn, nullptr);
    conn->disconnect(this);
    conn->abort();
    conn->deleteLater();
    if (withEvents) {
        Q_EMIT OnClosing();
        Q_EMIT OnClosed();
    }
}

void ImapClient::logoutAndClose(std::function<void()> next)
{
    // m_quitting is set before LOGOUT, so a failure during the goodbye counts as done. OnClosing
    // is emitted even when nothing is sent.
    m_quitting = true;
    Q_EMIT OnClosing();
    if (!m_running || !m_conn)
        return;
    // Nobody should wait long for a goodbye.
    m_conn->setTimeOut(m_quitWaitMs);
    ImapRequest logout = request("LOGOUT");
    logout.logout = true;
    // A reply of any status closes the connection; next runs only if the run was not ended
    // meanwhile.
    logout.onDone = [this, next = std::move(next)](const ImapResponse &) {
        dropConnection(false);
        Q_EMIT OnClosed();
        if (m_running)
            next();
    };
    send(std::move(logout));
}
