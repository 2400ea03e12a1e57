// What a re-check costs a new process once the header cache holds the
// mailbox: one run, through a loopback proxy that delays each direction, in
// front of real Dovecot servers. Two mailboxes: 1,000 messages listed with
// pipelining and 200 listed one command at a time. For each, the first check
// (empty cache folder) against the re-check of the unchanged mailbox, with
// the TOP commands the server served for each and the ratio of the times.
//   pop3_recheck_bench [--delay MS] [--rounds N]
//
// A "new process" here is a new client with a new cache object over the same
// folder: nothing in memory, not even the server's capabilities, exactly as
// `vexilo-cli check` starts.
#include "BenchMail.h"
#include "DelayProxy.h"
#include "DovecotServer.h"
#include "pop3/TmsRemotePOP.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace BenchMail;

namespace {

struct Check
{
    double seconds = 0;
    int tops = 0;
    int listed = 0;
};

// One check by a new process: a new client and a new cache over `folder`.
Check check(const DovecotServer &server, quint16 port, const QString &folder, bool pipelining)
{
    Pop3HeaderCache cache;
    cache.setFolder(folder);
    TmsRemotePOP client;
    client.Server = QStringLiteral("127.0.0.1:%1").arg(port);
    client.UserName = server.user();
    client.Password = server.password();
    client.TimeOut = 120;
    client.setHeaderCache(&cache);
    client.setPipeliningAllowed(pipelining);

    const int before = server.topsServed();
    QEventLoop loop;
    Pop3Outcome outcome;
    QObject::connect(&client, &TmsRemotePOP::finished, &loop, [&](auto, const Pop3Outcome &o) {
        outcome = o;
        loop.quit();
    });
    QElapsedTimer t;
    t.start();
    client.FetchHeaders();
    loop.exec();
    Check c;
    c.seconds = double(t.nsecsElapsed()) / 1e9;
    c.listed = int(client.RemoteInfo().count());
    if (!outcome.ok()) {
        std::fprintf(stderr, "check failed: %s\n", qPrintable(outcome.text));
        std::exit(1);
    }
    wait(300); // Dovecot writes its logout line a moment after QUIT
    c.tops = server.topsServed() - before;
    return c;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int delay = 25;
    int rounds = 3;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--delay"))
            delay = args[++i].toInt();
        else if (args[i] == QLatin1String("--rounds"))
            rounds = qMax(1, args[++i].toInt());
    }

    struct Case
    {
        const char *name;
        int messages;
        bool pipelining;
    };
    const Case cases[] = {{"1,000 messages, pipelined", 1000, true},
                          {"200 messages, no PIPELINING", 200, false}};
    std::printf("%d ms each way through the proxy; re-checks: median of %d new processes\n\n", delay, rounds);
    std::printf("%-30s %12s %6s %12s %6s %9s\n", "mailbox", "first check", "TOP", "re-check", "TOP", "ratio");
    for (const Case &c : cases) {
        DovecotServer server;
        if (!server.start(ordinaryMail(c.messages))) {
            std::fprintf(stderr, "%s\n", qPrintable(server.errorString()));
            return 1;
        }
        qputenv("VEXILO_CA_FILE", server.certificateFile().toLocal8Bit());
        DelayProxy proxy(server.port(), delay);
        if (!proxy.listen())
            return 1;
        QTemporaryDir data;
        // Untimed: the server builds its indexes on the first listing, a
        // cost that belongs to neither side.
        check(server, proxy.port(), data.filePath(QStringLiteral("warm-up")), true);

        const QString folder = data.filePath(QStringLiteral("header-cache"));
        const Check first = check(server, proxy.port(), folder, c.pipelining);
        std::vector<double> times;
        int tops = 0;
        for (int r = 0; r < rounds; ++r) {
            const Check again = check(server, proxy.port(), folder, c.pipelining);
            if (again.listed != first.listed) {
                std::fprintf(stderr, "re-check listed %d of %d\n", again.listed, first.listed);
                return 1;
            }
            times.push_back(again.seconds);
            tops += again.tops;
        }
        const double recheck = median(times);
        std::printf("%-30s %10.3f s %6d %10.3f s %6d %8.1fx\n", c.name, first.seconds, first.tops, recheck,
                    tops, first.seconds / recheck);
        std::fflush(stdout);
    }
    return 0;
}
