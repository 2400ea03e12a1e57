#pragma once

#include "settings/GeneralOptions.h"

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>

#include <functional>

class Messages;

// The activity log: a text file the user can read and the statistics window
// parses back, so the form of every record is fixed. It is open only while a
// record is written or while a deletion run lasts.
class ActivityLog
{
public:
    // One deleted message, with the texts of its row in the message list.
    struct Deletion
    {
        QString subject;
        QString sender;
        QString realName;
        QString size;
        QString date;
        // The folder an IMAP message was moved to, empty when deleted. It
        // goes on a line of its own after the four the log reader reads.
        QString movedTo = {};
    };

    explicit ActivityLog(Messages &messages);

    // The log file; a blank path switches logging off.
    void setPath(const QString &path) { m_path = path; }
    QString path() const { return m_path; }

    // Where the stamps' time comes from; tests fix it.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    bool OpenLogFile();
    void CloseLogFile();
    bool isOpen() const { return m_open; }

    void writeMailCheck(int count, const QString &user, const QString &server);
    void writeError(const QString &error, const QString &user, const QString &server);
    // A one-line record of something that went right again ("NOTE ... FOR
    // user ON server AT stamp"); the statistics skip it as they skip errors.
    void writeNote(const QString &note, const QString &user, const QString &server);
    void writeModeChange(bool automaticEnabled);
    // Five lines per message; the caller opens the log around a run.
    void writeDeletion(const Deletion &d, const QString &server, const QString &user);

    // The name the naming rule gives the path on that date.
    static QString applyNamingRule(const QString &path, LogNaming rule, const QDate &today,
                                   const QLocale &locale = QLocale());
    // A CR, LF or other control character inside a field becomes a space, so
    // a subject cannot forge a record.
    static QString field(const QString &text);

private:
    void writeLine(const QString &line);
    void writeOneLineRecord(const QString &line);
    QString stamp() const;

    Messages &m_messages;
    QString m_path;
    QFile m_file;
    bool m_open = false;
    std::function<QDateTime()> m_clock;
};
