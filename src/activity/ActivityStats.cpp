/*
 * Turns parsed log records into the tallies the statistics show. compute tests each record against
 * one DayRange, then adds it to the day-of-week and half-hour tallies and to the per-day runs kept
 * by DayRuns. Each DayRuns writes its last run from its destructor. Deletions also collect sender
 * and domain texts, which topTen ranks at the end. A record with an unreadable date or time counts
 * at now's date or time of day.
 */
#include "ActivityStats.h"

#include <QHash>

#include <algorithm>

namespace ActivityStats {

namespace {

// Adds one point per run of equal date texts.
class DayRuns
{
public:
    // Sums values while the date text stays the same, and appends one point when the text changes
    // or the object is destroyed. A date that comes back later starts a new point, so the points
    // follow file order rather than merging by date.
    DayRuns(QList<DayPoint> &points, bool skipZero = false) : m_points(points), m_skipZero(skipZero) {}
    ~DayRuns() { flush(); }

    void add(const QString &dateText, const QDate &date, qint64 value)
    {
        if (m_open && dateText != m_text)
            flush();
        if (!m_open) {
            m_open = true;
            m_text = dateText;
            m_date = date;
            m_sum = 0;
        }
        m_sum += value;
    }

private:
    void flush()
    {
        // With skipZero, a run whose sum is zero or less adds no point.
        if (m_open && !(m_skipZero && m_sum <= 0))
            m_points << DayPoint{m_date, m_sum};
        m_open = false;
    }

    QList<DayPoint> &m_points;
    bool m_skipZero;
    bool m_open = false;
    QString m_text;
    QDate m_date;
    qint64 m_sum = 0;
};

} // namespace

int dayIndex(const QDate &date)
{
    // QDate numbers Monday 1 to Sunday 7. % 7 turns Sunday into 0 and leaves the other days as
    // they are, so Wednesday stays 3.
    return date.dayOfWeek() % 7;
}

int halfHourSlot(const QTime &time)
{
    // Slots run from 0 to 47; 13:45 gives 13 * 2 + 1 = 27.
    return time.hour() * 2 + (time.minute() >= 30 ? 1 : 0);
}

namespace {

// The filter as the first and last day a record's date (at midnight) may
// have, so no date and time is built per record.
struct DayRange
{
    // A record's date counts as that day at midnight, so a start after midnight excludes its own
    // day: a start at 08:00 makes the next day the first. The end's time is ignored, so the whole
    // end day counts.
    explicit DayRange(const StatsFilter &filter)
        : first(filter.start.time() == QTime(0, 0) ? filter.start.date() : filter.start.date().addDays(1)),
          last(filter.end.date()), filter(filter)
    {}

    bool passes(const LogStamp &when, const QString &mailbox, const QDateTime &now) const
    {
        // A record without a readable date is tested as if written at now, against the full start
        // and end times.
        if (when.date.isValid() ? (when.date < first || when.date > last)
                                : (now < filter.start || now > filter.end))
            return false;
        return filter.mailbox.isEmpty() || mailbox.compare(filter.mailbox, Qt::CaseInsensitive) == 0;
    }

    QDate first;
    QDate last;
    const StatsFilter &filter;
};

} // namespace

bool passes(const LogStamp &when, const QString &mailbox, const StatsFilter &filter, const QDateTime &now)
{
    return DayRange(filter).passes(when, mailbox, now);
}

QList<RankedText> topTen(const QStringList &texts)
{
    QHash<QString, qint64> counts;
    for (const QString &t : texts)
        if (!t.isEmpty())
            ++counts[t];
    QList<RankedText> ranked;
    ranked.reserve(counts.size());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        ranked << RankedText{it.value(), it.key()};
    const auto order = [](const RankedText &a, const RankedText &b) {
        // Equal counts fall back to descending text, so the order never depends on the hash's
        // order.
        return a.count != b.count ? a.count > b.count : a.text > b.text;
    };
    const qsizetype n = qMin<qsizetype>(10, ranked.size());
    // Only the first n places are sorted and the rest is cut off; fewer than ten distinct texts
    // give that many entries.
    std::partial_sort(ranked.begin(), ranked.begin() + n, ranked.end(), order);
    ranked.resize(n);
    return ranked;
}

ActivityTallies compute(const LogRecords &records, const StatsFilter &filter, const QDateTime &now)
{
    ActivityTallies t;
    const DayRange range(filter);
    const QDate today = now.date();
    const QTime timeNow = now.time();
    qint64 total = 0;
    {
        DayRuns checks(t.checksPerDay);
        DayRuns found(t.foundPerDay, true);
        for (qsizetype i = 0; i < records.checks.size(); ++i) {
            const CheckRecord &r = records.checks.at(i);
            if (!range.passes(r.when, r.mailbox, now))
                continue;
            t.checkRows << i;
            const QDate date = r.when.date.isValid() ? r.when.date : today;
            // Each passing check counts in both its weekday tally and its half-hour tally.
            for (Tally *tally :
                 {&t.byDayOfWeek[dayIndex(date)],
                  &t.byHalfHour[halfHourSlot(r.when.time.isValid() ? r.when.time : timeNow)]}) {
                ++tally->checks;
                tally->found += r.count;
            }
            // Checks per day adds 1 per record, while found per day sums the messages found.
            checks.add(r.when.dateText, date, 1);
            found.add(r.when.dateText, date, r.count);
            total += r.count;
        }
    }
    QStringList senders;
    QStringList domains;
    {
        DayRuns deleted(t.deletedPerDay);
        for (qsizetype i = 0; i < records.deletions.size(); ++i) {
            const DeletionRecord &r = records.deletions.at(i);
            if (!range.passes(r.when, r.mailbox, now))
                continue;
            t.deletionRows << i;
            const QDate date = r.when.date.isValid() ? r.when.date : today;
            ++t.byDayOfWeek[dayIndex(date)].deletions;
            ++t.byHalfHour[halfHourSlot(r.when.time.isValid() ? r.when.time : timeNow)].deletions;
            deleted.add(r.when.dateText, date, 1);
            senders << r.sender;
            domains << r.domain;
        }
    }
    t.topSenders = topTen(senders);
    t.topDomains = topTen(domains);
    // spamDeleted counts the deletion records that pass the filter; total is the sum of the found
    // counts of the passing checks.
    t.spamDeleted = t.deletionRows.size();
    // More deletions than messages found (a log that starts mid-way, or a
    // hand-edited one) leaves no normal mail rather than a negative slice.
    t.normalMail = qMax<qint64>(0, total - t.spamDeleted);
    return t;
}

QDate monthsBack(const QDate &today, int months)
{
    // QDate steps the day back until it exists: 31 March less one month is
    // the last day of February.
    return today.addMonths(-months);
}

QDate daysBack(const QDate &today, int days)
{
    return today.addDays(-days);
}

} // namespace ActivityStats
