#pragma once

#include <QDateTime>
#include <QString>

class QPrinter;
class TRuleTable;

// Prints a rule table: its title centred at the top, the date (dd/mm/yyyy)
// at the top left and the time at the top right of every page, "Page n/m" at
// the bottom right, the cells without borders or pictures, the grid centred.
namespace GridPrinter {

// Returns the number of pages printed (0 when the printer could not start).
int print(QPrinter &printer, const TRuleTable &table, const QString &title, const QDateTime &when);

} // namespace GridPrinter
