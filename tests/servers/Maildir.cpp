/*
 * Reads and writes a Maildir++ store in the layout Dovecot uses: INBOX at the root, every other
 * folder a dot-prefixed subfolder with cur, new and tmp. UIDs and message order come from each
 * folder's dovecot-uidlist, system flags from the letters after ":2," in a file name, and keywords
 * from lowercase letters looked up in dovecot-keywords. files() gives the sorted list that every
 * index-taking method uses, so an index is a message's position in UID order. What the test writes
 * passes through adopt(), so that Dovecot run as root can change it.
 */
#include "Maildir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The part of a file name that stays when Dovecot changes the flags.
QString baseName(const QString &fileName)
{
    // "1700000000.M0P1.vexilo:2,S" gives "1700000000.M0P1.vexilo"; a name without ':' is returned
    // whole.
    return fileName.section(QLatin1Char(':'), 0, 0);
}

// The letters after ":2,".
QString infoOf(const QString &fileName)
{
    // "x:2,FS" gives "FS"; a name without ":2," has no flags and gives an empty string.
    const qsizetype at = fileName.indexOf(QLatin1String(":2,"));
    return at < 0 ? QString() : fileName.mid(at + 3);
}

struct SystemFlag
{
    char letter;
    const char *name;
};

// In the order IMAP names them, not the letters' order.
const SystemFlag systemFlags[] = {
    {'S', "\\Seen"}, {'R', "\\Answered"}, {'F', "\\Flagged"}, {'T', "\\Deleted"}, {'D', "\\Draft"}};

struct UidList
{
    quint32 uidValidity = 0;
    QHash<QString, quint32> uids; // by base name
};

// A missing file gives UIDVALIDITY 0 and no UIDs, as for a folder no session has opened.
UidList readUidList(const QString &folderPath)
{
    UidList list;
    QFile file(folderPath + QStringLiteral("/dovecot-uidlist"));
    if (!file.open(QIODevice::ReadOnly))
        return list;
    // "3 V<uidvalidity> N<next> ...", then "<uid> [fields] :<base name>".
    const QList<QByteArray> header = file.readLine().trimmed().split(' ');
    for (const QByteArray &field : header)
        if (field.startsWith('V'))
            list.uidValidity = field.mid(1).toUInt();
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        // The base name follows " :" and the UID is the first field, so "4 G12 :x" maps x to 4;
        // lines without " :" after their start are skipped.
        const qsizetype name = line.indexOf(" :");
        if (name > 0)
            list.uids.insert(QString::fromUtf8(line.mid(name + 2)), line.left(line.indexOf(' ')).toUInt());
    }
    return list;
}

// Keeps only indexes 0 to 25 and fills gaps with empty strings, so names[i] is the keyword of
// letter 'a' + i.
QStringList keywords(const QString &folderPath)
{
    QStringList names;
    QFile file(folderPath + QStringLiteral("/dovecot-keywords"));
    if (!file.open(QIODevice::ReadOnly))
        return names;
    // "<index> <keyword>"; index 0 is the letter a.
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        const qsizetype space = line.indexOf(' ');
        const int index = line.left(space).toInt();
        if (space > 0 && index >= 0 && index < 26) {
            if (names.size() <= index)
                names.resize(index + 1);
            names[index] = QString::fromUtf8(line.mid(space + 1));
        }
    }
    return names;
}

} // namespace

// An unknown flag makes *ok false, yet the known ones are still returned; duplicates are dropped,
// so {\Seen, \Draft, \seen} gives "DS". ok may be null.
QByteArray Maildir::flagLetters(const QStringList &flags, bool *ok)
{
    QByteArray letters;
    bool known = true;
    for (const QString &flag : flags) {
        const auto *it =
            std::find_if(std::begin(systemFlags), std::end(systemFlags), [&](const SystemFlag &f) {
                return flag.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0;
            });
        if (it == std::end(systemFlags))
            known = false;
        else if (!letters.contains(it->letter))
            letters += it->letter;
    }
    // Maildir wants the letters in ASCII order.
    std::sort(letters.begin(), letters.end());
    if (ok)
        *ok = known;
    return letters;
}

// INBOX in any case is the root. Names that are empty, hold '/' or have an empty level such as
// "a..b" or ".a" give an empty path; "Work.Old" maps to root + "/.Work.Old".
QString Maildir::folderPath(const QString &folder) const
{
    if (folder.compare(QLatin1String("INBOX"), Qt::CaseInsensitive) == 0)
        return m_root;
    if (folder.isEmpty() || folder.contains(QLatin1Char('/')) ||
        folder.split(QLatin1Char('.')).contains(QString()))
        return {};
    return m_root + QStringLiteral("/.") + folder;
}

bool Maildir::hasFolder(const QString &folder) const
{
    const QString path = folderPath(folder);
    // A folder counts only once its cur folder exists.
    return !path.isEmpty() && QFileInfo(path + QStringLiteral("/cur")).isDir();
}

QStringList Maildir::folders() const
{
    QStringList names;
    const QDir root(m_root);
    // Entries come sorted by name, and INBOX is put in front after the loop.
    for (const QString &entry : root.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
        if (entry.startsWith(QLatin1Char('.')) && hasFolder(entry.mid(1)))
            names << entry.mid(1);
    names.prepend(QStringLiteral("INBOX"));
    return names;
}

bool Maildir::createFolder(const QString &folder)
{
    const QString path = folderPath(folder);
    if (path.isEmpty())
        return false;
    // The empty entry makes the folder itself first; an existing folder still gives true, and a
    // marker that could not be made does not change the result.
    for (const char *sub : {"", "/cur", "/new", "/tmp"}) {
        const QString dir = path + QLatin1String(sub);
        if (!QDir().mkpath(dir))
            return false;
        adopt(dir);
    }
    // Dovecot's mark of a Maildir++ folder.
    QFile marker(path + QStringLiteral("/maildirfolder"));
    if (!marker.exists() && marker.open(QIODevice::WriteOnly)) {
        marker.close();
        adopt(marker.fileName());
    }
    return true;
}

bool Maildir::isSubscribed(const QString &folder) const
{
    QFile file(m_root + QStringLiteral("/subscriptions"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // One name a line after a version header; levels apart by tabs.
    QString name = folder;
    // "Work.Old" is looked for as "Work<tab>Old", and the whole line must match.
    name.replace(QLatin1Char('.'), QLatin1Char('\t'));
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        if (QString::fromUtf8(line) == name)
            return true;
    }
    return false;
}

QStringList Maildir::files(const QString &folder) const
{
    QStringList out;
    const QString path = folderPath(folder);
    if (path.isEmpty())
        return out;
    // Files in new/ and cur/ are sorted by (UID, base name); files the uidlist lacks get the
    // largest UID, so they come after all known ones, ordered by base name.
    for (const char *sub : {"/new", "/cur"}) {
        const QDir d(path + QLatin1String(sub));
        for (const QString &f : d.entryList(QDir::Files))
            out << d.filePath(f);
    }
    const UidList list = readUidList(path);
    auto key = [&](const QString &file) {
        const QString base = baseName(QFileInfo(file).fileName());
        // Unknown to Dovecot: after every UID it gave.
        return std::make_pair(list.uids.value(base, std::numeric_limits<quint32>::max()), base);
    };
    std::sort(out.begin(), out.end(), [&](const QString &a, const QString &b) { return key(a) < key(b); });
    return out;
}

QList<Maildir::Message> Maildir::messages(const QString &folder) const
{
    QList<Message> out;
    const QString path = folderPath(folder);
    const UidList list = readUidList(path);
    const QStringList names = keywords(path);
    // Files that cannot be opened are left out of the result.
    for (const QString &f : files(folder)) {
        QFile file(f);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        Message m;
        m.content = file.readAll();
        m.path = f;
        const QFileInfo info(f);
        m.isNew = info.dir().dirName() == QLatin1String("new");
        // A file missing from the uidlist gets UID 0.
        m.uid = list.uids.value(baseName(info.fileName()));
        const QString letters = infoOf(info.fileName());
        // System flags come in systemFlags order, keywords after them; a letter beyond the keyword
        // list is ignored.
        for (const SystemFlag &flag : systemFlags)
            if (letters.contains(QLatin1Char(flag.letter)))
                m.flags << QString::fromLatin1(flag.name);
        for (const QChar c : letters)
            if (c >= QLatin1Char('a') && c <= QLatin1Char('z') && c.unicode() - 'a' < names.size())
                m.flags << names.at(c.unicode() - 'a');
        out << m;
    }
    return out;
}

bool Maildir::addMessage(const QString &folder, const QByteArray &message, const QStringList &flags,
                         const QDateTime &received)
{
    bool known = false;
    const QByteArray letters = flagLetters(flags, &known);
    if (!known || !hasFolder(folder))
        return false;
    // Stored with LF line ends whatever the input used.
    QByteArray lf = message;
    lf.replace("\r\n", "\n");
    // Dovecot numbers new mail in the order of these names.
    const QString name = QStringLiteral("%1.M%2P1.vexilo").arg(1700000000 + m_counter).arg(m_counter);
    ++m_counter;
    const QString path = folderPath(folder);
    // Written in tmp/ and then renamed into place, so a reader never sees a partly written
    // message.
    QFile tmp(path + QStringLiteral("/tmp/") + name);
    if (!tmp.open(QIODevice::WriteOnly) || tmp.write(lf) != lf.size())
        return false;
    tmp.close();
    tmp.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // A valid received time becomes the file's modification time.
    if (received.isValid() && tmp.open(QIODevice::ReadWrite)) {
        tmp.setFileTime(received, QFileDevice::FileModificationTime);
        tmp.close();
    }
    adopt(tmp.fileName());
    // No flags: new/ without an info part. Any flags: cur/ with ":2," and the sorted letters, so
    // {\Seen} gives "cur/<name>:2,S".
    const QString target = flags.isEmpty() ? QString(path + QStringLiteral("/new/") + name)
                                           : QString(path + QStringLiteral("/cur/") + name +
                                                     QStringLiteral(":2,") + QString::fromLatin1(letters));
    return QFile::rename(tmp.fileName(), target);
}

bool Maildir::setFlags(const QString &folder, int index, const QStringList &flags)
{
    bool known = false;
    const QByteArray letters = flagLetters(flags, &known);
    const QStringList all = files(folder);
    if (!known || index < 0 || index >= all.size())
        return false;
    // Replaces the system flags, keeps the keyword letters and always moves the file to cur/:
    // "x:2,Sa" with {\Flagged} becomes "cur/x:2,Fa", since sorting puts uppercase before
    // lowercase.
    const QFileInfo info(all.at(index));
    QString keep; // the keywords' letters
    for (const QChar c : infoOf(info.fileName()))
        if (c.isLower())
            keep += c;
    QString info2 = QString::fromLatin1(letters) + keep;
    std::sort(info2.begin(), info2.end());
    return QFile::rename(info.filePath(), folderPath(folder) + QStringLiteral("/cur/") +
                                              baseName(info.fileName()) + QStringLiteral(":2,") + info2);
}

bool Maildir::removeMessage(const QString &folder, int index)
{
    const QStringList all = files(folder);
    // index is the position in files(), 0 being the first in UID order.
    return index >= 0 && index < all.size() && QFile::remove(all.at(index));
}

quint32 Maildir::uidValidity(const QString &folder) const
{
    const QString path = folderPath(folder);
    return path.isEmpty() ? 0 : readUidList(path).uidValidity;
}

// The folder's index files are under indexRoot/.INBOX or indexRoot/.<folder>; the result tells
// only whether the uidlist is gone.
bool Maildir::forgetUids(const QString &folder, const QString &indexRoot)
{
    const QString path = folderPath(folder);
    if (path.isEmpty() || !hasFolder(folder))
        return false;
    QFile::remove(path + QStringLiteral("/dovecot-uidlist"));
    // The folder's index and the list index, which remembers UIDVALIDITY too.
    const QString index =
        indexRoot + QStringLiteral("/.") +
        (folder.compare(QLatin1String("INBOX"), Qt::CaseInsensitive) == 0 ? QStringLiteral("INBOX") : folder);
    const QDir d(index);
    for (const QString &f : d.entryList({QStringLiteral("dovecot.index*")}, QDir::Files))
        QFile::remove(d.filePath(f));
    const QDir top(indexRoot);
    for (const QString &f : top.entryList({QStringLiteral("dovecot.list.index*")}, QDir::Files))
        QFile::remove(top.filePath(f));
    return !QFile::exists(path + QStringLiteral("/dovecot-uidlist"));
}

// Only when running as root, the path gets the owner and group of the Maildir's root; the chown
// result is not acted on.
void Maildir::adopt(const QString &path) const
{
    // Run by root, Dovecot's mail processes are its own user and must be able
    // to rename and remove what the test writes.
    // A failure shows as Dovecot's own error in the test.
    struct stat owner;
    if (::geteuid() == 0 && ::stat(QFile::encodeName(m_root).constData(), &owner) == 0 &&
        ::chown(QFile::encodeName(path).constData(), owner.st_uid, owner.st_gid) != 0)
        return;
}
