// The date parse of Date header values.
//
// Besides RFC 5322 dates, real mail carries the obsolete forms: two-digit
// years, no weekday, no seconds, zone names, zones without a sign, comments
// such as "(CET)", the asctime order "Mon Jan  1 10:00:00 2024" and no zone at
// all. The value is read as a list of tokens whose kind says what they are.
#include "MailText.h"

#include <algorithm>
#include <optional>

namespace MailText {

namespace {

constexpr const char *kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                   "jul", "aug", "sep", "oct", "nov", "dec"};
constexpr const char *kWeekdays[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};

int monthNumber(const QString &token)
{
    if (token.size() < 3)
        return 0;
    const QString lower = token.toLower();
    for (int m = 0; m < 12; ++m) {
        if (lower.startsWith(QLatin1String(kMonths[m])))
            return m + 1;
    }
    return 0;
}

bool isWeekday(const QString &token)
{
    if (token.size() < 3)
        return false;
    const QString lower = token.toLower();
    for (const char *day : kWeekdays) {
        if (lower.startsWith(QLatin1String(day)))
            return true;
    }
    return false;
}

bool isDigits(QStringView s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool isLetters(QStringView s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    });
}

// Seconds east of UTC of a zone name; nullopt when it is not one.
std::optional<int> namedZone(const QString &name)
{
    static const struct
    {
        const char *name;
        int hours;
    } zones[] = {{"UT", 0},   {"UTC", 0},  {"GMT", 0},  {"Z", 0},    {"EST", -5}, {"EDT", -4},
                 {"CST", -6}, {"CDT", -5}, {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7}};
    const QString upper = name.toUpper();
    for (const auto &z : zones) {
        if (upper == QLatin1String(z.name))
            return z.hours * 3600;
    }
    // Military letters were defined with the wrong sign and other names mean
    // nothing definite: both stand for an unknown zone, read as UTC.
    if (isLetters(name) && name.size() <= 5)
        return 0;
    return std::nullopt;
}

// "+0100", "-0530", and "0100" without a sign.
std::optional<int> numericZone(QStringView token)
{
    int sign = 1;
    if (token.startsWith(u'+') || token.startsWith(u'-')) {
        sign = token.startsWith(u'-') ? -1 : 1;
        token = token.mid(1);
    }
    if (token.size() != 4 || !isDigits(token))
        return std::nullopt;
    const int hours = token.left(2).toInt();
    const int minutes = token.mid(2).toInt();
    if (hours > 23 || minutes > 59)
        return std::nullopt;
    return sign * (hours * 3600 + minutes * 60);
}

// "10:00", "10:00:30".
std::optional<QTime> readTime(const QString &token)
{
    const QStringList parts = token.split(u':');
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    int values[3] = {0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (!isDigits(parts[i]) || parts[i].size() > 2)
            return std::nullopt;
        values[i] = parts[i].toInt();
    }
    // A leap second is shown as the last second of its minute.
    if (values[2] == 60)
        values[2] = 59;
    const QTime time(values[0], values[1], values[2]);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

QString withoutComments(const QString &value)
{
    if (!value.contains(u'('))
        return value;
    QString out;
    int depth = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'\\' && depth > 0) {
            ++i;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')' && depth > 0) {
            if (--depth == 0)
                out += u' ';
        } else if (depth == 0) {
            out += c;
        }
    }
    return out;
}

int widenYear(int year, qsizetype digits)
{
    if (digits <= 2)
        return year < 50 ? 2000 + year : 1900 + year;
    if (digits == 3)
        return 1900 + year;
    return year;
}

QStringList dateTokens(const QString &value)
{
    const QString text = withoutComments(value);
    QStringList tokens;
    qsizetype start = 0; // of the token being read, which runs up to i
    const auto flush = [&](qsizetype end) {
        if (end > start)
            tokens << text.mid(start, end - start);
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isSpace() || c == u',') {
            flush(i);
            start = i + 1;
        } else if ((c == u'+' || c == u'-') && i > start) {
            // "10:00:00+0100" and "1-Jan-2024".
            flush(i);
            start = (c == u'+' || tokens.last().contains(u':')) ? i : i + 1;
        }
    }
    flush(text.size());
    return tokens;
}

} // namespace

QDateTime parseDate(const QString &value)
{
    const QStringList tokens = dateTokens(value);
    int month = 0;
    std::optional<QTime> time;
    std::optional<int> zone;
    bool zoneFromName = false;
    QList<QString> numbers; // day and year, in the order written

    for (const QString &token : tokens) {
        if (!time) {
            if (token.contains(u':')) {
                time = readTime(token);
                if (!time)
                    return {};
            } else if (isDigits(token)) {
                numbers << token;
            } else if (const int m = month == 0 ? monthNumber(token) : 0; m != 0 && isLetters(token)) {
                month = m;
            } else if (!(numbers.isEmpty() && month == 0 && isWeekday(token) && isLetters(token))) {
                return {};
            }
            continue;
        }
        // After the time: the zone, and the year in the asctime order. A
        // numeric zone wins over a name ("GMT+0100", "+0100 CET").
        if (token.startsWith(u'+') || token.startsWith(u'-')) {
            const auto offset = numericZone(token);
            if (!offset || (zone && !zoneFromName))
                return {};
            zone = offset;
            zoneFromName = false;
        } else if (isDigits(token) && numbers.size() < 2 && token.size() >= 3 && token.size() <= 4) {
            numbers << token;
        } else if (isDigits(token) && numbers.size() == 2 && !zone) {
            zone = numericZone(token);
            if (!zone)
                return {};
        } else if (const auto offset = namedZone(token)) {
            if (!zone) {
                zone = offset;
                zoneFromName = true;
            } else if (zoneFromName) {
                return {};
            }
        } else {
            return {};
        }
    }

    if (!time || month == 0 || numbers.size() != 2)
        return {};
    // Day then year, except "2024 Jan 1".
    qsizetype dayIndex = 0;
    if (numbers[0].size() >= 3 && numbers[1].size() <= 2)
        dayIndex = 1;
    const QString &dayText = numbers[dayIndex];
    const QString &yearText = numbers[1 - dayIndex];
    if (dayText.size() > 2 || yearText.size() > 4)
        return {};
    const QDate date(widenYear(yearText.toInt(), yearText.size()), month, dayText.toInt());
    if (!date.isValid())
        return {};
    return QDateTime(date, *time, Qt::OffsetFromUTC, zone.value_or(0));
}

} // namespace MailText
