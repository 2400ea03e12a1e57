/*
 * Drives the activity chart window, its date range dialog and its entry dialog over logs built in
 * memory from two kinds of entries: mail checks and spam deletions. Each log goes through
 * ActivityLogReader into records and then into a TfrmChart whose clock is stopped at Now, so
 * titles and ranges that end today come out the same on every run. The tests check the counts
 * behind each series and table, the count axes, the mouse gestures that zoom, pan and reset a
 * chart, sorting, printing to PDF, and the entry dialog's reading of a log file. Gesture tests
 * compare what a chart shows by the values at the plot's corners, within a two-hundredth of the
 * whole span.
 */
#include "activity/ActivityLogReader.h"
#include "core/RecordingMessages.h"
#include "gui/activity/ActivityCharts.h"
#include "gui/activity/ChartGesture.h"
#include "gui/activity/TfrmChart.h"
#include "gui/activity/TfrmChartMain.h"
#include "gui/activity/TfrmSelectDateRange.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QPieSeries>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScatterSeries>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>
#include <QWheelEvent>

// Lets ChartGesture::Action be a column of the QTest data rows below.
Q_DECLARE_METATYPE(ChartGesture::Action)

namespace {

// The chart's today: the end of every range that runs to now, hence the titles' 12/12/2026.
const QDateTime Now(QDate(2026, 12, 12), QTime(12, 0));

// One mail-check entry: count messages for mailbox on a fixed server at stamp; the default stamp
// falls on a Tuesday.
QByteArray check(int count, const char *mailbox, const char *stamp = "Tue 3/18/2003 9:05 PM")
{
    return QByteArray("MAIL CHECK ") + QByteArray::number(count) + " msg(s) for \"" + mailbox +
           "\" on server pop.example.org at " + stamp + "\r\n";
}

// One spam-deletion entry, always stamped Tuesday 3/18/2003 9:06 PM; the size text is what the
// deletions table shows in its Size column.
QByteArray deletion(const QByteArray &sender, const char *mailbox, const char *size = "2048")
{
    return "DELETE SPAM on Tue 3/18/2003 9:06 PM\r\n   Server:  pop.example.org Mailbox: " +
           QByteArray(mailbox) + "\r\n   Subject: Offer\r\n   Sender:  " + sender +
           " \r\n   Size:    " + size + "  Date: x\r\n";
}

// Reads the bytes as the window's reader would read a log file, passing the whole buffer's size as
// the length to read.
LogRecords read(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    LogRecords records;
    ActivityLogReader().read(buffer, bytes.size(), records);
    return records;
}

// One check of 5 for ann, one of 4 for bob the next day; deletions of
// twelve senders, sender k deleted k times (all but one of them ann's).
QByteArray sampleLog()
{
    QByteArray log = check(5, "ann") + check(4, "bob", "Wed 3/19/2003 10:40");
    // Sender k is deleted k times, so 1+2+...+12 = 78 deletions in all. Sender 1's single deletion
    // is bob's and the other 77 are ann's. Sender 3's three have size 900, the only sizes below
    // 10000.
    for (int k = 1; k <= 12; ++k)
        for (int n = 0; n < k; ++n)
            log += deletion("s" + QByteArray::number(k) + "@d" + QByteArray::number(k) + ".example",
                            k == 1 ? "bob" : "ann", k == 3 ? "900" : "10000");
    return log;
}

// A chart window with no parent whose clock always answers Now.
std::unique_ptr<TfrmChart> chartOf(const QByteArray &log)
{
    return std::make_unique<TfrmChart>(read(log), nullptr, [] { return Now; });
}

// The values at the plot's lower left and upper right corners: what part of
// the data a chart shows.
struct Shown
{
    QPointF low, high;
};
// Maps the plot area's corners back to values through the chart's first series, so x and y are in
// that series' units.
Shown shown(QChartView *view)
{
    QChart *c = view->chart();
    QAbstractSeries *series = c->series().first();
    const QRectF plot = c->plotArea();
    return {c->mapToValue(plot.bottomLeft(), series), c->mapToValue(plot.topRight(), series)};
}
// Equal within a pixel's worth of the whole chart's span.
bool sameShown(const Shown &a, const Shown &b, const Shown &whole)
{
    // A tolerance of 1/200 of each span: with a whole x span of 100, corners within 0.5 of each
    // other count as equal.
    const qreal dx = (whole.high.x() - whole.low.x()) / 200;
    const qreal dy = (whole.high.y() - whole.low.y()) / 200;
    return qAbs(a.low.x() - b.low.x()) <= dx && qAbs(a.high.x() - b.high.x()) <= dx &&
           qAbs(a.low.y() - b.low.y()) <= dy && qAbs(a.high.y() - b.high.y()) <= dy;
}
// Text for failure messages: x to one decimal place, y to two.
QByteArray describe(const Shown &s)
{
    return QByteArray::number(s.low.x(), 'f', 1) + "," + QByteArray::number(s.low.y(), 'f', 2) + " .. " +
           QByteArray::number(s.high.x(), 'f', 1) + "," + QByteArray::number(s.high.y(), 'f', 2);
}

// A macro rather than a function, so that QVERIFY2 returns from the test slot itself. It calls
// whatever compareShown is in scope; the gesture test defines it as a lambda that captures whole.
#define COMPARE_SHOWN(actual, expected)                                                                      \
    do {                                                                                                     \
        const QByteArray difference = compareShown(actual, expected);                                        \
        QVERIFY2(difference.isEmpty(), difference.constData());                                              \
    } while (false)

// The values of a bar set in order, e.g. a week's seven counts.
QList<qreal> values(QBarSet *set)
{
    QList<qreal> out;
    for (int i = 0; i < set->count(); ++i)
        out << set->at(i);
    return out;
}

} // namespace

// m_dir is one temporary folder shared by the whole run, holding the PDFs and the log file that
// the printing and entry-dialog tests write.
class TestChartWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    // Expected dates and numbers are written US style (3/19/2003), so the default locale is set
    // once before any test runs.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void everySeriesIsFilledFromTheLog()
    {
        auto chart = chartOf(sampleLog());
        ActivityCharts &c = chart->charts();
        QCOMPARE(chart->windowTitle(), QStringLiteral("Chart of Activity"));
        QCOMPARE(chart->PageControl1->count(), 8);
        // The window opens on the day-of-week page.
        QCOMPARE(chart->PageControl1->currentIndex(), int(TfrmChart::DayOfWeek));
        // With no range chosen, the title runs from 1/1/1998 to Now's date.
        QCOMPARE(chart->lblTitle->text(), QStringLiteral("All mailboxes from 1/1/1998 thru 12/12/2026"));
        // All mailboxes, then ann and bob.
        QCOMPARE(chart->cbMailbox->count(), 3);

        const QList<QBarSet *> week = c.weekBars->barSets();
        QCOMPARE(week.size(), 3);
        QCOMPARE(week.at(0)->label(), QStringLiteral("Number Found"));
        // Index 0 is Sunday: the 5 found in ann's Tuesday check land at 2, and the 4 in bob's
        // Wednesday check land at 3.
        QCOMPARE(values(week.at(0)), (QList<qreal>{0, 0, 5, 4, 0, 0, 0}));
        // All 78 deletions are stamped Tuesday.
        QCOMPARE(values(week.at(1)), (QList<qreal>{0, 0, 78, 0, 0, 0, 0}));
        // One check on each of the two days.
        QCOMPARE(values(week.at(2)), (QList<qreal>{0, 0, 1, 1, 0, 0, 0}));
        for (QLineSeries *s : {c.se48found, c.se48delete, c.se48check})
            QCOMPARE(s->count(), 48);
        QCOMPARE(c.se48found->at(21).y(), 4.0); // 10:40 is slot 21
        // One point per day: checks on two days, deletions on one.
        QCOMPARE(c.dayCheck->count(), 2);
        QCOMPARE(c.dayDeleted->count(), 1);

        QCOMPARE(c.pie->count(), 2);
        QCOMPARE(c.pie->slices().at(0)->value(), 0.0); // 9 found, 78 deleted: no negative slice
        QCOMPARE(c.pie->slices().at(1)->value(), 78.0);

        // Ten bars, the most frequent at the top (drawn last).
        QBarSet *senders = c.senderBars->barSets().first();
        QCOMPARE(senders->count(), 10);
        QCOMPARE(senders->at(9), 12.0);
        // Of twelve senders only the ten most deleted, s3 to s12, get bars: s3 with 3 at index 0,
        // s12 with 12 at index 9.
        QCOMPARE(senders->at(0), 3.0);
        auto *axis = qobject_cast<QBarCategoryAxis *>(c.senderBars->attachedAxes().first());
        QCOMPARE(axis->categories().last(), QStringLiteral("s12@d12.example"));
        QCOMPARE(c.domainBars->barSets().first()->count(), 10);

        // One row for each check and one for each deletion.
        QCOMPARE(chart->grHits->model()->rowCount(), 2);
        QCOMPARE(chart->grDel->model()->rowCount(), 78);
        QCOMPARE(chart->grDel->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Size"));
    }

    void emptyLogShowsZerosAndOneEmptyRow()
    {
        auto chart = chartOf({});
        ActivityCharts &c = chart->charts();
        // Even with no records, every set keeps seven days, all zero.
        for (QBarSet *set : c.weekBars->barSets())
            QCOMPARE(values(set), QList<qreal>(7, 0));
        for (QLineSeries *s : {c.se48found, c.se48delete, c.se48check}) {
            QCOMPARE(s->count(), 48);
            QCOMPARE(s->at(47).y(), 0.0);
        }
        QCOMPARE(c.dayCheck->count() + c.dayFound->count() + c.dayDeleted->count(), 0);
        QCOMPARE(c.senderBars->barSets().first()->count(), 0);
        QCOMPARE(c.pie->slices().at(0)->value() + c.pie->slices().at(1)->value(), 0.0);
        // The tables show one empty row rather than none.
        QCOMPARE(chart->grHits->model()->rowCount(), 1);
        QCOMPARE(chart->grHits->model()->index(0, 0).data().toString(), QString());
        QCOMPARE(chart->grDel->model()->rowCount(), 1);
    }

    void redrawRestrictsToTheMailboxAndNamesIt()
    {
        auto chart = chartOf(sampleLog());
        // Index 2 is bob, after All mailboxes and ann.
        chart->cbMailbox->setCurrentIndex(2);
        QTest::mouseClick(chart->btPlot, Qt::LeftButton);
        QCOMPARE(chart->lblTitle->text(), QStringLiteral("bob from 1/1/1998 thru 12/12/2026"));
        QCOMPARE(chart->grHits->model()->rowCount(), 1);
        QCOMPARE(chart->grDel->model()->rowCount(), 1);
        // bob alone: 4 found less 1 deleted leaves 3 in the first slice.
        QCOMPARE(chart->charts().pie->slices().at(0)->value(), 3.0);
        QCOMPARE(chart->charts().senderBars->barSets().first()->count(), 1);
    }

    void dateRangeRestrictsEverything()
    {
        auto chart = chartOf(sampleLog());
        TfrmSelectDateRange *range = chart->dateRangeDialog();
        range->rbMonths->setChecked(true);
        range->edMonths->setValue(1);
        // One month back from 3/31/2026 gives 2/28/2026, the last day of the shorter month.
        range->computeStartEnd(QDate(2026, 3, 31));
        QCOMPARE(range->start(), QDateTime(QDate(2026, 2, 28), QTime(0, 0)));
        QCOMPARE(range->end(), QDateTime(QDate(2026, 3, 31), QTime(0, 0)));
        range->rbDays->setChecked(true);
        range->edDays->setValue(10);
        range->computeStartEnd(QDate(2026, 3, 31));
        // Ten days back from 3/31 gives 3/21.
        QCOMPARE(range->start().date(), QDate(2026, 3, 21));

        range->rbBetween->setChecked(true);
        range->dtStart->setDate(QDate(2003, 3, 19));
        range->dtEnd->setDate(QDate(2003, 3, 19));
        range->computeStartEnd();
        // Only bob's check on 3/19 falls in that one-day range; column 3 holds the mailbox.
        chart->setRange(range->start(), range->end());
        QCOMPARE(chart->grHits->model()->rowCount(), 1);
        QCOMPARE(chart->grHits->model()->index(0, 3).data().toString(), QStringLiteral("bob"));
        QCOMPARE(chart->lblTitle->text(), QStringLiteral("All mailboxes from 3/19/2003 thru 3/19/2003"));
    }

    void aStartAfterTheEndIsRefusedWithItsReason()
    {
        auto chart = chartOf(sampleLog());
        TfrmSelectDateRange *range = chart->dateRangeDialog();
        range->setRange(QDateTime(QDate(2003, 3, 1), QTime(0, 0)),
                        QDateTime(QDate(2003, 3, 19), QTime(0, 0)));
        range->show();
        QVERIFY(range->btOK->isEnabled());
        QVERIFY(!range->lblRangeError->isVisible());

        // A start one day after the end: OK is disabled and the reason is shown.
        range->dtStart->setDate(QDate(2003, 3, 20));
        QVERIFY(!range->btOK->isEnabled());
        QVERIFY(range->lblRangeError->isVisible());
        QCOMPARE(
            range->lblRangeError->text(),
            QStringLiteral("The start date (3/20/2003) is after the end date (3/19/2003). Choose a start "
                           "date on or before the end date."));
        // Enter does not take the range, and neither date is changed.
        QTest::keyClick(range, Qt::Key_Return);
        QVERIFY(range->isVisible());
        QCOMPARE(range->dtStart->date(), QDate(2003, 3, 20));
        QCOMPARE(range->dtEnd->date(), QDate(2003, 3, 19));
        // The other choices do not use the dates.
        range->rbDays->click();
        QVERIFY(range->btOK->isEnabled());
        QVERIFY(!range->lblRangeError->isVisible());
        range->rbBetween->click();
        QVERIFY(!range->btOK->isEnabled());

        // Equal dates are allowed, so a start on the end date is accepted.
        range->dtEnd->setDate(QDate(2003, 3, 20));
        QVERIFY(range->btOK->isEnabled());
        QVERIFY(!range->lblRangeError->isVisible());
        range->btOK->click();
        QCOMPARE(range->result(), int(QDialog::Accepted));
        QCOMPARE(range->start(), QDateTime(QDate(2003, 3, 20), QTime(0, 0)));
        QCOMPARE(range->end(), QDateTime(QDate(2003, 3, 20), QTime(0, 0)));
    }

    void everyTabAndColumnShowsAtTheFirstSize()
    {
        auto chart = chartOf(sampleLog());
        chart->show();
        QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
        QTabBar *tabs = chart->PageControl1->tabBar();
        // The tab bar needs no more width than it has, so no tab is scrolled out of sight.
        QVERIFY2(tabs->sizeHint().width() <= tabs->width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(tabs->sizeHint().width()).arg(tabs->width())));
        for (QTableView *table : {chart->grHits, chart->grDel}) {
            chart->PageControl1->setCurrentWidget(table);
            QTRY_VERIFY(table->isVisible());
            const QHeaderView *header = table->horizontalHeader();
            const auto *view = static_cast<const QAbstractItemView *>(table);
            int total = 0;
            for (int c = 0; c < header->count(); ++c) {
                total += header->sectionSize(c);
                // Each column is at least as wide as its contents ask for.
                QVERIFY2(header->sectionSize(c) >= view->sizeHintForColumn(c),
                         qPrintable(table->objectName() + QStringLiteral(" column %1").arg(c)));
            }
            // The columns take the whole width: none is cut while room is empty.
            QCOMPARE(total, table->viewport()->width());
        }
    }

    void countAxesStepInWholeNumbers_data()
    {
        QTest::addColumn<qreal>("max");
        QTest::addColumn<qint64>("top");
        QTest::addColumn<qint64>("step");
        // The rows bear out a step of 1, 2 or 5 times a power of ten, the smallest that reaches
        // max in at most ten steps, and a top at the next whole step. For 101, steps of 10 would
        // take eleven, so steps of 20 are used and the top is 120. With nothing counted the top is
        // still 1.
        QTest::newRow("nothing counted") << 0.0 << qint64(1) << qint64(1);
        QTest::newRow("one") << 1.0 << qint64(1) << qint64(1);
        QTest::newRow("one and room for its label") << 1.1 << qint64(2) << qint64(1);
        QTest::newRow("ten steps of one") << 10.0 << qint64(10) << qint64(1);
        QTest::newRow("eleven: steps of two") << 11.0 << qint64(12) << qint64(2);
        QTest::newRow("seventy-eight") << 78.0 << qint64(80) << qint64(10);
        QTest::newRow("just past a hundred") << 101.0 << qint64(120) << qint64(20);
        QTest::newRow("thousands") << 4567.0 << qint64(5000) << qint64(500);
    }
    void countAxesStepInWholeNumbers()
    {
        QFETCH(qreal, max);
        QFETCH(qint64, top);
        QFETCH(qint64, step);
        const FrequencyScale scale = FrequencyScale::upTo(max);
        QCOMPARE(scale.top, top);
        QCOMPARE(scale.step, step);
    }

    void aSingleCountGivesWholeTicks()
    {
        // One check of 1 and one deletion: every count axis starts at 0 and steps by 1.
        auto chart = chartOf(check(1, "ann") + deletion("a@b.example", "ann"));
        ActivityCharts &c = chart->charts();
        const auto valueAxis = [](QAbstractSeries *series) {
            for (QAbstractAxis *axis : series->attachedAxes())
                if (auto *values = qobject_cast<QValueAxis *>(axis))
                    return values;
            return static_cast<QValueAxis *>(nullptr);
        };
        for (QAbstractSeries *series :
             QList<QAbstractSeries *>{c.weekBars, c.se48check, c.dayCheck, c.senderBars}) {
            QValueAxis *axis = valueAxis(series);
            QVERIFY(axis);
            QCOMPARE(axis->tickType(), QValueAxis::TicksDynamic);
            QCOMPARE(axis->tickAnchor(), 0.0);
            QCOMPARE(axis->tickInterval(), 1.0);
            QCOMPARE(axis->min(), 0.0);
        }
        // The day chart's top is exactly the single check's count of 1.
        QCOMPARE(valueAxis(c.dayCheck)->max(), 1.0);
        QCOMPARE(valueAxis(c.senderBars)->max(), 2.0); // room for the bar's count
    }

    void everyDayHasAVisibleMark()
    {
        auto chart = chartOf(check(5, "ann") + check(4, "bob", "Fri 3/21/2003 10:40") +
                             deletion("a@b.example", "ann"));
        ActivityCharts &c = chart->charts();
        QCOMPARE(c.dayCheckMarks->points(), c.dayCheck->points());
        QCOMPARE(c.dayCheckMarks->count(), 2);
        QCOMPARE(c.dayDeletedMarks->count(), 1); // a day alone, with no line to it
        QCOMPARE(c.dayFoundMarks->count(), 2);
        for (QScatterSeries *marks : {c.dayCheckMarks, c.dayDeletedMarks, c.dayFoundMarks}) {
            // Marks at least 6 pixels wide, so that a day with no line to a neighbor still shows.
            QVERIFY(marks->markerSize() >= 6);
            QCOMPARE(marks->markerShape(), QScatterSeries::MarkerShapeCircle);
        }
        QCOMPARE(c.dayDeletedMarks->color(), c.dayDeleted->color());
        // The marks go with their line's check box; the legend names the line only.
        chart->cbDel->setChecked(false);
        QVERIFY(!c.dayDeletedMarks->isVisible());
        chart->cbDel->setChecked(true);
        QVERIFY(c.dayDeletedMarks->isVisible());
        QCOMPARE(c.Chart2->chart()->legend()->markers(c.dayDeletedMarks).constFirst()->isVisible(), false);
    }

    void dragDirectionsDecideTheGesture_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QPointF>("to"); // from (100, 100)
        QTest::addColumn<ChartGesture::Action>("action");
        using A = ChartGesture::Action;
        QTest::newRow("left, upper left to lower right") << Qt::LeftButton << QPointF(160, 140) << A::Zoom;
        QTest::newRow("left, lower right to upper left") << Qt::LeftButton << QPointF(40, 60) << A::Reset;
        // The rows show that a reset needs only the direction, here 6 left and 1 up, while a zoom
        // is refused when one side is only 3 pixels.
        QTest::newRow("left, a short way up and left") << Qt::LeftButton << QPointF(94, 99) << A::Reset;
        QTest::newRow("left, down and to the left") << Qt::LeftButton << QPointF(40, 160) << A::None;
        QTest::newRow("left, up and to the right") << Qt::LeftButton << QPointF(160, 40) << A::None;
        QTest::newRow("left, a rectangle too flat to zoom") << Qt::LeftButton << QPointF(160, 103) << A::None;
        QTest::newRow("left, a click that moved") << Qt::LeftButton << QPointF(103, 97) << A::None;
        // Right drags pan in any direction; a move of 1 by 2 still counts as a click.
        QTest::newRow("right, any way") << Qt::RightButton << QPointF(40, 130) << A::Pan;
        QTest::newRow("right, a click") << Qt::RightButton << QPointF(101, 102) << A::None;
        QTest::newRow("middle") << Qt::MiddleButton << QPointF(160, 140) << A::None;
    }
    void dragDirectionsDecideTheGesture()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(QPointF, to);
        QFETCH(ChartGesture::Action, action);
        QCOMPARE(ChartGesture::forDrag(button, QPointF(100, 100), to), action);
    }

    void theMouseZoomsResetsAndMovesTheGraph_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("view");
        QTest::newRow("Hour of day") << int(TfrmChart::HourOfDay) << "Chart4";
        QTest::newRow("Day by day") << int(TfrmChart::DayByDay) << "Chart2";
    }
    void theMouseZoomsResetsAndMovesTheGraph()
    {
        QFETCH(int, page);
        QFETCH(QString, view);
        auto chart = chartOf(sampleLog());
        chart->show();
        chart->PageControl1->setCurrentIndex(page);
        auto *v = chart->findChild<QChartView *>(view);
        QVERIFY(v);
        // Waits for the page to be laid out with a plot wide enough that the drags below span many
        // pixels.
        QTRY_VERIFY(v->isVisible() && v->chart()->plotArea().width() > 200);
        const QRectF plot = v->chart()->plotArea();
        // Plot fractions to pixels: at(0.25, 0.75) is a quarter in from the left and three
        // quarters down.
        const auto at = [&plot](qreal fx, qreal fy) {
            return QPoint(qRound(plot.left() + fx * plot.width()), qRound(plot.top() + fy * plot.height()));
        };
        const auto valueAt = [v](const QPoint &p) {
            return v->chart()->mapToValue(p, v->chart()->series().first());
        };
        QWidget *area = v->viewport();
        const auto drag = [area](Qt::MouseButton button, const QPoint &from, const QPoint &to) {
            QTest::mousePress(area, button, {}, from);
            QTest::mouseMove(area, (from + to) / 2);
            QTest::mouseMove(area, to);
            QTest::mouseRelease(area, button, {}, to);
        };
        const auto wheel = [area](const QPoint &at, int delta) {
            QWheelEvent event(at, area->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(area, &event);
        };
        // The unzoomed view, which every reset below must return to.
        const Shown whole = shown(v);
        // Named compareShown so that COMPARE_SHOWN finds it here, with whole captured for the
        // tolerance.
        const auto compareShown = [&whole](const Shown &actual, const Shown &expected) {
            return sameShown(actual, expected, whole) ? QByteArray()
                                                      : describe(actual) + " is not " + describe(expected);
        };

        // A click, and a left drag down to the left, change nothing.
        drag(Qt::LeftButton, at(0.5, 0.5), at(0.5, 0.5) + QPoint(2, 2));
        COMPARE_SHOWN(shown(v), whole);
        drag(Qt::LeftButton, at(0.6, 0.2), at(0.3, 0.7));
        COMPARE_SHOWN(shown(v), whole);

        // Upper left to lower right: the rectangle fills the plot.
        const Shown picked{valueAt(at(0.25, 0.75)), valueAt(at(0.75, 0.25))};
        drag(Qt::LeftButton, at(0.25, 0.25), at(0.75, 0.75));
        const Shown zoomed = shown(v);
        COMPARE_SHOWN(zoomed, picked);

        // A right drag to the right and down moves the graph with the
        // pointer: earlier and higher values come into view, the span stays.
        drag(Qt::RightButton, at(0.5, 0.5), at(0.5, 0.5) + QPoint(40, 30));
        const Shown moved = shown(v);
        QVERIFY2(moved.low.x() < zoomed.low.x() && moved.low.y() > zoomed.low.y(),
                 describe(moved).constData());
        // Panning keeps the x span the same, within 1/200 of the whole span.
        QVERIFY(qAbs((moved.high.x() - moved.low.x()) - (zoomed.high.x() - zoomed.low.x())) <
                (whole.high.x() - whole.low.x()) / 200);

        // Lower right to upper left: the whole chart again.
        drag(Qt::LeftButton, at(0.75, 0.75), at(0.25, 0.25));
        COMPARE_SHOWN(shown(v), whole);

        // The wheel zooms in away from the user, out towards the user,
        // keeping the value under the pointer in place.
        const QPoint pointer = at(0.3, 0.6);
        const QPointF under = valueAt(pointer);
        wheel(pointer, 120);
        const Shown in = shown(v);
        // One notch in narrows the x span to under 85% of the whole.
        QVERIFY((in.high.x() - in.low.x()) < (whole.high.x() - whole.low.x()) * 0.85);
        QVERIFY(qAbs(valueAt(pointer).x() - under.x()) < (whole.high.x() - whole.low.x()) / 100);
        wheel(pointer, -120);
        COMPARE_SHOWN(shown(v), whole);
        // However far it is zoomed, the count axis shows whole ticks, a
        // few of them.
        auto *counts = qobject_cast<QValueAxis *>(v->chart()->axes(Qt::Vertical).constFirst());
        // Twelve notches in: the tick interval stays a whole number and the axis keeps 1 to 10
        // ticks.
        for (int notch = 0; notch < 12; ++notch) {
            wheel(pointer, 120);
            const qreal ticks = (counts->max() - counts->min()) / counts->tickInterval();
            QCOMPARE(counts->tickInterval(), qreal(qRound(counts->tickInterval())));
            QVERIFY2(ticks >= 1 && ticks <= 10, qPrintable(QStringLiteral("%1 to %2 by %3")
                                                               .arg(counts->min())
                                                               .arg(counts->max())
                                                               .arg(counts->tickInterval())));
        }
        drag(Qt::LeftButton, at(0.75, 0.75), at(0.25, 0.25));
        COMPARE_SHOWN(shown(v), whole);

        // A redraw shows the new tallies whole, and a reset stays there.
        drag(Qt::LeftButton, at(0.25, 0.25), at(0.75, 0.75));
        // A redraw while zoomed brings back the whole view.
        QTest::mouseClick(chart->btPlot, Qt::LeftButton);
        COMPARE_SHOWN(shown(v), whole);
        // A reset right after a redraw leaves the whole view unchanged.
        drag(Qt::LeftButton, at(0.75, 0.75), at(0.25, 0.25));
        COMPARE_SHOWN(shown(v), whole);
    }

    void sizeSortsAsANumber()
    {
        auto chart = chartOf(sampleLog());
        // Column 4 is Size. Sizes sort as numbers, so 900 comes before 10000, which it would not
        // do if sorted as text.
        chart->grDel->sortByColumn(4, Qt::AscendingOrder);
        QCOMPARE(chart->grDel->model()->index(0, 4).data().toString(), QStringLiteral("900"));
        QCOMPARE(chart->grDel->model()->index(0, 4).data(Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignRight | Qt::AlignVCenter));
    }

    void tablesAndChartsPrintToPdf_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("Email traffic") << int(TfrmChart::EmailTraffic);
        QTest::newRow("Spam Deleted") << int(TfrmChart::SpamDeleted);
        QTest::newRow("Day of week") << int(TfrmChart::DayOfWeek);
    }

    void tablesAndChartsPrintToPdf()
    {
        QFETCH(int, page);
        auto chart = chartOf(sampleLog());
        chart->resize(800, 600);
        chart->PageControl1->setCurrentIndex(page);
        const QString pdf = m_dir.filePath(QStringLiteral("page%1.pdf").arg(page));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // At least one page must be printed, and the file must pass 1000 bytes.
        QVERIFY(chart->printCurrentPage(printer) >= 1);
        QVERIFY(QFileInfo(pdf).size() > 1000);
    }

    void entryDialogReadsTheLogAndShowsTheChart()
    {
        const QString path = m_dir.filePath(QStringLiteral("log.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(sampleLog());
        f.close();
        RecordingMessages messages;
        TfrmChartMain dialog(path, messages);
        QCOMPARE(dialog.Edit1->text(), path);
        int shown = 0;
        // The chart is handed to this callback instead of being shown, while the dialog still
        // reports itself busy.
        dialog.setShowChart([&](TfrmChart &chart) {
            ++shown;
            QVERIFY(TfrmChartMain::isBusy());
            QCOMPARE(chart.grDel->model()->rowCount(), 78);
        });
        dialog.show();
        dialog.btOKClick();
        // QTRY because the callback may run only later from the event loop; busy must be cleared
        // once it has run.
        QTRY_COMPARE(shown, 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!TfrmChartMain::isBusy());
        QVERIFY(messages.texts().isEmpty());
    }

    void entryDialogReportsAMissingLog()
    {
        RecordingMessages messages;
        TfrmChartMain dialog(m_dir.filePath(QStringLiteral("none.txt")), messages);
        int shown = 0;
        dialog.setShowChart([&](TfrmChart &) { ++shown; });
        dialog.show();
        dialog.btOKClick();
        // A missing log closes the dialog with one message and no chart.
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(shown, 0);
        QCOMPARE(
            messages.texts(),
            QStringList{"The activity log file does not exist!  Either you have cleared/deleted the activity "
                        "log or you have not yet begun to use Vexilo."});
        QVERIFY(!TfrmChartMain::isBusy());
    }
};

QTEST_MAIN(TestChartWindow)
#include "tst_chart_window.moc"
