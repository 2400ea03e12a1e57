#pragma once

#include <QStyledItemDelegate>

class TRuleTable;

// Draws a rule grid's cells (the row's picture, the bold or blue matches
// text) and refuses an in-place edit the table cannot take, keeping the old
// text.
class RuleGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    RuleGridDelegate(TRuleTable &table, QObject *parent = nullptr);

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    TRuleTable &m_table;
};
