/*
 * Runs the watch as a state machine over its own ImapClient. connectNow() logs in, onLoggedIn()
 * checks for IDLE and opens the folder, onExamined() settles the last UID, and fetchNew() asks for
 * everything above it. onUntagged() gathers the FETCH lines into m_fetched, records UIDNEXT, and
 * turns EXISTS into a pending fetch. idle() sends IDLE; DONE ends it on an EXISTS, on the renewal
 * timer or on stop(), and its completion loops back to idle(), which fetches first when needed.
 * Every end of a session reaches onFinished() through the client's finished signal; onFinished()
 * then stops, reports unavailable or schedules a reconnect after a doubling wait.
 */
#include "ImapIdler.h"

#include "ImapConnection.h"

#include <algorithm>

namespace {

const QString NoIdleText =
    QStringLiteral("The server does not offer IDLE: its new mail cannot be watched as it arrives");

// A server that sends nothing while idling is not late: the wait for it
// covers the IDLE's whole life.
constexpr int IdleSlackMs = 2 * 60 * 1000;

} // namespace

ImapIdler::ImapIdler(QObject *parent) : QObject(parent)
{
    // Both timers are single-shot. The renewal restarts with each new IDLE, and the retry fires
    // once per drop.
    m_renew.setSingleShot(true);
    m_renew.setInterval(RenewMs);
    m_retry.setSingleShot(true);
    connect(&m_renew, &QTimer::timeout, this, &ImapIdler::leaveIdle);
    connect(&m_retry, &QTimer::timeout, this, &ImapIdler::connectNow);
    connect(&m_client, &ImapClient::finished, this, &ImapIdler::onFinished);
    // Only a new session starts this client: none is kept between runs.
    m_client.KeepConnected = true;
}

ImapIdler::~ImapIdler() = default;

void ImapIdler::useAccountOf(const ImapClient &other)
{
    m_client.Server = other.Server;
    m_client.UserName = other.UserName;
    m_client.Password = other.Password;
    m_client.Folder = other.Folder;
    m_client.TimeOut = other.TimeOut;
    // Once the checking client has logged in over TLS, this one requires TLS too and cannot fall
    // back to a plain login.
    m_client.RequireTls = other.RequireTls || other.loggedInOverTls();
}

void ImapIdler::start(quint32 uidValidity, quint32 lastUid, bool fromNext)
{
    // A start() while already running is ignored. After stop(), start() works again only once the
    // state is back to Off.
    if (m_state != State::Off)
        return;
    m_validity = uidValidity;
    m_last = lastUid;
    m_fromNext = fromNext;
    m_everWatched = m_dropped = m_stopping = m_noIdle = false;
    m_wait = m_firstWait;
    connectNow();
}

void ImapIdler::stop()
{
    if (m_stopping || m_state == State::Off)
        return;
    m_stopping = true;
    m_retry.stop();
    switch (m_state) {
    case State::Off:
    case State::Waiting:
        m_state = State::Off;
        // Deferred, so stopped() never fires inside the caller's own stop() call.
        QTimer::singleShot(0, this, [this] { Q_EMIT stopped(); });
        return;
    case State::Idling:
        leaveIdle(); // the IDLE's end logs out
        return;
    case State::Fetching:
        // The fetch's completion calls idle(), which sees m_stopping and logs out.
        return; // the fetch's end logs out
    case State::Connecting:
        // Not logged in yet: nothing to say goodbye to.
        m_client.Disconnect();
        return;
    }
}

void ImapIdler::connectNow()
{
    ImapClient &c = m_client;
    m_state = State::Connecting;
    // These flags belong to one connection and start clean on each new one.
    m_idleAccepted = m_leaveAsked = m_doneSent = m_fetchPending = false;
    m_fetched.clear();
    m_uidNext = 0;
    if (!c.begin(MailClientBase::Operation::FetchHeaders))
        return;
    // Reported later as a failure, so the end still runs through onFinished() and the retry logic.
    if (const auto problem = c.settingsProblem())
        return c.failLater(Pop3Outcome::SocketError, *problem);
    c.ensureSession([this] { onLoggedIn(); });
}

void ImapIdler::onLoggedIn()
{
    ImapClient &c = m_client;
    if (!c.m_caps.contains("IDLE")) {
        m_noIdle = true;
        // With m_noIdle set, onFinished() reports unavailable instead of retrying.
        return logout();
    }
    // Hooked to each new session's connection, so its untagged lines reach onUntagged().
    connect(c.m_conn, &ImapConnection::untagged, this, &ImapIdler::onUntagged);
    c.openFolder(false, [this](quint32 validity) { onExamined(validity); });
}

void ImapIdler::onExamined(quint32 validity)
{
    // A folder rebuilt since the UIDs were seen numbers its messages afresh:
    // what it holds now is taken as seen, and only later mail as new.
    if ((m_validity != 0 && validity != 0 && validity != m_validity) || std::exchange(m_fromNext, false))
        m_last = m_uidNext > 0 ? m_uidNext - 1 : 0;
    if (validity != 0)
        m_validity = validity;
    m_state = State::Fetching;
    // A successful reopen resets the reconnect wait to its first value.
    m_wait = m_firstWait;
    if (!std::exchange(m_everWatched, true))
        Q_EMIT watching();
    if (std::exchange(m_dropped, false))
        Q_EMIT restored();
    // What arrived while nobody was idling comes first.
    fetchNew();
}

void ImapIdler::onUntagged(const ImapResponse &r)
{
    // An EXISTS during a fetch marks one more fetch for later. Before the folder is opened it is
    // ignored, because onExamined() fetches everything above m_last anyway.
    if (r.number && r.name == "EXISTS") {
        if (m_state == State::Fetching || m_state == State::Idling)
            m_fetchPending = true;
        if (m_state == State::Idling)
            leaveIdle();
        return;
    }
    if (r.status == "OK" && r.code == "UIDNEXT" && !r.codeArgs.isEmpty() && r.codeArgs.first().isNumber()) {
        // Clamped so that an oversized UIDNEXT does not wrap around.
        m_uidNext = quint32(qMin<quint64>(r.codeArgs.first().number, 0xffffffffu));
        return;
    }
    if (m_state != State::Fetching || !r.number || r.name != "FETCH" || r.values.isEmpty() ||
        !r.values.first().isList())
        return;
    const ImapValue &data = r.values.first();
    const ImapValue *uid = data.field("UID");
    const ImapValue *header = data.field("BODY[HEADER]");
    // Flags another client changed come without a header: not an arrival.
    if (!uid || !uid->isNumber() || uid->number <= m_last || uid->number > 0xffffffffu || !header)
        return;
    ImapArrival arrival;
    arrival.uid = quint32(uid->number);
    arrival.headerLines = ImapListing::headerLines(header->bytes, &arrival.truncated);
    if (const ImapValue *flags = data.field("FLAGS"); flags && flags->isList())
        for (const ImapValue &flag : flags->items)
            if (const auto bytes = flag.stringBytes())
                arrival.flags.append(*bytes);
    if (const ImapValue *size = data.field("RFC822.SIZE"); size && size->isNumber())
        arrival.size = qint64(qMin<quint64>(size->number, quint64(1) << 62));
    if (const ImapValue *date = data.field("INTERNALDATE"); date && date->isString())
        arrival.internalDate = ImapListing::internalDate(date->bytes);
    m_fetched.append(std::move(arrival));
}

void ImapIdler::fetchNew()
{
    ImapClient &c = m_client;
    m_state = State::Fetching;
    m_fetchPending = false;
    m_fetched.clear();
    // No UID can lie above 0xffffffff, so nothing is fetched and idling begins at once.
    if (m_last == 0xffffffffu)
        return idle();
    ImapRequest fetch = c.request("UID FETCH");
    fetch.command.atom(QByteArray(QByteArray::number(quint64(m_last) + 1) + ":*"));
    fetch.command.atom("(UID FLAGS RFC822.SIZE INTERNALDATE BODY.PEEK[HEADER])");
    fetch.onDone = [this](const ImapResponse &r) {
        // A message expunged meanwhile is simply not announced.
        if (!r.isOk() && !(r.status == "NO" && r.code == "EXPUNGEISSUED"))
            return m_client.refused("UID FETCH", r);
        QList<ImapArrival> arrivals = std::exchange(m_fetched, {});
        std::sort(arrivals.begin(), arrivals.end(),
                  [](const ImapArrival &a, const ImapArrival &b) { return a.uid < b.uid; });
        arrivals.erase(std::unique(arrivals.begin(), arrivals.end(),
                                   [](const ImapArrival &a, const ImapArrival &b) { return a.uid == b.uid; }),
                       arrivals.end());
        if (!arrivals.isEmpty()) {
            m_last = arrivals.last().uid;
            Q_EMIT arrived(arrivals);
        }
        // If the session ended or changed state meanwhile, no IDLE follows.
        if (m_state == State::Fetching)
            idle();
    };
    c.send(std::move(fetch));
}

void ImapIdler::idle()
{
    ImapClient &c = m_client;
    if (m_stopping)
        return logout();
    if (m_fetchPending)
        return fetchNew();
    // Without a connection the session is already ending, and onFinished() takes over.
    if (!c.m_conn)
        return;
    m_state = State::Idling;
    m_idleAccepted = m_leaveAsked = m_doneSent = false;
    ImapRequest idle = c.request("IDLE");
    idle.exclusive = true;
    // If stop() or an EXISTS came before the "+", DONE answers it at once.
    idle.onContinuation = [this](const ImapResponse &) -> std::optional<QByteArray> {
        m_idleAccepted = true;
        if (m_leaveAsked) {
            m_doneSent = true;
            return QByteArray("DONE");
        }
        return QByteArray(); // DONE goes later
    };
    idle.onDone = [this](const ImapResponse &r) {
        ImapClient &c = m_client;
        m_renew.stop();
        // The usual time-out comes back once the IDLE is over.
        if (c.m_conn)
            c.m_conn->setTimeOut(c.TimeOut * 1000);
        if (!r.isOk())
            return c.refused("IDLE", r);
        m_state = State::Fetching;
        // Back in Fetching, idle() logs out, fetches what is pending or simply idles again; this
        // last case is how a renewal restarts the IDLE.
        this->idle();
    };
    // With the defaults, the read time-out is 29 + 2 = 31 minutes.
    c.m_conn->setTimeOut(m_renew.interval() + IdleSlackMs);
    m_renew.start();
    c.send(std::move(idle));
}

void ImapIdler::leaveIdle()
{
    // Guards against a second DONE and against an IDLE that was never sent.
    if (m_state != State::Idling || m_doneSent || !m_client.m_conn)
        return;
    if (!m_idleAccepted) {
        // DONE answers the "+" once it comes.
        m_leaveAsked = true;
        return;
    }
    m_doneSent = true;
    m_client.m_conn->answer("DONE");
}

void ImapIdler::logout()
{
    m_renew.stop();
    // succeed() ends the operation, so finished still leads to onFinished().
    m_client.logoutAndClose([this] { m_client.succeed(); });
}

void ImapIdler::onFinished(MailClientBase::Operation, const Pop3Outcome &outcome)
{
    m_renew.stop();
    if (m_stopping) {
        m_state = State::Off;
        Q_EMIT stopped();
        return;
    }
    // A server that refuses the session will refuse it again; a network
    // that failed may come back.
    const bool refused = outcome.kind == Pop3Outcome::NegativeReply && !m_everWatched;
    if (m_noIdle || refused) {
        m_state = State::Off;
        Q_EMIT unavailable(m_noIdle ? NoIdleText : outcome.text);
        return;
    }
    m_state = State::Waiting;
    // dropped() is emitted once per outage; the matching restored() comes from onExamined().
    if (!std::exchange(m_dropped, true))
        Q_EMIT dropped(outcome.text.isEmpty() ? QStringLiteral("The server closed the connection")
                                              : outcome.text);
    m_retry.start(m_wait);
    // With the defaults the waits run 5 s, 10 s, 20 s, 40 s, 80 s, 160 s, then 300 s from there
    // on.
    m_wait = qMin(m_wait * 2, m_maxWait);
}
