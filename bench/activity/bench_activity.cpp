// Reading a long activity log and computing every tally, top ten and table
// row of the statistics: 1,000,000 lines of checks and deletions of twelve
// mailboxes over five years. Prints the median time and its ratio to
// `wc -l` on the same file (the least any reader of the file must spend).
// Run: bench_activity [lines]

#include "activity/ActivityLogReader.h"
#include "activity/ActivityStats.h"
#include "core/DateText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Returns the number of log lines written, or 0 when the file cannot be opened. A check is one
// line and a deletion block is five, and the loop tests `written < lines` only before each block,
// so the total can pass `lines` by up to four. For example, 999,998 written plus one block gives
// 1,000,003.
qint64 writeLog(const QString &path, qint64 lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    // The fixed seed makes every run write the same log, so timings from different runs compare.
    QRandomGenerator random(11);
    QDateTime when(QDate(2021, 1, 1), QTime(0, 0));
    qint64 written = 0;
    QByteArray out;
    while (written < lines) {
        // Each check comes 600 to 1,799 seconds after the previous one.
        when = when.addSecs(600 + random.bounded(1200));
        const int mailbox = random.bounded(12);
        const QString user = QStringLiteral("user%1").arg(mailbox);
        // `mailbox % 4` puts twelve mailboxes on four servers and keeps each mailbox on the same
        // server.
        const QString server = QStringLiteral("pop%1.example.net").arg(mailbox % 4);
        const QString stamp = DateText::stamp(when);
        const int found = random.bounded(11);
        out += QStringLiteral("MAIL CHECK %1 msg(s) for \"%2\" on server %3 at %4\r\n")
                   .arg(found)
                   .arg(user, server, stamp)
                   .toUtf8();
        ++written;
        // At most half the found messages are deleted. For found = 7, bounded(4) gives 0 to 3.
        const int deleted = found > 0 ? random.bounded(found / 2 + 1) : 0;
        for (int d = 0; d < deleted && written < lines; ++d) {
            // The product of two uniform draws divided by 3000 leans toward small numbers (0 to
            // 2998), so a few spammer numbers repeat often.
            const int spammer = int(random.bounded(3000) * random.bounded(3000) / 3000);
            out +=
                QStringLiteral("DELETE SPAM on %1\r\n   Server:  %2 Mailbox: %3\r\n   Subject: Offer %4\r\n"
                               "   Sender:  s%5@spam%6.example Spammer %5\r\n   Size:    %7  Date: %8\r\n")
                    .arg(stamp, server, user)
                    .arg(random.bounded(100000))
                    .arg(spammer)
                    .arg(spammer % 400)
                    .arg(1000 + random.bounded(50000))
                    .arg(DateText::listDate(when.addSecs(-3600)))
                    .toUtf8();
            written += 5;
        }
        // Writes the buffer out once it passes 4 MiB, which bounds memory for any line count.
        if (out.size() > (1 << 22)) {
            file.write(out);
            out.clear();
        }
    }
    file.write(out);
    return written;
}

// Sorts the times and returns the upper middle one. With three runs that is the second fastest.
// `runs` must be at least 1, or `at(0)` reads an empty list.
template <typename F> double median(int runs, F &&work)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times << timer.nsecsElapsed() / 1e9;
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Fixes the default locale so the run does not depend on the system's.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // A non-numeric argument converts to 0, and then the log is empty.
    const qint64 lines = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logfile.txt"));
    const qint64 written = writeLog(path, lines);
    std::printf("log: %lld lines, %.1f MB\n", static_cast<long long>(written), QFile(path).size() / 1e6);

    // `wc -l` only reads the file through once, which gives the floor the ratio is measured
    // against.
    const double wc = median(5, [&] {
        QProcess process;
        process.start(QStringLiteral("wc"), {QStringLiteral("-l"), path});
        process.waitForFinished(-1);
    });
    qsizetype checks = 0, deletions = 0;
    double reading = 0;
    const double stats = median(3, [&] {
        QElapsedTimer timer;
        timer.start();
        LogRecords records;
        ActivityLogReader reader;
        reader.readFile(path, records);
        // `reading`, `checks` and `deletions` keep the values of the last run, not the median run.
        reading = timer.nsecsElapsed() / 1e9;
        StatsFilter filter;
        filter.end = QDateTime::currentDateTime();
        const ActivityTallies tallies = ActivityStats::compute(records, filter, filter.end);
        checks = tallies.checkRows.size();
        deletions = tallies.deletionRows.size();
    });
    std::printf("records: %lld checks, %lld deletions\n", static_cast<long long>(checks),
                static_cast<long long>(deletions));
    std::printf("wc -l:                    %.3f s\n", wc);
    std::printf("read and every tally:     %.3f s  (ratio to wc -l: %.1f; the reading alone %.3f s)\n", stats,
                stats / wc, reading);
    return 0;
}
