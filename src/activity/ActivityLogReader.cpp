/*
 * Parses an activity log back into check and deletion records. LineSource reads the device in 1
 * MiB blocks and splits it at LF. It drops a trailing CR, caps each line at MaxLineLength and
 * calls the progress function after each block; a false reply cancels the read. read scans the
 * lines: a line holding "MAIL CHECK " becomes one check record, and a line holding "DELETE SPAM"
 * takes up to four following lines as its details. Any other line is skipped. A detail line that
 * begins a new record is handed back with keep, so the loop reads it next.
 */
#include "ActivityLogReader.h"

#include "core/Text.h"

#include <QFile>
#include <QFileInfo>

namespace {

constexpr QLatin1StringView CheckMarker("MAIL CHECK ");
constexpr QLatin1StringView DeletionMarker("DELETE SPAM");

// The text from `from` up to the next space (or the end), trimmed.
QStringView untilSpace(QStringView line, qsizetype from)
{
    // A start outside the line gives an empty view; from the start of "12 msg(s)" it gives "12".
    if (from < 0 || from >= line.size())
        return {};
    const qsizetype space = line.indexOf(u' ', from);
    return line.mid(from, space < 0 ? line.size() - from : space - from).trimmed();
}

// The text after a label such as "Server:", or nothing without the label.
QStringView after(QStringView line, QLatin1StringView label, qsizetype from = 0)
{
    // Searches from `from` and returns everything after the first match, leading spaces included.
    // A null view means the label is absent, and callers test for that with isNull.
    const qsizetype at = line.indexOf(label, from);
    return at < 0 ? QStringView() : line.mid(at + label.size());
}

bool startsRecord(const QString &line)
{
    // Only the start of a line counts here, while read finds the markers anywhere in a line. A
    // detail line that merely contains the words somewhere in its middle therefore stays a detail.
    return line.startsWith(CheckMarker) || line.startsWith(DeletionMarker);
}

} // namespace

// The lines of a device, read in large blocks; a line kept back is handed out
// again first.
class ActivityLogReader::LineSource
{
public:
    LineSource(QIODevice &device, qint64 total, const Progress &progress)
        : m_device(device), m_total(total), m_progress(progress)
    {}

    bool next(QString &line)
    {
        // A kept line is handed out before any new bytes are read; only one line can be kept at a
        // time.
        if (m_hasKept) {
            m_hasKept = false;
            line = std::move(m_kept);
            return true;
        }
        QByteArray bytes;
        if (!nextBytes(bytes))
            return false;
        // The CR of a CRLF ending is removed before decoding.
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        line = Text::decode(bytes);
        return true;
    }

    void keep(QString line)
    {
        m_kept = std::move(line);
        m_hasKept = true;
    }

    bool cancelled() const { return m_cancelled; }

private:
    bool nextBytes(QByteArray &out)
    {
        bool truncating = false;
        for (;;) {
            // A line that reaches MaxLineLength before its LF is cut: out gets its first
            // MaxLineLength bytes, and the rest is skipped block by block until the LF. truncating
            // keeps the tail from overwriting out, so a 200 KiB line yields its first 64 KiB.
            const qsizetype end = m_buffer.indexOf('\n', m_pos);
            if (end >= 0) {
                if (!truncating)
                    out = m_buffer.mid(m_pos, qMin(end - m_pos, MaxLineLength));
                m_pos = end + 1;
                return true;
            }
            // No line end yet: keep at most the first MaxLineLength bytes of
            // the line, drop the rest as it arrives.
            if (!truncating && m_buffer.size() - m_pos >= MaxLineLength) {
                out = m_buffer.mid(m_pos, MaxLineLength);
                truncating = true;
            }
            if (truncating)
                m_pos = m_buffer.size();
            // When no more input comes (end or cancel), a cut line is still returned. Otherwise an
            // unterminated remainder becomes the last line, and an empty remainder ends the
            // reading.
            if (!fill()) {
                if (truncating)
                    return true;
                if (m_pos >= m_buffer.size())
                    return false;
                out = m_buffer.mid(m_pos); // the last line, cut or without its line end
                m_pos = m_buffer.size();
                return true;
            }
        }
    }

    bool fill()
    {
        if (m_cancelled || m_device.atEnd())
            return false;
        // Consumed bytes are dropped before each read, so the buffer holds only the unread tail
        // plus one block. The skipped part of a cut line does not pile up, because m_pos was moved
        // to the end.
        m_buffer.remove(0, m_pos);
        m_pos = 0;
        const QByteArray block = m_device.read(BlockSize);
        if (block.isEmpty())
            return false;
        m_buffer += block;
        m_done += block.size();
        // Progress gets the bytes done capped at total, so it never reports more than total. A
        // false reply sets m_cancelled, which makes every later fill fail at once.
        if (m_progress && !m_progress(qMin(m_done, m_total), m_total)) {
            m_cancelled = true;
            return false;
        }
        return true;
    }

    static constexpr qint64 BlockSize = 1 << 20;
    QIODevice &m_device;
    qint64 m_total;
    const Progress &m_progress;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qint64 m_done = 0;
    bool m_cancelled = false;
    QString m_kept;
    bool m_hasKept = false;
};

ActivityLogReader::ActivityLogReader(const QLocale &locale) : m_stamps(locale) {}

QString ActivityLogReader::errorText(Status status)
{
    switch (status) {
    case Status::Missing:
        return QStringLiteral("The activity log file does not exist!  Either you have cleared/deleted the "
                              "activity log or you have not yet begun to use Vexilo.");
    case Status::CannotOpen:
        return QStringLiteral("Could not open Activity log file for reading!");
    case Status::Ok:
    case Status::Cancelled:
        break;
    }
    return {};
}

ActivityLogReader::Status ActivityLogReader::readFile(const QString &path, LogRecords &records)
{
    // Records are cleared first, so a missing or unreadable file leaves them empty rather than
    // holding an earlier read.
    records = {};
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return Status::Missing;
    QFile file(path);
    // A directory exists but cannot be read as a log, so it reports CannotOpen, not Missing.
    if (info.isDir() || !file.open(QIODevice::ReadOnly))
        return Status::CannotOpen;
    return read(file, file.size(), records);
}

ActivityLogReader::Status ActivityLogReader::read(QIODevice &device, qint64 total, LogRecords &records)
{
    records = {};
    // Cleared on each read, so a second read with the same reader still lists the mailboxes it
    // finds.
    m_seenMailboxes.clear();
    LineSource lines(device, total, m_progress);
    QString line;
    while (lines.next(line)) {
        // The check marker may stand anywhere in the line. A line holding it is taken only as a
        // check, never as a deletion.
        const qsizetype check = line.indexOf(CheckMarker);
        if (check >= 0) {
            parseCheck(line, check, records);
            continue;
        }
        if (!line.contains(DeletionMarker))
            continue;
        // The four detail lines follow; a record cut short gets empty ones,
        // and a line that starts the next record is read as that record.
        QString details[4];
        QString detail;
        for (QString &d : details) {
            if (!lines.next(detail))
                break;
            if (startsRecord(detail)) {
                lines.keep(std::move(detail));
                break;
            }
            d = std::move(detail);
        }
        // Runs even when fewer than four details were read; the missing ones stay empty strings,
        // so their fields stay empty.
        parseDeletion(line, details, records);
    }
    // A cancelled read throws away the records read so far, so the caller gets none from a
    // half-read log.
    if (lines.cancelled()) {
        records = {};
        return Status::Cancelled;
    }
    return Status::Ok;
}

void ActivityLogReader::parseCheck(QStringView line, qsizetype marker, LogRecords &records)
{
    // MAIL CHECK <n> msg(s) for "<user>" on server <server> at <stamp>
    bool ok = false;
    // The count is the word right after the marker. A line without a numeric count adds no record
    // and lists no mailbox.
    const int count = untilSpace(line, marker + CheckMarker.size()).toInt(&ok);
    if (!ok)
        return; // no count, or one that is not a number
    CheckRecord r;
    r.count = count;
    qsizetype pos = marker;
    // Each field is searched from the end of the one before it, and a missing field leaves its
    // member empty. A mailbox without its closing quote runs to the end of the line. The offsets 5
    // and 10 skip the texts "for \"" and "on server ".
    const qsizetype open = line.indexOf(QLatin1StringView("for \""), pos);
    if (open >= 0) {
        pos = open + 5;
        const qsizetype close = line.indexOf(u'"', pos);
        r.mailbox = line.mid(pos, close < 0 ? line.size() - pos : close - pos).trimmed().toString();
        if (close >= 0)
            pos = close;
    }
    const qsizetype server = line.indexOf(QLatin1StringView("on server "), pos);
    if (server >= 0) {
        pos = server + 10;
        r.server = untilSpace(line, pos).toString();
    }
    const qsizetype at = line.indexOf(QLatin1StringView(" at "), pos);
    // Everything after " at " goes to m_stamps.read as the stamp.
    if (at >= 0)
        r.when = m_stamps.read(line.mid(at + 4));
    // Compared case-folded, so "Box" and "box" are listed once, in the spelling met first.
    if (!m_seenMailboxes.contains(r.mailbox.toCaseFolded())) {
        m_seenMailboxes.insert(r.mailbox.toCaseFolded());
        records.mailboxes << r.mailbox;
    }
    records.checks << std::move(r);
}

void ActivityLogReader::parseDeletion(QStringView first, const QString (&details)[4], LogRecords &records)
{
    DeletionRecord r;
    // The full "DELETE SPAM on " prefix is tried first; without it, the stamp is whatever follows
    // the bare marker.
    QStringView stamp = after(first, QLatin1StringView("DELETE SPAM on "));
    if (stamp.isNull())
        stamp = after(first, DeletionMarker);
    r.when = m_stamps.read(stamp);

    const QStringView serverLine = details[0];
    // The server is the first word after "Server:", which cuts off the " Mailbox: ..." part of the
    // same line; the mailbox is everything after "Mailbox:".
    const QStringView server = after(serverLine, QLatin1StringView("Server:"));
    if (!server.isNull()) {
        const QStringView s = server.trimmed();
        const qsizetype space = s.indexOf(u' ');
        r.server = (space < 0 ? s : s.left(space)).toString();
    }
    const QStringView mailbox = after(serverLine, QLatin1StringView("Mailbox:"));
    if (!mailbox.isNull())
        r.mailbox = mailbox.trimmed().toString();

    const QStringView sender = after(details[2], QLatin1StringView("Sender:"));
    if (!sender.isNull()) {
        // Lowercased, so the top-ten counts treat case variants of a sender as one.
        r.sender = sender.trimmed().toString().toLower();
        // The domain of the address only, the real name left out.
        const qsizetype space = r.sender.indexOf(u' ');
        const QStringView address = space < 0 ? QStringView(r.sender) : QStringView(r.sender).left(space);
        const qsizetype atSign = address.indexOf(u'@');
        if (atSign >= 0) {
            QStringView domain = address.mid(atSign + 1);
            if (domain.endsWith(u'>'))
                domain.chop(1);
            r.domain = domain.toString();
        }
    }
    const QStringView size = after(details[3], QLatin1StringView("Size:"));
    if (!size.isNull())
        r.size = untilSpace(size.trimmed(), 0).toString();
    records.deletions << std::move(r);
}
