/*
 * Runs MX queries through c-ares without blocking. queryMx gives each query an id and a Pending
 * entry with its deadline; start sends it once the server is ready, otherwise sendWaiting sends it
 * later. c-ares reports its sockets through socketState, which keeps a read and a write socket
 * notifier per socket, and its retry times through aresTimer. queryDone turns a reply into an
 * Answer, and post delivers it through the event loop to finish, which removes the entry and calls
 * the callback once. A second timer ends queries that pass their deadline with no verdict, and a
 * server that cannot be used answers every unsent query with no verdict.
 */
#include "CaresResolver.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include <ares.h>
#include <ares_nameser.h>

#include <algorithm>
#include <limits>
#include <map>
#include <mutex>
#include <vector>

namespace {

void initLibrary()
{
    // call_once initialises the library once per process, whichever thread builds the first
    // resolver.
    static std::once_flag once;
    std::call_once(once, [] { ares_library_init(ARES_LIB_INIT_ALL); });
}

// "host", "host:port", "[v6]:port" or a bare v6 address.
bool splitServer(const QString &text, QString *host, quint16 *port)
{
    QString h = text.trimmed();
    QString portText;
    // "[::1]:5353" gives host ::1 and port 5353; "[::1]" alone gives port 53.
    if (h.startsWith(u'[')) {
        const qsizetype close = h.indexOf(u']');
        if (close < 0)
            return false;
        const QString rest = h.mid(close + 1);
        h = h.mid(1, close - 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':'))
                return false;
            portText = rest.mid(1);
        } else {
            portText = QStringLiteral("53");
        }
    } else if (h.count(u':') == 1) {
        portText = h.section(u':', 1);
        h = h.section(u':', 0, 0);
    } else {
        portText = QStringLiteral("53");
    }
    bool ok = false;
    const uint p = portText.toUInt(&ok);
    // "host:" fails to parse its empty port, and "host:70000" is out of range; both reject the
    // text.
    if (!ok || p == 0 || p > 65535 || h.isEmpty())
        return false;
    *host = h;
    *port = quint16(p);
    return true;
}

// The ASCII form of a domain as a DNS name; empty when it has none (blanks,
// empty or overlong labels, characters no host name holds).
QByteArray queryName(const QString &domain)
{
    // A trailing dot is dropped, so "Example.COM." queries "example.com".
    QString name = domain.trimmed().toLower();
    if (name.endsWith(u'.'))
        name.chop(1);
    if (name.isEmpty())
        return {};
    const QByteArray ace = QUrl::toAce(name);
    // 253 is the longest DNS name in text form and 63 the longest label.
    if (ace.isEmpty() || ace.size() > 253)
        return {};
    for (const QByteArray &label : ace.split('.')) {
        if (label.isEmpty() || label.size() > 63)
            return {};
        for (const char c : label) {
            const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '_';
            if (!ok)
                return {};
        }
    }
    return ace;
}

DomainResolver::Answer answerFor(int status, const unsigned char *abuf, int alen)
{
    switch (status) {
    case ARES_SUCCESS: {
        struct ares_mx_reply *mx = nullptr;
        // The reply is parsed only to learn whether any MX record is present, so the list is freed
        // at once.
        const int parsed = ares_parse_mx_reply(abuf, alen, &mx);
        if (mx)
            ares_free_data(mx);
        if (parsed == ARES_SUCCESS)
            return mx ? DomainResolver::Answer::HasMx : DomainResolver::Answer::NoMx;
        // A parse that finds no MX data counts as NoMx; any other parse error gives no verdict.
        return parsed == ARES_ENODATA ? DomainResolver::Answer::NoMx : DomainResolver::Answer::NoVerdict;
    }
    case ARES_ENODATA: // NOERROR without MX records
        return DomainResolver::Answer::NoMx;
    case ARES_ENOTFOUND: // NXDOMAIN
        return DomainResolver::Answer::NoSuchDomain;
    default: // time-out, refusal, server failure, connection error
        return DomainResolver::Answer::NoVerdict;
    }
}

} // namespace

class CaresResolver::Private
{
public:
    enum class State { Ready, LookingUpServer, Failed };

    struct Pending
    {
        QByteArray name; // ASCII form; empty when the domain cannot be queried
        Callback done;
        QDeadlineTimer deadline;
        // Set once the query is sent or an answer is posted, so no query is sent or answered twice
        // by start and fail.
        bool sent = false;
    };

    // What c-ares hands back to its callback: it outlives neither the channel
    // nor the query, and tells a stale answer from a live one by its id.
    struct QueryTag
    {
        Private *d;
        quint64 id;
    };

    struct Watch
    {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
    };

    // Both timers are single-shot and re-armed by updateAresTimer and scheduleDeadline.
    explicit Private(CaresResolver *q) : q(q)
    {
        aresTimer.setSingleShot(true);
        deadlineTimer.setSingleShot(true);
        QObject::connect(&aresTimer, &QTimer::timeout, q, [this] { processTimeouts(); });
        QObject::connect(&deadlineTimer, &QTimer::timeout, q, [this] { expireDeadlines(); });
    }

    ~Private()
    {
        // Set first so socketState and queryDone, which c-ares may call from inside ares_destroy,
        // return without touching notifiers or posting answers; pending is emptied so no callback
        // runs.
        destroying = true;
        pending.clear();
        if (channel)
            ares_destroy(channel);
        for (auto &[fd, watch] : watches) {
            delete watch.read;
            delete watch.write;
        }
    }

    bool initChannel()
    {
        initLibrary();
        struct ares_options options = {};
        options.sock_state_cb = &Private::socketState;
        options.sock_state_cb_data = this;
        // Only the socket callback is set; everything else comes from the system's resolver
        // configuration.
        const int status = ares_init_options(&channel, &options, ARES_OPT_SOCK_STATE_CB);
        if (status != ARES_SUCCESS) {
            // A null channel makes updateAresTimer do nothing.
            channel = nullptr;
            fail(QString::fromLatin1(ares_strerror(status)));
            return false;
        }
        return true;
    }

    void useServer(const QString &server)
    {
        QString host;
        quint16 port = 0;
        if (!splitServer(server, &host, &port)) {
            fail(QStringLiteral("not a DNS server: ") + server);
            return;
        }
        QHostAddress address;
        // An address literal is used at once; a host name is looked up first and queries wait in
        // LookingUpServer until it resolves.
        if (address.setAddress(host)) {
            setServerAddress(address, port);
            return;
        }
        state = State::LookingUpServer;
        // With q as context the result is dropped if the resolver is gone before the lookup ends.
        QHostInfo::lookupHost(host, q, [this, port](const QHostInfo &info) {
            if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
                fail(info.errorString());
                return;
            }
            // The first IPv4 address when there is one: "localhost" often
            // lists ::1 first while the server listens on 127.0.0.1.
            const QList<QHostAddress> all = info.addresses();
            const auto v4 = std::find_if(all.begin(), all.end(), [](const QHostAddress &a) {
                return a.protocol() == QAbstractSocket::IPv4Protocol;
            });
            setServerAddress(v4 != all.end() ? *v4 : all.constFirst(), port);
        });
    }

    void setServerAddress(const QHostAddress &address, quint16 port)
    {
        // c-ares' server list wants IPv6 addresses in brackets before the port.
        const QString ip = address.protocol() == QAbstractSocket::IPv6Protocol
                               ? QString(u'[' + address.toString() + u']')
                               : address.toString();
        const QString csv = ip + u':' + QString::number(port);
        const int status = ares_set_servers_ports_csv(channel, csv.toLatin1().constData());
        if (status != ARES_SUCCESS) {
            fail(QString::fromLatin1(ares_strerror(status)));
            return;
        }
        state = State::Ready;
        sendWaiting();
    }

    // Queries already sent keep running; unsent ones, and any started later, get no verdict.
    void fail(const QString &why)
    {
        state = State::Failed;
        error = why.isEmpty() ? QStringLiteral("DNS server unusable") : why;
        for (auto &[id, p] : pending) {
            if (!p.sent) {
                p.sent = true;
                post(id, Answer::NoVerdict);
            }
        }
    }

    void start(quint64 id)
    {
        Pending &p = pending.at(id);
        // A domain with no usable DNS name gets no verdict without a query.
        if (p.name.isEmpty() || state == State::Failed) {
            p.sent = true;
            post(id, Answer::NoVerdict);
            return;
        }
        // While the server name is being looked up the query stays unsent for sendWaiting.
        if (state != State::Ready)
            return;
        p.sent = true;
        // The tag is owned by queryDone, which deletes it on every outcome.
        ares_query(channel, p.name.constData(), C_IN, T_MX, &Private::queryDone, new QueryTag{this, id});
        // A new query may bring c-ares' next time-out closer.
        updateAresTimer();
    }

    void sendWaiting()
    {
        std::vector<quint64> waiting;
        for (const auto &[id, p] : pending) {
            if (!p.sent)
                waiting.push_back(id);
        }
        for (const quint64 id : waiting)
            start(id);
    }

    // The answer reaches the caller from the event loop, never from inside
    // queryMx or a c-ares call.
    void post(quint64 id, Answer answer)
    {
        // q is the context, so an answer queued before the resolver is destroyed is dropped.
        QMetaObject::invokeMethod(
            q, [this, id, answer] { finish(id, answer); }, Qt::QueuedConnection);
    }

    // Returns false when the callback destroyed the resolver.
    bool finish(quint64 id, Answer answer)
    {
        // No entry means the query was cancelled, expired or already answered, e.g. a c-ares reply
        // after the deadline: it is ignored.
        const auto it = pending.find(id);
        if (it == pending.end())
            return true;
        // The callback is moved out and the entry erased before it runs, so it may start new
        // queries, cancel or destroy the resolver.
        Callback done = std::move(it->second.done);
        pending.erase(it);
        scheduleDeadline();
        QPointer<CaresResolver> alive(q);
        if (done)
            done(answer);
        return !alive.isNull();
    }

    void scheduleDeadline()
    {
        qint64 next = -1;
        for (const auto &[id, p] : pending) {
            // The nearest deadline wins: 5 s and 2 s left arm the timer for 2000 ms; an expired
            // one gives 0 and fires at once.
            const qint64 left = p.deadline.remainingTime();
            if (next < 0 || left < next)
                next = left;
        }
        if (next < 0)
            deadlineTimer.stop();
        else
            deadlineTimer.start(int(std::min<qint64>(next, std::numeric_limits<int>::max())));
    }

    void expireDeadlines()
    {
        std::vector<quint64> expired;
        for (const auto &[id, p] : pending) {
            if (p.deadline.hasExpired())
                expired.push_back(id);
        }
        for (const quint64 id : expired) {
            // The resolver was destroyed by a callback, so d must not be touched any more.
            if (!finish(id, Answer::NoVerdict))
                return;
        }
        scheduleDeadline();
    }

    void updateAresTimer()
    {
        if (!channel || destroying)
            return;
        struct timeval tv = {};
        // ares_timeout returns null when c-ares has nothing waiting, so the timer stops.
        if (!ares_timeout(channel, nullptr, &tv)) {
            aresTimer.stop();
            return;
        }
        // Microseconds round up, 1 s and 1 µs giving 1001 ms, so the timer never fires before
        // c-ares' time is due; the clamp keeps it within an hour.
        const qint64 ms = qint64(tv.tv_sec) * 1000 + (tv.tv_usec + 999) / 1000;
        aresTimer.start(int(std::clamp<qint64>(ms, 0, 60 * 60 * 1000)));
    }

    void processTimeouts()
    {
        // With no socket given, only time-outs and retries are handled.
        ares_process_fd(channel, ARES_SOCKET_BAD, ARES_SOCKET_BAD);
        updateAresTimer();
    }

    void socketReady(ares_socket_t fd, QSocketNotifier::Type type)
    {
        if (type == QSocketNotifier::Read)
            ares_process_fd(channel, fd, ARES_SOCKET_BAD);
        else
            ares_process_fd(channel, ARES_SOCKET_BAD, fd);
        updateAresTimer();
    }

    QSocketNotifier *makeNotifier(ares_socket_t fd, QSocketNotifier::Type type)
    {
        auto *notifier = new QSocketNotifier(qintptr(fd), type, q);
        QObject::connect(notifier, &QSocketNotifier::activated, q,
                         [this, fd, type] { socketReady(fd, type); });
        return notifier;
    }

    // A notifier may be the one whose signal is being handled: it is switched
    // off now and deleted later, so a new socket with the same number gets a
    // notifier of its own.
    static void retire(QSocketNotifier *&notifier)
    {
        if (!notifier)
            return;
        notifier->setEnabled(false);
        notifier->deleteLater();
        notifier = nullptr;
    }

    static void socketState(void *data, ares_socket_t fd, int readable, int writable)
    {
        auto *d = static_cast<Private *>(data);
        if (d->destroying)
            return;
        // operator[] creates the entry for a new socket; both flags off means the socket is
        // closing, and its entry goes.
        Watch &watch = d->watches[fd];
        if (!readable && !writable) {
            retire(watch.read);
            retire(watch.write);
            d->watches.erase(fd);
            return;
        }
        if (!watch.read)
            watch.read = d->makeNotifier(fd, QSocketNotifier::Read);
        // A live socket always has a read notifier; the write notifier is made only once c-ares
        // first wants to write.
        watch.read->setEnabled(readable);
        if (writable && !watch.write)
            watch.write = d->makeNotifier(fd, QSocketNotifier::Write);
        if (watch.write)
            watch.write->setEnabled(writable);
    }

    static void queryDone(void *arg, int status, int /*timeouts*/, unsigned char *abuf, int alen)
    {
        // unique_ptr frees the tag on every path, including cancellation and destruction.
        const std::unique_ptr<QueryTag> tag(static_cast<QueryTag *>(arg));
        Private *d = tag->d;
        // ares_cancel from cancelAll and ares_destroy end queries with these statuses; their
        // entries are already gone, so nothing is posted.
        if (d->destroying || status == ARES_ECANCELLED || status == ARES_EDESTRUCTION)
            return;
        d->post(tag->id, answerFor(status, abuf, alen));
    }

    CaresResolver *q;
    ares_channel channel = nullptr;
    State state = State::Ready;
    QString error;
    std::map<quint64, Pending> pending;
    std::map<ares_socket_t, Watch> watches;
    QTimer aresTimer;
    QTimer deadlineTimer;
    quint64 nextId = 0;
    int queryTimeoutMs = kDefaultQueryTimeoutMs;
    bool destroying = false;
};

CaresResolver::CaresResolver(QObject *parent) : CaresResolver(QString(), parent) {}

CaresResolver::CaresResolver(const QString &server, QObject *parent)
    : DomainResolver(parent), d(std::make_unique<Private>(this))
{
    // If the channel cannot be made the state is Failed and the server text is ignored; an empty
    // text keeps the system configuration.
    if (d->initChannel() && !server.trimmed().isEmpty())
        d->useServer(server);
}

CaresResolver::~CaresResolver() = default;

void CaresResolver::queryMx(const QString &domain, Callback done)
{
    // Ids grow from 1 and are never reused, so a late answer cannot reach a newer query.
    const quint64 id = ++d->nextId;
    Private::Pending p;
    // Names with non-ASCII letters go out in their IDNA form.
    p.name = queryName(domain);
    p.done = std::move(done);
    p.deadline = QDeadlineTimer(d->queryTimeoutMs);
    d->pending.emplace(id, std::move(p));
    // A new deadline may come before the armed one, so the timer is set again.
    d->scheduleDeadline();
    d->start(id);
}

void CaresResolver::cancelAll()
{
    // Callbacks are dropped uncalled; answers already queued find no entry and are ignored.
    d->pending.clear();
    d->deadlineTimer.stop();
    if (d->channel)
        ares_cancel(d->channel);
    d->updateAresTimer();
}

void CaresResolver::setQueryTimeout(int msecs)
{
    // A negative value becomes 0, so such queries end with no verdict at the next deadline check.
    d->queryTimeoutMs = std::max(0, msecs);
}

int CaresResolver::queryTimeout() const
{
    return d->queryTimeoutMs;
}

QString CaresResolver::serverError() const
{
    return d->state == Private::State::Failed ? d->error : QString();
}
