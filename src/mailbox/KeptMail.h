#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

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
};

// The kept deleted mail in the data folder's "deleted" folder: one file per
// message, "<id>.eml", holding its exact bytes, and an index beside them
// ("index.jsonl", one entry per line). Both are private to the user. A
// message is written atomically and its index line flushed to disk before
// keep() returns, so the caller may delete it on the server afterwards.
// A damaged index loses nothing: lines that cannot be read are passed over,
// and a file without its line is listed from its own headers.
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

    // Every kept message, newest first. problem() then says what was wrong
    // with the index, or is empty.
    QList<KeptMessage> list();
    const QString &problem() const { return m_problem; }
    std::optional<KeptMessage> find(qint64 id);
    // The exact bytes of a kept message; nullopt with the reason in *error.
    std::optional<QByteArray> read(qint64 id, QString *error = nullptr);

    // Each returns an empty text on success, else what went wrong; *removed
    // counts the messages removed.
    QString remove(const QList<qint64> &ids, int *removed = nullptr);
    // Kept mail deleted more than `days` days ago (0: all of it up to now).
    QString purgeOlderThan(int days, int *removed = nullptr);
    QString purgeAll(int *removed = nullptr);

    // The space the kept mail takes on disk, in bytes.
    qint64 totalBytes() const;

    // "12.3 MB" and the like, for the settings dialog.
    static QString sizeText(qint64 bytes);

    static constexpr int DefaultDays = 30;

private:
    QString indexPath() const;
    QString ensureFolder() const;
    QList<KeptMessage> load();
    QString rewrite(const QList<KeptMessage> &entries);
    QString removeWhere(const std::function<bool(const KeptMessage &)> &drop, int *removed);
    QString appendIndexLine(const QByteArray &line);
    qint64 nextId();

    QString m_folder;
    std::function<QDateTime()> m_now;
    QString m_problem;
    qint64 m_nextId = 0;
};
