#pragma once

#include "LogRecords.h"

#include <QDateTime>
#include <QList>

#include <array>

// Which records the statistics look at: a date range (the record's date at
// midnight, both ends included) and one mailbox or all.
struct StatsFilter
{
    QDateTime start = QDateTime(QDate(1998, 1, 1), QTime(0, 0));
    QDateTime end;
    // Empty for all mailboxes; otherwise compared without regard to case.
    QString mailbox;
};

// Checks, messages found and deletions in one day of the week or half hour.
struct Tally
{
    int checks = 0;
    qint64 found = 0;
    int deletions = 0;
    bool operator==(const Tally &) const = default;
};

struct DayPoint
{
    QDate date;
    qint64 value = 0;
    bool operator==(const DayPoint &) const = default;
};

struct RankedText
{
    qint64 count = 0;
    QString text;
    bool operator==(const RankedText &) const = default;
};

// Everything the charts, the tables and the pie show for one filter.
struct ActivityTallies
{
    // Indexes of the records that pass the filter, in file order.
    QList<qsizetype> checkRows;
    QList<qsizetype> deletionRows;
    // Sunday first.
    std::array<Tally, 7> byDayOfWeek{};
    // Slot = hour × 2, plus 1 from minute 30.
    std::array<Tally, 48> byHalfHour{};
    // One point per run of records with the same date text.
    QList<DayPoint> checksPerDay;
    QList<DayPoint> foundPerDay; // runs that found nothing are left out
    QList<DayPoint> deletedPerDay;
    // At most ten each, the most frequent first.
    QList<RankedText> topSenders;
    QList<RankedText> topDomains;
    qint64 normalMail = 0;
    qint64 spamDeleted = 0;
};

namespace ActivityStats {

// A record passes when its date lies in the range and its mailbox is the
// one asked for. A date that cannot be read counts as `now`.
bool passes(const LogStamp &when, const QString &mailbox, const StatsFilter &filter, const QDateTime &now);

// Every tally for the records that pass. A time that cannot be read counts
// as now's time of day.
ActivityTallies compute(const LogRecords &records, const StatsFilter &filter, const QDateTime &now);

// The ten most frequent non-empty texts, by count (largest first), equal
// counts by text in descending order.
QList<RankedText> topTen(const QStringList &texts);

// Index into the day-of-week tallies: Sunday 0 to Saturday 6.
int dayIndex(const QDate &date);
int halfHourSlot(const QTime &time);

// "during the previous N months/days": the start, counted back from today.
QDate monthsBack(const QDate &today, int months);
QDate daysBack(const QDate &today, int days);

} // namespace ActivityStats
