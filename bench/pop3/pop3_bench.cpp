/*
 * Times the client's header listing against the bare pipelined reference, through a proxy that
 * delays both directions in front of a real POP3 server. After an untimed warm-up, each round runs
 * the client with a forgotten cache, then the reference, then the reference that asks STAT first.
 * After each session it pauses, then counts the TOP commands from the server's log. The first
 * client session and the median of the later ones are set against the reference medians. A final
 * optional run with pipelining off is compared with the first session.
 */
#include <algorithm>
#include <vector>
// Listing speed of the POP3 client through a loopback proxy that delays each
// direction, in front of a real Dovecot. Prints times and ratios of one run:
//   pop3_bench [--messages N] [--delay MS] [--skip-serial]
#include "BareFetch.h"
#include "BenchMail.h"
#include "DelayProxy.h"
#include "DovecotServer.h"
#include "pop3/TmsRemotePOP.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>

using namespace BenchMail;

namespace {

// TOP commands Dovecot served, from its logout lines.
int topsServed(const DovecotServer &server)
{
    // Sums every number between "top=" and "/" in the whole log. The total grows over the run, so
    // callers subtract an earlier reading: "top=10/" and "top=5/" give 15.
    int total = 0;
    static const QRegularExpression re(QStringLiteral("top=(\\d+)/"));
    auto it = re.globalMatch(server.logText());
    while (it.hasNext())
        total += it.next().captured(1).toInt();
    return total;
}

double timedFetch(TmsRemotePOP &client, bool *ok)
{
    QEventLoop loop;
    Pop3Outcome outcome;
    auto c = QObject::connect(&client, &TmsRemotePOP::finished, &loop, [&](auto, const Pop3Outcome &o) {
        outcome = o;
        loop.quit();
    });
    QElapsedTimer t;
    t.start();
    QList<QMetaObject::Connection> marks;
    // Only with POP3_BENCH_TRACE set, the elapsed time of each stage of the session goes to
    // stderr.
    if (qEnvironmentVariableIsSet("POP3_BENCH_TRACE")) {
        auto mark = [&t](const char *what) {
            std::fprintf(stderr, "  %6.3f %s\n", t.nsecsElapsed() / 1e9, what);
        };
        marks << QObject::connect(&client, &TmsRemotePOP::OnUpdatingInfo, [mark] { mark("logged in"); });
        // Only the first header, index 0, is marked.
        marks << QObject::connect(&client, &TmsRemotePOP::OnNextInfoUpdated, [mark](int i) {
            if (i == 0)
                mark("first header");
        });
        marks << QObject::connect(&client, &TmsRemotePOP::OnClosing, [mark] { mark("all headers"); });
        marks << QObject::connect(&client, &TmsRemotePOP::OnClosed, [mark] { mark("closed"); });
    }
    client.FetchHeaders();
    loop.exec();
    // Both connections are dropped, because the same client can be fetched again (round 0 lists
    // twice).
    QObject::disconnect(c);
    for (const auto &m : marks)
        QObject::disconnect(m);
    *ok = outcome.ok();
    if (!outcome.ok())
        std::fprintf(stderr, "\nfetch failed: %s\n", qPrintable(outcome.text));
    return double(t.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int messages = 1000;
    int delay = 25;
    bool skipSerial = false;
    const QStringList args = app.arguments();
    // Each flag that takes a value checks that one follows; a trailing flag without its value is
    // ignored.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--messages") && i + 1 < args.size())
            messages = args[++i].toInt();
        else if (args[i] == QLatin1String("--delay") && i + 1 < args.size())
            delay = args[++i].toInt();
        else if (args[i] == QLatin1String("--skip-serial"))
            skipSerial = true;
    }

    DovecotServer server;
    if (!server.start(ordinaryMail(messages))) {
        std::fprintf(stderr, "%s\n", qPrintable(server.errorString()));
        return 1;
    }
    qputenv("VEXILO_CA_FILE", server.certificateFile().toLocal8Bit());
    DelayProxy proxy(server.port(), delay);
    if (!proxy.listen())
        return 1;
    std::printf("%d messages of about %lld bytes, %d ms each way through the proxy\n", messages,
                qint64(server.messages().value(0).size()), delay);

    auto makeClient = [&](TmsRemotePOP &c, Pop3HeaderCache &cache) {
        c.Server = QStringLiteral("127.0.0.1:%1").arg(proxy.port());
        c.UserName = server.user();
        c.Password = server.password();
        c.TimeOut = 60;
        c.setHeaderCache(&cache);
    };

    // One bare fetch first, untimed: the server builds its indexes on the
    // first listing, and that cost belongs to neither side.
    auto bareFetch = [&](bool *ok, bool askCount = false) {
        BareFetch bare(proxy.port(), server.user().toUtf8(), server.password().toUtf8(), messages, askCount);
        QEventLoop loop;
        QObject::connect(&bare, &BareFetch::done, &loop, [&](bool o) {
            *ok = o;
            loop.quit();
        });
        QElapsedTimer t;
        t.start();
        bare.start();
        loop.exec();
        return double(t.nsecsElapsed()) / 1e9;
    };
    bool ok = true;
    bareFetch(&ok);
    if (!ok)
        return 1;
    // Each session is followed by a pause before the log is read, so that session's TOP count is
    // already in the log.
    wait(300);

    // Each side four times, taking turns. Every client run lists a mailbox
    // whose headers this run has not seen, so every header is fetched; the
    // first run also meets the server for the first time, the later ones know
    // its capabilities. The first run and the median of the later ones are
    // compared with the median of the reference.
    constexpr int Rounds = 4;
    Pop3HeaderCache cache;
    const QString mailbox = Pop3HeaderCache::key(QStringLiteral("127.0.0.1"), proxy.port(), server.user());
    std::vector<double> pipedTimes, bareTimes, countingTimes;
    int topsFirst = 0;
    double secondTime = 0;
    int topsSecond = 0;
    for (int round = 0; round < Rounds; ++round) {
        // Forgetting the mailbox makes every client run fetch every header.
        cache.forget(mailbox);
        TmsRemotePOP piped;
        makeClient(piped, cache);
        const int topsBefore = topsServed(server);
        pipedTimes.push_back(timedFetch(piped, &ok));
        if (!ok) {
            std::fprintf(stderr, "%s\n", qPrintable(server.logText()));
            return 1;
        }
        wait(300);
        // Overwritten each round, so the TOP count printed for the first session comes from the
        // last round.
        topsFirst = topsServed(server) - topsBefore;
        if (round == 0) {
            // In round 0 only, a second listing by the same client and cache, with the headers
            // already known. Its TOP count is what the server logged beyond the first listing.
            secondTime = timedFetch(piped, &ok);
            if (!ok)
                return 1;
            wait(300);
            topsSecond = topsServed(server) - topsBefore - topsFirst;
        }
        bareTimes.push_back(bareFetch(&ok));
        if (!ok)
            return 1;
        wait(300);
        countingTimes.push_back(bareFetch(&ok, true));
        if (!ok)
            return 1;
        wait(300);
    }
    const double firstTime = pipedTimes.front();
    // The first run is left out, so with 4 rounds this is the median of the three later runs.
    const double pipedTime = median(std::vector<double>(pipedTimes.begin() + 1, pipedTimes.end()));
    const double bareTime = median(bareTimes);
    const double countingTime = median(countingTimes);

    std::printf("FetchHeaders, first session:       %8.3f s (%d TOP)\n", firstTime, topsFirst);
    std::printf("FetchHeaders, later (median):      %8.3f s\n", pipedTime);
    std::printf("bare pipelined reference (median): %8.3f s\n", bareTime);
    std::printf("second FetchHeaders, same mailbox: %8.3f s (%d TOP)\n", secondTime, topsSecond);
    std::printf("reference asking STAT first:       %8.3f s\n", countingTime);
    std::printf("first session / bare reference:    %8.2f\n", firstTime / bareTime);
    std::printf("later sessions / bare reference:   %8.2f\n", pipedTime / bareTime);
    std::printf("first session / STAT reference:    %8.2f (target at most 1.5)\n", firstTime / countingTime);
    std::printf("later sessions / STAT reference:   %8.2f (target at most 1.5)\n", pipedTime / countingTime);
    std::fflush(stdout);

    if (!skipSerial) {
        // A fresh cache, so every header is fetched. Its time is compared with the first session's
        // time, which also met an empty cache.
        Pop3HeaderCache fresh;
        TmsRemotePOP serial;
        makeClient(serial, fresh);
        serial.setPipeliningAllowed(false);
        const double serialTime = timedFetch(serial, &ok);
        if (!ok)
            return 1;
        std::printf("FetchHeaders, pipelining off:      %8.3f s\n", serialTime);
        std::printf("pipelining off / pipelined:        %8.1f (target at least 40)\n",
                    serialTime / firstTime);
    }
    return 0;
}
