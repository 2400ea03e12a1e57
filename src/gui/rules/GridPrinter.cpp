/*
 * Prints a grid of texts over as many pages as needed, with a title, date and time at the top of
 * each page and "Page n/m" at the bottom. The rule-table overload chooses the columns to print and
 * adapts the table to the general Cells form, mapping each printed column back to a table column.
 * The general overload measures each column's widest text, centres the grid on the page and fills
 * pages row by row.
 */
#include "GridPrinter.h"

#include "classify/TRuleTable.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QPrinter>

namespace GridPrinter {

namespace {

// Room between the columns, in printer points.
constexpr int ColumnSpacing = 40;

QList<int> printedColumns(const TRuleTable &table)
{
    QList<int> columns;
    for (int c = 0; c < table.cols(); ++c) {
        // The white list keeps a picture index in one column; it is left out, so printed column
        // numbers no longer match the table's.
        if (table.kind() == TRuleTable::Except && c == TRuleTable::ExceptIndexColumn)
            continue; // the picture index is not shown
        columns << c;
    }
    return columns;
}

} // namespace

int print(QPrinter &printer, const TRuleTable &table, const QString &title, const QDateTime &when)
{
    const QList<int> columns = printedColumns(table);
    // The lambdas capture `columns` and `table` by reference, which holds because the inner print
    // finishes before this function returns.
    return print(printer,
                 {table.rows(), int(columns.size()),
                  [&](int r, int c) { return table.cell(r, columns.at(c)); },
                  [&](int c) { return columns.at(c) == table.hitsColumn(); }},
                 title, when);
}

int print(QPrinter &printer, const Cells &cells, const QString &title, const QDateTime &when)
{
    printer.setPageOrientation(QPageLayout::Portrait);
    QPainter painter;
    // A printer that cannot begin (for example a cancelled or unwritable file) gives 0 pages and
    // nothing is drawn.
    if (!painter.begin(&printer))
        return 0;
    QFont font(QStringLiteral("Sans Serif"));
    font.setPointSize(10);
    painter.setFont(font);
    const QFontMetrics metrics(font, painter.device());
    const QRect page = painter.viewport();
    const int lineHeight = metrics.height() + metrics.leading() + 2;
    // Scales printer points to device pixels, then quarters the result: at 600 dpi, 40*600/72 =
    // 333, and 333/4 = 83 pixels between columns.
    const int spacing = ColumnSpacing * painter.device()->logicalDpiX() / 72 / 4;

    QList<int> widths;
    for (int c = 0; c < cells.columns; ++c) {
        int width = 0;
        for (int r = 0; r < cells.rows; ++r)
            width = qMax(width, metrics.horizontalAdvance(cells.text(r, c)));
        widths << width;
    }
    int gridWidth = 0;
    for (const int w : widths)
        gridWidth += w + spacing;
    // Removes the spacing added after the last column; qMax keeps a table without columns at 0.
    gridWidth = qMax(0, gridWidth - spacing);
    // A grid wider than the page starts at the page's left edge and is cut at the right rather
    // than shifted off the page.
    const int left = page.left() + qMax(0, (page.width() - gridWidth) / 2);

    // Three lines are reserved above for the header and a gap, and two below for the footer.
    const int top = page.top() + 3 * lineHeight;
    const int bottom = page.bottom() - 2 * lineHeight;
    const int rowsPerPage = qMax(1, (bottom - top) / lineHeight);
    // Rounds up: 120 rows at 50 a page gives 3 pages; an empty table still prints one page with
    // its header and footer.
    const int pages = qMax(1, (cells.rows + rowsPerPage - 1) / rowsPerPage);

    const QString date = when.date().toString(QStringLiteral("dd/MM/yyyy"));
    const QString time = QLocale().toString(when.time(), QLocale::ShortFormat);
    int row = 0;
    for (int pageNo = 1; pageNo <= pages; ++pageNo) {
        if (pageNo > 1)
            printer.newPage();
        const QRect head(page.left(), page.top(), page.width(), lineHeight);
        painter.drawText(head, Qt::AlignLeft | Qt::AlignVCenter, date);
        painter.drawText(head, Qt::AlignRight | Qt::AlignVCenter, time);
        QFont bold = font;
        bold.setBold(true);
        painter.setFont(bold);
        painter.drawText(head, Qt::AlignHCenter | Qt::AlignVCenter, title);
        painter.setFont(font);
        const QRect foot(page.left(), page.bottom() - lineHeight, page.width(), lineHeight);
        painter.drawText(foot, Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("Page %1/%2").arg(pageNo).arg(pages));

        // `row` is declared outside the page loop, so each page continues where the last one
        // stopped.
        for (int line = 0; line < rowsPerPage && row < cells.rows; ++line, ++row) {
            int x = left;
            const int y = top + line * lineHeight;
            for (int c = 0; c < cells.columns; ++c) {
                // Right alignment applies within the column's measured width, so numbers line up
                // at the column's right edge.
                const Qt::Alignment align = cells.rightAligned(c) ? Qt::AlignRight : Qt::AlignLeft;
                painter.drawText(QRect(x, y, widths.at(c), lineHeight), align | Qt::AlignVCenter,
                                 cells.text(row, c));
                x += widths.at(c) + spacing;
            }
        }
    }
    painter.end();
    return pages;
}

} // namespace GridPrinter
