#include "TmsRemotePOP.h"

#include "Pop3Connection.h"
#include "Pop3Replies.h"
#include "core/Text.h"

namespace {

const QString CanceledText = QStringLiteral("Operation has been canceled");
const QString OtherMailboxText = QStringLiteral("The listed messages belong to another mailbox");
const QString TlsMissingText =
    QStringLiteral("TLS: the server did not offer STLS this time; the password was not sent");

} // namespace

TmsRemotePOP::TmsRemotePOP(QObject *parent)
    : MailClientBase({995}, parent), m_cache(&Pop3HeaderCache::shared())
{}

TmsRemotePOP::~TmsRemotePOP()
{
    if (m_conn) {
        m_conn->disconnect(this);
        delete m_conn;
    }
}

void TmsRemotePOP::setWindow(int commands, qint64 bytes)
{
    m_windowCommands = commands;
    m_windowBytes = bytes;
    if (m_conn)
        m_conn->setWindow(commands, bytes);
}

bool TmsRemotePOP::pipelining() const
{
    return m_conn && m_conn->pipelining();
}

bool TmsRemotePOP::encrypted() const
{
    return m_conn && m_conn->isEncrypted();
}

bool TmsRemotePOP::Connected() const
{
    return m_conn && m_conn->isOpen() && m_loggedIn;
}

// ---- operations ----------------------------------------------------------

void TmsRemotePOP::beginOwn()
{
    m_listingQueued = false;
    m_quitQueued = false;
}

std::optional<QString> TmsRemotePOP::settingsProblem()
{
    if (Text::isBlank(Server))
        return QStringLiteral("No POP3 server was given");
    const auto address = Pop3ServerAddress::parse(Server, DefaultPort);
    if (!address.valid)
        return QStringLiteral("The POP3 server \"%1\" is not a valid host or host:port")
            .arg(Server.trimmed());
    if (const auto problem = credentialsProblem())
        return problem;
    if (Connected() &&
        (address.host != m_address.host || address.port != m_address.port || UserName != m_loginUser)) {
        // A kept session of another mailbox is no use.
        dropConnection(true);
    }
    m_address = address;
    return std::nullopt;
}

void TmsRemotePOP::FetchHeaders()
{
    if (waitForGoodbye(Operation::FetchHeaders) || !begin(Operation::FetchHeaders))
        return;
    if (const auto problem = settingsProblem())
        return failLater(Pop3Outcome::SocketError, *problem);
    ensureSession([this] { m_listing.start(); });
}

void TmsRemotePOP::ProcessFlagged()
{
    if (waitForGoodbye(Operation::ProcessFlagged))
        return;
    if (!begin(Operation::ProcessFlagged)) {
        // The flags set for a refused run go with it: a later run must not
        // delete what nobody confirmed for it. A flagged run going on has
        // taken its own flags at its start.
        m_info.clearAllFlags();
        return;
    }
    if (m_info.isEmpty()) {
        QTimer::singleShot(0, this, [this, gen = m_generation] {
            if (m_running && gen == m_generation)
                succeed();
        });
        return;
    }
    if (const auto problem = settingsProblem())
        return failLater(Pop3Outcome::SocketError, *problem);
    // Message numbers mean something only in the mailbox that listed them.
    if (Pop3HeaderCache::key(m_address.host, m_address.port, UserName) != m_listedMailbox)
        return failLater(Pop3Outcome::SocketError, OtherMailboxText);
    ensureSession([this] {
        Q_EMIT OnTransferringData();
        if (m_running)
            m_flagged.start();
    });
}

void TmsRemotePOP::Abort()
{
    Q_EMIT OnCancel();
    if (!m_running) {
        if (m_conn)
            dropConnection(true);
        return;
    }
    if (m_op == Operation::Disconnect && m_waiting) {
        // The goodbye ends here; the operation that waited for it fails as
        // cancelled once Abort has returned.
        m_waitingCanceled = true;
        dropConnection(true);
        return succeed();
    }
    dropConnection(true);
    failLater(Pop3Outcome::Canceled, CanceledText);
}

void TmsRemotePOP::Disconnect()
{
    if (m_running && m_op == Operation::Disconnect)
        return; // its end is reported once
    if (m_running) {
        // Leaving in the middle of a run: close without QUIT so that the
        // server keeps every message.
        dropConnection(true);
        failLater(Pop3Outcome::Canceled, CanceledText);
        return;
    }
    if (!Connected()) {
        if (m_conn)
            dropConnection(false);
        QTimer::singleShot(0, this,
                           [this] { Q_EMIT finished(Operation::Disconnect, Pop3Outcome::success()); });
        return;
    }
    begin(Operation::Disconnect);
    // The goodbye is waited for a few seconds at most, then the socket is
    // dropped: nobody should wait for a server that does not answer.
    m_conn->setTimeOut(m_quitWaitMs);
    quitAndClose(false, [this] { succeed(); });
}

// ---- session ---------------------------------------------------------------

void TmsRemotePOP::ensureSession(std::function<void()> next)
{
    m_afterLogin = std::move(next);
    m_mailbox = Pop3HeaderCache::key(m_address.host, m_address.port, UserName);
    if (Connected()) {
        m_reused = true;
        m_conn->setTimeOut(TimeOut * 1000);
        m_afterLogin();
        return;
    }
    login();
}

void TmsRemotePOP::login()
{
    dropConnection(false);
    m_caps.clear();
    m_statCount = 0;
    m_loginTls = false;
    Q_EMIT OnOpen();
    if (!m_running)
        return;
    m_conn = new Pop3Connection(m_factory(), this);
    m_conn->setTimeOut(TimeOut * 1000);
    m_conn->setWindow(m_windowCommands, m_windowBytes);
    connect(m_conn, &Pop3Connection::failed, this, &TmsRemotePOP::onConnectionFailed);
    connect(m_conn, &Pop3Connection::lost, this, &TmsRemotePOP::onConnectionLost);
    const bool tls = m_tlsPorts.contains(m_address.port);
    m_conn->open(m_address.host, m_address.port, tls, [] {});
    Pop3Command greeting;
    greeting.onReply = [this](const Pop3Reply &r) {
        if (!r.ok)
            return fail(Pop3Outcome::NegativeReply, Pop3Replies::text(r));
        readCapabilities([this] { authenticate(); });
    };
    send(std::move(greeting));
}

void TmsRemotePOP::readCapabilities(std::function<void()> next, bool afterTls)
{
    const QString serverKey = Pop3HeaderCache::serverKey(m_address.host, m_address.port);
    // A server this run has met offered STLS: straight to it, one round trip
    // fewer. Should it now refuse, the session fails; it never falls back to
    // clear text.
    if (!afterTls && !m_conn->isEncrypted()) {
        if (const auto *known = m_cache->server(serverKey); known && known->stls) {
            m_conn->setPipelining(m_pipeliningAllowed && known->pipelining);
            return upgrade(next);
        }
    }
    // After STLS the capabilities are asked again; a server that took
    // pipelined commands before gets the login right behind the CAPA.
    const bool goOn = afterTls && m_conn->pipelining();
    Pop3Command capa;
    capa.line = "CAPA";
    capa.kind = Pop3Command::Lines;
    capa.limit = 1000;
    capa.tooLong = QStringLiteral("The server's capability list is too long");
    capa.onReply = [this, next, goOn, afterTls, serverKey](const Pop3Reply &r) {
        // A server without CAPA simply has no capabilities to offer.
        m_caps.clear();
        if (r.ok)
            for (const QByteArray &line : r.lines)
                m_caps.insert(line.simplified().toUpper().split(' ').value(0));
        m_conn->setPipelining(m_pipeliningAllowed && m_caps.contains("PIPELINING"));
        if (!m_conn->isEncrypted() || afterTls)
            m_cache->storeServer(serverKey,
                                 {afterTls || m_caps.contains("STLS"), m_caps.contains("PIPELINING")});
        if (goOn)
            return;
        if (m_conn->isEncrypted() || !m_caps.contains("STLS"))
            return next();
        upgrade(next);
    };
    send(std::move(capa));
    if (goOn)
        next();
}

void TmsRemotePOP::upgrade(std::function<void()> next)
{
    Pop3Command stls;
    stls.line = "STLS";
    stls.exclusive = true;
    stls.onReply = [this, next](const Pop3Reply &r) {
        if (!r.ok)
            return fail(Pop3Outcome::SocketError,
                        QStringLiteral("TLS: the server refused STLS: ") + Pop3Replies::text(r));
        m_conn->startTls(m_address.host, [this, next] { readCapabilities(next, true); });
    };
    send(std::move(stls));
}

void TmsRemotePOP::authenticate()
{
    // Someone in the middle may have removed STLS from the capabilities:
    // the password stays here, and nothing more is sent.
    if (RequireTls && !m_conn->isEncrypted())
        return fail(Pop3Outcome::SocketError, TlsMissingText);
    m_loginTls = m_conn->isEncrypted();
    Pop3Command user;
    m_loginUser = UserName;
    user.line = "USER " + UserName.toUtf8();
    user.onReply = [this](const Pop3Reply &r) {
        if (!r.ok)
            fail(Pop3Outcome::NegativeReply, Pop3Replies::text(r));
    };
    send(std::move(user));
    Pop3Command pass;
    pass.line = "PASS " + Password.toUtf8();
    pass.onReply = [this](const Pop3Reply &r) {
        if (!r.ok)
            fail(Pop3Outcome::NegativeReply, Pop3Replies::text(r));
    };
    send(std::move(pass));
    Pop3Command stat;
    stat.line = "STAT";
    stat.onReply = [this](const Pop3Reply &r) {
        if (!r.ok)
            return fail(Pop3Outcome::NegativeReply, Pop3Replies::text(r));
        bool ok = false;
        const int count = r.status.simplified().split(' ').value(0).toInt(&ok);
        if (!ok || count < 0)
            return fail(Pop3Outcome::SocketError,
                        QStringLiteral("Unexpected reply from the server: ") + Pop3Replies::text(r));
        m_statCount = count;
        m_loggedIn = true;
        m_afterLogin();
    };
    send(std::move(stat));
    // A server that takes pipelined commands gets the listing right behind
    // the login: one round trip fewer.
    if (m_op == Operation::FetchHeaders && m_conn->pipelining()) {
        m_listingQueued = true;
        m_listing.queue();
    }
}

void TmsRemotePOP::send(Pop3Command command)
{
    if (!m_conn || !m_conn->isOpen())
        return;
    if (command.onReply) {
        command.onReply = [this, handler = std::move(command.onReply)](const Pop3Reply &r) {
            ++m_replies;
            handler(r);
        };
    }
    m_conn->send(std::move(command));
}

void TmsRemotePOP::onConnectionFailed(const Pop3Outcome &outcome)
{
    if (!m_running) {
        dropConnection(false);
        return;
    }
    if (m_quitting && m_op != Operation::ProcessFlagged) {
        // Only the goodbye failed; everything asked for is in.
        dropConnection(false);
        Q_EMIT OnClosed();
        if (m_op == Operation::FetchHeaders)
            Q_EMIT OnInfoUpdated();
        return succeed();
    }
    if (m_reused && !m_replaced && m_replies == 0 && outcome.kind == Pop3Outcome::SocketError) {
        // The server dropped the kept session while it sat idle: log in
        // again once, without troubling the user.
        m_replaced = true;
        m_reused = false;
        return login();
    }
    fail(outcome.kind, outcome.text);
}

void TmsRemotePOP::onConnectionLost()
{
    if (m_running)
        return onConnectionFailed(Pop3Outcome::failure(Pop3Outcome::SocketError,
                                                       QStringLiteral("The server closed the connection")));
    dropConnection(false);
}

void TmsRemotePOP::dropConnection(bool withEvents)
{
    m_loggedIn = false;
    if (!m_conn)
        return;
    Pop3Connection *conn = std::exchange(m_conn, nullptr);
    conn->disconnect(this);
    conn->abort();
    conn->deleteLater();
    if (withEvents) {
        Q_EMIT OnClosing();
        Q_EMIT OnClosed();
    }
}

void TmsRemotePOP::quitAndClose(bool strict, std::function<void()> next)
{
    m_quitting = true;
    Q_EMIT OnClosing();
    if (!m_running)
        return;
    Pop3Command quit;
    quit.line = "QUIT";
    quit.onReply = [this, strict, next = std::move(next)](const Pop3Reply &r) {
        dropConnection(false);
        Q_EMIT OnClosed();
        if (!m_running)
            return;
        // After DELE, only "+OK" to QUIT says the server removed the messages.
        if (strict && !r.ok)
            return fail(Pop3Outcome::NegativeReply, Pop3Replies::text(r));
        next();
    };
    send(std::move(quit));
}
