#pragma once

#include "classify/RuleGridOps.h"

#include <QTableView>

class SettingsStore;
class TRuleTable;

// One rule grid over its live table: in-place editing of the cells that
// allow it, sorting by a heading click, Enter moving right (and appending a
// row after the last cell), the Delete key and a double click handed to the
// page's Delete and Edit commands, and column widths kept in the store.
class RuleGridView : public QTableView
{
    Q_OBJECT
public:
    static constexpr int RowHeight = 19;

    RuleGridView(TRuleTable &table, QWidget *parent = nullptr);
    using QTableView::edit;

    TRuleTable &table() const { return m_table; }
    // The table row of the cell cursor (model row + 1), 0 when there is none.
    int currentRule() const;
    void setCurrentRule(int row);

    void restoreColumnWidths(const SettingsStore &store);
    void storeColumnWidths(SettingsStore &store) const;

    const RuleGridOps::SortState &sortState() const { return m_sort; }
    // A click on a heading cell.
    void headingClicked(int column);

Q_SIGNALS:
    void deleteRequested();
    void editRequested();
    // An in-place edit was refused for this reason; the cell keeps its text.
    void editRefused(const QString &reason);

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void moveRight();
    void applyColumns();
    void showSortIndicator();

    TRuleTable &m_table;
    RuleGridOps::SortState m_sort;
    QList<int> m_widths;
};
