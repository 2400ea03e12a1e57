#pragma once

#include "HeaderBlock.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QList>

// One message waiting on the server: row i is message number i + 1 as of the
// last header fetch.
struct MessageRow
{
    QString subject;
    QString sender;   // e-mail address from From
    QString realName; // display name from From
    qint64 size = 0;  // bytes, from LIST
    QDateTime date;   // invalid when the Date header cannot be read
    QString dateText; // as the list shows it: local date and time, or the raw header
    HeaderBlock header;
    int mark = -1;     // -1 none, 0 delete, 1 question, 2 known spammer, 3..14 white-listed
    double score = -1; // the learned score, 0..1; -1 when none was computed

    // Subject, sender, real name, size and date filled from the header.
    static MessageRow fromHeader(const HeaderBlock &header, qint64 size);
};

// The message list the window shows, the classifier marks and the workflows
// fill. "Marked" means mark 0 or 2.
class MessageList : public QAbstractTableModel
{
    Q_OBJECT
public:
    // ColumnCount counts the five columns whose widths are stored; the
    // learned Score column follows them, hidden until the user shows it.
    enum Column { SubjectColumn, SenderColumn, RealNameColumn, SizeColumn, DateColumn, ColumnCount };
    static constexpr int ScoreColumn = ColumnCount;
    static constexpr int MarkRole = Qt::UserRole + 1;

    explicit MessageList(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    int count() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    const MessageRow &row(int i) const { return m_rows.at(i); }
    const QList<MessageRow> &rows() const { return m_rows; }

    void clear();
    void append(const MessageRow &row);
    // Room for n rows in all, when the caller knows how many are coming.
    void reserve(int n) { m_rows.reserve(n); }
    void setMark(int i, int mark);
    void setScore(int i, double score);
    int mark(int i) const { return m_rows.at(i).mark; }
    static bool isMarked(int mark) { return mark == 0 || mark == 2; }
    int markedCount() const;

Q_SIGNALS:
    void markChanged(int row);

private:
    QList<MessageRow> m_rows;
};
