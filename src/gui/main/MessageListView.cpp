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
    // The subject column takes the room the window gains (fitSubjectColumn),
    // so the last column keeps the width it was given.
    h->setStretchLastSection(false);
    // A width the user drags the subject to is the one the window's changes
    // start from.
    connect(h, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (section == MessageList::SubjectColumn && !m_fitting)
            m_subjectWidth = size;
    });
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
        if (i == MessageList::SubjectColumn)
            m_fillSubject = !stored;
    }
    m_subjectWidth = header()->sectionSize(MessageList::SubjectColumn);
    // Widths loaded into a list already shown apply from its width now.
    m_fittedWidth = isVisible() ? viewport()->width() : 0;
    if (isVisible() && m_fillSubject)
        fitSubjectColumn();
    showScoreColumn(store.flag(Keys::ScoreColumnShown));
}

QList<SettingsStore::Entry> MessageListView::columnWidthEntries() const
{
    QList<SettingsStore::Entry> entries;
    for (int i = 0; i < MessageList::ColumnCount; ++i)
        entries.append(SettingsStore::integerEntry(Keys::column(i + 1), header()->sectionSize(i)));
    entries.append(SettingsStore::flagEntry(Keys::ScoreColumnShown, scoreColumnShown()));
    return entries;
}

int MessageListView::subjectMinimum() const
{
    return std::max(fittingWidth(MessageList::SubjectColumn), fontMetrics().averageCharWidth() * 12);
}

void MessageListView::fitSubjectColumn()
{
    const int width = viewport()->width();
    if (width <= 0 || !model())
        return;
    if (m_fillSubject) {
        // First shown without a stored width: the subject fills what the
        // other columns leave.
        m_fillSubject = false;
        int others = 0;
        for (int c = 0; c < header()->count(); ++c)
            if (c != MessageList::SubjectColumn && !header()->isSectionHidden(c))
                others += header()->sectionSize(c);
        m_subjectWidth = width - others;
    } else if (m_fittedWidth > 0) {
        m_subjectWidth += width - m_fittedWidth;
    }
    m_fittedWidth = width;
    m_fitting = true;
    header()->resizeSection(MessageList::SubjectColumn, std::max(m_subjectWidth, subjectMinimum()));
    m_fitting = false;
}

void MessageListView::showEvent(QShowEvent *event)
{
    QTreeView::showEvent(event);
    // The first width the list is shown at is the one the loaded widths
    // were meant for.
    if (m_fittedWidth == 0 || m_fillSubject)
        fitSubjectColumn();
}

void MessageListView::resizeEvent(QResizeEvent *event)
{
    QTreeView::resizeEvent(event);
    // Called for the list's frame and for its viewport, which also narrows
    // when the vertical scroll bar appears; only a list already fitted
    // follows, so the sizes a hidden window passes through at its start
    // change nothing.
    if (m_fittedWidth > 0 && viewport()->width() != m_fittedWidth)
        fitSubjectColumn();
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
