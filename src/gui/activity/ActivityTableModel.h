#pragma once

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

struct ActivityTallies;
struct LogRecords;
class QTableView;

// One of the statistics window's tables over the records that pass the
// filter, in file order: "Email traffic" (checks) or "Spam Deleted". A model
// rather than a grid of items, so a log of years stays quick to show.
class ActivityTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum class Kind { Checks, Deletions };

    ActivityTableModel(Kind kind, const LogRecords &records, QObject *parent = nullptr);

    void setRows(const ActivityTallies &tallies);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The texts of a row as shown, for printing.
    QString text(int row, int column) const;
    // The fifth column ("# Mail", "Size") is right-aligned and sorts as a number.
    static constexpr int NumberColumn = 4;

    // A read-only, sortable view whose columns fill its width.
    static QTableView *makeView(const char *name, ActivityTableModel *model, QWidget *parent);

private:
    Kind m_kind;
    const LogRecords &m_records;
    QList<qsizetype> m_rows;
};

// Sorts the number column by its value, the others by text.
class ActivitySortModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};
