#pragma once

#include <QTreeView>

#include "settings/SettingsStore.h"

// The main window's message list: read-only, rows in server order, the
// letter keys left to the window (no type-ahead, which would move the
// selection before M, R or D acts on it), and columns that fit their
// content until the user sets their widths.
class MessageListView : public QTreeView
{
    Q_OBJECT
public:
    explicit MessageListView(QWidget *parent = nullptr);

    // Stored widths apply as they are; a column whose width was never
    // stored gets its default, widened to fit a seven-digit size or a whole
    // date and time in the current font. The widths stored are the ones
    // shown, but for the last column's, which is the width it was given.
    void loadColumnWidths(const SettingsStore &store);
    QList<SettingsStore::Entry> columnWidthEntries() const;
    int fittingWidth(int column) const;

    // The learned Score column, hidden by default, shown from the column
    // menu (a right click on the headings); stored with the widths.
    bool scoreColumnShown() const;
    void showScoreColumn(bool on);

    // Selected rows in list order.
    QList<int> selectedRows() const;

    void keyboardSearch(const QString &) override {}
    void setModel(QAbstractItemModel *model) override;

private:
    void updateScrollBarPolicy();

    // The last column stretches to the window's edge, so its shown width
    // says nothing about the width the user wants: the width it was given
    // is the one kept.
    int m_lastColumnWidth = 0;
};
