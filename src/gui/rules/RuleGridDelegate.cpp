#include "RuleGridDelegate.h"

#include "RulePictures.h"
#include "classify/RuleGridOps.h"
#include "classify/TRuleTable.h"

#include <QLineEdit>

RuleGridDelegate::RuleGridDelegate(TRuleTable &table, QObject *parent)
    : QStyledItemDelegate(parent), m_table(table)
{}

void RuleGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                    const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (line && !RuleGridOps::acceptsCellText(m_table.kind(), index.column(), line->text()))
        return;
    QStyledItemDelegate::setModelData(editor, model, index);
}

void RuleGridDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() == m_table.pictureColumn()) {
        const int picture = index.data(TRuleTable::PictureRole).toInt();
        if (index.data(TRuleTable::PictureRole).isValid() && picture >= 0) {
            option->icon = RulePictures::icon(picture);
            option->features |= QStyleOptionViewItem::HasDecoration;
            option->decorationSize = QSize(16, 16);
        }
    }
    switch (RuleGridOps::emphasis(m_table, index.row() + 1, index.column())) {
    case RuleGridOps::Emphasis::Bold:
        option->font.setBold(true);
        break;
    case RuleGridOps::Emphasis::Blue:
        option->palette.setColor(QPalette::Text, Qt::blue);
        option->palette.setColor(QPalette::HighlightedText, QColor(0xa0, 0xc8, 0xff));
        break;
    case RuleGridOps::Emphasis::None:
        break;
    }
}
