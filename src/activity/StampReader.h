#pragma once

#include "LogRecords.h"

#include <QHash>
#include <QLocale>
#include <QStringView>

// Takes apart the stamp the log writer makes: the short day name, the short
// date (which may itself hold spaces, "12 Dec 2026") and the short time
// (one word in a 24-hour locale, two with AM/PM). A log holds few distinct
// dates and times, so each text is parsed once and then looked up.
class StampReader
{
public:
    explicit StampReader(const QLocale &locale = QLocale());

    LogStamp read(QStringView stamp);

    QDate date(const QString &text);
    QTime time(const QString &text);

private:
    bool isDayPeriod(QStringView word) const;

    QLocale m_locale;
    QStringList m_dateFormats;
    QStringList m_timeFormats;
    QHash<QString, QDate> m_dates;
    QHash<QString, QTime> m_times;
};
