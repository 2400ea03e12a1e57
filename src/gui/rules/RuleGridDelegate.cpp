/*
 * Sits between a rule grid's in-place editors and its TRuleTable model. setModelData lets a line
 * edit's text through only when RuleGridOps accepts it for the column and finds no blank-pattern
 * refusal; otherwise it returns without writing, so the cell keeps its old text. initStyleOption
 * adds the row's picture in the picture column, then greys rows that are not tested or applies the
 * bold or blue emphasis RuleGridOps picks.
 */
#include "RuleGridDelegate.h"

#include "RulePictures.h"
#include "classify/RuleGridOps.h"
#include "classify/TRuleTable.h"

#include <QLineEdit>

RuleGridDelegate::RuleGridDelegate(TRuleTable &table, std::function<void(const QString &)> refused,
                                   QObject *parent)
    : QStyledItemDelegate(parent), m_table(table), m_refused(std::move(refused))
{}

void RuleGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                    const QModelIndex &index) const
{
    // Editors other than line edits go straight to the default write.
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (line) {
        if (!RuleGridOps::acceptsCellText(m_table.kind(), index.column(), line->text()))
            return;
        // The table counts rows from 1, hence the model row plus one.
        const QString refusal =
            RuleGridOps::blankPatternRefusal(m_table, index.row() + 1, index.column(), line->text());
        if (!refusal.isEmpty()) {
            // A box opened while the editor closes would take its focus and
            // close it a second time.
            if (m_refused)
                QMetaObject::invokeMethod(
                    const_cast<RuleGridDelegate *>(this), [this, refusal] { m_refused(refusal); },
                    Qt::QueuedConnection);
            return;
        }
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

void RuleGridDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() == m_table.pictureColumn()) {
        const int picture = index.data(TRuleTable::PictureRole).toInt();
        // A missing or negative picture value draws no icon.
        if (index.data(TRuleTable::PictureRole).isValid() && picture >= 0) {
            option->icon = RulePictures::icon(picture);
            option->features |= QStyleOptionViewItem::HasDecoration;
            option->decorationSize = QSize(16, 16);
        }
    }
    // Rows that are not tested get the disabled text colour and no bold, and skip the emphasis
    // below.
    if (!m_table.isTested(index.row() + 1)) {
        option->palette.setColor(QPalette::Text, option->palette.color(QPalette::Disabled, QPalette::Text));
        option->font.setBold(false);
        return;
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
