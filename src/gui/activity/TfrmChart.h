#pragma once

#include "activity/ActivityStats.h"
#include "activity/LogRecords.h"

#include <QDialog>

#include <functional>

class ActivityCharts;
class ActivityTableModel;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPrinter;
class QPushButton;
class QTabWidget;
class QTableView;
class TfrmSelectDateRange;

// "Chart of Activity": six charts and two tables over the records read from
// the activity log, for one mailbox or all and a date range.
class TfrmChart : public QDialog
{
    Q_OBJECT
public:
    enum Page {
        DayOfWeek,
        HourOfDay,
        DayByDay,
        PercentDeleted,
        TopDomains,
        TopSpammers,
        EmailTraffic,
        SpamDeleted
    };

    explicit TfrmChart(LogRecords records, QWidget *parent = nullptr,
                       std::function<QDateTime()> clock = &QDateTime::currentDateTime);
    ~TfrmChart() override;

    const StatsFilter &filter() const { return m_filter; }
    const ActivityTallies &tallies() const { return m_tallies; }
    ActivityCharts &charts() { return *m_charts; }
    TfrmSelectDateRange *dateRangeDialog() const { return m_dateRange; }

    // Takes a new range and draws everything again.
    void setRange(const QDateTime &start, const QDateTime &end);
    // Prints the page shown: a table as a list, a chart as a picture.
    // Returns the number of pages printed.
    int printCurrentPage(QPrinter &printer);

    QLabel *lblTitle;
    QTabWidget *PageControl1;
    QComboBox *cbMailbox;
    QPushButton *btPlot;
    QPushButton *btDateRange;
    QPushButton *btHint;
    QPushButton *btPrint;
    QPushButton *btClose;
    QCheckBox *cbFoundHour, *cbDelHour, *cbCheckHour;
    QCheckBox *cbFound, *cbDel, *cbCheck;
    QTableView *grHits;
    QTableView *grDel;
    QFrame *pnlHints;

public Q_SLOTS:
    void btPlotClick();
    void btDateRangeClick();
    void btPrintClick();
    void btHintClick();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *chartPage(QWidget *chart, const QList<QCheckBox *> &boxes);
    QWidget *makeHints();
    QWidget *makeBottomPanel();

    LogRecords m_records;
    std::function<QDateTime()> m_clock;
    StatsFilter m_filter;
    ActivityTallies m_tallies;
    ActivityCharts *m_charts;
    ActivityTableModel *m_hits;
    ActivityTableModel *m_deletions;
    TfrmSelectDateRange *m_dateRange;
};
