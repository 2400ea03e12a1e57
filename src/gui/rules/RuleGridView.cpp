/*
 * Shows one TRuleTable as a QTableView with the RuleGridDelegate drawing cells and vetting
 * in-place edits. Column widths live in m_widths: defaults by table kind, replaced by stored
 * values in restoreColumnWidths, updated on each resize and written back by storeColumnWidths;
 * applyColumns pushes them to the header again after every model reset. Heading clicks go to the
 * RuleGridOps sort state, and Enter, Delete and double clicks are turned into cursor moves or the
 * page's signals.
 */
#include "RuleGridView.h"

#include "RuleGridDelegate.h"
#include "classify/TRuleTable.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace {

// Starting widths per column; the Except table has a seventh, zero-width column, the index column
// that applyColumns hides.
QList<int> defaultWidths(TRuleTable::Kind kind)
{
    switch (kind) {
    case TRuleTable::Subject:
    case TRuleTable::Header:
        return {24, 150, 190, 45, 45, 50};
    case TRuleTable::From:
        return {24, 105, 105, 150, 45, 50};
    case TRuleTable::Except:
        break;
    }
    return {105, 95, 170, 50, 50, 30, 0};
}

} // namespace

RuleGridView::RuleGridView(TRuleTable &table, QWidget *parent)
    : QTableView(parent), m_table(table), m_sort(table.kind()), m_widths(defaultWidths(table.kind()))
{
    setModel(&table);
    setItemDelegate(new RuleGridDelegate(
        table, [this](const QString &reason) { Q_EMIT editRefused(reason); }, this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                    QAbstractItemView::SelectedClicked);
    setWordWrap(false);
    setProperty("helpContext", 2010);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(RowHeight);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &RuleGridView::headingClicked);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        // A hidden column's size is not recorded, so hiding it does not replace its kept width;
        // the table is told every size.
        if (column < m_widths.size() && !isColumnHidden(column))
            m_widths[column] = size;
        m_table.setColumnWidth(column, size);
    });
    // A reload from disk resets the model, and the header forgets its sizes.
    connect(&table, &QAbstractItemModel::modelReset, this, &RuleGridView::applyColumns);
    applyColumns();
}

void RuleGridView::applyColumns()
{
    // setColumnWidth emits sectionResized, whose handler writes m_widths; working from a copy and
    // putting it back keeps the intended widths.
    const QList<int> widths = m_widths;
    for (int c = 0; c < m_table.cols() && c < widths.size(); ++c)
        setColumnWidth(c, widths.at(c));
    m_widths = widths;
    if (m_table.kind() == TRuleTable::Except)
        setColumnHidden(TRuleTable::ExceptIndexColumn, true);
    horizontalHeader()->setSortIndicatorShown(true);
    showSortIndicator();
}

void RuleGridView::showSortIndicator()
{
    horizontalHeader()->setSortIndicator(m_sort.column(),
                                         m_sort.ascending() ? Qt::AscendingOrder : Qt::DescendingOrder);
}

int RuleGridView::currentRule() const
{
    const QModelIndex index = currentIndex();
    // E.g. the cursor on model row 0 is rule 1.
    return index.isValid() ? index.row() + 1 : 0;
}

void RuleGridView::setCurrentRule(int row)
{
    // Keeps the cursor's column, or column 0 when there is no cursor.
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    setCurrentIndex(m_table.index(row - 1, column));
}

void RuleGridView::restoreColumnWidths(const SettingsStore &store)
{
    const QString section = RuleGridOps::widthSection(m_table.kind());
    for (int c = 0; c < m_widths.size(); ++c) {
        // Only a stored positive width replaces the default; absent or zero entries keep it.
        if (const auto width = store.optionalInteger(Keys::gridColumn(section, c)); width && *width > 0)
            m_widths[c] = *width;
    }
    applyColumns();
}

void RuleGridView::storeColumnWidths(SettingsStore &store) const
{
    const QString section = RuleGridOps::widthSection(m_table.kind());
    QList<SettingsStore::Entry> entries;
    for (int c = 0; c < m_widths.size(); ++c)
        entries << SettingsStore::integerEntry(Keys::gridColumn(section, c), m_widths.at(c));
    store.write(entries);
}

void RuleGridView::headingClicked(int column)
{
    m_sort.headingClicked(m_table, column);
    // The header flips its own indicator on every click; show the real sort,
    // which a heading that does not sort leaves as it was.
    showSortIndicator();
    viewport()->update();
}

bool RuleGridView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // Cells RuleGridOps marks as not editable never open an editor, whatever the trigger.
    if (index.isValid() && !RuleGridOps::canEditCell(m_table.kind(), index.column()))
        return false;
    return QTableView::edit(index, trigger, event);
}

void RuleGridView::moveRight()
{
    const QModelIndex index = currentIndex();
    // The last column is the last visible one, so Enter skips the hidden Except index column.
    int lastColumn = m_table.cols() - 1;
    while (lastColumn > 0 && isColumnHidden(lastColumn))
        --lastColumn;
    if (!index.isValid()) {
        setCurrentIndex(m_table.index(0, 0));
        return;
    }
    if (index.column() < lastColumn) {
        setCurrentIndex(m_table.index(index.row(), index.column() + 1));
        return;
    }
    // At the last column of the last row a rule row is appended first: with 3 model rows and the
    // cursor on row 2, a fourth row appears and the cursor goes to its first column.
    if (index.row() + 1 >= m_table.rowCount())
        m_table.insertRuleRow(m_table.rows());
    setCurrentIndex(m_table.index(index.row() + 1, 0));
}

void RuleGridView::keyPressEvent(QKeyEvent *event)
{
    const bool editing = state() == QAbstractItemView::EditingState;
    // Enter and Delete are taken over only outside editing, so an open cell editor still gets
    // them; Alt+Delete goes to the base handler.
    if (!editing && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        moveRight();
        event->accept();
        return;
    }
    if (!editing && event->key() == Qt::Key_Delete && !(event->modifiers() & Qt::AltModifier)) {
        Q_EMIT deleteRequested();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void RuleGridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The base handler is not called, so a double click never starts in-place editing; the page's
    // Edit command runs instead.
    event->accept();
    Q_EMIT editRequested();
}
