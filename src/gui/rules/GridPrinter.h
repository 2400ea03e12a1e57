#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

class QPrinter;
class TRuleTable;

// Prints a table: its title centred at the top, the date (dd/mm/yyyy)
// at the top left and the time at the top right of every page, "Page n/m" at
// the bottom right, the cells without borders or pictures, the grid centred.
namespace GridPrinter {

// The printed cells: rows × columns texts, some columns right-aligned.
struct Cells
{
    int rows = 0;
    int columns = 0;
    std::function<QString(int row, int column)> text;
    std::function<bool(int column)> rightAligned = [](int) { return false; };
};

// Returns the number of pages printed (0 when the printer could not start).
int print(QPrinter &printer, const Cells &cells, const QString &title, const QDateTime &when);

// A rule table without the white list's picture index.
int print(QPrinter &printer, const TRuleTable &table, const QString &title, const QDateTime &when);

} // namespace GridPrinter
