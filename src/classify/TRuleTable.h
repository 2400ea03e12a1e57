#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QStringList>

#include <vector>

// One rule table: a rectangle of text cells, row 0 the headings, rules from
// row 1 down, and for each rule row the picture the table shows for it. The
// table is also an item model for a table view: model row r is table row
// r + 1, and the headings come from table row 0.
class TRuleTable : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Kind { Subject, Header, From, Except };
    Q_ENUM(Kind)
    // The picture index of a row (0..14, -1 none) for the picture column.
    static constexpr int PictureRole = Qt::UserRole + 1;

    enum class LoadResult { Ok, Missing, CannotOpen, Corrupt };

    explicit TRuleTable(Kind kind, QObject *parent = nullptr);

    Kind kind() const { return m_kind; }
    // The file name in the data folder: "subj.lst", "header.lst", "from.lst", "except.lst".
    QString fileName() const;
    // 6, or 7 for the white list (whose last column is not shown).
    int standardColumns() const { return m_kind == Except ? 7 : 6; }
    int whatColumn() const { return m_kind == Except ? 0 : 1; }
    int hitsColumn() const { return m_kind == Except ? 4 : 5; }
    int pictureColumn() const { return m_kind == Except ? 5 : 0; }
    // The white list's stored picture index.
    static constexpr int ExceptIndexColumn = 6;

    int cols() const { return int(m_widths.size()); }
    int rows() const { return int(m_cells.size()); } // with the heading row
    // Any row and column: outside the table, and past what a row holds, a
    // cell is empty.
    QString cell(int row, int col) const;
    void setCell(int row, int col, const QString &text);
    // Every cell of the row, cols() of them.
    QStringList rowCells(int row) const;

    int columnWidth(int col) const { return m_widths.value(col); }
    void setColumnWidth(int col, int width);

    // Picture of a rule row (-1 none).
    int picture(int row) const { return m_pictures.value(row, -1); }
    void setPicture(int row, int index);
    // Column 0 of a subject, header or sender row: the check mark (0) when
    // isCheck, else the question mark (1). Rows outside 1..rows-1 are left alone.
    void CheckGridAdv(int row, bool isCheck);
    // The white list's picture: the index in column 6, 3 when empty.
    int exceptPictureIndex(int row) const;

    // Resizes, keeping what fits; at least 1 column and 2 rows.
    void setSize(int cols, int rows);
    void insertRuleRow(int row);
    void removeRuleRow(int row);
    // Clears every cell and picture and leaves the heading row and one empty rule row.
    void clearRules();

    // A rule row whose every text cell is empty.
    bool isEmptyRuleRow(int row) const;
    // The first rule row whose "What" is empty, rows() when there is none. In
    // the subject, header and sender tables the rules end there: it and every
    // row below it are never tested (the white list only skips such a row).
    int firstRowWithoutWhat() const;
    // Whether the marking tests this row's rule; if not, why (the rows'
    // tool tip), else empty.
    bool isTested(int row) const;
    QString untestedReason(int row) const;
    // Puts a rule after the tested ones: into the first row whose "What" is
    // empty when that row is empty, else into a new row just above it, or
    // below the last row when every row has its "What". A rule is thus never
    // hidden behind a row that ends the rules. cells start at column 0.
    // Returns the row.
    int appendRule(const QStringList &cells);
    // Puts a rule first: a table holding only its empty rule row uses that
    // row. Returns 1.
    int insertRuleAtTop(const QStringList &cells);
    // Removes empty rule rows, leaving one when the table has no rule.
    void dropEmptyRuleRows();

    // Adds one to the row's hit count; a count that is not a number counts as 0.
    void BumpUpGrid(int row) { addHits(row, 1); }
    // Adds n. The marking counts thousands of hits a second: they are kept as
    // numbers, read back through cell() at once, and written into the cells
    // (with one change signal for views) when control returns to the event
    // loop or before the table changes otherwise.
    void addHits(int row, qint64 n)
    {
        // A row of a table already counting, the usual case, is one addition:
        // the counts are sized to the table, and dropped whenever it changes.
        if (row >= 1 && size_t(row) < m_pendingHits.size())
            m_pendingHits[size_t(row)] += n;
        else
            addFirstHits(row, n);
    }

    // Row 0's headings.
    void SetGridHeadings();

    // What identifies a rule row when two programs' copies of a table are
    // put together: every cell but the hit count.
    QString ruleKey(int row) const;
    static QString ruleKey(const QStringList &cells, int hitsColumn);
    // The hits counted since they were last taken, by rule key: a save adds
    // them onto the file as it is now, so counts made by another program
    // meanwhile stay. Taking them empties the tally.
    QHash<QString, qint64> takeUnsavedHits();
    // Gives back hits taken for a save that did not happen.
    void restoreUnsavedHits(const QHash<QString, qint64> &hits);
    // The rule rows (row 1 down), each with cols() cells.
    QList<QStringList> ruleRows() const;
    // Replaces the rule rows, keeping the headings and column widths.
    void setRuleRows(const QList<QStringList> &rows);

    // Changes with every edit except hit counts, so compiled forms of the rules
    // know when to rebuild.
    quint64 ruleVersion() const { return m_ruleVersion; }

    // Reads a file of any shape: the table gets the declared rows and its
    // standard columns; cells of surplus columns and lines that name no cell
    // are dropped, missing cells are empty (an older five-column white list
    // gains its picture and index columns this way).
    LoadResult readFile(const QString &path);
    bool writeFile(const QString &path) const;

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void touchRules() { ++m_ruleVersion; }
    bool hasPendingHits(int row) const
    {
        return !m_pendingHits.empty() && size_t(row) < m_pendingHits.size() &&
               m_pendingHits[size_t(row)] != 0;
    }
    // The hits cell of a row with its pending hits added.
    QString hitsText(int row) const;
    // Writes the pending hits into the cells.
    void writeHits();
    // addHits when the table has no pending counts yet, or the row is out of range.
    void addFirstHits(int row, qint64 n);
    void fillRow(int row, const QStringList &cells);

    Kind m_kind;
    // A row may hold fewer cells than cols() (rows a file never names hold
    // none); the missing ones are empty. Rows are widened when written.
    QList<QStringList> m_cells;
    QList<int> m_widths;
    QList<int> m_pictures;
    quint64 m_ruleVersion = 0;
    std::vector<qint64> m_pendingHits;    // by row; empty when there are none
    QHash<QString, qint64> m_unsavedHits; // by rule key, since the last save
    bool m_writeQueued = false;
    mutable quint64 m_whatVersion = ~quint64(0);
    mutable int m_firstWithoutWhat = 0;
};
