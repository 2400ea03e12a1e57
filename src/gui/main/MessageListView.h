#pragma once

#include <QTreeView>

#include "settings/SettingsStore.h"

// The main window's message list: read-only, rows in server order, the
// letter keys left to the window (no type-ahead, which would move the
// selection before M, R or D acts on it), and columns that fit their
// content until the user sets their widths. The subject column takes the
// room the list gains when the window grows and gives it back when it
// shrinks; the other columns keep their widths.
class MessageListView : public QTreeView
{
    Q_OBJECT
public:
    explicit MessageListView(QWidget *parent = nullptr);

    // Stored widths apply as they are; a column whose width was never
    // stored gets its default, widened to fit a seven-digit size or a whole
    // date and time in the current font, and a subject width never stored
    // fills the list's width when it is first shown. The widths stored are
    // the ones shown.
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

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateScrollBarPolicy();
    // The subject column's width for the current width of the list.
    void fitSubjectColumn();
    int subjectMinimum() const;

    // The list's width the subject column was last fitted to; 0 until the
    // list is first shown at its real size.
    int m_fittedWidth = 0;
    // The subject's width as the window's changes make it, beyond what its
    // minimum lets it shrink to: a window made small and large again gives
    // the subject back the width it had.
    int m_subjectWidth = 0;
    // A subject width never stored fills the list when it is first shown.
    bool m_fillSubject = false;
    bool m_fitting = false;
};
