#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

// When a record was written, as its stamp says. The texts are shown in the
// tables and group the day-by-day points; the date and time are what the
// tallies use. An unreadable date or time is left invalid here: what stands
// in for it (the current moment) is decided when the tallies are made.
struct LogStamp
{
    QString dateText;
    QString timeText;
    QDate date;
    QTime time;
};

// One "MAIL CHECK" line.
struct CheckRecord
{
    LogStamp when;
    QString server;
    QString mailbox;
    int count = 0;
};

// One five-line "DELETE SPAM" record.
struct DeletionRecord
{
    LogStamp when;
    QString server;
    QString mailbox;
    QString size;
    // The address, a space and the real name, in lowercase.
    QString sender;
    // The domain of the sender's address alone.
    QString domain;
};

// What the statistics read from one log, in file order.
struct LogRecords
{
    QList<CheckRecord> checks;
    QList<DeletionRecord> deletions;
    // "All mailboxes" is not among them: the distinct mailbox names of the
    // check records in the order they first appear, compared without case.
    QStringList mailboxes;
};
