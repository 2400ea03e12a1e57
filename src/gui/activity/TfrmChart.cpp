/*
 * Builds the activity dialog: eight tabs of charts and tables over one set of log records, with a
 * bottom row that picks the mailbox and date range and offers hints and printing. Every redraw
 * goes through btPlotClick, which turns the records, the filter and the clock's time into tallies.
 * It hands those tallies to both table models and to ActivityCharts; the constructor, setRange and
 * the Redraw button all reach it. The filter's end starts at the clock's time, and the range
 * dialog replaces both start and end. Printing follows the shown tab: a table goes to GridPrinter
 * cell by cell, and a chart is rendered as one picture.
 */
#include "TfrmChart.h"

#include "ActivityCharts.h"
#include "ActivityTableModel.h"
#include "TfrmSelectDateRange.h"
#include "core/DateText.h"
#include "gui/rules/GridPrinter.h"

#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Ties a check box to one series, so toggling it shows or hides that series at once with no
// redraw; the object name lets findChild reach it.
QCheckBox *seriesBox(const char *name, const QString &text, QLineSeries *series)
{
    auto *box = new QCheckBox(text);
    box->setObjectName(QLatin1String(name));
    box->setChecked(true);
    QObject::connect(box, &QCheckBox::toggled, series, &QLineSeries::setVisible);
    return box;
}

// Makes a named push button with a tool tip; an empty hint leaves the button with no tool tip to
// show.
QPushButton *button(const char *name, const QString &text, const QString &hint)
{
    auto *b = new QPushButton(text);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    return b;
}

// The cursor shows the wait while the tallies are drawn again.
struct WaitCursor
{
    // The override cursor is pushed here and popped in the destructor, so every way out of the
    // scope that holds a WaitCursor puts the cursor back.
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

// The clock gives the filter's first end here and the time handed to each tally computation in
// btPlotClick.
TfrmChart::TfrmChart(LogRecords records, QWidget *parent, std::function<QDateTime()> clock)
    : QDialog(parent), m_records(std::move(records)), m_clock(std::move(clock))
{
    setObjectName(QStringLiteral("frmChart"));
    setWindowTitle(QStringLiteral("Chart of Activity"));
    resize(860, 600);
    // Only the end is set; the start stays as StatsFilter leaves it until the range dialog or
    // setRange replaces it.
    m_filter.end = m_clock();
    m_charts = new ActivityCharts(this);
    m_hits = new ActivityTableModel(ActivityTableModel::Kind::Checks, m_records, this);
    m_deletions = new ActivityTableModel(ActivityTableModel::Kind::Deletions, m_records, this);
    m_dateRange = new TfrmSelectDateRange(this);

    auto *layout = new QVBoxLayout(this);
    lblTitle = new QLabel;
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont big = lblTitle->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    lblTitle->setFont(big);
    lblTitle->setStyleSheet(QStringLiteral("color: blue"));
    lblTitle->setAlignment(Qt::AlignCenter);
    layout->addWidget(lblTitle);

    PageControl1 = new QTabWidget;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The six check boxes drive series owned by ActivityCharts, so they are made after the charts;
    // the two groups of three are placed under their own charts through chartPage.
    ActivityCharts &c = *m_charts;
    cbFoundHour = seriesBox("cbFoundHour", QStringLiteral("Found"), c.se48found);
    cbDelHour = seriesBox("cbDelHour", QStringLiteral("Deleted"), c.se48delete);
    cbCheckHour = seriesBox("cbCheckHour", QStringLiteral("Checked"), c.se48check);
    cbFound = seriesBox("cbFound", QStringLiteral("Found"), c.dayFound);
    cbDel = seriesBox("cbDel", QStringLiteral("Deleted"), c.dayDeleted);
    cbCheck = seriesBox("cbCheck", QStringLiteral("Checked"), c.dayCheck);
    grHits = ActivityTableModel::makeView("grHits", m_hits, this);
    grDel = ActivityTableModel::makeView("grDel", m_deletions, this);
    // Tabs are added in the order of the Page enum, which printCurrentPage and the final
    // setCurrentIndex use as tab indexes; adding or moving a tab shifts them all.
    PageControl1->addTab(c.Chart1, QStringLiteral("Day of week"));
    PageControl1->addTab(chartPage(c.Chart4, {cbFoundHour, cbDelHour, cbCheckHour}),
                         QStringLiteral("Hour of day"));
    PageControl1->addTab(chartPage(c.Chart2, {cbFound, cbDel, cbCheck}), QStringLiteral("Day by day"));
    PageControl1->addTab(c.Chart3, QStringLiteral("% Deleted"));
    PageControl1->addTab(c.Chart5, QStringLiteral("Top 10 Spam Domains"));
    PageControl1->addTab(c.Chart6, QStringLiteral("Top 10 Spammers"));
    PageControl1->addTab(grHits, QStringLiteral("Email traffic"));
    PageControl1->addTab(grDel, QStringLiteral("Spam Deleted"));
    layout->addWidget(PageControl1, 1);
    // makeBottomPanel creates cbMailbox and the buttons, so it must run before the mailbox list is
    // filled and before btPlotClick reads the combo box.
    layout->addWidget(makeBottomPanel());
    // Every tab shows its whole title at the first size; the style's scroll
    // arrows would hide the last ones.
    const QMargins margins = layout->contentsMargins();
    // Example: with 11-pixel margins and a tab bar wanting 900 pixels, the dialog grows from 860
    // to 930 wide; the height stays as it is.
    resize(qMax(width(), PageControl1->tabBar()->sizeHint().width() + margins.left() + margins.right() + 8),
           height());
    // The hints frame is a child of the dialog placed in no layout, so it floats over the tabs
    // when shown; makeHints builds a QFrame, so the cast yields it.
    pnlHints = qobject_cast<QFrame *>(makeHints());

    // Index 0 stands for every mailbox; btPlotClick turns it into an empty mailbox in the filter.
    cbMailbox->addItem(QStringLiteral("All mailboxes"));
    cbMailbox->addItems(m_records.mailboxes);
    cbMailbox->setCurrentIndex(0);
    // Draws the first tallies before the dialog is shown, so every tab has content on opening.
    btPlotClick();
    PageControl1->setCurrentIndex(DayOfWeek);
}

TfrmChart::~TfrmChart() = default;

QWidget *TfrmChart::chartPage(QWidget *chart, const QList<QCheckBox *> &boxes)
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 4);
    // The chart takes all spare height with stretch 1, and the trailing stretch keeps the check
    // boxes packed to the left below it.
    v->addWidget(chart, 1);
    auto *row = new QHBoxLayout;
    row->setSpacing(5);
    for (QCheckBox *b : boxes)
        row->addWidget(b);
    row->addStretch();
    v->addLayout(row);
    return page;
}

QWidget *TfrmChart::makeBottomPanel()
{
    auto *panel = new QWidget;
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    cbMailbox = new QComboBox;
    cbMailbox->setObjectName(QStringLiteral("cbMailbox"));
    cbMailbox->setMinimumContentsLength(20);
    // The ampersand makes Alt+S a shortcut that moves focus to the buddy combo box.
    auto *select = new QLabel(QStringLiteral("&Select :"));
    select->setBuddy(cbMailbox);
    btPlot = button("btPlot", QStringLiteral("Redraw"),
                    QStringLiteral("Click here after changing the mailbox to view"));
    btDateRange = button("btDateRange", QStringLiteral("Date Range"), QString());
    btHint = button("btHint", QStringLiteral("Hints"), QStringLiteral("Hints on graph scroll/zoom"));
    btPrint = button("btPrint", QStringLiteral("Print"), QStringLiteral("Print this page"));
    btClose = button("btClose", QStringLiteral("Close"), QStringLiteral("Return to Vexilo"));
    row->addWidget(select);
    row->addWidget(cbMailbox);
    row->addWidget(btPlot);
    row->addWidget(btDateRange);
    row->addStretch();
    // setSpacing applies to the whole row, including the widgets added before it.
    row->setSpacing(5);
    row->addWidget(btHint);
    row->addWidget(btPrint);
    row->addWidget(btClose);
    connect(btPlot, &QPushButton::clicked, this, &TfrmChart::btPlotClick);
    connect(btDateRange, &QPushButton::clicked, this, &TfrmChart::btDateRangeClick);
    connect(btHint, &QPushButton::clicked, this, &TfrmChart::btHintClick);
    connect(btPrint, &QPushButton::clicked, this, &TfrmChart::btPrintClick);
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject); // also the Escape key
    return panel;
}

QWidget *TfrmChart::makeHints()
{
    // Parented to the dialog but placed in no layout, so its position is set by hand in
    // resizeEvent and btHintClick; filling its background keeps the charts from showing through.
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("pnlHints"));
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setAutoFillBackground(true);
    auto *v = new QVBoxLayout(frame);
    auto *heading = new QLabel(QStringLiteral("Graph Zoom/Navigation Hints"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    v->addWidget(heading);
    for (const char *hint : {"Left click and drag mouse from upper left to lower right to zoom",
                             "Left click and drag mouse from lower right to upper left to reset",
                             "Right click and drag mouse to move graph"})
        v->addWidget(new QLabel(QLatin1String(hint)));
    auto *ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("btHintsOK"));
    // OK only hides the frame; it stays built for the next Hints click.
    connect(ok, &QPushButton::clicked, frame, &QWidget::hide);
    v->addWidget(ok, 0, Qt::AlignHCenter);
    // Sized to its labels now, so the first centring already uses the real size.
    frame->adjustSize();
    frame->hide();
    return frame;
}

void TfrmChart::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Keeps the hints centred: an 860 by 600 dialog with a 400 by 150 frame puts the frame's top
    // left at 230, 225, and integer division rounds odd offsets down.
    pnlHints->move((width() - pnlHints->width()) / 2, (height() - pnlHints->height()) / 2);
}

void TfrmChart::btHintClick()
{
    // raise keeps the frame above every sibling, whatever was stacked since it was made.
    pnlHints->adjustSize();
    pnlHints->move((width() - pnlHints->width()) / 2, (height() - pnlHints->height()) / 2);
    pnlHints->raise();
    pnlHints->show();
}

void TfrmChart::btPlotClick()
{
    WaitCursor wait;
    // Index 0 is the all-mailboxes entry, for which the filter gets an empty mailbox; any other
    // index gives the mailbox's own name. The title always shows the combo box text followed by
    // the two dates in the short date format.
    m_filter.mailbox = cbMailbox->currentIndex() > 0 ? cbMailbox->currentText() : QString();
    const QString format = DateText::shortDateFormat();
    lblTitle->setText(cbMailbox->currentText() + QStringLiteral(" from ") +
                      QLocale().toString(m_filter.start.date(), format) + QStringLiteral(" thru ") +
                      QLocale().toString(m_filter.end.date(), format));
    // Tallies are computed once per redraw with the clock's current time and shared by both tables
    // and all charts; the pie is recomputed before the readings are plotted.
    m_tallies = ActivityStats::compute(m_records, m_filter, m_clock());
    m_hits->setRows(m_tallies); // fillInGrids
    m_deletions->setRows(m_tallies);
    m_charts->RecomputePie(m_tallies);
    m_charts->PlotReadings(m_tallies);
}

void TfrmChart::setRange(const QDateTime &start, const QDateTime &end)
{
    m_filter.start = start;
    m_filter.end = end;
    btPlotClick();
}

void TfrmChart::btDateRangeClick()
{
    // The dialog opens on the current filter, and only Accepted changes it; Cancel keeps the range
    // and skips the redraw. The dialog is kept between openings, so its chosen option stays.
    m_dateRange->setRange(m_filter.start, m_filter.end);
    if (m_dateRange->exec() == QDialog::Accepted)
        setRange(m_dateRange->start(), m_dateRange->end());
}

int TfrmChart::printCurrentPage(QPrinter &printer)
{
    // The two table tabs print through GridPrinter with a title and the current time; every other
    // tab prints as one picture.
    const int page = PageControl1->currentIndex();
    if (page == EmailTraffic || page == SpamDeleted) {
        QTableView *view = page == EmailTraffic ? grHits : grDel;
        const QAbstractItemModel *model = view->model();
        GridPrinter::Cells cells;
        cells.rows = model->rowCount();
        cells.columns = model->columnCount();
        // Cells are read through the view's model as display text at print time, and only
        // ActivityTableModel::NumberColumn is right-aligned.
        cells.text = [model](int r, int c) { return model->index(r, c).data().toString(); };
        cells.rightAligned = [](int c) { return c == ActivityTableModel::NumberColumn; };
        return GridPrinter::print(printer, cells,
                                  page == EmailTraffic ? QStringLiteral("E-mail traffic")
                                                       : QStringLiteral("Deleted Spam"),
                                  QDateTime::currentDateTime());
    }
    // Chart tabs built by chartPage are plain widgets that hold the view, so the view is looked
    // for among the page's children first, and then the page itself is tried; a tab with neither
    // prints nothing and returns 0.
    auto *chart = PageControl1->currentWidget()->findChild<QChartView *>();
    if (!chart)
        chart = qobject_cast<QChartView *>(PageControl1->currentWidget());
    if (!chart)
        return 0;
    // Charts print in landscape and are scaled into the painter's viewport with their aspect ratio
    // kept, so they fill the page's width or height without being stretched.
    printer.setPageOrientation(QPageLayout::Landscape);
    QPainter painter;
    // If the printer cannot be opened for painting, 0 pages are reported.
    if (!painter.begin(&printer))
        return 0;
    chart->render(&painter, QRectF(painter.viewport()), chart->rect(), Qt::KeepAspectRatio);
    painter.end();
    return 1;
}

void TfrmChart::btPrintClick()
{
    const int page = PageControl1->currentIndex();
    // Tables go straight to a print dialog, while charts open a preview whose paintRequested calls
    // printCurrentPage each time the page must be drawn, the final print included.
    QPrinter printer(QPrinter::HighResolution);
    if (page == EmailTraffic || page == SpamDeleted) {
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() == QDialog::Accepted)
            printCurrentPage(printer);
        return;
    }
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(QStringLiteral("Vexilo"));
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter *p) { printCurrentPage(*p); });
    preview.exec();
}
