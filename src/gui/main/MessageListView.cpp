#include "MessageListView.h"

#include "core/DateText.h"
#include "mail/MessageList.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QHeaderView>
#include <QMenu>

#include <algorithm>

MessageListView::MessageListView(QWidget *parent) : QTreeView(parent)
{
    setObjectName(QStringLiteral("ListView1"));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setAlternatingRowColors(true);
    setSortingEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setIconSize(QSize(16, 16));
    setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView *h = header();
    h->setSectionsClickable(false);
    h->setSectionsMovable(false);
    h->setSectionResizeMode(QHeaderView::Interactive);
    // The last column reaches the window's edge.
    h->setStretchLastSection(true);
    // The column menu: the learned Score column is shown on request.
    h->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(h, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("columnMenu"));
        QAction *score = menu.addAction(QStringLiteral("Score"));
        score->setObjectName(QStringLiteral("actScoreColumn"));
        score->setCheckable(true);
        score->setChecked(scoreColumnShown());
        connect(score, &QAction::toggled, this, &MessageListView::showScoreColumn);
        menu.exec(header()->mapToGlobal(at));
    });
}

bool MessageListView::scoreColumnShown() const
{
    return model() && model()->columnCount() > MessageList::ScoreColumn &&
           !isColumnHidden(MessageList::ScoreColumn);
}

void MessageListView::showScoreColumn(bool on)
{
    if (!model() || model()->columnCount() <= MessageList::ScoreColumn)
        return;
    setColumnHidden(MessageList::ScoreColumn, !on);
    if (on && header()->sectionSize(MessageList::ScoreColumn) < fittingWidth(MessageList::ScoreColumn))
        header()->resizeSection(MessageList::ScoreColumn, fittingWidth(MessageList::ScoreColumn));
}

void MessageListView::setModel(QAbstractItemModel *model)
{
    QTreeView::setModel(model);
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model, signal, this, &MessageListView::updateScrollBarPolicy);
    connect(model, &QAbstractItemModel::modelReset, this, &MessageListView::updateScrollBarPolicy);
    updateScrollBarPolicy();
    showScoreColumn(false);
}

void MessageListView::updateScrollBarPolicy()
{
    // Nothing to scroll to in an empty list, however wide its columns.
    const bool empty = !model() || model()->rowCount() == 0;
    setHorizontalScrollBarPolicy(empty ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

int MessageListView::fittingWidth(int column) const
{
    const QFontMetrics fm(font());
    // Cell padding on both sides, as the style draws it.
    const int padding = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 8;
    const int caption =
        QFontMetrics(header()->font())
            .horizontalAdvance(model() ? model()->headerData(column, Qt::Horizontal).toString() : QString()) +
        padding;
    switch (column) {
    case MessageList::SizeColumn:
        return std::max(caption, fm.horizontalAdvance(QStringLiteral("9999999")) + padding);
    case MessageList::ScoreColumn:
        return std::max(caption, fm.horizontalAdvance(QStringLiteral("0.000")) + padding);
    case MessageList::DateColumn: {
        // A date and time with wide digits and the longest day and month.
        const QDateTime widest(QDate(2028, 12, 28), QTime(20, 58, 58));
        return std::max(caption, fm.horizontalAdvance(DateText::listDate(widest)) + padding);
    }
    default:
        return caption;
    }
}

void MessageListView::loadColumnWidths(const SettingsStore &store)
{
    for (int i = 0; i < MessageList::ColumnCount; ++i) {
        const SettingKey key = Keys::column(i + 1);
        const std::optional<int> stored = store.optionalInteger(key);
        const int width = stored ? *stored : std::max(key.defaultValue.toInt(), fittingWidth(i));
        header()->resizeSection(i, width);
        if (i == MessageList::ColumnCount - 1)
            m_lastColumnWidth = width;
    }
    showScoreColumn(store.flag(Keys::ScoreColumnShown));
}

QList<SettingsStore::Entry> MessageListView::columnWidthEntries() const
{
    QList<SettingsStore::Entry> entries;
    for (int i = 0; i < MessageList::ColumnCount; ++i) {
        const bool last = i == MessageList::ColumnCount - 1;
        const int width = (last && m_lastColumnWidth > 0) ? m_lastColumnWidth : header()->sectionSize(i);
        entries.append(SettingsStore::integerEntry(Keys::column(i + 1), width));
    }
    entries.append(SettingsStore::flagEntry(Keys::ScoreColumnShown, scoreColumnShown()));
    return entries;
}

QList<int> MessageListView::selectedRows() const
{
    QList<int> rows;
    const QModelIndexList selected = selectionModel()->selectedRows();
    for (const QModelIndex &i : selected)
        rows.append(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}
