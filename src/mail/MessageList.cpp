/*
 * Builds list rows from fetched headers and serves them to views as a flat table, so any valid
 * parent yields zero rows and zero columns. Rows are only added by append or removed all at once
 * by clear, and each change is wrapped in the model's insert or reset notices. Marks and scores
 * change in place through setMark and setScore. Both ignore an out-of-range row or an unchanged
 * value, and refresh only the role or cell they affect.
 */
#include "MessageList.h"

#include "MailText.h"
#include "core/DateText.h"

#include <cmath>

MessageRow MessageRow::fromHeader(const HeaderBlock &header, qint64 size)
{
    MessageRow r;
    r.header = header;
    r.size = size;
    r.subject = header.value(u"Subject");
    const MailText::Address from = MailText::splitAddress(header.rawValue(u"From"));
    r.sender = from.address;
    r.realName = from.realName;
    const QString date = header.value(u"Date");
    r.date = MailText::parseDate(date);
    // The list shows the parsed date in local time; when the Date header cannot be parsed, its raw
    // text is shown instead.
    r.dateText = r.date.isValid() ? DateText::listDate(r.date.toLocalTime()) : date;
    return r;
}

int MessageList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int MessageList::columnCount(const QModelIndex &parent) const
{
    // One more than ColumnCount, because the Score column sits after the five stored columns.
    return parent.isValid() ? 0 : ColumnCount + 1;
}

QVariant MessageList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const MessageRow &r = m_rows.at(index.row());
    // The mark is returned for every column of the row, ahead of any display handling.
    if (role == MarkRole)
        return r.mark;
    if (role == Qt::TextAlignmentRole && (index.column() == SizeColumn || index.column() == ScoreColumn))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    // Tooltips repeat the display text; every other role gets an empty value.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case SubjectColumn:
        return r.subject;
    case SenderColumn:
        return r.sender;
    case RealNameColumn:
        return r.realName;
    case SizeColumn:
        return QString::number(r.size);
    case DateColumn:
        return r.dateText;
    // For example, 0.8999 becomes 899.9, is cut to 899 and shows as 0.899. The 1e-9 nudge keeps a
    // product lying a hair under a whole thousandth from dropping a step, and any negative score
    // shows as a dash.
    case ScoreColumn:
        // Cut, not rounded: a score below a threshold never reads as it.
        return r.score < 0 ? QStringLiteral("-")
                           : QString::number(std::floor(r.score * 1000 + 1e-9) / 1000, 'f', 3);
    }
    return {};
}

QVariant MessageList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char *const captions[] = {"Subject", "Sender", "Real name", "Size", "Date", "Score"};
    // Captions follow the Column order with Score last; any section past ScoreColumn gets no
    // caption.
    return (section >= 0 && section <= ScoreColumn) ? QString::fromLatin1(captions[section]) : QVariant();
}

void MessageList::clear()
{
    // An empty list skips the reset, so views get no reset notice when nothing changes.
    if (m_rows.isEmpty())
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void MessageList::append(const MessageRow &row)
{
    const int at = int(m_rows.size());
    // The new row always goes at the end and is announced as the single index it will take.
    beginInsertRows({}, at, at);
    m_rows.append(row);
    endInsertRows();
}

void MessageList::setMark(int i, int mark)
{
    if (i < 0 || i >= m_rows.size() || m_rows[i].mark == mark)
        return;
    m_rows[i].mark = mark;
    // Views hear of the new mark through MarkRole first, then markChanged reports the row to
    // listeners that follow marks.
    Q_EMIT dataChanged(index(i, 0), index(i, ColumnCount - 1), {MarkRole});
    Q_EMIT markChanged(i);
}

int MessageList::markedCount() const
{
    int n = 0;
    for (const MessageRow &r : m_rows)
        n += isMarked(r.mark) ? 1 : 0;
    return n;
}

void MessageList::setScore(int i, double score)
{
    if (i < 0 || i >= m_rows.size())
        return;
    // An equal score changes nothing; otherwise only the Score cell is redrawn.
    if (m_rows[i].score == score)
        return;
    m_rows[i].score = score;
    const QModelIndex cell = index(i, ScoreColumn);
    Q_EMIT dataChanged(cell, cell, {Qt::DisplayRole});
}
