/*
 * Presents check or deletion records as a read-only table. setRows takes the record indexes the
 * tallies chose, and text maps a row and column to a record field for both display and printing.
 * The model holds the records by reference, so they must outlive it and stay unchanged while its
 * row indexes point into them. makeView puts an ActivitySortModel between model and view.
 */
#include "ActivityTableModel.h"

#include "activity/ActivityStats.h"

#include <QHeaderView>
#include <QTableView>

namespace {

const QStringList CheckHeadings = {"Date", "Time", "Server", "Mailbox", "# Mail"};
const QStringList DeletionHeadings = {"Date", "Time", "Server", "Mailbox", "Size", "Sender", "Domain"};
// Date, time and the number keep the width of their texts; the names
// (server, mailbox, sender, domain) share the rest of the table's width.
bool sharesTheWidth(int column)
{
    // With NumberColumn at 4 this stretches columns 2, 3, 5 and 6; a check table has only columns
    // 2 and 3 among these.
    return column != 0 && column != 1 && column != ActivityTableModel::NumberColumn;
}

} // namespace

ActivityTableModel::ActivityTableModel(Kind kind, const LogRecords &records, QObject *parent)
    : QAbstractTableModel(parent), m_kind(kind), m_records(records)
{}

void ActivityTableModel::setRows(const ActivityTallies &tallies)
{
    // The row list is replaced whole, so views and the sort proxy are told to re-read everything.
    beginResetModel();
    m_rows = m_kind == Kind::Checks ? tallies.checkRows : tallies.deletionRows;
    endResetModel();
}

int ActivityTableModel::rowCount(const QModelIndex &parent) const
{
    // A table without records shows one empty row.
    return parent.isValid() ? 0 : int(qMax<qsizetype>(1, m_rows.size()));
}

int ActivityTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int((m_kind == Kind::Checks ? CheckHeadings : DeletionHeadings).size());
}

QString ActivityTableModel::text(int row, int column) const
{
    // An out-of-range row, including the single placeholder row of an empty table, gives an empty
    // text.
    if (row < 0 || row >= m_rows.size())
        return {};
    // Each row holds an index into the kind's record list, not a copy of the record.
    const qsizetype i = m_rows.at(row);
    if (m_kind == Kind::Checks) {
        const CheckRecord &r = m_records.checks.at(i);
        const QString texts[] = {r.when.dateText, r.when.timeText, r.server, r.mailbox,
                                 QString::number(r.count)};
        // column must be below columnCount for the kind; the view only asks for such columns.
        return texts[column];
    }
    const DeletionRecord &r = m_records.deletions.at(i);
    const QString texts[] = {r.when.dateText, r.when.timeText, r.server, r.mailbox,
                             r.size,          r.sender,        r.domain};
    return texts[column];
}

QVariant ActivityTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return text(index.row(), index.column());
    // Every other role and column falls through to an empty value, so the style's defaults apply.
    if (role == Qt::TextAlignmentRole && index.column() == NumberColumn)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant ActivityTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // value() gives an empty heading for a section past the list.
    return (m_kind == Kind::Checks ? CheckHeadings : DeletionHeadings).value(section);
}

QTableView *ActivityTableModel::makeView(const char *name, ActivityTableModel *model, QWidget *parent)
{
    // The proxy and the view are both children of parent; the model keeps its own owner.
    auto *sorter = new ActivitySortModel(parent);
    sorter->setSourceModel(model);
    auto *view = new QTableView(parent);
    view->setObjectName(QLatin1String(name));
    view->setModel(sorter);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSortingEnabled(true);
    view->sortByColumn(-1, Qt::AscendingOrder); // file order until a heading is clicked
    view->verticalHeader()->hide();
    // Row height follows the font: its height plus 6 pixels.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    QHeaderView *header = view->horizontalHeader();
    for (int c = 0; c < model->columnCount(); ++c)
        header->setSectionResizeMode(c, sharesTheWidth(c) ? QHeaderView::Stretch
                                                          : QHeaderView::ResizeToContents);
    return view;
}

bool ActivitySortModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const QString a = left.data().toString();
    const QString b = right.data().toString();
    if (left.column() == ActivityTableModel::NumberColumn) {
        bool okA = false, okB = false;
        const qlonglong x = a.toLongLong(&okA);
        const qlonglong y = b.toLongLong(&okB);
        if (okA && okB)
            return x < y;
        if (okA != okB)
            return okA; // numbers before other texts
    }
    return QString::localeAwareCompare(a, b) < 0;
}
