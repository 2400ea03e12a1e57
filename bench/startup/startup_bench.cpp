// Start-up and memory of the window program, measured on the real binary.
//
// Start-up: from launching `vexilo` to its main window answering a key,
// against the splash's own time (launch to the splash's first paint), with
// 10,000 rules (4,000 subject, 4,000 sender, 2,000 header) and a 50,000-entry
// known list in the data folder, and with an empty data folder for
// comparison; offscreen and under Xvfb. The program reports the two moments
// through its VEXILO_STARTUP_PROBE aid; times are medians of --runs launches.
//
// Memory: the same data folder, one account on a local Dovecot holding
// --messages messages (10,000); the window program checks it (key C) and
// reports its resident and peak memory once the rows are listed and marked;
// a second launch lists them again from the header cache.
//
//   startup_bench [--runs N] [--messages N] [--skip-xvfb] [--skip-memory]
//   startup_bench --prepare DIR   (only fills DIR with the rules and the list)
#include "DovecotServer.h"
#include "RandomRules.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A time of -1 means the program never reported that moment.
struct Launch
{
    double splash = -1; // seconds from launch
    double input = -1;
    QByteArray report; // the probe's last line
};

// Launches the program with its own data folder and the probe mode, then reads its output line by
// line. The lines "splash" and "input" record the seconds since launch; any other line replaces
// the report, so the last one wins. The program gets timeoutMs to end before it is killed.
Launch launch(const QString &home, const QProcessEnvironment &base, const QByteArray &mode, int timeoutMs)
{
    QProcessEnvironment env = base;
    env.insert(QStringLiteral("VEXILO_HOME"), home);
    env.insert(QStringLiteral("VEXILO_STARTUP_PROBE"), QString::fromLatin1(mode));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    Launch l;
    QElapsedTimer t;
    QByteArray pending;
    QObject::connect(&p, &QProcess::readyReadStandardOutput, [&] {
        const double now = double(t.nsecsElapsed()) / 1e9;
        pending += p.readAllStandardOutput();
        // A partial line stays in `pending` until its newline arrives.
        while (pending.contains('\n')) {
            const QByteArray line = pending.left(pending.indexOf('\n'));
            pending.remove(0, line.size() + 1);
            if (line == "splash")
                l.splash = now;
            else if (line == "input")
                l.input = now;
            else
                l.report = line;
        }
    });
    // Started just before the launch, so the times include process creation.
    t.start();
    p.start(QStringLiteral(VEXILO_PROGRAM), {});
    // On timeout the process is killed, and whatever was recorded so far is still returned.
    if (!p.waitForFinished(timeoutMs)) {
        std::fprintf(stderr, "vexilo did not end: %s\n", p.readAllStandardError().constData());
        p.kill();
        p.waitForFinished();
    }
    return l;
}

// Gives -1 for an empty list and the upper middle value for an even count.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

struct StartUp
{
    // `beyond` is the median of each launch's input-minus-splash, not the difference of the two
    // medians.
    double splash, input, beyond;
};

StartUp startUp(const QString &home, const QProcessEnvironment &env, int runs)
{
    // An extra first launch warms the file cache; its times are discarded.
    launch(home, env, "1", 60000); // untimed: the first launch warms the file cache
    std::vector<double> splash, input, beyond;
    for (int r = 0; r < runs; ++r) {
        const Launch l = launch(home, env, "1", 60000);
        // A launch missing either moment ends the whole benchmark with status 1.
        if (l.splash < 0 || l.input < 0) {
            std::fprintf(stderr, "a launch reported no splash or no input\n");
            std::exit(1);
        }
        splash.push_back(l.splash);
        input.push_back(l.input);
        beyond.push_back(l.input - l.splash);
    }
    return {median(splash), median(input), median(beyond)};
}

// 10,000 rules and a 50,000-entry known list, as a heavy user keeps them.
void fillDataFolder(const QString &home)
{
    RandomRules::Sizes sizes;
    sizes.subjectRules = 4000;
    sizes.senderRules = 4000;
    sizes.headerRules = 2000;
    sizes.knownEntries = 50000;
    sizes.wholePatterns = true;
    // A fixed seed of 11, so every run generates the same rules and entries.
    RandomRules::Generator gen(11, sizes);
    SpamSettings settings(home);
    gen.fillTables(settings);
    // A non-empty result from Savesettings is treated as failure and ends the program.
    if (!settings.Savesettings().isEmpty())
        std::exit(1);
    QFile known(QDir(home).filePath(KnownSpammerList::fileName()));
    if (!known.open(QIODevice::WriteOnly))
        std::exit(1);
    // One entry per CRLF-terminated line, the last one included.
    known.write(gen.knownEntries().join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
}

// Each message carries six Received hops, which makes its headers several times longer than its
// one-line body.
QList<QByteArray> mailbox(int count)
{
    QList<QByteArray> out;
    for (int n = 1; n <= count; ++n) {
        const QByteArray id = QByteArray::number(n);
        QByteArray m = "Return-Path: <sender" + id + "@example.com>\n";
        for (int hop = 0; hop < 6; ++hop)
            m += "Received: from relay" + QByteArray::number(hop) +
                 ".example.org (relay.example.org "
                 "[192.0.2." +
                 QByteArray::number(hop + 1) + "])\n\tby mx.example.net with ESMTP id " + id + "x" +
                 QByteArray::number(hop) + ";\n\tMon, 1 Jun 2026 10:00:00 +0000\n";
        m += "From: Sender " + id + " <sender" + id +
             "@example.com>\nTo: Bob <bob@example.net>\nSubject: "
             "Ordinary message number " +
             id +
             " about the weekly report\nDate: Mon, 1 Jun 2026 10:00:00 "
             "+0000\nMessage-ID: <" +
             id +
             "@example.com>\nX-Mailer: Mailer 1.0\nMIME-Version: 1.0\n"
             "Content-Type: text/plain; charset=utf-8\n\nA short body.\n";
        out << m;
    }
    return out;
}

// Adds account 1 through the command-line program, giving the password on stdin. It succeeds only
// if that program ends within 30 s with exit code 0.
bool addAccount(const QString &home, const DovecotServer &server)
{
    QProcess cli;
    cli.start(QStringLiteral(VEXILO_CLI),
              {QStringLiteral("--home"), home, QStringLiteral("account"), QStringLiteral("1"),
               QStringLiteral("--server"), server.address(), QStringLiteral("--user"), server.user(),
               QStringLiteral("--password-stdin")});
    cli.write(server.password().toUtf8() + '\n');
    cli.closeWriteChannel();
    return cli.waitForFinished(30000) && cli.exitCode() == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int runs = 7;
    int messages = 10000;
    bool xvfb = true, memory = true;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = qMax(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--messages") && i + 1 < args.size())
            messages = args[++i].toInt();
        else if (args[i] == QLatin1String("--skip-xvfb"))
            xvfb = false;
        else if (args[i] == QLatin1String("--skip-memory"))
            memory = false;
        else if (args[i] == QLatin1String("--prepare") && i + 1 < args.size()) {
            // --prepare fills the folder and exits at once; the arguments after it are never read.
            QDir().mkpath(args[i + 1]);
            fillDataFolder(args[i + 1]);
            return 0;
        }
    }

    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty"));
    const QString heavy = dir.filePath(QStringLiteral("heavy"));
    QDir().mkpath(empty);
    QDir().mkpath(heavy);
    fillDataFolder(heavy);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("VEXILO_SCREENSHOT"));
    struct Platform
    {
        const char *name;
        QProcessEnvironment env;
    };
    std::vector<Platform> platforms;
    QProcessEnvironment offscreen = env;
    offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    platforms.push_back({"offscreen", offscreen});

    QProcess xserver;
    if (xvfb) {
        // Xvfb picks a free display and tells its number on the given descriptor.
        xserver.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                       QStringLiteral("tcp")});
        // Without a display number within 10 s, the benchmark stops.
        if (!xserver.waitForReadyRead(10000)) {
            std::fprintf(stderr, "Xvfb did not start\n");
            return 1;
        }
        // The display number, trimmed of its newline, becomes DISPLAY: "99\n" gives ":99".
        const QByteArray display = xserver.readAllStandardOutput().trimmed();
        QProcessEnvironment x = env;
        x.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        x.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display));
        platforms.push_back({"Xvfb", x});
    }

    std::printf("Start-up, median of %d launches (seconds from launch)\n", runs);
    std::printf("%-10s %-36s %8s %8s %10s\n", "platform", "data folder", "splash", "window", "beyond");
    for (const Platform &p : platforms) {
        const StartUp e = startUp(empty, p.env, runs);
        const StartUp h = startUp(heavy, p.env, runs);
        std::printf("%-10s %-36s %8.3f %8.3f %10.3f\n", p.name, "empty", e.splash, e.input, e.beyond);
        std::printf("%-10s %-36s %8.3f %8.3f %10.3f\n", p.name, "10,000 rules, 50,000 known entries",
                    h.splash, h.input, h.beyond);
        // Set against the 0.3 s target: for example, 0.24 s beyond the splash prints 0.80.
        std::printf("%-10s beyond the splash: %.3f s, %.2f of the 0.3 s target, %.2f times the empty "
                    "folder's\n",
                    p.name, h.beyond, h.beyond / 0.3, h.beyond / e.beyond);
        std::fflush(stdout);
    }
    if (xvfb) {
        // The virtual X server is stopped before the memory part, which runs offscreen only.
        xserver.terminate();
        xserver.waitForFinished(3000);
    }

    if (memory) {
        DovecotServer server;
        if (!server.start(mailbox(messages))) {
            std::fprintf(stderr, "%s\n", qPrintable(server.errorString()));
            return 1;
        }
        QProcessEnvironment mem = offscreen;
        mem.insert(QStringLiteral("VEXILO_CA_FILE"), server.certificateFile());
        // The account goes into the heavy folder, so memory is measured with all its rules and
        // known entries loaded.
        if (!addAccount(heavy, server)) {
            std::fprintf(stderr, "vexilo-cli account failed\n");
            return 1;
        }
        std::printf("\nMemory of the window program, offscreen, %d messages listed and marked\n", messages);
        // Both launches use the same folder. The first fetches every header; the second lists from
        // the header cache the first one filled.
        for (const char *what : {"first check (headers fetched)", "new process (headers from cache)"}) {
            const Launch l = launch(heavy, mem, "check", 600000);
            const QList<QByteArray> f = l.report.split(' ');
            // The report is expected to start with "listed" and to have at least six
            // space-separated fields. Field 1 is printed as the row count, and fields 3 and 5 are
            // divided by 1024.
            if (f.size() < 6 || f.at(0) != "listed") {
                std::fprintf(stderr, "no report: %s\n", l.report.constData());
                return 1;
            }
            // For example, a peak field of 122880 prints as 120.0 MB, which is 0.80 of the target.
            const double rss = f.at(3).toDouble() / 1024, peak = f.at(5).toDouble() / 1024;
            std::printf("%-34s rows %6s  resident %6.1f MB  peak %6.1f MB  (%.2f of the 150 MB target)\n",
                        what, f.at(1).constData(), rss, peak, peak / 150);
            std::fflush(stdout);
        }
    }
    return 0;
}
