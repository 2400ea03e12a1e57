// The IMAP client's figures, side by side in one run against a real Dovecot
// through a loopback proxy that delays each direction:
//  - the first check of a folder of 1,000 messages against a bare fetch that
//    logs in and sends one UID FETCH of every header itself, with the round
//    trips each needed from the greeting on;
//  - the re-check of the unchanged folder by a new client (a new process has
//    nothing but the header cache on disk): how many headers it fetched;
//  - a folder of 50,000 messages, put there with APPEND and received over
//    the last 500 days: what the first check fetches (the last 30 days) and
//    how long its re-check takes;
//  - moving 100 marked messages, with MOVE and without it (COPY, STORE,
//    EXPUNGE): the commands sent for the move;
//  - an arrival APPENDed to a folder an idler watches: how long until the
//    idler has it, and until a check of the folder (as `watch` runs one)
//    has listed it.
//   imap_bench [--delay MS] [--messages N] [--big N] [--rounds R]
#include "BenchMail.h"
#include "DelayProxy.h"
#include "DovecotServer.h"
#include "RawImapSession.h"
#include "imap/ImapClient.h"
#include "imap/ImapIdler.h"
#include "pop3/SslPop3Socket.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cstdio>
#include <memory>
#include <vector>

using namespace BenchMail;

namespace {

// What one client wrote and how often it waited for the server first.
struct Tally
{
    QByteArray written;
    int roundTrips = 0;
    bool readSinceWrite = true; // the first command waits for its answer too

    // The commands written, without their tags.
    QList<QByteArray> commands() const
    {
        QList<QByteArray> out;
        for (const QByteArray &line : written.split('\n')) {
            const qsizetype space = line.indexOf(' ');
            if (line.startsWith('A') && space > 1)
                out << line.mid(space + 1).trimmed();
        }
        return out;
    }
};

// The real socket, counting what the client wrote and its round trips.
class CountingSocket : public SslPop3Socket
{
public:
    explicit CountingSocket(std::shared_ptr<Tally> tally) : m_tally(std::move(tally)) {}

    QByteArray readLine(qint64 maxSize) override
    {
        QByteArray line = SslPop3Socket::readLine(maxSize);
        if (!line.isEmpty())
            m_tally->readSinceWrite = true;
        return line;
    }
    void write(const QByteArray &data) override
    {
        if (std::exchange(m_tally->readSinceWrite, false)) {
            ++m_tally->roundTrips;
            if (qEnvironmentVariableIsSet("IMAP_BENCH_TRACE"))
                std::fprintf(stderr, "-- round trip %d\n", m_tally->roundTrips);
        }
        if (qEnvironmentVariableIsSet("IMAP_BENCH_TRACE"))
            std::fprintf(stderr, "%s", data.left(120).constData());
        m_tally->written += data;
        SslPop3Socket::write(data);
    }

private:
    std::shared_ptr<Tally> m_tally;
};

struct Check
{
    double seconds = 0;
    int listed = 0;
    int fetched = 0;    // headers the cache did not know
    int roundTrips = 0; // up to the complete listing
    std::shared_ptr<Tally> tally = std::make_shared<Tally>();
};

Pop3Outcome runAndWait(ImapClient &client, const std::function<void()> &operation)
{
    QEventLoop loop;
    Pop3Outcome outcome;
    auto c = QObject::connect(&client, &ImapClient::finished, &loop, [&](auto, const Pop3Outcome &o) {
        outcome = o;
        loop.quit();
    });
    operation();
    loop.exec();
    QObject::disconnect(c);
    return outcome;
}

void setUp(ImapClient &client, const DovecotServer &server, quint16 port, const std::shared_ptr<Tally> &tally,
           bool implicitTls = false)
{
    client.Server = QStringLiteral("127.0.0.1:%1").arg(port);
    if (implicitTls)
        client.setTlsPorts({port});
    client.UserName = server.user();
    client.Password = server.password();
    client.TimeOut = 300;
    client.setSocketFactory([tally] { return new CountingSocket(tally); });
}

[[noreturn]] void fail(const char *what, const QString &text)
{
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(text));
    std::exit(1);
}

// One check by a new process: a new client over a new cache object of
// `cacheFolder` (empty: no cache).
Check check(const DovecotServer &server, quint16 port, const QString &cacheFolder, int screenDays,
            bool implicitTls = false)
{
    Pop3HeaderCache cache;
    cache.setFolder(cacheFolder);
    Check c;
    ImapClient client;
    setUp(client, server, port, c.tally, implicitTls);
    client.ScreenDays = screenDays;
    client.setHeaderCache(cacheFolder.isEmpty() ? nullptr : &cache);
    QObject::connect(&client, &ImapClient::OnInfoUpdated, [&c] { c.roundTrips = c.tally->roundTrips; });
    QElapsedTimer t;
    t.start();
    const Pop3Outcome outcome = runAndWait(client, [&client] { client.FetchHeaders(); });
    c.seconds = double(t.nsecsElapsed()) / 1e9;
    if (!outcome.ok())
        fail("check failed", outcome.text);
    c.listed = int(client.RemoteInfo().count());
    c.fetched = client.newCount();
    return c;
}

struct Recheck
{
    Check first;        // with an empty header cache
    double seconds = 0; // the median of the re-checks by new processes
    int fetched = 0;    // headers all of them fetched
};

Recheck recheck(const DovecotServer &server, quint16 port, int rounds)
{
    QTemporaryDir data;
    const QString cache = data.filePath(QStringLiteral("header-cache"));
    Recheck re;
    re.first = check(server, port, cache, 30);
    std::vector<double> again;
    for (int r = 0; r < rounds; ++r) {
        const Check c = check(server, port, cache, 30);
        again.push_back(c.seconds);
        re.fetched += c.fetched;
    }
    re.seconds = median(again);
    return re;
}

double bareFetch(quint16 port, const DovecotServer &server, int messages, bool implicitTls, int *roundTrips)
{
    RawImapSession session(port, server.user().toUtf8(), server.password().toUtf8(), implicitTls);
    QElapsedTimer t;
    t.start();
    if (!session.run(
            "E EXAMINE INBOX\r\nF UID FETCH 1:* (UID FLAGS RFC822.SIZE INTERNALDATE BODY.PEEK[HEADER])\r\n",
            "F"))
        fail("the bare fetch failed", QString::fromLatin1(session.lastLine()));
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    if (session.fetches() != messages)
        fail("the bare fetch",
             QStringLiteral("%1 FETCH answers for %2 messages").arg(session.fetches()).arg(messages));
    *roundTrips = session.roundTrips();
    session.run("Z LOGOUT\r\n", "Z");
    return seconds;
}

// Puts `count` small messages into INBOX with APPEND, the first received
// `days` days ago and the last now, as a folder that keeps years of mail.
// One APPEND carries a chunk of messages (MULTIAPPEND): the server stores
// each chunk in one go, where an APPEND per message takes it minutes.
void appendFolder(const DovecotServer &server, int count, int days)
{
    RawImapSession session(server.imapPort(), server.user().toUtf8(), server.password().toUtf8());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QLocale c = QLocale::c();
    constexpr int Chunk = 2000;
    for (int first = 1; first <= count; first += Chunk) {
        const QByteArray tag = "P" + QByteArray::number(first);
        QByteArray command = tag + " APPEND INBOX";
        for (int n = first; n < first + Chunk && n <= count; ++n) {
            QByteArray message = ordinaryMessage(n, 2);
            message.replace("\n", "\r\n");
            const QDateTime received = now.addSecs(-qint64(count - n) * days * 86400 / count);
            command += " (\\Seen) \"" +
                       c.toString(received, QStringLiteral("dd-MMM-yyyy hh:mm:ss")).toLatin1() +
                       " +0000\" {" + QByteArray::number(message.size()) + "+}\r\n" + message;
        }
        if (!session.run(command + "\r\n", tag))
            fail("APPEND failed", QString::fromLatin1(session.lastLine()));
    }
    session.run("Z LOGOUT\r\n", "Z");
}

// The move of `marked` of `total` listed messages; the commands it sent.
QList<QByteArray> moveCommands(const QStringList &hidden, int total, int marked, int delay, double *seconds)
{
    DovecotServer server;
    server.hideImapCapabilities(hidden);
    if (!server.start(ordinaryMail(total, 2)))
        fail("Dovecot", server.errorString());
    qputenv("VEXILO_CA_FILE", server.certificateFile().toLocal8Bit());
    DelayProxy proxy(server.imapPort(), delay);
    if (!proxy.listen())
        fail("proxy", QStringLiteral("cannot listen"));
    auto tally = std::make_shared<Tally>();
    ImapClient client;
    setUp(client, server, proxy.port(), tally);
    client.KeepConnected = true;
    if (const Pop3Outcome o = runAndWait(client, [&client] { client.FetchHeaders(); }); !o.ok())
        fail("listing failed", o.text);
    const qsizetype listed = tally->commands().size();
    for (int i = 0; i < marked; ++i)
        client.FlagDelete(i * total / marked);
    QElapsedTimer t;
    t.start();
    if (const Pop3Outcome o = runAndWait(client, [&client] { client.ProcessFlagged(); }); !o.ok())
        fail("the move failed", o.text);
    *seconds = double(t.nsecsElapsed()) / 1e9;
    if (server.messages(QStringLiteral("Junk")).size() != marked)
        fail("the move",
             QStringLiteral("Junk holds %1 messages").arg(server.messages(QStringLiteral("Junk")).size()));
    QList<QByteArray> moving;
    for (const QByteArray &command : tally->commands().mid(listed))
        if (command.startsWith("UID MOVE") || command.startsWith("UID COPY") ||
            command.startsWith("UID STORE") || command.startsWith("UID EXPUNGE") ||
            command.startsWith("MOVE") || command.startsWith("COPY") || command.startsWith("STORE") ||
            command.startsWith("EXPUNGE"))
            moving << command.left(command.indexOf(' ', 4));
    return moving;
}

struct Arrival
{
    double seen = 0;   // the idler announced it
    double listed = 0; // a check listed it
};

// One message APPENDed, straight to the server, while an idler watches the
// folder through the proxy.
Arrival arrival(int delay)
{
    DovecotServer server;
    if (!server.start(ordinaryMail(20, 2)))
        fail("Dovecot", server.errorString());
    qputenv("VEXILO_CA_FILE", server.certificateFile().toLocal8Bit());
    DelayProxy proxy(server.imapPort(), delay);
    if (!proxy.listen())
        fail("proxy", QStringLiteral("cannot listen"));
    QTemporaryDir data;
    const QString cache = data.filePath(QStringLiteral("header-cache"));
    check(server, proxy.port(), cache, 30);

    ImapIdler idler;
    auto tally = std::make_shared<Tally>();
    setUp(idler.client(), server, proxy.port(), tally);
    QEventLoop loop;
    QObject::connect(&idler, &ImapIdler::watching, &loop, &QEventLoop::quit);
    QObject::connect(&idler, &ImapIdler::unavailable, &loop, [](const QString &why) { fail("idler", why); });
    idler.start(0, 0, true);
    loop.exec();
    wait(500); // the IDLE is under way

    QElapsedTimer t;
    QObject::connect(&idler, &ImapIdler::arrived, &loop, &QEventLoop::quit);
    RawImapSession session(server.imapPort(), server.user().toUtf8(), server.password().toUtf8());
    QByteArray message = ordinaryMessage(21, 2);
    message.replace("\n", "\r\n");
    t.start();
    if (!session.run("P APPEND INBOX {" + QByteArray::number(message.size()) + "+}\r\n" + message + "\r\n",
                     "P"))
        fail("APPEND failed", QString::fromLatin1(session.lastLine()));
    loop.exec();
    Arrival a;
    a.seen = double(t.nsecsElapsed()) / 1e9;
    const Check c = check(server, proxy.port(), cache, 30);
    a.listed = double(t.nsecsElapsed()) / 1e9;
    if (c.fetched != 1)
        fail("the check after the arrival", QStringLiteral("%1 headers fetched").arg(c.fetched));
    session.run("Z LOGOUT\r\n", "Z");
    idler.stop();
    return a;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int delay = 25;
    int messages = 1000;
    int big = 50000;
    int rounds = 3;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--delay"))
            delay = args[++i].toInt();
        else if (args[i] == QLatin1String("--messages"))
            messages = args[++i].toInt();
        else if (args[i] == QLatin1String("--big"))
            big = args[++i].toInt();
        else if (args[i] == QLatin1String("--rounds"))
            rounds = qMax(1, args[++i].toInt());
    }
    std::printf("%d ms each way through the proxy; medians of %d rounds\n\n", delay, rounds);

    {
        DovecotServer server;
        if (!server.start(ordinaryMail(messages)))
            fail("Dovecot", server.errorString());
        qputenv("VEXILO_CA_FILE", server.certificateFile().toLocal8Bit());
        std::printf("First check of %d messages (no cache)\n", messages);
        for (const bool implicitTls : {true, false}) {
            DelayProxy proxy(implicitTls ? server.imapsPort() : server.imapPort(), delay);
            if (!proxy.listen())
                fail("proxy", QStringLiteral("cannot listen"));
            // Untimed: the server builds its indexes at the first listing.
            check(server, proxy.port(), {}, 30, implicitTls);
            std::vector<double> client, bare;
            int clientTrips = 0, bareTrips = 0;
            for (int r = 0; r < rounds; ++r) {
                const Check c = check(server, proxy.port(), {}, 30, implicitTls);
                if (c.listed != messages)
                    fail("first check", QStringLiteral("listed %1 of %2").arg(c.listed).arg(messages));
                client.push_back(c.seconds);
                clientTrips = c.roundTrips;
                bare.push_back(bareFetch(proxy.port(), server, messages, implicitTls, &bareTrips));
            }
            std::printf("  %s\n", implicitTls ? "TLS from the first byte (port 993)" : "STARTTLS");
            std::printf("    Vexilo      %8.3f s  %2d round trips\n", median(client), clientTrips);
            std::printf("    bare fetch  %8.3f s  %2d round trips\n", median(bare), bareTrips);
            std::printf("    ratio       %8.2fx (target: within 1.5x)\n", median(client) / median(bare));
        }
        std::printf("\n");

        DelayProxy proxy(server.imapPort(), delay);
        if (!proxy.listen())
            fail("proxy", QStringLiteral("cannot listen"));
        const Recheck re = recheck(server, proxy.port(), rounds);
        const Check &first = re.first;
        std::printf("Re-check of the unchanged folder by a new process\n");
        std::printf("  first check %8.3f s  %5d headers fetched\n", first.seconds, first.fetched);
        std::printf("  re-check    %8.3f s  %5d headers fetched (target: 0)\n\n", re.seconds, re.fetched);
        std::fflush(stdout);
    }

    {
        DovecotServer server;
        if (!server.start())
            fail("Dovecot", server.errorString());
        qputenv("VEXILO_CA_FILE", server.certificateFile().toLocal8Bit());
        QElapsedTimer t;
        t.start();
        appendFolder(server, big, 500);
        std::printf("A folder of %d messages over 500 days (APPEND took %.1f s)\n", big,
                    t.elapsed() / 1000.0);
        DelayProxy proxy(server.imapPort(), delay);
        if (!proxy.listen())
            fail("proxy", QStringLiteral("cannot listen"));
        const Recheck re = recheck(server, proxy.port(), rounds);
        const Check &first = re.first;
        std::printf("  first check %8.3f s  %5d listed, %5d headers fetched (the last 30 days: ~%d)\n",
                    first.seconds, first.listed, first.fetched, big * 30 / 500);
        std::printf("  re-check    %8.3f s  %5d headers fetched (target: under 1 s, none fetched)\n\n",
                    re.seconds, re.fetched);
        std::fflush(stdout);
    }

    std::printf("Moving 100 of 300 marked messages to Junk\n");
    const std::pair<const char *, QStringList> sets[] = {{"MOVE", {}}, {"COPY, STORE, EXPUNGE", {"MOVE"}}};
    for (const auto &[name, hidden] : sets) {
        double seconds = 0;
        const QList<QByteArray> commands = moveCommands(hidden, 300, 100, delay, &seconds);
        std::printf("  %-22s %8.3f s  %lld commands: %s\n", name, seconds, qlonglong(commands.size()),
                    commands.join(", ").constData());
    }

    std::vector<double> seen, listed;
    for (int r = 0; r < rounds; ++r) {
        const Arrival a = arrival(delay);
        seen.push_back(a.seen);
        listed.push_back(a.listed);
    }
    std::printf("\nAn arrival in the watched folder (APPEND)\n");
    std::printf("  the idler has it   %8.3f s\n", median(seen));
    std::printf("  a check listed it  %8.3f s (target: within 2 s)\n", median(listed));
    return 0;
}
