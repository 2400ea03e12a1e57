#include "StampReader.h"

#include "core/DateText.h"

namespace {

// Any kind of space as a plain one: some locales put a narrow no-break space
// before AM/PM, and a hand-edited log may not.
QString plainSpaces(QString text)
{
    for (QChar &c : text)
        if (c.isSpace())
            c = u' ';
    return text;
}

QStringList unique(const QStringList &list)
{
    QStringList out;
    for (const QString &s : list)
        if (!s.isEmpty() && !out.contains(plainSpaces(s)))
            out << plainSpaces(s);
    return out;
}

// The words of a text, as views, split at any kind of space.
QList<QStringView> words(QStringView text)
{
    QList<QStringView> out;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool space = i == text.size() || text.at(i).isSpace();
        if (space && start >= 0) {
            out << text.mid(start, i - start);
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return out;
}

bool hasDigit(QStringView word)
{
    for (QChar c : word)
        if (c.isDigit())
            return true;
    return false;
}

} // namespace

StampReader::StampReader(const QLocale &locale) : m_locale(locale)
{
    // The writer's own formats first, then what a log edited by hand or
    // written under another locale commonly holds.
    m_dateFormats =
        unique({DateText::shortDateFormat(locale), locale.dateFormat(QLocale::ShortFormat),
                QStringLiteral("yyyy-MM-dd"), QStringLiteral("M/d/yyyy"), QStringLiteral("d.M.yyyy"),
                QStringLiteral("d MMM yyyy"), QStringLiteral("d-MMM-yyyy"), QStringLiteral("M/d/yy")});
    m_timeFormats = unique({locale.timeFormat(QLocale::ShortFormat), QStringLiteral("h:mm AP"),
                            QStringLiteral("h:mm:ss AP"), QStringLiteral("H:mm"), QStringLiteral("H:mm:ss")});
}

bool StampReader::isDayPeriod(QStringView word) const
{
    if (hasDigit(word))
        return false;
    return word.compare(m_locale.amText(), Qt::CaseInsensitive) == 0 ||
           word.compare(m_locale.pmText(), Qt::CaseInsensitive) == 0 ||
           word.compare(u"AM", Qt::CaseInsensitive) == 0 || word.compare(u"PM", Qt::CaseInsensitive) == 0;
}

LogStamp StampReader::read(QStringView stamp)
{
    LogStamp out;
    QList<QStringView> w = words(stamp);
    // The day name: the writer always puts one first, and it holds no digit.
    if (!w.isEmpty() && !hasDigit(w.first()))
        w.removeFirst();
    if (w.isEmpty())
        return out;
    qsizetype timeWords = 1;
    if (w.size() >= 3 && isDayPeriod(w.last()))
        timeWords = 2;
    if (w.size() <= timeWords) {
        // Only one part is left: a date without a time, or a time alone.
        const QString only = w.first().toString();
        out.date = date(only);
        if (out.date.isValid())
            out.dateText = only;
        else
            out.timeText = only;
        out.time = time(out.timeText);
        return out;
    }
    const QStringView firstTime = w.at(w.size() - timeWords);
    const QStringView lastDate = w.at(w.size() - timeWords - 1);
    out.dateText = QStringView(w.first().data(), lastDate.data() + lastDate.size()).toString();
    out.timeText = QStringView(firstTime.data(), w.last().data() + w.last().size()).toString();
    out.date = date(out.dateText);
    out.time = time(out.timeText);
    return out;
}

QDate StampReader::date(const QString &text)
{
    if (text.isEmpty())
        return {};
    const auto found = m_dates.constFind(text);
    if (found != m_dates.constEnd())
        return *found;
    QDate result;
    for (const QString &format : std::as_const(m_dateFormats)) {
        result = m_locale.toDate(plainSpaces(text), format);
        if (!result.isValid())
            result = QLocale::c().toDate(plainSpaces(text), format);
        if (result.isValid())
            break;
    }
    // A two-digit year is read as 19xx; this program's logs begin in 1998.
    if (result.isValid() && result.year() < 1970)
        result = result.addYears(100);
    m_dates.insert(text, result);
    return result;
}

QTime StampReader::time(const QString &text)
{
    if (text.isEmpty())
        return {};
    const auto found = m_times.constFind(text);
    if (found != m_times.constEnd())
        return *found;
    const QString normal = plainSpaces(text);
    QTime result;
    for (const QString &format : std::as_const(m_timeFormats)) {
        result = m_locale.toTime(normal, format);
        if (!result.isValid())
            result = QLocale::c().toTime(normal, format);
        if (result.isValid())
            break;
    }
    m_times.insert(text, result);
    return result;
}
