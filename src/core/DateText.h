#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// One formatter for every date the program shows or logs, so the window and
// the command line write the same text.
namespace DateText {

// A short date format with "yy" but no "yyyy" gets four-digit years.
QString fix2000(const QString &shortDateFormat);

// The locale's short date format with four-digit years.
QString shortDateFormat(const QLocale &locale = QLocale());

// "ddd ddddd t": short day name, short date, short time.
QString stamp(const QDateTime &when, const QLocale &locale = QLocale());

// The locale's long time format without its zone name.
QString longTimeFormat(const QLocale &locale = QLocale());

// The message list's date text: short date and long time (without a zone
// name: the time is local).
QString listDate(const QDateTime &when, const QLocale &locale = QLocale());

} // namespace DateText
