/*
 * Keeps deleted messages as numbered "<id>.eml" files in a "deleted" folder, with a JSON-lines
 * index beside them, and reads both back as a list sorted newest first. keep() takes the lock
 * file, picks ids, writes the bytes through a DurableBatch, and then appends one index line for
 * each copy whose file was written; if that append fails, the files are removed again. load()
 * joins the index with a scan of the folder. The files decide what is listed: a line with no file
 * is passed over, and a file with no readable line is listed from its own headers. removeWhere(),
 * setOrigins() and the purges take the lock, load, and write the whole index anew, oldest first.
 */
#include "KeptMail.h"

#include "DurableBatch.h"

#include "mail/MessageList.h"
#include "pop3/TmsRemoteInfoItem.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>

namespace {

const QString IndexName = QStringLiteral("index.jsonl");
const QString LockName = QStringLiteral(".lock");
// The most header bytes read from a file whose index line was lost; because each read takes up to
// 64 KiB, the last line can run past this limit by less than one read.
constexpr qint64 RecoveredHeaderLimit = 256 * 1024;

// Owner read and write only; the folder also gets the owner's execute bit so that it can be
// entered.
constexpr QFileDevice::Permissions PrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions PrivateFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// The id of a message file "<id>.eml", or 0 for any other name.
qint64 idOfFileName(const QString &name)
{
    // The match is case-sensitive, so "5.EML" gives 0, while "7.eml" gives 7 and "12a.eml" gives
    // 0.
    if (!name.endsWith(QLatin1String(".eml")))
        return 0;
    const QStringView digits = QStringView(name).chopped(4);
    // Fifteen digits stay far below the qint64 limit, so toLongLong cannot overflow; "000.eml"
    // still gives 0, which every caller treats as no id.
    if (digits.isEmpty() || digits.size() > 15)
        return 0;
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return 0;
    return digits.toLongLong();
}

QString dateText(const QDateTime &date)
{
    // Converting to a fixed offset equal to the date's own keeps that offset in the ISO text, so
    // fromString reads back the same instant.
    return date.toOffsetFromUtc(date.offsetFromUtc()).toString(Qt::ISODate);
}

// An IMAP message's origin; a POP3 line carries none of these names, so
// the index of a POP3 user reads and writes as it always did.
void addOrigin(QJsonObject &o, const KeptOrigin &origin)
{
    QJsonArray flags;
    for (const QByteArray &flag : origin.flags)
        flags.append(QString::fromUtf8(flag));
    o.insert(QStringLiteral("folder"), origin.folder);
    o.insert(QStringLiteral("junk"), origin.junk);
    // Each UID is widened to qint64 for QJsonValue; every quint32 fits in it exactly.
    o.insert(QStringLiteral("junkUidValidity"), qint64(origin.junkUidValidity));
    o.insert(QStringLiteral("junkUid"), qint64(origin.junkUid));
    o.insert(QStringLiteral("flags"), flags);
    // An invalid internal date is written as an empty string, which readOrigin parses back to an
    // invalid QDateTime.
    o.insert(QStringLiteral("internalDate"),
             origin.internalDate.isValid() ? dateText(origin.internalDate) : QString());
    o.insert(QStringLiteral("messageId"), QString::fromUtf8(origin.messageId));
}

std::optional<KeptOrigin> readOrigin(const QJsonObject &o)
{
    // A missing or empty folder means there is no origin; a POP3 line has none of these keys and
    // reads back as nullopt.
    const QString folder = o.value(QStringLiteral("folder")).toString();
    if (folder.isEmpty())
        return std::nullopt;
    KeptOrigin origin;
    origin.folder = folder;
    origin.junk = o.value(QStringLiteral("junk")).toString();
    // A UID is 32 bits; anything else names no message.
    const auto uid = [&o](const QString &name) -> quint32 {
        const qint64 v = o.value(name).toInteger();
        // toInteger gives 0 for a missing or non-numeric value; 4294967296 and negative numbers
        // also become 0.
        return v > 0 && v <= 0xffffffffLL ? quint32(v) : 0;
    };
    origin.junkUidValidity = uid(QStringLiteral("junkUidValidity"));
    origin.junkUid = uid(QStringLiteral("junkUid"));
    // A UID without its UIDVALIDITY, or the reverse, is cleared as a pair, so both halves are set
    // or neither is.
    if (origin.junkUidValidity == 0 || origin.junkUid == 0)
        origin.junkUidValidity = origin.junkUid = 0;
    const QJsonArray flags = o.value(QStringLiteral("flags")).toArray();
    for (const QJsonValue &flag : flags)
        if (const QString text = flag.toString(); !text.isEmpty())
            origin.flags << text.toUtf8();
    origin.internalDate =
        QDateTime::fromString(o.value(QStringLiteral("internalDate")).toString(), Qt::ISODate);
    origin.messageId = o.value(QStringLiteral("messageId")).toString().toUtf8();
    return origin;
}

QByteArray toLine(const KeptMessage &m)
{
    // The id and size are written as strings, which hold any qint64 exactly, and fromLine reads
    // them back with toLongLong.
    QJsonObject o{
        {QStringLiteral("id"), QString::number(m.id)},
        {QStringLiteral("deleted"), dateText(m.deleted)},
        {QStringLiteral("mailbox"), m.mailbox},
        {QStringLiteral("server"), m.server},
        {QStringLiteral("user"), m.user},
        {QStringLiteral("uidl"), m.uidl},
        {QStringLiteral("size"), QString::number(m.size)},
        {QStringLiteral("sender"), m.sender},
        {QStringLiteral("realName"), m.realName},
        {QStringLiteral("date"), m.date},
        {QStringLiteral("subject"), m.subject},
    };
    if (m.origin)
        addOrigin(o, *m.origin);
    // Compact JSON escapes any newline inside a string, so each entry takes exactly one line of
    // the index.
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<KeptMessage> fromLine(const QByteArray &line)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    KeptMessage m;
    bool ok = false;
    m.id = o.value(QStringLiteral("id")).toString().toLongLong(&ok);
    // A line without a positive id or without a valid deleted date counts as unreadable in load().
    if (!ok || m.id <= 0)
        return std::nullopt;
    m.deleted = QDateTime::fromString(o.value(QStringLiteral("deleted")).toString(), Qt::ISODate);
    if (!m.deleted.isValid())
        return std::nullopt;
    // A missing mailbox reads as 0, and a missing or non-numeric size also reads as 0.
    m.mailbox = o.value(QStringLiteral("mailbox")).toInt();
    m.server = o.value(QStringLiteral("server")).toString();
    m.user = o.value(QStringLiteral("user")).toString();
    m.uidl = o.value(QStringLiteral("uidl")).toString();
    m.size = o.value(QStringLiteral("size")).toString().toLongLong();
    m.sender = o.value(QStringLiteral("sender")).toString();
    m.realName = o.value(QStringLiteral("realName")).toString();
    m.date = o.value(QStringLiteral("date")).toString();
    m.subject = o.value(QStringLiteral("subject")).toString();
    m.origin = readOrigin(o);
    return m;
}

// What the list shows for a file whose index line was lost: its own headers.
KeptMessage recovered(qint64 id, const QFileInfo &info)
{
    // The file's last modification time is taken as the time of keeping. Server, user and uidl
    // stay empty and no origin is set, so canPutBack() is false for such an entry.
    KeptMessage m;
    m.id = id;
    m.deleted = info.lastModified();
    m.size = info.size();
    QFile file(info.filePath());
    if (file.open(QIODevice::ReadOnly)) {
        QList<QByteArray> lines;
        qint64 read = 0;
        // Collects header lines until the first blank line, the end of the file, or the byte
        // limit, whichever comes first.
        while (!file.atEnd() && read < RecoveredHeaderLimit) {
            // A line longer than 64 KiB arrives in pieces, and each piece is kept as a header line
            // of its own.
            QByteArray line = file.readLine(64 * 1024);
            read += line.size();
            // Strips LF or CRLF endings, so the blank line that separates header from body reads
            // as empty and ends the loop.
            while (line.endsWith('\n') || line.endsWith('\r'))
                line.chop(1);
            if (line.isEmpty())
                break;
            lines << line;
        }
        // TmsRemoteInfoItem turns the collected lines into headers, and MessageRow derives the
        // sender, real name, date text and subject from them; if the file cannot be opened, only
        // the id, time and size are set.
        const MessageRow row = MessageRow::fromHeader(TmsRemoteInfoItem(m.size, lines).headers(), m.size);
        m.sender = row.sender;
        m.realName = row.realName;
        m.date = row.dateText;
        m.subject = row.subject;
    }
    return m;
}

bool newestFirst(const KeptMessage &a, const KeptMessage &b)
{
    // Copies of one batch share a single time, so ties fall back to the higher id first, which is
    // the one kept later in that batch.
    if (a.deleted != b.deleted)
        return a.deleted > b.deleted;
    return a.id > b.id;
}

// Held while the index is read or changed, so that the window and the command
// line never write it at the same time.
class FolderLock
{
public:
    explicit FolderLock(const QString &folder) : m_lock(QDir(folder).filePath(LockName))
    {
        // QLockFile may take over a lock older than 60 seconds as stale; tryLock waits up to 10
        // seconds for it.
        m_lock.setStaleLockTime(60 * 1000);
        m_locked = m_lock.tryLock(10 * 1000);
    }
    bool locked() const { return m_locked; }
    QString error() const
    {
        // LockFailedError means another process holds the lock; any other error means the lock
        // file itself could not be made.
        return m_lock.error() == QLockFile::LockFailedError
                   ? QStringLiteral("the kept mail is in use by another Vexilo")
                   : QStringLiteral("the folder cannot be written");
    }

private:
    QLockFile m_lock;
    bool m_locked = false;
};

} // namespace

// The clock defaults to the current local time, and setClock() replaces it.
KeptMail::KeptMail(const QString &dataFolder)
    : m_folder(QDir(dataFolder).filePath(QStringLiteral("deleted"))),
      m_now([] { return QDateTime::currentDateTime(); })
{}

QString KeptMail::messagePath(qint64 id) const
{
    return QDir(m_folder).filePath(QString::number(id) + QLatin1String(".eml"));
}

QString KeptMail::indexPath() const
{
    return QDir(m_folder).filePath(IndexName);
}

QString KeptMail::ensureFolder() const
{
    const QFileInfo info(m_folder);
    // Returns an empty text when the folder exists or was made, else a message naming the path;
    // permissions are set again on every call, even on an existing folder.
    if (info.exists() && !info.isDir())
        return QStringLiteral("%1 is not a folder").arg(QDir::toNativeSeparators(m_folder));
    if (!info.exists() && !QDir().mkpath(m_folder))
        return QStringLiteral("the folder %1 cannot be made").arg(QDir::toNativeSeparators(m_folder));
    // Deleted mail is private mail: nobody else on the machine reads it.
    QFile::setPermissions(m_folder, PrivateFolder);
    return {};
}

qint64 KeptMail::nextId()
{
    // The first call scans the folder for the highest id, so files 3.eml and 9.eml give 10; later
    // calls reuse the cached counter.
    if (m_nextId <= 0) {
        qint64 highest = 0;
        const QStringList names = QDir(m_folder).entryList({QStringLiteral("*.eml")}, QDir::Files);
        for (const QString &name : names)
            highest = std::max(highest, idOfFileName(name));
        m_nextId = highest + 1;
    }
    // Another program may have kept mail since: never write over its file,
    // nor over the part file a crash left of one.
    while (QFileInfo::exists(messagePath(m_nextId)) ||
           QFileInfo::exists(DurableBatch::partName(messagePath(m_nextId))))
        ++m_nextId;
    // The post-increment moves past the chosen id, so ids handed out in one batch never repeat
    // even though their files are not written yet.
    return m_nextId++;
}

QString KeptMail::appendIndexLines(const QByteArray &lines)
{
    QFile index(indexPath());
    // Checked before open, because opening creates the file; only a newly made index gets private
    // permissions.
    const bool isNew = !index.exists();
    if (!index.open(QIODevice::ReadWrite | QIODevice::Append))
        return index.errorString();
    if (isNew)
        index.setPermissions(PrivateFile);
    // For example, an index that ends in a half-written `{"id":"7` gets a newline first, so the
    // fragment becomes one unreadable line and the new lines still parse.
    QByteArray out = lines;
    // A line cut short by an earlier crash or full disk must not swallow
    // these.
    if (index.size() > 0 && index.seek(index.size() - 1) && index.read(1) != "\n")
        out.prepend('\n');
    // Flushed to the system but not synced: the message files themselves
    // are, and should a line be lost in a power cut, the list rebuilds the
    // entry from the file's headers.
    if (index.write(out) != out.size() || !index.flush()) {
        // A part line left behind is passed over by the reader.
        const QString error = index.errorString();
        // errorString can be empty after a short write, hence the fixed text.
        return error.isEmpty() ? QStringLiteral("the index could not be written") : error;
    }
    return {};
}

QString KeptMail::keep(KeptMessage &entry, const QByteArray &message)
{
    // Wraps the entry in a one-copy batch, then copies back the id, time and size that the batch
    // assigned.
    QList<KeptCopy> copies{{entry, message}};
    const QString problem = keep(copies).value(0);
    entry = copies.first().entry;
    return problem;
}

QStringList KeptMail::keep(QList<KeptCopy> &copies)
{
    // One empty text per copy, so an empty batch returns an empty list and every early failure
    // fills every slot.
    QStringList problems(copies.size());
    if (copies.isEmpty())
        return problems;
    if (const QString problem = ensureFolder(); !problem.isEmpty()) {
        problems.fill(problem);
        return problems;
    }
    // The lock covers picking the ids, writing the files and appending the index, so two processes
    // cannot take the same id.
    FolderLock lock(m_folder);
    if (!lock.locked()) {
        problems.fill(lock.error());
        return problems;
    }
    // One time for the whole batch.
    const QDateTime now = m_now();
    DurableBatch batch(m_folder);
    for (KeptCopy &copy : copies) {
        copy.entry.id = nextId();
        copy.entry.deleted = now;
        // A size of zero or less means the listed size is not known.
        if (copy.entry.size <= 0) // the size as listed, when the caller knows it
            copy.entry.size = copy.message.size();
        batch.add(QFileInfo(messagePath(copy.entry.id)).fileName(), copy.message);
    }
    // The loops below read this result by the same index as copies.
    problems = batch.write();

    // Only copies whose file was written get an index line.
    QByteArray lines;
    for (qsizetype k = 0; k < copies.size(); ++k)
        if (problems[k].isEmpty())
            lines += toLine(copies[k].entry);
    if (lines.isEmpty())
        return problems;
    if (const QString error = appendIndexLines(lines); !error.isEmpty()) {
        for (qsizetype k = 0; k < copies.size(); ++k) {
            if (problems[k].isEmpty()) {
                // The file is removed so that no copy remains without its line; any index line
                // that did get out then names no file, and load() passes it over.
                QFile::remove(messagePath(copies[k].entry.id));
                problems[k] = QStringLiteral("the index of kept mail cannot be written: %1").arg(error);
            }
        }
    }
    return problems;
}

QList<KeptMessage> KeptMail::load()
{
    // Reset on every load, so the problem describes the latest read only.
    m_problem.clear();
    QList<KeptMessage> out;
    // No folder yet means nothing has been kept, and that is not a problem.
    if (!QFileInfo(m_folder).isDir())
        return out;

    QHash<qint64, KeptMessage> indexed;
    int unreadable = 0;
    QFile index(indexPath());
    if (index.open(QIODevice::ReadOnly)) {
        while (!index.atEnd()) {
            // Lines are read up to 1 MiB each; a longer line comes in pieces that fail to parse
            // and are counted as unreadable.
            const QByteArray line = index.readLine(1024 * 1024).trimmed();
            if (line.isEmpty())
                continue;
            if (const auto m = fromLine(line))
                indexed.insert(m->id, *m);
            else
                ++unreadable;
        }
    } else if (index.exists()) {
        // An index that exists but cannot be opened is reported; a missing index is not, and every
        // file is then listed from its headers.
        m_problem = QStringLiteral("The index of kept mail cannot be read: %1.").arg(index.errorString());
    }

    int recoveredCount = 0;
    QDirIterator it(m_folder, {QStringLiteral("*.eml")}, QDir::Files);
    while (it.hasNext()) {
        it.next();
        const qint64 id = idOfFileName(it.fileName());
        // "*.eml" names that are not plain digits are skipped.
        if (id <= 0)
            continue;
        if (const auto found = indexed.constFind(id); found != indexed.constEnd()) {
            out << *found;
        } else {
            out << recovered(id, it.fileInfo());
            ++recoveredCount;
        }
    }
    std::sort(out.begin(), out.end(), newestFirst);
    if (unreadable > 0 || recoveredCount > 0) {
        QString text = QStringLiteral("The index of kept mail is damaged");
        if (unreadable > 0)
            text += QStringLiteral(": %1 of its entries could not be read").arg(unreadable);
        text += QStringLiteral(". Every kept message is still listed; those without an entry show what their "
                               "own headers say.");
        // Joined to the open error when there is one.
        m_problem = m_problem.isEmpty() ? text : m_problem + u' ' + text;
    }
    return out;
}

QList<KeptMessage> KeptMail::list()
{
    // The lock only makes the read wait for a writer; load() runs whether or not the lock was
    // taken.
    FolderLock lock(m_folder); // may fail on a read-only folder: read all the same
    return load();
}

std::optional<QByteArray> KeptMail::read(qint64 id, QString *error)
{
    QFile file(messagePath(id));
    // An id of zero or less is never opened; the error separates a file that exists but cannot be
    // opened from a missing one.
    if (id <= 0 || !file.open(QIODevice::ReadOnly)) {
        if (error)
            *error =
                id > 0 && file.exists() ? file.errorString() : QStringLiteral("No kept message %1").arg(id);
        return std::nullopt;
    }
    return file.readAll();
}

QString KeptMail::rewrite(const QList<KeptMessage> &entries)
{
    // QSaveFile replaces the index only on commit, so a failure leaves the old index whole; a
    // failed write in the loop also makes commit fail.
    QSaveFile index(indexPath());
    if (!index.open(QIODevice::WriteOnly))
        return index.errorString();
    index.setPermissions(PrivateFile);
    QList<KeptMessage> oldestFirst = entries;
    // Entries come from load() newest first, so they are reversed to keep the file in the same
    // order as appends, oldest first.
    std::reverse(oldestFirst.begin(), oldestFirst.end());
    for (const KeptMessage &m : std::as_const(oldestFirst))
        index.write(toLine(m));
    if (!index.commit())
        return index.errorString();
    return {};
}

QString KeptMail::removeWhere(const std::function<bool(const KeptMessage &)> &drop, int *removed)
{
    if (removed)
        *removed = 0;
    // With no folder, nothing is removed and nothing is wrong.
    if (!QFileInfo(m_folder).isDir())
        return {};
    FolderLock lock(m_folder);
    if (!lock.locked())
        return lock.error();
    // Copies are written only under the lock: a part file seen now was left
    // by a run that crashed before its copy was complete.
    const QStringList names = QDir(m_folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : names)
        if (DurableBatch::isPartName(name))
            QFile::remove(QDir(m_folder).filePath(name));
    // Loaded under the lock, so the list matches the files while they are removed.
    const QList<KeptMessage> all = load();
    QList<KeptMessage> left;
    int count = 0;
    QString failure;
    for (const KeptMessage &m : all) {
        if (!drop(m)) {
            left << m;
            continue;
        }
        QFile file(messagePath(m.id));
        // A file that is already gone counts as removed.
        if (file.remove() || !file.exists()) {
            ++count;
        } else {
            left << m;
            // The entry stays in the index, and only the last failure text is returned.
            failure = file.errorString();
        }
    }
    if (removed)
        *removed = count;
    // The index is written anew also when nothing was removed from a damaged
    // one: the entries recovered from the files take the place of the lost.
    if (count > 0 || !m_problem.isEmpty()) {
        // The rewrite also drops the lines of files that no longer exist.
        if (const QString error = rewrite(left); !error.isEmpty())
            return QStringLiteral("the index of kept mail cannot be written: %1").arg(error);
    }
    return failure;
}

QString KeptMail::remove(const QList<qint64> &ids, int *removed)
{
    return removeWhere([&ids](const KeptMessage &m) { return ids.contains(m.id); }, removed);
}

QString KeptMail::setOrigins(const QHash<qint64, KeptOrigin> &origins)
{
    // An empty map or a missing folder counts as success without touching anything.
    if (origins.isEmpty() || !QFileInfo(m_folder).isDir())
        return {};
    FolderLock lock(m_folder);
    if (!lock.locked())
        return lock.error();
    QList<KeptMessage> all = load();
    bool changed = false;
    for (KeptMessage &m : all) {
        if (const auto found = origins.constFind(m.id); found != origins.constEnd()) {
            // The whole origin is replaced, not merged.
            m.origin = *found;
            changed = true;
        }
    }
    // When no id matched, the index is left as it was.
    if (!changed)
        return {};
    if (const QString error = rewrite(all); !error.isEmpty())
        return QStringLiteral("the index of kept mail cannot be written: %1").arg(error);
    return {};
}

QString KeptMail::purgeOlderThan(int days, int *removed)
{
    // Negative days count as 0. With the time 31 May 12:00 and 30 days, everything kept before 1
    // May 12:00 is removed.
    const QDateTime limit = m_now().addDays(-qMax(0, days));
    return removeWhere([&limit](const KeptMessage &m) { return m.deleted < limit; }, removed);
}

QString KeptMail::purgeAll(int *removed)
{
    return removeWhere([](const KeptMessage &) { return true; }, removed);
}

qint64 KeptMail::totalBytes() const
{
    qint64 total = 0;
    // Every file counts, including the index, the lock and hidden part files; a missing folder
    // gives 0.
    QDirIterator it(m_folder, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

QString KeptMail::sizeText(qint64 bytes)
{
    // Units step by 1024, so 1536 gives "1.5 KB".
    if (bytes < 1024)
        return QStringLiteral("%1 bytes").arg(bytes);
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB").arg(double(bytes) / 1024, 0, 'f', 1);
    if (bytes < qint64(1024) * 1024 * 1024)
        return QStringLiteral("%1 MB").arg(double(bytes) / (1024 * 1024), 0, 'f', 1);
    return QStringLiteral("%1 GB").arg(double(bytes) / (1024.0 * 1024 * 1024), 0, 'f', 1);
}

QString KeptMail::saveName(const QString &subject)
{
    constexpr qsizetype MaxLength = 100;
    QString name;
    name.reserve(subject.size());
    for (const QChar c : subject) {
        // Every kind of whitespace becomes a plain space, and simplified() below joins runs of
        // them. For example, "Re: a/b?" becomes "Re_ a_b_.eml".
        if (c.isSpace())
            name += u' ';
        else if (c.category() == QChar::Other_Format)
            continue; // invisible, and right-to-left marks can disguise the ending
        else if (c.category() == QChar::Other_Control || QStringView(u"/\\:*?\"<>|").contains(c))
            name += u'_';
        else
            name += c;
    }
    name = name.simplified();
    while (name.startsWith(u'.') || name.startsWith(u' '))
        name.remove(0, 1);
    if (name.size() > MaxLength)
        name.truncate(name.at(MaxLength - 1).isHighSurrogate() ? MaxLength - 1 : MaxLength);
    // Runs after the cut, because truncating can leave a trailing dot or space.
    while (name.endsWith(u'.') || name.endsWith(u' '))
        name.chop(1);
    if (name.isEmpty())
        name = QStringLiteral("message");
    return name + QStringLiteral(".eml");
}
