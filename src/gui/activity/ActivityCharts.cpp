/*
 * Builds the statistics window's six charts and fills them from activity tallies. The constructor
 * creates every view, series and axis once. PlotReadings and RecomputePie then only replace data
 * and ranges, finding each axis again through the chart or series it was attached to. Count axes
 * share FrequencyScale: setFrequencyRange takes the top from upTo on the largest count, and each
 * axis resets its tick step from its shown span whenever the range changes. The day-by-day lines
 * carry scatter marks that follow their lines' visibility.
 */
#include "ActivityCharts.h"

#include "NavigableChartView.h"
#include "activity/ActivityStats.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QHorizontalBarSeries>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QPieSeries>
#include <QPieSlice>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

// Found is Lime on the week, day-by-day and pie charts but Green on the half-hour chart.
const QColor Lime(0, 255, 0);
const QColor Green(0, 128, 0);
const QColor Teal(0, 128, 128);
const QColor DomainColour(128, 128, 192);
// These titles name the sets and lines in the legends of the week, half-hour and day-by-day
// charts.
const QString Found = QStringLiteral("Number Found");
const QString Deleted = QStringLiteral("Number Deleted");
const QString Checked = QStringLiteral("E-mail Check");

// A zoomable chart takes the mouse gestures the window's hints describe.
QChartView *chartView(const char *name, bool zoomable = false)
{
    auto *chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignTop);
    QChartView *view = zoomable ? new NavigableChartView(chart) : new QChartView(chart);
    view->setObjectName(QLatin1String(name));
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

// The series is added to the chart before returning, but callers still attach it to the chart's
// axes themselves.
QLineSeries *line(QChart *chart, const char *name, const QString &title, const QColor &colour)
{
    auto *s = new QLineSeries;
    s->setObjectName(QLatin1String(name));
    s->setName(title);
    s->setColor(colour);
    chart->addSeries(s);
    return s;
}

// Counts are whole numbers: the ticks stand one whole step of 1, 2 or 5
// times a power of ten apart, counted from 0, and the step follows the span
// shown, so a zoomed or moved axis keeps whole ticks too.
QValueAxis *countAxis()
{
    auto *axis = new QValueAxis;
    axis->setLabelFormat(QStringLiteral("%d"));
    axis->setTickType(QValueAxis::TicksDynamic);
    // Anchoring at 0 puts ticks on multiples of the step rather than on the range's lower end, so
    // a panned axis still labels 0, 5, 10.
    axis->setTickAnchor(0);
    // The connection's context is the axis itself, so it ends when the axis is deleted. Example: a
    // range of 0 to 37 gives upTo(37) a step of 5, so ticks fall at 0, 5, …, 35.
    QObject::connect(axis, &QValueAxis::rangeChanged, axis, [axis](qreal min, qreal max) {
        axis->setTickInterval(qreal(FrequencyScale::upTo(max - min).step));
    });
    return axis;
}

QValueAxis *frequencyAxis()
{
    QValueAxis *axis = countAxis();
    axis->setTitleText(QStringLiteral("Frequency"));
    return axis;
}

void setFrequencyRange(QValueAxis *axis, qreal max)
{
    // The range always starts at 0, and the top is rounded up to whole steps, so a max of 37 gives
    // 0 to 40. setRange fires rangeChanged, which then sets the tick step for the new span.
    axis->setRange(0, qreal(FrequencyScale::upTo(max).top));
}

// One bar per text with the first at the top, its count as the bar's mark.
QHorizontalBarSeries *topTenChart(QChart *chart, const char *name, const QColor &colour)
{
    auto *series = new QHorizontalBarSeries;
    series->setObjectName(QLatin1String(name));
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsInsideEnd);
    // One unnamed set holds every bar, so all bars share one colour and the legend is hidden.
    auto *set = new QBarSet(QString());
    set->setColor(colour);
    series->append(set);
    chart->addSeries(series);
    chart->legend()->hide();
    // The category axis is attached first and the value axis second; fillTopTen relies on that
    // order, reading index 0 as categories and 1 as values.
    auto *categories = new QBarCategoryAxis;
    chart->addAxis(categories, Qt::AlignLeft);
    series->attachAxis(categories);
    QValueAxis *values = countAxis();
    chart->addAxis(values, Qt::AlignBottom);
    series->attachAxis(values);
    return series;
}

void fillTopTen(QHorizontalBarSeries *series, const QList<RankedText> &ranked)
{
    QBarSet *set = series->barSets().first();
    // Old bars and categories are cleared first, so a refill never adds to the last one.
    set->remove(0, set->count());
    auto *categories = qobject_cast<QBarCategoryAxis *>(series->attachedAxes().value(0));
    auto *values = qobject_cast<QValueAxis *>(series->attachedAxes().value(1));
    categories->clear();
    qint64 max = 0;
    // Bars are drawn from the bottom: append the last first.
    for (qsizetype i = ranked.size() - 1; i >= 0; --i) {
        set->append(qreal(ranked.at(i).count));
        categories->append(ranked.at(i).text);
        max = qMax(max, ranked.at(i).count);
    }
    // The top is set a tenth above the largest count before rounding: 95 becomes 104.5, which upTo
    // turns into 0 to 120 in steps of 20. An empty list gives 0 to 1.
    setFrequencyRange(values, qreal(max) * 1.1);
}

} // namespace

// Tries steps 1, 2, 5, 10, 20, 50, … in order and returns the first whose rounded-up top needs at
// most ten steps. Counts below 1, including 0, are treated as 1, so the axis runs 0 to 1. Example:
// 37 fails at step 1 (37 steps) and step 2 (19 steps), then stops at 5 with top 40.
FrequencyScale FrequencyScale::upTo(qreal max)
{
    FrequencyScale scale;
    const qreal wanted = qMax<qreal>(1, max);
    for (qint64 power = 1;; power *= 10) {
        for (const qint64 factor : {1, 2, 5}) {
            scale.step = factor * power;
            scale.top = qint64(std::ceil(wanted / qreal(scale.step))) * scale.step;
            if (scale.top / scale.step <= 10)
                return scale;
        }
    }
}

ActivityCharts::ActivityCharts(QObject *parent) : QObject(parent)
{
    Chart1 = chartView("Chart1");
    weekBars = new QBarSeries;
    weekBars->setObjectName(QStringLiteral("weekBars"));
    // Set order fixes what index 0, 1 and 2 mean in plotDayOfWeek: found, deleted, checks.
    for (const auto &[title, colour] :
         {std::pair{Found, Lime}, {Deleted, QColor(Qt::red)}, {Checked, QColor(Qt::blue)}}) {
        auto *set = new QBarSet(title);
        set->setColor(colour);
        weekBars->append(set);
    }
    QChart *week = Chart1->chart();
    week->addSeries(weekBars);
    auto *days = new QBarCategoryAxis;
    for (int d = 0; d < 7; ++d)
        days->append(QLocale().dayName(d == 0 ? 7 : d, QLocale::LongFormat));
    week->addAxis(days, Qt::AlignBottom);
    weekBars->attachAxis(days);
    auto *weekValues = frequencyAxis();
    week->addAxis(weekValues, Qt::AlignLeft);
    weekBars->attachAxis(weekValues);

    Chart4 = chartView("Chart4", true);
    QChart *hours = Chart4->chart();
    se48found = line(hours, "se48found", Found, Green);
    se48delete = line(hours, "se48delete", Deleted, Qt::red);
    se48check = line(hours, "se48check", Checked, Qt::blue);
    auto *halfHours = new QBarCategoryAxis;
    halfHours->setLabelsAngle(-90);
    halfHours->setTruncateLabels(false);
    for (int s = 0; s < 48; ++s)
        halfHours->append(QLocale().toString(QTime(s / 2, s % 2 * 30), QLocale::ShortFormat));
    hours->addAxis(halfHours, Qt::AlignBottom);
    // The lines find this axis as the chart's first vertical axis, which holds because it is the
    // only vertical axis added.
    hours->addAxis(frequencyAxis(), Qt::AlignLeft);
    for (QLineSeries *s : {se48found, se48delete, se48check}) {
        s->attachAxis(halfHours);
        s->attachAxis(hours->axes(Qt::Vertical).first());
    }

    Chart2 = chartView("Chart2", true);
    QChart *byDay = Chart2->chart();
    dayFound = line(byDay, "dayFound", Found, Lime);
    dayDeleted = line(byDay, "dayDeleted", Deleted, Qt::red);
    dayCheck = line(byDay, "dayCheck", Checked, Qt::blue);
    // A QDateTimeAxis plots milliseconds since the epoch, the unit plotDayByDay gives its x values
    // in.
    auto *dates = new QDateTimeAxis;
    dates->setFormat(QStringLiteral("dd/MMM/yy"));
    dates->setLabelsAngle(-90);
    dates->setTruncateLabels(false);
    byDay->addAxis(dates, Qt::AlignBottom);
    byDay->addAxis(frequencyAxis(), Qt::AlignLeft);
    for (QLineSeries *s : {dayFound, dayDeleted, dayCheck}) {
        s->attachAxis(dates);
        s->attachAxis(byDay->axes(Qt::Vertical).first());
    }
    // A line draws its points as dots of its own width, and a day alone
    // (no count the day before or after) has no line at all: every day gets
    // a round mark of its own, shown and hidden with its line.
    dayFoundMarks = dayMarks(dayFound);
    dayDeletedMarks = dayMarks(dayDeleted);
    dayCheckMarks = dayMarks(dayCheck);

    Chart3 = chartView("Chart3");
    pie = new QPieSeries;
    pie->setObjectName(QStringLiteral("pie"));
    Chart3->chart()->addSeries(pie);
    Chart3->chart()->legend()->setAlignment(Qt::AlignTop);

    Chart5 = chartView("Chart5");
    domainBars = topTenChart(Chart5->chart(), "domainBars", DomainColour);
    Chart6 = chartView("Chart6");
    senderBars = topTenChart(Chart6->chart(), "senderBars", Teal);

    Chart4->chart()->setAnimationOptions(QChart::SeriesAnimations);
}

// Chart2 must exist and the line must already be attached to its axes, or the marks get no axes.
QScatterSeries *ActivityCharts::dayMarks(QLineSeries *line)
{
    QChart *chart = Chart2->chart();
    auto *marks = new QScatterSeries;
    marks->setObjectName(line->objectName() + QStringLiteral("Marks"));
    marks->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    marks->setMarkerSize(DayMarkerSize);
    marks->setColor(line->color());
    marks->setBorderColor(line->color());
    chart->addSeries(marks);
    for (QAbstractAxis *axis : line->attachedAxes())
        marks->attachAxis(axis);
    // The marks' legend entry is hidden so the legend lists each line once.
    for (QLegendMarker *marker : chart->legend()->markers(marks))
        marker->setVisible(false);
    // The connection's context is marks, so it ends when they are deleted.
    connect(line, &QLineSeries::visibleChanged, marks,
            [line, marks] { marks->setVisible(line->isVisible()); });
    return marks;
}

void ActivityCharts::PlotReadings(const ActivityTallies &t)
{
    // New tallies are shown whole; a reset gesture afterwards goes back to
    // them, not to the ranges of the tallies before.
    for (QChartView *v : {Chart4, Chart2})
        v->chart()->zoomReset();
    plotDayOfWeek(t);
    plotHourOfDay(t);
    plotDayByDay(t);
    fillTopTen(domainBars, t.topDomains);
    fillTopTen(senderBars, t.topSenders);
}

void ActivityCharts::plotDayOfWeek(const ActivityTallies &t)
{
    const QList<QBarSet *> sets = weekBars->barSets();
    qint64 max = 0;
    // Every set is emptied first, so each call shows only the given tallies.
    for (QBarSet *set : sets)
        set->remove(0, set->count());
    for (const Tally &day : t.byDayOfWeek) {
        sets.at(0)->append(qreal(day.found));
        sets.at(1)->append(day.deletions);
        sets.at(2)->append(day.checks);
        // The largest value over all three sets gives the shared axis top, so no bar is cut off.
        max = std::max({max, day.found, qint64(day.deletions), qint64(day.checks)});
    }
    // Chart1's only vertical axis is the one from frequencyAxis, so first() finds it.
    setFrequencyRange(qobject_cast<QValueAxis *>(Chart1->chart()->axes(Qt::Vertical).first()), qreal(max));
}

void ActivityCharts::plotHourOfDay(const ActivityTallies &t)
{
    QList<QPointF> found, deleted, checks;
    qint64 max = 0;
    for (int s = 0; s < 48; ++s) {
        const Tally &slot = t.byHalfHour[s];
        // x is the slot index 0..47, which lines up with the 48 categories of the half-hour axis.
        found << QPointF(s, qreal(slot.found));
        deleted << QPointF(s, slot.deletions);
        checks << QPointF(s, slot.checks);
        max = std::max({max, slot.found, qint64(slot.deletions), qint64(slot.checks)});
    }
    se48found->replace(found);
    se48delete->replace(deleted);
    se48check->replace(checks);
    setFrequencyRange(qobject_cast<QValueAxis *>(Chart4->chart()->axes(Qt::Vertical).first()), qreal(max));
}

void ActivityCharts::plotDayByDay(const ActivityTallies &t)
{
    qint64 max = 0;
    QDate first, last;
    // Each call of points also widens first and last and raises max, so after the three calls they
    // cover all three lists.
    const auto points = [&](const QList<DayPoint> &days) {
        QList<QPointF> out;
        for (const DayPoint &p : days) {
            // x is milliseconds since the epoch at the date's local midnight.
            out << QPointF(qreal(p.date.startOfDay().toMSecsSinceEpoch()), qreal(p.value));
            max = qMax(max, p.value);
            if (!first.isValid() || p.date < first)
                first = p.date;
            if (!last.isValid() || p.date > last)
                last = p.date;
        }
        return out;
    };
    dayCheck->replace(points(t.checksPerDay));
    dayFound->replace(points(t.foundPerDay));
    dayDeleted->replace(points(t.deletedPerDay));
    for (const auto &[line, marks] : {std::pair{dayCheck, dayCheckMarks}, std::pair{dayFound, dayFoundMarks},
                                      std::pair{dayDeleted, dayDeletedMarks}})
        marks->replace(line->points());
    auto *dates = qobject_cast<QDateTimeAxis *>(Chart2->chart()->axes(Qt::Horizontal).first());
    // With no points at all, the axis shows one week starting today.
    if (!first.isValid())
        first = last = QDate::currentDate();
    // A tick a week, as far as the axis has room for; a longer range steps
    // in whole weeks more.
    const qint64 weeks = qMax<qint64>(1, (first.daysTo(last) + 6) / 7);
    // The end moves to a whole number of weeks after the first date. A 10-day span gives (10+6)/7
    // = 2 weeks, a 14-day range and 3 ticks. A 200-day span gives 29 weeks, 203 days and, after
    // the cap, 21 ticks. A single date gives 1 week.
    last = first.addDays(7 * weeks);
    dates->setRange(first.startOfDay(), last.startOfDay());
    dates->setTickCount(int(qMin<qint64>(weeks, 20)) + 1);
    setFrequencyRange(qobject_cast<QValueAxis *>(Chart2->chart()->axes(Qt::Vertical).first()), qreal(max));
}

void ActivityCharts::RecomputePie(const ActivityTallies &t)
{
    // The slices are rebuilt on each call, so labels never pile up their share texts.
    pie->clear();
    QPieSlice *normal = pie->append(QStringLiteral("Normal E-mail"), qreal(t.normalMail));
    QPieSlice *spam = pie->append(QStringLiteral("Spam Deleted"), qreal(t.spamDeleted));
    normal->setColor(Lime);
    spam->setColor(Qt::red);
    for (QPieSlice *slice : {normal, spam}) {
        // percentage() is a fraction from 0 to 1. When both counts are 0 the sum is 0 and both
        // slices read 0 %. Example: 3 normal and 1 spam read 75 % and 25 %.
        const qreal share = pie->sum() > 0 ? slice->percentage() * 100 : 0;
        slice->setLabel(slice->label() + QStringLiteral(" ") + QString::number(qRound(share)) +
                        QStringLiteral(" %"));
        slice->setLabelVisible(true);
    }
}
