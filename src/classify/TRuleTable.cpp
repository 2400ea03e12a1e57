/*
 * Holds one rule table as a grid of strings and serves it to Qt views as a table model one row
 * shorter; row 0 is the heading row and rows from 1 on are rules. It reads and writes the table as
 * "col,row,text" lines. Hit counts arrive through addFirstHits into a per-row pending array. A
 * queued writeHits folds them into the hits cells and records them in m_unsavedHits by rule key,
 * for merging into the files. Every method that changes the rows' layout flushes pending hits
 * first, because they are indexed by row position. Edits other than hit counts call touchRules,
 * and cached views such as firstRowWithoutWhat rebuild when m_ruleVersion moves.
 */
#include "TRuleTable.h"

#include "TextFile.h"

#include <QHash>

namespace {

constexpr int DefaultWidth = 64;
// Bounds on what a file header may declare: a damaged or hostile file must
// not make the program allocate gigabytes.
constexpr int MaxColumns = 256;
constexpr int MaxRows = 1000000;
// Blank rows kept after the last named row of a file.
constexpr qsizetype MaxBlankRows = 1000;

// Each cell is written as one line, so a carriage return becomes a tab and a line feed a
// backspace: "a\r\nb" is stored as "a\t\bb".
QString escapeCell(const QString &text)
{
    // A line feed alone would split the record just as a carriage return does.
    if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString out = text;
    out.replace(QLatin1Char('\r'), QLatin1Char('\t'));
    out.replace(QLatin1Char('\n'), QLatin1Char('\b'));
    return out;
}

QString unescapeCell(const QString &text)
{
    // Only text holding a backspace was escaped, so a tab in a cell without a line feed is left as
    // a tab.
    if (!text.contains(QLatin1Char('\b')))
        return text;
    QString out = text;
    out.replace(QLatin1Char('\t'), QLatin1Char('\r'));
    out.replace(QLatin1Char('\b'), QLatin1Char('\n'));
    return out;
}

bool parseInt(QStringView text, int &value)
{
    bool ok = false;
    // Surrounding spaces are ignored, so the " 3" that writeFile puts after "cw" parses as 3.
    value = text.trimmed().toInt(&ok);
    return ok;
}

} // namespace

TRuleTable::TRuleTable(Kind kind, QObject *parent) : QAbstractTableModel(parent), m_kind(kind)
{
    // The smallest table: the heading row and one empty rule row.
    setSize(standardColumns(), 2);
}

QString TRuleTable::fileName() const
{
    switch (m_kind) {
    case Subject:
        return QStringLiteral("subj.lst");
    case Header:
        return QStringLiteral("header.lst");
    case From:
        return QStringLiteral("from.lst");
    case Except:
        break;
    }
    // Except and any value outside the enumeration both give the white list's file.
    return QStringLiteral("except.lst");
}

QString TRuleTable::cell(int row, int col) const
{
    if (row < 0 || row >= rows() || col < 0 || col >= cols())
        return {};
    // A hits cell shows the stored count plus the hits not yet written into the cell.
    if (col == hitsColumn() && hasPendingHits(row))
        return hitsText(row);
    return m_cells.at(row).value(col);
}

QStringList TRuleTable::rowCells(int row) const
{
    QStringList cells = m_cells.value(row);
    cells.resize(cols());
    if (hasPendingHits(row) && hitsColumn() < cols())
        cells[hitsColumn()] = hitsText(row);
    return cells;
}

QString TRuleTable::hitsText(int row) const
{
    bool ok = false;
    const qlonglong count = m_cells.at(row).value(hitsColumn()).toLongLong(&ok);
    // A stored count that is not a number counts as 0; a stored "7" with 3 pending shows "10".
    return QString::number((ok ? count : 0) + m_pendingHits[size_t(row)]);
}

void TRuleTable::addFirstHits(int row, qint64 n)
{
    // The heading row, rows out of range and a table without a hits column take no hits.
    if (row < 1 || row >= rows() || hitsColumn() >= cols())
        return;
    // The array is allocated on the first hit after a flush, with one slot per row, so its slots
    // line up with rows until the layout changes.
    if (m_pendingHits.empty())
        m_pendingHits.assign(size_t(rows()), 0);
    m_pendingHits[size_t(row)] += n;
    // However many hits arrive before the event loop runs again, only one writeHits is queued.
    if (!m_writeQueued) {
        m_writeQueued = true;
        QMetaObject::invokeMethod(this, &TRuleTable::writeHits, Qt::QueuedConnection);
    }
}

void TRuleTable::writeHits()
{
    m_writeQueued = false;
    if (m_pendingHits.empty())
        return;
    const int col = hitsColumn();
    // first and last bound the changed rows; first left at rows() means none changed.
    int first = rows(), last = 0;
    for (int row = 1; row < rows(); ++row) {
        if (!m_pendingHits[size_t(row)])
            continue;
        const QString text = hitsText(row);
        // The unsaved count is keyed by the rule's cells rather than its row, so it still finds
        // the rule after rows move or another program's file is merged in.
        m_unsavedHits[ruleKey(row)] += m_pendingHits[size_t(row)];
        QStringList &cells = m_cells[row];
        if (cells.size() <= col)
            cells.resize(cols());
        cells[col] = text;
        first = qMin(first, row);
        last = row;
    }
    m_pendingHits.clear();
    // The model has no heading row, so table row r is model row r - 1; one signal also covers the
    // unchanged rows between first and last.
    if (first <= last)
        Q_EMIT dataChanged(index(first - 1, col), index(last - 1, col));
}

void TRuleTable::setCell(int row, int col, const QString &text)
{
    // Pending hits are flushed first, so the comparison and the write see the counted value of a
    // hits cell.
    writeHits();
    if (row < 0 || row >= rows() || col < 0 || col >= cols() || cell(row, col) == text)
        return;
    QStringList &cells = m_cells[row];
    if (cells.size() <= col)
        cells.resize(cols());
    cells[col] = text;
    // A change of hit count is not a rule change, so compiled matchers stay valid while hits are
    // counted.
    if (col != hitsColumn())
        touchRules();
    if (row == 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, col, col);
    else
        Q_EMIT dataChanged(index(row - 1, col), index(row - 1, col));
}

void TRuleTable::setColumnWidth(int col, int width)
{
    if (col >= 0 && col < cols())
        m_widths[col] = width;
}

void TRuleTable::setPicture(int row, int index)
{
    // The heading row has no picture, and an unchanged index sends no signal.
    if (row < 1 || row >= rows() || m_pictures.at(row) == index)
        return;
    m_pictures[row] = index;
    const int col = pictureColumn();
    if (col < cols())
        Q_EMIT dataChanged(this->index(row - 1, col), this->index(row - 1, col), {PictureRole});
}

void TRuleTable::CheckGridAdv(int row, bool isCheck)
{
    // Index 0 shows a check and 1 a question mark; the white list keeps its own stored picture
    // index instead.
    if (m_kind != Except)
        setPicture(row, isCheck ? 0 : 1);
}

int TRuleTable::exceptPictureIndex(int row) const
{
    const QString text = cell(row, ExceptIndexColumn);
    // An empty or non-numeric index cell gives picture 3.
    if (text.isEmpty())
        return 3;
    int value = 3;
    return parseInt(text, value) ? value : 3;
}

void TRuleTable::setSize(int newCols, int newRows)
{
    writeHits();
    // There is at least one column, plus the heading row and one rule row. Rows longer than
    // newCols are cut; shorter rows are padded only when a cell is written.
    newCols = qMax(1, newCols);
    newRows = qMax(2, newRows);
    beginResetModel();
    m_widths.resize(newCols, DefaultWidth);
    m_cells.resize(newRows);
    m_pictures.resize(newRows, -1);
    for (QStringList &row : m_cells) {
        if (row.size() > newCols)
            row.resize(newCols);
    }
    endResetModel();
    touchRules();
}

void TRuleTable::insertRuleRow(int row)
{
    writeHits();
    // Position rows() appends after the last row, and anything below 1 inserts at the top, since
    // row 0 is the heading row.
    row = qBound(1, row, rows());
    beginInsertRows({}, row - 1, row - 1);
    m_cells.insert(row, QStringList());
    m_pictures.insert(row, -1);
    endInsertRows();
    touchRules();
}

void TRuleTable::removeRuleRow(int row)
{
    writeHits();
    if (row < 1 || row >= rows())
        return;
    // The last rule row is emptied instead of removed, so the table always keeps one rule row.
    if (rows() == 2) {
        clearRules();
        return;
    }
    beginRemoveRows({}, row - 1, row - 1);
    m_cells.removeAt(row);
    m_pictures.removeAt(row);
    endRemoveRows();
    touchRules();
}

void TRuleTable::clearRules()
{
    writeHits();
    beginResetModel();
    m_cells.resize(2);
    m_pictures.resize(2);
    m_cells[1] = QStringList();
    m_pictures[1] = -1;
    endResetModel();
    touchRules();
}

bool TRuleTable::isEmptyRuleRow(int row) const
{
    // A row with uncounted hits is not empty, and the white list's picture index column does not
    // count as content.
    if (row < 1 || row >= rows() || hasPendingHits(row))
        return false;
    const QStringList &cells = m_cells.at(row);
    for (int c = 0; c < cells.size(); ++c) {
        if (c != ExceptIndexColumn || m_kind != Except) {
            if (!cells.at(c).isEmpty())
                return false;
        }
    }
    return true;
}

void TRuleTable::fillRow(int row, const QStringList &cells)
{
    // Cells past the table's columns are ignored, and missing cells become empty.
    for (int c = 0; c < cols(); ++c)
        setCell(row, c, cells.value(c));
    if (m_kind == Except)
        setPicture(row, exceptPictureIndex(row));
}

int TRuleTable::firstRowWithoutWhat() const
{
    // The result is cached against the rule version, so the scan runs once per rule change. It is
    // rows() when every rule row has a "What".
    if (m_whatVersion != m_ruleVersion) {
        m_whatVersion = m_ruleVersion;
        m_firstWithoutWhat = 1;
        while (m_firstWithoutWhat < rows() && !cell(m_firstWithoutWhat, whatColumn()).isEmpty())
            ++m_firstWithoutWhat;
    }
    return m_firstWithoutWhat;
}

bool TRuleTable::isTested(int row) const
{
    if (row < 1 || row >= rows())
        return false;
    // Each white-list row is tested on its own "What"; in the other tables, a row without one ends
    // the rules for every row below it.
    if (m_kind == Except)
        return !cell(row, whatColumn()).isEmpty();
    return row < firstRowWithoutWhat();
}

QString TRuleTable::untestedReason(int row) const
{
    if (isTested(row) || row < 1 || row >= rows())
        return {};
    if (m_kind == Except || row == firstRowWithoutWhat())
        return QStringLiteral("Not tested: this row has no \"What\"") +
               (m_kind == Except ? QStringLiteral(".") : QStringLiteral(", and the rules end here."));
    return QStringLiteral("Not tested: the rules end at the row above that has no \"What\".");
}

int TRuleTable::appendRule(const QStringList &cells)
{
    const int row = firstRowWithoutWhat();
    // Example: rows 1 and 2 have a "What" and row 3 is blank, so row 3 is filled. If row 3 held
    // only a pattern, a new row 3 would be inserted and the old row 3 would move to row 4.
    if (row >= rows() || !isEmptyRuleRow(row))
        insertRuleRow(row);
    fillRow(row, cells);
    return row;
}

int TRuleTable::insertRuleAtTop(const QStringList &cells)
{
    // A table holding only one blank rule row reuses it instead of growing.
    if (!(rows() == 2 && isEmptyRuleRow(1)))
        insertRuleRow(1);
    fillRow(1, cells);
    return 1;
}

void TRuleTable::dropEmptyRuleRows()
{
    // Walking upward keeps the unvisited rows' numbers from shifting; the rows() > 2 test leaves
    // one rule row even when all rows are empty.
    for (int row = rows() - 1; row >= 1; --row) {
        if (rows() > 2 && isEmptyRuleRow(row))
            removeRuleRow(row);
    }
}

void TRuleTable::SetGridHeadings()
{
    static const char *const subject[] = {"", "What", "Matches", "Case", "Del?", "Hits"};
    static const char *const from[] = {"", "What", "Condition", "Matches", "Del?", "Hits"};
    static const char *const except[] = {"What", "Condition", "Matches", "Case?", "Hits"};
    // The white list has one column fewer and puts "What" in column 0; columns past the given
    // headings get an empty heading.
    const char *const *headings = m_kind == From ? from : (m_kind == Except ? except : subject);
    const int count = m_kind == Except ? 5 : 6;
    for (int c = 0; c < cols(); ++c)
        setCell(0, c, c < count ? QString::fromLatin1(headings[c]) : QString());
}

QString TRuleTable::ruleKey(const QStringList &cells, int hitsColumn)
{
    QString key;
    // Every cell adds a separator, and the hits column adds an empty one. Cells keep their
    // positions, and a hit count never changes the key.
    for (qsizetype c = 0; c < cells.size(); ++c) {
        if (c != hitsColumn)
            key += cells.at(c);
        key += QChar(0x1f);
    }
    // Trailing empty cells do not make another rule.
    while (key.endsWith(QChar(0x1f)))
        key.chop(1);
    return key;
}

QString TRuleTable::ruleKey(int row) const
{
    return ruleKey(m_cells.value(row), hitsColumn());
}

QHash<QString, qint64> TRuleTable::takeUnsavedHits()
{
    // Pending hits are written first, so the returned counts include every hit made so far.
    writeHits();
    return std::exchange(m_unsavedHits, {});
}

void TRuleTable::restoreUnsavedHits(const QHash<QString, qint64> &hits)
{
    // Counts are added rather than assigned, so hits counted between the take and the restore are
    // kept.
    for (auto it = hits.cbegin(); it != hits.cend(); ++it)
        m_unsavedHits[it.key()] += it.value();
}

QList<QStringList> TRuleTable::ruleRows() const
{
    QList<QStringList> out;
    out.reserve(rows() - 1);
    // Each row is padded to the table's columns, and its hits cell includes pending hits.
    for (int r = 1; r < rows(); ++r)
        out << rowCells(r);
    return out;
}

void TRuleTable::setRuleRows(const QList<QStringList> &rows)
{
    writeHits();
    beginResetModel();
    // Row 0 keeps the headings, and one rule row remains even when rows is empty.
    m_cells.resize(1);
    m_cells << rows;
    if (m_cells.size() < 2)
        m_cells.resize(2);
    // Pictures are reset to none; callers set them from the new cells.
    m_pictures = QList<int>(m_cells.size(), -1);
    endResetModel();
    touchRules();
}

TRuleTable::LoadResult TRuleTable::readFile(const QString &path)
{
    QStringList lines;
    switch (TextFile::readLines(path, lines)) {
    case TextFile::ReadStatus::Missing:
        return LoadResult::Missing;
    case TextFile::ReadStatus::CannotOpen:
        return LoadResult::CannotOpen;
    case TextFile::ReadStatus::Ok:
        break;
    }
    // A file without even the size line counts as damaged.
    if (lines.isEmpty())
        return LoadResult::Corrupt;
    const QStringList size = lines.first().split(QLatin1Char(','));
    int newCols = 0, newRows = 0;
    // The first line is "columns,rows". A missing, non-numeric, non-positive or oversized value
    // rejects the file before the cell grid is allocated, and the table stays as it was.
    if (size.size() < 2 || !parseInt(size.at(0), newCols) || !parseInt(size.at(1), newRows) || newCols <= 0 ||
        newRows <= 0 || newCols > MaxColumns || newRows > MaxRows)
        return LoadResult::Corrupt;

    // Cells of columns past the table's own are dropped when a table is
    // loaded anyway; keeping them out from the start bounds the memory a
    // damaged file can take. Rows the file never names hold no cells.
    const int keptCols = qMin(newCols, standardColumns());
    // newRows includes heading row 0, as the size line that writeFile writes from rows() does.
    QList<QStringList> cells(newRows);
    QList<int> widths(standardColumns(), DefaultWidth);
    // Most cells repeat a few short texts ("No", "0", an operator's name):
    // thousands of rules share one copy of each.
    QHash<QString, QString> shortCells;
    // Texts of up to 24 characters are looked up in shortCells, and the stored copy is returned so
    // equal cells share one string.
    const auto shared = [&shortCells](QString text) {
        if (text.size() > 24)
            return text;
        const auto it = shortCells.constFind(text);
        return it != shortCells.cend() ? *it : *shortCells.insert(text, text);
    };
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        // Width lines are "cw<col>,<width>"; widths for columns past the kept ones, or with
        // unreadable numbers, are ignored.
        if (line.startsWith(u"cw")) {
            const qsizetype comma = line.indexOf(QLatin1Char(','));
            int col = -1, width = 0;
            if (comma > 2 && parseInt(QStringView(line).mid(2, comma - 2), col) &&
                parseInt(QStringView(line).mid(comma + 1), width) && col >= 0 && col < keptCols)
                widths[col] = width;
            continue;
        }
        // The text is everything after the second comma, so it may hold commas. A line without two
        // commas, or with non-numeric positions, is skipped.
        const qsizetype first = line.indexOf(QLatin1Char(','));
        const qsizetype second = first < 0 ? -1 : line.indexOf(QLatin1Char(','), first + 1);
        int col = -1, row = -1;
        if (second < 0 || !parseInt(QStringView(line).left(first), col) ||
            !parseInt(QStringView(line).mid(first + 1, second - first - 1), row))
            continue;
        if (col >= 0 && col < keptCols && row >= 0 && row < newRows) {
            QStringList &cellsOfRow = cells[row];
            // A row gets cells only when one of them is named, so rows the file never names stay
            // empty lists.
            if (cellsOfRow.isEmpty())
                cellsOfRow.resize(standardColumns());
            cellsOfRow[col] = shared(unescapeCell(line.mid(second + 1)));
        }
    }

    // Blank rows after the last rule stay for editing, but a count that
    // claims hundreds of thousands of them is damage: every scan of the table
    // would walk them for each message.
    qsizetype used = cells.size();
    // Example: a file claiming 500000 rows whose last cell is in row 10 keeps rows 0 to 1010.
    while (used > 0 && cells.at(used - 1).isEmpty())
        --used;
    if (cells.size() > used + MaxBlankRows)
        cells.resize(used + MaxBlankRows);

    // The table itself changes only after the whole file has been parsed.
    writeHits();
    beginResetModel();
    m_cells = std::move(cells);
    // Widths are sized to the table's own columns, not to the file's column count.
    m_widths = std::move(widths);
    if (m_cells.size() < 2)
        m_cells.resize(2);
    m_pictures = QList<int>(m_cells.size(), -1);
    endResetModel();
    touchRules();
    return LoadResult::Ok;
}

bool TRuleTable::writeFile(const QString &path) const
{
    QStringList lines;
    // The size line counts the heading row. Only non-empty cells are written, headings included,
    // and hits cells include pending hits through cell().
    lines << QString::number(cols()) + QLatin1Char(',') + QString::number(rows());
    for (int c = 0; c < cols(); ++c)
        lines << QStringLiteral("cw %1,%2").arg(c).arg(m_widths.at(c));
    for (int r = 0; r < rows(); ++r) {
        for (int c = 0; c < cols(); ++c) {
            const QString text = cell(r, c);
            if (!text.isEmpty())
                lines << QString::number(c) + QLatin1Char(',') + QString::number(r) + QLatin1Char(',') +
                             escapeCell(text);
        }
    }
    return TextFile::writeLines(path, lines);
}

int TRuleTable::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows() - 1;
}

int TRuleTable::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : cols();
}

QVariant TRuleTable::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() + 1 >= rows() || index.column() >= cols())
        return {};
    // Model row r is table row r + 1.
    const int row = index.row() + 1;
    if (role == PictureRole)
        return index.column() == pictureColumn() ? QVariant(picture(row)) : QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return cell(row, index.column());
    if (role == Qt::ToolTipRole) {
        // Rows below the end of the rules show why they are not tested.
        const QString reason = untestedReason(row);
        return reason.isEmpty() ? QVariant() : QVariant(reason);
    }
    if (role == Qt::TextAlignmentRole && index.column() == hitsColumn())
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

bool TRuleTable::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() + 1 >= rows())
        return false;
    setCell(index.row() + 1, index.column(), value.toString());
    return true;
}

QVariant TRuleTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Vertical headings number the rule rows from 1; horizontal headings come from row 0.
    if (orientation == Qt::Vertical)
        return section + 1;
    return cell(0, section);
}

Qt::ItemFlags TRuleTable::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}
