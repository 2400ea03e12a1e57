/*
 * Writes the activity log as plain text records: one line for a mail check, error, note or mode
 * change, and five or six lines for each deleted message. A one-line record opens the file, writes
 * and closes it again, unless the caller already holds the log open. A deletion run must call
 * OpenLogFile before and CloseLogFile after, because writeDeletion writes nothing while the log is
 * closed. Every outside text passes through field, and every record carries the stamp from the
 * clock, so each record can be found by its leading words.
 */
#include "ActivityLog.h"

#include "core/DateText.h"
#include "core/Messages.h"
#include "core/Text.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <sys/file.h>

ActivityLog::ActivityLog(Messages &messages) : m_messages(messages) {}

// Works on a copy and replaces characters in place, so the length never changes. Every character
// of category Other_Control (CR, LF and tab among them) and the Unicode line and paragraph
// separators become one space each, so "a\r\nb" becomes "a  b".
QString ActivityLog::field(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return out;
}

bool ActivityLog::OpenLogFile()
{
    if (m_open)
        return true;
    if (Text::isBlank(m_path))
        return false;
    // m_open is set early, and each failure below sets it back to false. A failed open therefore
    // leaves the log closed, and the next call tries again.
    m_open = true;
    if (!QFileInfo::exists(m_path)) {
        const QString folder = QFileInfo(m_path).absolutePath();
        if (!QDir(folder).exists() && !QDir().mkpath(folder)) {
            m_open = false;
            m_messages.error(QStringLiteral("Unable to create directory = \"") + folder +
                             QStringLiteral("\"  Logging will not take place."));
            return false;
        }
    }
    m_file.setFileName(m_path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        m_open = false;
        return false;
    }
    // Another Vexilo may log at the same time: what one writes between open
    // and close stays together. The lock goes with the file's close.
    while (::flock(m_file.handle(), LOCK_EX) != 0 && errno == EINTR) {
    }
    return true;
}

void ActivityLog::CloseLogFile()
{
    if (!m_open)
        return;
    m_file.close();
    m_open = false;
}

QString ActivityLog::stamp() const
{
    // A clock given to setClock takes the place of the system time; DateText::stamp formats the
    // moment.
    return DateText::stamp(m_clock ? m_clock() : QDateTime::currentDateTime());
}

void ActivityLog::writeLine(const QString &line)
{
    if (!m_open)
        return;
    // Each line goes out as UTF-8 with a CRLF ending and is flushed at once, so every line written
    // so far has reached the file even if a run stops partway.
    m_file.write(line.toUtf8() + "\r\n");
    m_file.flush();
}

void ActivityLog::writeOneLineRecord(const QString &line)
{
    // If the log was already open, as in a deletion run, it stays open afterwards. Otherwise it is
    // opened for this one line and closed again, which also releases the lock. If opening fails,
    // writeLine writes nothing.
    const bool wasOpen = m_open;
    OpenLogFile();
    writeLine(line);
    if (!wasOpen)
        CloseLogFile();
}

void ActivityLog::writeMailCheck(int count, const QString &user, const QString &server)
{
    writeOneLineRecord(QStringLiteral("MAIL CHECK %1 msg(s) for \"%2\" on server %3 at %4")
                           .arg(QString::number(count), field(user), field(server), stamp()));
}

void ActivityLog::writeError(const QString &error, const QString &user, const QString &server)
{
    writeOneLineRecord(
        QStringLiteral("ERROR %1 FOR %2 ON %3 AT %4").arg(field(error), field(user), field(server), stamp()));
}

void ActivityLog::writeNote(const QString &note, const QString &user, const QString &server)
{
    writeOneLineRecord(
        QStringLiteral("NOTE %1 FOR %2 ON %3 AT %4").arg(field(note), field(user), field(server), stamp()));
}

void ActivityLog::writeModeChange(bool automaticEnabled)
{
    writeOneLineRecord(
        QStringLiteral("Automatic mode %1 at %2")
            .arg(automaticEnabled ? QStringLiteral("enabled") : QStringLiteral("disabled"), stamp()));
}

void ActivityLog::writeDeletion(const Deletion &d, const QString &server, const QString &user)
{
    // Unlike the one-line records, this never opens the log itself.
    if (!m_open)
        return;
    writeLine(QStringLiteral("DELETE SPAM on ") + stamp());
    writeLine(QStringLiteral("   Server:  ") + field(server) + QStringLiteral(" Mailbox: ") + field(user));
    writeLine(QStringLiteral("   Subject: ") + field(d.subject));
    writeLine(QStringLiteral("   Sender:  ") + field(d.sender) + QLatin1Char(' ') + field(d.realName));
    writeLine(QStringLiteral("   Size:    ") + field(d.size) + QStringLiteral("  Date: ") + field(d.date));
    // The sixth line appears only when movedTo is set, so a plain deletion stays at five lines.
    if (!d.movedTo.isEmpty())
        writeLine(QStringLiteral("   Moved to: ") + field(d.movedTo));
}

QString ActivityLog::applyNamingRule(const QString &path, LogNaming rule, const QDate &today,
                                     const QLocale &locale)
{
    QString name;
    switch (rule) {
    case LogNaming::AsIs:
        return path;
    // The Month rule gives the locale's short month name, the two-digit year and ".txt".
    case LogNaming::Month:
        name = locale.monthName(today.month(), QLocale::ShortFormat) +
               locale.toString(today, QStringLiteral("yy")) + QStringLiteral(".txt");
        break;
    case LogNaming::Quarter:
        // Quarter number from the month: month 5 gives (5 - 1) / 3 + 1 = 2, so "Q2_", then the
        // two-digit year and ".txt".
        name = QStringLiteral("Q%1_").arg((today.month() - 1) / 3 + 1) +
               locale.toString(today, QStringLiteral("yy")) + QStringLiteral(".txt");
        break;
    }
    // Only the file name is replaced and the folder up to the last '/' is kept. For example,
    // "logs/activity.txt" in month 5 under Quarter becomes "logs/Q2_" plus the year and ".txt". A
    // path with no '/' becomes the bare name.
    const int slash = int(path.lastIndexOf(QLatin1Char('/')));
    if (slash < 0)
        return name;
    return path.left(slash + 1) + name;
}
