#pragma once

#include "LogRecords.h"
#include "StampReader.h"

#include <QIODevice>
#include <QLocale>
#include <QSet>

#include <functional>

// Reads an activity log back into check and deletion records. It takes any
// bytes: a damaged, cut or foreign file gives the records it can read and
// skips the rest. Lines are UTF-8, or windows-1252 where a line is not valid
// UTF-8 (logs of the old program).
class ActivityLogReader
{
public:
    enum class Status { Ok, Missing, CannotOpen, Cancelled };

    // Called as the file is read with the bytes done and the file's size;
    // returning false stops the reading (Status::Cancelled).
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    // A longer line keeps its first part: no record is near this long, and a
    // file of one endless line must not take all memory.
    static constexpr qsizetype MaxLineLength = 64 * 1024;

    explicit ActivityLogReader(const QLocale &locale = QLocale());

    void setProgress(Progress progress) { m_progress = std::move(progress); }

    Status readFile(const QString &path, LogRecords &records);
    // Reads an open device to its end; total is its size for the progress.
    Status read(QIODevice &device, qint64 total, LogRecords &records);

    // The message box text for a status other than Ok and Cancelled.
    static QString errorText(Status status);

private:
    class LineSource;

    void parseCheck(QStringView line, qsizetype marker, LogRecords &records);
    void parseDeletion(QStringView first, const QString (&details)[4], LogRecords &records);

    StampReader m_stamps;
    Progress m_progress;
    QSet<QString> m_seenMailboxes;
};
