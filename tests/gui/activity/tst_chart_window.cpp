#include "activity/ActivityLogReader.h"
#include "core/RecordingMessages.h"
#include "gui/activity/ActivityCharts.h"
#include "gui/activity/TfrmChart.h"
#include "gui/activity/TfrmChartMain.h"
#include "gui/activity/TfrmSelectDateRange.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPieSeries>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QDateTime Now(QDate(2026, 12, 12), QTime(12, 0));

QByteArray check(int count, const char *mailbox, const char *stamp = "Tue 3/18/2003 9:05 PM")
{
    return QByteArray("MAIL CHECK ") + QByteArray::number(count) + " msg(s) for \"" + mailbox +
           "\" on server pop.example.org at " + stamp + "\r\n";
}

QByteArray deletion(const QByteArray &sender, const char *mailbox, const char *size = "2048")
{
    return "DELETE SPAM on Tue 3/18/2003 9:06 PM\r\n   Server:  pop.example.org Mailbox: " +
           QByteArray(mailbox) + "\r\n   Subject: Offer\r\n   Sender:  " + sender +
           " \r\n   Size:    " + size + "  Date: x\r\n";
}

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
    for (int k = 1; k <= 12; ++k)
        for (int n = 0; n < k; ++n)
            log += deletion("s" + QByteArray::number(k) + "@d" + QByteArray::number(k) + ".example",
                            k == 1 ? "bob" : "ann", k == 3 ? "900" : "10000");
    return log;
}

std::unique_ptr<TfrmChart> chartOf(const QByteArray &log)
{
    return std::make_unique<TfrmChart>(read(log), nullptr, [] { return Now; });
}

QList<qreal> values(QBarSet *set)
{
    QList<qreal> out;
    for (int i = 0; i < set->count(); ++i)
        out << set->at(i);
    return out;
}

} // namespace

class TestChartWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void everySeriesIsFilledFromTheLog()
    {
        auto chart = chartOf(sampleLog());
        ActivityCharts &c = chart->charts();
        QCOMPARE(chart->windowTitle(), QStringLiteral("Chart of Activity"));
        QCOMPARE(chart->PageControl1->count(), 8);
        QCOMPARE(chart->PageControl1->currentIndex(), int(TfrmChart::DayOfWeek));
        QCOMPARE(chart->lblTitle->text(), QStringLiteral("All mailboxes from 1/1/1998 thru 12/12/2026"));
        QCOMPARE(chart->cbMailbox->count(), 3);

        const QList<QBarSet *> week = c.weekBars->barSets();
        QCOMPARE(week.size(), 3);
        QCOMPARE(week.at(0)->label(), QStringLiteral("Number Found"));
        QCOMPARE(values(week.at(0)), (QList<qreal>{0, 0, 5, 4, 0, 0, 0}));
        QCOMPARE(values(week.at(1)), (QList<qreal>{0, 0, 78, 0, 0, 0, 0}));
        QCOMPARE(values(week.at(2)), (QList<qreal>{0, 0, 1, 1, 0, 0, 0}));
        for (QLineSeries *s : {c.se48found, c.se48delete, c.se48check})
            QCOMPARE(s->count(), 48);
        QCOMPARE(c.se48found->at(21).y(), 4.0); // 10:40 is slot 21
        QCOMPARE(c.dayCheck->count(), 2);
        QCOMPARE(c.dayDeleted->count(), 1);

        QCOMPARE(c.pie->count(), 2);
        QCOMPARE(c.pie->slices().at(0)->value(), 0.0); // 9 found, 78 deleted: no negative slice
        QCOMPARE(c.pie->slices().at(1)->value(), 78.0);

        // Ten bars, the most frequent at the top (drawn last).
        QBarSet *senders = c.senderBars->barSets().first();
        QCOMPARE(senders->count(), 10);
        QCOMPARE(senders->at(9), 12.0);
        QCOMPARE(senders->at(0), 3.0);
        auto *axis = qobject_cast<QBarCategoryAxis *>(c.senderBars->attachedAxes().first());
        QCOMPARE(axis->categories().last(), QStringLiteral("s12@d12.example"));
        QCOMPARE(c.domainBars->barSets().first()->count(), 10);

        QCOMPARE(chart->grHits->model()->rowCount(), 2);
        QCOMPARE(chart->grDel->model()->rowCount(), 78);
        QCOMPARE(chart->grDel->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Size"));
        QCOMPARE(chart->grHits->columnWidth(2), 211);
    }

    void emptyLogShowsZerosAndOneEmptyRow()
    {
        auto chart = chartOf({});
        ActivityCharts &c = chart->charts();
        for (QBarSet *set : c.weekBars->barSets())
            QCOMPARE(values(set), QList<qreal>(7, 0));
        for (QLineSeries *s : {c.se48found, c.se48delete, c.se48check}) {
            QCOMPARE(s->count(), 48);
            QCOMPARE(s->at(47).y(), 0.0);
        }
        QCOMPARE(c.dayCheck->count() + c.dayFound->count() + c.dayDeleted->count(), 0);
        QCOMPARE(c.senderBars->barSets().first()->count(), 0);
        QCOMPARE(c.pie->slices().at(0)->value() + c.pie->slices().at(1)->value(), 0.0);
        QCOMPARE(chart->grHits->model()->rowCount(), 1);
        QCOMPARE(chart->grHits->model()->index(0, 0).data().toString(), QString());
        QCOMPARE(chart->grDel->model()->rowCount(), 1);
    }

    void redrawRestrictsToTheMailboxAndNamesIt()
    {
        auto chart = chartOf(sampleLog());
        chart->cbMailbox->setCurrentIndex(2);
        QTest::mouseClick(chart->btPlot, Qt::LeftButton);
        QCOMPARE(chart->lblTitle->text(), QStringLiteral("bob from 1/1/1998 thru 12/12/2026"));
        QCOMPARE(chart->grHits->model()->rowCount(), 1);
        QCOMPARE(chart->grDel->model()->rowCount(), 1);
        QCOMPARE(chart->charts().pie->slices().at(0)->value(), 3.0);
        QCOMPARE(chart->charts().senderBars->barSets().first()->count(), 1);
    }

    void dateRangeRestrictsEverything()
    {
        auto chart = chartOf(sampleLog());
        TfrmSelectDateRange *range = chart->dateRangeDialog();
        range->rbMonths->setChecked(true);
        range->edMonths->setValue(1);
        range->computeStartEnd(QDate(2026, 3, 31));
        QCOMPARE(range->start(), QDateTime(QDate(2026, 2, 28), QTime(0, 0)));
        QCOMPARE(range->end(), QDateTime(QDate(2026, 3, 31), QTime(0, 0)));
        range->rbDays->setChecked(true);
        range->edDays->setValue(10);
        range->computeStartEnd(QDate(2026, 3, 31));
        QCOMPARE(range->start().date(), QDate(2026, 3, 21));

        range->rbBetween->setChecked(true);
        range->dtStart->setDate(QDate(2003, 3, 19));
        range->dtEnd->setDate(QDate(2003, 3, 1));
        range->computeStartEnd();
        QCOMPARE(range->end().date(), QDate(2003, 3, 19)); // a later start moves the end on
        chart->setRange(range->start(), range->end());
        QCOMPARE(chart->grHits->model()->rowCount(), 1);
        QCOMPARE(chart->grHits->model()->index(0, 3).data().toString(), QStringLiteral("bob"));
        QCOMPARE(chart->lblTitle->text(), QStringLiteral("All mailboxes from 3/19/2003 thru 3/19/2003"));
    }

    void sizeSortsAsANumber()
    {
        auto chart = chartOf(sampleLog());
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
        dialog.setShowChart([&](TfrmChart &chart) {
            ++shown;
            QVERIFY(TfrmChartMain::isBusy());
            QCOMPARE(chart.grDel->model()->rowCount(), 78);
        });
        dialog.show();
        dialog.btOKClick();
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
