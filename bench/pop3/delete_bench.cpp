// The cost of keeping deleted mail: the deletion run of N marked messages
// through a loopback proxy that delays each direction, in front of a real
// Dovecot, once deleting only and once keeping every message (RETR, written
// to disk and synced, a batch of replies at a time on a worker thread) before
// its DELE. Prints the medians, the time the copies took from hand-over to
// being on disk (partly hidden behind the network), and the ratio:
//   pop3_delete_bench [--messages N] [--delay MS] [--rounds R]
#include "DelayProxy.h"
#include "DovecotServer.h"
#include "mailbox/KeptMail.h"
#include "mailbox/KeptMailWriter.h"
#include "pop3/TmsRemotePOP.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Each message has a fixed 40-line body. Its headers carry n, so every message has its own sender,
// subject and Message-ID.
QByteArray ordinaryMessage(int n)
{
    QByteArray body;
    for (int k = 0; k < 40; ++k)
        body += "Ordinary body text of a message, about seventy characters on a line.\n";
    const QByteArray id = QByteArray::number(n);
    return "Return-Path: <sender" + id + "@example.com>\nFrom: Sender " + id + " <sender" + id +
           "@example.com>\nTo: Bob <bob@example.net>\nSubject: Marked message " + id +
           "\nDate: Mon, 1 Jun 2026 10:00:00 +0000\nMessage-ID: <" + id +
           "@example.com>\nMIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\n\n" + body;
}

// Runs one client operation to completion inside a local event loop. The connection is removed
// afterwards, so a later operation on the same client does not reach this lambda's dead locals.
Pop3Outcome runAndWait(TmsRemotePOP &client, void (TmsRemotePOP::*operation)())
{
    QEventLoop loop;
    Pop3Outcome outcome;
    auto c = QObject::connect(&client, &TmsRemotePOP::finished, &loop, [&](auto, const Pop3Outcome &o) {
        outcome = o;
        loop.quit();
    });
    (client.*operation)();
    loop.exec();
    QObject::disconnect(c);
    return outcome;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int messages = 100;
    int delay = 25;
    int rounds = 5;
    const QStringList args = app.arguments();
    // Every flag takes a value. The loop stops one short of the last argument, so a trailing flag
    // without a value is ignored, and unknown arguments are skipped.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--messages"))
            messages = args[++i].toInt();
        else if (args[i] == QLatin1String("--delay"))
            delay = args[++i].toInt();
        else if (args[i] == QLatin1String("--rounds"))
            rounds = args[++i].toInt();
    }

    DovecotServer server;
    if (!server.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.errorString()));
        return 1;
    }
    // Set before any client exists, so the client accepts the server's certificate.
    qputenv("VEXILO_CA_FILE", server.certificateFile().toLocal8Bit());
    DelayProxy proxy(server.port(), delay);
    if (!proxy.listen())
        return 1;
    QTemporaryDir home;
    // Summed by the keeper's completion callbacks during one keeping run, then read and reset
    // after each round.
    qint64 keepNs = 0;
    int batches = 0;
    KeptMail kept(home.path());
    KeptMailWriter writer(kept);

    // One deletion run of `messages` marked messages; the listing before it
    // is not timed.
    auto deletionRun = [&](bool keep, double *seconds) {
        // Each successful run deletes every message, so the mailbox is refilled up to `messages`.
        // Numbering continues from the current count.
        for (int n = int(server.messages().size()); n < messages; ++n)
            server.addMessage(ordinaryMessage(n + 1));
        // A fresh cache and client per run, so the untimed listing fetches every header.
        Pop3HeaderCache cache;
        TmsRemotePOP client;
        client.Server = QStringLiteral("127.0.0.1:%1").arg(proxy.port());
        client.UserName = server.user();
        client.Password = server.password();
        client.TimeOut = 60;
        client.setHeaderCache(&cache);
        if (const Pop3Outcome o = runAndWait(client, &TmsRemotePOP::FetchHeaders); !o.ok()) {
            std::fprintf(stderr, "listing failed: %s\n", qPrintable(o.text));
            return false;
        }
        int keptCount = 0;
        if (keep) {
            // The client hands a batch of copies to the keeper. The keeper turns each copy into a
            // KeptCopy, taking UIDL, From and Subject from the listing. It passes the batch to the
            // writer and calls `done` with the writer's problems once the writes finish.
            client.setKeeper([&](const QList<Pop3Copy> &copies, const Pop3KeptDone &done) {
                QList<KeptCopy> batch;
                for (const Pop3Copy &copy : copies) {
                    const TmsRemoteInfoItem &item = client.RemoteInfo().at(copy.item);
                    const HeaderBlock h = item.headers();
                    KeptMessage m;
                    m.mailbox = 1;
                    m.server = client.Server;
                    m.user = client.UserName;
                    m.uidl = QString::fromLatin1(item.uidl());
                    m.sender = h.value(u"From");
                    m.subject = h.value(u"Subject");
                    batch.append({m, copy.message});
                }
                // As a deletion run keeps them: written on the worker
                // thread while the client reads on.
                QElapsedTimer k;
                // The timer is captured by value in the completion callback. keepNs therefore
                // sums, per batch, the time from hand-over until written.
                k.start();
                ++batches;
                writer.keep(batch, [&, k, done](const QList<KeptCopy> &, const QStringList &problems) {
                    keepNs += k.nsecsElapsed();
                    for (const QString &problem : problems)
                        keptCount += problem.isEmpty();
                    done(problems);
                });
            });
        }
        for (int i = 0; i < client.RemoteInfo().count(); ++i)
            client.FlagDelete(i);
        QElapsedTimer t;
        t.start();
        const Pop3Outcome o = runAndWait(client, &TmsRemotePOP::ProcessFlagged);
        *seconds = double(t.nsecsElapsed()) / 1e9;
        // A run counts only if the session succeeded, the server holds no messages, and, when
        // keeping, every message was kept.
        if (!o.ok() || !server.messages().isEmpty() || (keep && keptCount != messages)) {
            std::fprintf(stderr, "deletion failed: %s (%lld left, %d kept)\n", qPrintable(o.text),
                         qint64(server.messages().size()), keptCount);
            return false;
        }
        return true;
    };

    std::vector<double> plain, keeping, disk, busy;
    qint64 busyBefore = 0;
    std::vector<int> batchCounts;
    double t = 0;
    // An extra first run warms the server's indexes; its time is not recorded.
    if (!deletionRun(false, &t)) // warms the server's indexes: not counted
        return 1;
    for (int round = 0; round < rounds; ++round) {
        if (!deletionRun(false, &t))
            return 1;
        plain.push_back(t);
        if (!deletionRun(true, &t))
            return 1;
        keeping.push_back(t);
        disk.push_back(keepNs / 1e9);
        // busyNs() is cumulative over the writer's life, so each round records its growth since
        // the last round.
        busy.push_back((writer.busyNs() - busyBefore) / 1e9);
        busyBefore = writer.busyNs();
        batchCounts.push_back(batches);
        keepNs = 0;
        batches = 0;
        // Purged after each round, so every keeping run writes into an empty store.
        kept.purgeAll();
    }
    // For an even count this is the upper middle value: of 4 times, index 2, the third smallest.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double plainTime = median(plain);
    const double keepTime = median(keeping);
    std::printf("%d marked messages of %lld bytes, %d ms each way through the proxy, median of %d\n",
                messages, qint64(ordinaryMessage(1).size()), delay, rounds);
    std::printf("deletion run, deleting only:     %8.3f s\n", plainTime);
    std::printf("deletion run, keeping each copy: %8.3f s\n", keepTime);
    std::printf("  copies handed over until on disk: %6.3f s (median; the disk is shared, so it varies)\n",
                median(disk));
    std::printf("  of it the worker writing and syncing: %.3f s\n", median(busy));
    QStringList counts;
    for (int b : batchCounts)
        counts << QString::number(b);
    std::printf("  keeper calls (batches) per round: %s\n", qPrintable(counts.join(u' ')));
    // For example, 2.0 s keeping against 1.6 s deleting only prints 1.25.
    std::printf("keeping / deleting only:         %8.2f\n", keepTime / plainTime);
    return 0;
}
