/*
 * Turns the options of `stats` into a StatsFilter and a log path, reads that log with
 * ActivityLogReader, and writes the tallies from ActivityStats as tab-separated lines. Without
 * --log, the path comes from the settings file, named for today's date in the same way the window
 * names it.
 */
#include "StatsCommand.h"

#include "Cli.h"
#include "activity/ActivityLog.h"
#include "activity/ActivityLogReader.h"
#include "activity/ActivityStats.h"
#include "core/DataFolder.h"
#include "settings/GeneralOptions.h"
#include "settings/SettingsStore.h"

#include <QLocale>

namespace StatsCommand {

namespace {

int wrongUsage(QTextStream &err, const QString &problem)
{
    return Cli::wrongUsage(err, QStringLiteral("stats"), problem);
}

// The log the settings name, as the window would use it today.
QString settingsLog(const DataFolder &folder, const QDate &today)
{
    const SettingsStore store(folder.settingsFile());
    GeneralOptions options;
    options.setDataFolder(folder.path());
    options.ReadGeneralSettings(store);
    options.readLogNaming(store);
    QString path = options.values().logfile;
    if (path.isEmpty()) // switched off: the default log may still hold records
        path = GeneralOptions::defaultLogfile(folder.path());
    // The naming rule gets today's date, so a log named by date resolves to today's file.
    return ActivityLog::applyNamingRule(path, options.values().logNaming, today);
}

void writeTally(QTextStream &out, const QString &kind, const QString &label, const Tally &t)
{
    // Columns: kind, label, checks, found, deletions.
    out << kind << '\t' << label << '\t' << t.checks << '\t' << t.found << '\t' << t.deletions << '\n';
}

} // namespace

void write(const ActivityTallies &t, QTextStream &out)
{
    const QLocale locale;
    for (int d = 0; d < 7; ++d)
        writeTally(out, QStringLiteral("day"), locale.dayName(d == 0 ? 7 : d, QLocale::LongFormat),
                   t.byDayOfWeek[d]);
    for (int s = 0; s < 48; ++s)
        writeTally(out, QStringLiteral("slot"), QTime(s / 2, s % 2 * 30).toString(QStringLiteral("HH:mm")),
                   t.byHalfHour[s]);
    for (const RankedText &r : t.topSenders)
        out << "sender\t" << r.count << '\t' << Cli::field(r.text) << '\n';
    for (const RankedText &r : t.topDomains)
        out << "domain\t" << r.count << '\t' << Cli::field(r.text) << '\n';
    out << "pie\t" << t.normalMail << '\t' << t.spamDeleted << '\n';
    out.flush();
}

int run(const DataFolder &folder, const QStringList &arguments, QTextStream &out, QTextStream &err,
        const QDateTime &now)
{
    QString log;
    StatsFilter filter;
    // Without --between, only the end is set, to now; the start is left as it is.
    filter.end = now;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (arg == u"--log" || arg == u"--mailbox") {
            if (i + 1 >= arguments.size())
                return wrongUsage(err, arg + (arg == u"--log" ? QStringLiteral(" needs a file")
                                                              : QStringLiteral(" needs a name")));
            (arg == u"--log" ? log : filter.mailbox) = arguments.at(++i);
        } else if (arg == u"--between") {
            if (i + 2 >= arguments.size())
                return wrongUsage(err, QStringLiteral("--between needs two dates"));
            const QDate first = QDate::fromString(arguments.at(i + 1), Qt::ISODate);
            const QDate last = QDate::fromString(arguments.at(i + 2), Qt::ISODate);
            // The length check also refuses a date that QDate accepts in some length other than
            // ten characters.
            if (!first.isValid() || !last.isValid() || arguments.at(i + 1).size() != 10 ||
                arguments.at(i + 2).size() != 10)
                return wrongUsage(err, QStringLiteral("--between takes two dates as YYYY-MM-DD"));
            filter.start = QDateTime(first, QTime(0, 0));
            // Both bounds are midnight at the start of their day.
            filter.end = QDateTime(last, QTime(0, 0));
            i += 2;
        } else {
            return wrongUsage(err, QStringLiteral("unknown option ") + arg);
        }
    }
    if (log.isEmpty())
        log = settingsLog(folder, now.date());

    LogRecords records;
    ActivityLogReader reader;
    const ActivityLogReader::Status status = reader.readFile(log, records);
    // When the log cannot be read, the reader's text goes to err, nothing is written to out, and
    // the status is 1.
    if (status != ActivityLogReader::Status::Ok) {
        err << ActivityLogReader::errorText(status) << '\n';
        err.flush();
        return 1;
    }
    write(ActivityStats::compute(records, filter, now), out);
    return 0;
}

} // namespace StatsCommand
