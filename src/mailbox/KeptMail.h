#pragma once

#include "KeptOrigin.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// One message kept when it was deleted on the server, as the list showed it.
struct KeptMessage
{
    qint64 id = 0;
    QDateTime deleted; // when it was kept, just before its DELE
    int mailbox = 0;   // 1 to 12; 0 when not known (recovered from its file)
    QString server;
    QString user;
    QString uidl;
    qint64 size = 0;
    QString sender;
    QString realName;
    QString date; // the date text as listed
    QString subject;
    // Set for a message that left an IMAP folder; nothing for POP3.
    std::optional<KeptOrigin> origin;

    // Only a message that left an IMAP folder has somewhere to go back to.
    bool canPutBack() const { return origin.has_value() && !origin->folder.isEmpty(); }
};

// A message to keep and its entry in the index.
struct KeptCopy
{
    KeptMessage entry;
    QByteArray message;
};

// The kept deleted mail in the data folder's "deleted" folder: one file per
// message, "<id>.eml", holding its exact bytes, and an index beside them
// ("index.jsonl", one entry per line). Both are private to the user. A
// message is written atomically and synced, under its final name, before
// keep() returns, so the caller may delete it on the server afterwards; its
// index line is handed to the system, not synced, as the list rebuilds a
// lost line from the file.
// A damaged index loses nothing: lines that cannot be read are passed over,
// and a file without its line is listed from its own headers.
// keep() may run on a worker thread while the rest is used on another: it
// changes the folder only under the lock file, and of this object only the
// next id, which nothing else touches.
class KeptMail
{
public:
    explicit KeptMail(const QString &dataFolder);

    QString folder() const { return m_folder; }
    QString messagePath(qint64 id) const;
    // Tests set the time of keeping and purging.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    // Keeps `message`; sets entry.id and entry.deleted, and entry.size when
    // not given. Returns an empty text
    // when the copy is safely on disk, else why it could not be kept (and
    // nothing of it is left behind).
    QString keep(KeptMessage &entry, const QByteArray &message);
    // Keeps a batch of messages together, with one sync of the folder for
    // all of them. Returns one text per copy, in order: empty when that copy
    // is safely on disk, else why it could not be kept. A copy that fails
    // leaves nothing behind and the others are kept all the same.
    QStringList keep(QList<KeptCopy> &copies);

    // Every kept message, newest first. problem() then says what was wrong
    // with the index, or is empty.
    QList<KeptMessage> list();
    const QString &problem() const { return m_problem; }
    // The exact bytes of a kept message; nullopt with the reason in *error.
    std::optional<QByteArray> read(qint64 id, QString *error = nullptr);

    // Each returns an empty text on success, else what went wrong; *removed
    // counts the messages removed.
    QString remove(const QList<qint64> &ids, int *removed = nullptr);
    // Records where the messages went once their move was answered: the
    // origin of each id given, replacing what was kept with it. Ids no
    // longer kept are passed over.
    QString setOrigins(const QHash<qint64, KeptOrigin> &origins);
    // Kept mail deleted more than `days` days ago (0: all of it up to now).
    QString purgeOlderThan(int days, int *removed = nullptr);
    QString purgeAll(int *removed = nullptr);

    // The space the kept mail takes on disk, in bytes.
    qint64 totalBytes() const;

    // "12.3 MB" and the like, for the settings dialog.
    static QString sizeText(qint64 bytes);
    // The file name offered when a kept message is saved: its subject with
    // the characters no file name may hold (on this system or on a shared
    // disk) as "_", invisible format characters dropped, blanks joined, no
    // leading dot, at most 100 characters, then ".eml"; "message.eml" for a
    // subject that leaves nothing.
    static QString saveName(const QString &subject);

    static constexpr int DefaultDays = 30;

private:
    QString indexPath() const;
    QString ensureFolder() const;
    QList<KeptMessage> load();
    QString rewrite(const QList<KeptMessage> &entries);
    QString removeWhere(const std::function<bool(const KeptMessage &)> &drop, int *removed);
    QString appendIndexLines(const QByteArray &lines);
    qint64 nextId();

    QString m_folder;
    std::function<QDateTime()> m_now;
    QString m_problem;
    qint64 m_nextId = 0;
};
