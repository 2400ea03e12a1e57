#pragma once

#include <QStyledItemDelegate>

class TRuleTable;

#include <functional>

// Draws a rule grid's cells (the row's picture, the bold or blue matches
// text, the rows the marking never reaches in grey) and refuses an in-place
// edit the table cannot take, keeping the old text.
class RuleGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // `refused` gets the reason for a refused edit that has one; it is called
    // once the editor has closed.
    RuleGridDelegate(TRuleTable &table, std::function<void(const QString &)> refused,
                     QObject *parent = nullptr);

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    TRuleTable &m_table;
    std::function<void(const QString &)> m_refused;
};
