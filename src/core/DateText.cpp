/*
 * Formats dates for display from the locale's own formats, widening two-digit years to four.
 */
#include "DateText.h"

namespace DateText {

QString fix2000(const QString &format)
{
    if (!format.contains(QLatin1String("yy")) || format.contains(QLatin1String("yyyy")))
        return format;
    QString out = format;
    // Doubling the first "yy" turns "dd/MM/yy" into "dd/MM/yyyy"; a format already holding "yyyy"
    // was returned unchanged above.
    out.insert(out.indexOf(QLatin1String("yy")), QLatin1String("yy"));
    return out;
}

QString shortDateFormat(const QLocale &locale)
{
    return fix2000(locale.dateFormat(QLocale::ShortFormat));
}

QString stamp(const QDateTime &when, const QLocale &locale)
{
    return locale.dayName(when.date().dayOfWeek(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(when.date(), shortDateFormat(locale)) + QLatin1Char(' ') +
           locale.toString(when.time(), locale.timeFormat(QLocale::ShortFormat));
}

QString longTimeFormat(const QLocale &locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Removing each 't' drops the zone field, so "HH:mm:ss t" becomes "HH:mm:ss ", trimmed to
    // "HH:mm:ss".
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

QString listDate(const QDateTime &when, const QLocale &locale)
{
    return locale.toString(when.date(), shortDateFormat(locale)) + QLatin1Char(' ') +
           locale.toString(when.time(), longTimeFormat(locale));
}

} // namespace DateText
