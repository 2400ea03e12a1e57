#pragma once

#include <QObject>

struct ActivityTallies;
class QChart;
class QChartView;
class QLineSeries;
class QScatterSeries;
class QPieSeries;
class QBarSeries;
class QHorizontalBarSeries;
class QWidget;

// The count axis of a chart: from 0 to a top that holds the largest count,
// in whole steps of 1, 2 or 5 times a power of ten, at most ten of them.
struct FrequencyScale
{
    qint64 top = 1;
    qint64 step = 1;

    static FrequencyScale upTo(qreal max);
};

// The six charts of the statistics window and how each is filled from the
// tallies: by day of week, by half hour, day by day, the share of deleted
// mail and the two top-ten bars. The views have no parent until the window
// puts them on its pages.
class ActivityCharts : public QObject
{
    Q_OBJECT
public:
    explicit ActivityCharts(QObject *parent = nullptr);

    // The diameter in pixels of a day's mark on the day-by-day chart.
    static constexpr qreal DayMarkerSize = 8;

    QChartView *Chart1; // Day of week
    QChartView *Chart4; // Hour of day
    QChartView *Chart2; // Day by day
    QChartView *Chart3; // % Deleted
    QChartView *Chart5; // Top 10 Spam Domains
    QChartView *Chart6; // Top 10 Spammers

    QLineSeries *se48found;
    QLineSeries *se48delete;
    QLineSeries *se48check;
    QLineSeries *dayFound;
    QLineSeries *dayDeleted;
    QLineSeries *dayCheck;
    // The round marks of the days on the day-by-day lines.
    QScatterSeries *dayFoundMarks;
    QScatterSeries *dayDeletedMarks;
    QScatterSeries *dayCheckMarks;
    QBarSeries *weekBars;
    QPieSeries *pie;
    QHorizontalBarSeries *domainBars;
    QHorizontalBarSeries *senderBars;

    // Every series but the pie.
    void PlotReadings(const ActivityTallies &tallies);
    void RecomputePie(const ActivityTallies &tallies);

private:
    QScatterSeries *dayMarks(QLineSeries *line);
    void plotDayOfWeek(const ActivityTallies &tallies);
    void plotHourOfDay(const ActivityTallies &tallies);
    void plotDayByDay(const ActivityTallies &tallies);
};
