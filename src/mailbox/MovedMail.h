#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

// The Message-IDs of the mail Vexilo took out of an IMAP folder, and of the
// mail put back into one, per account and folder, in the data folder's
// "moved.jsonl" (private to the user). A message listed in a folder it was
// taken out of came back by the user's hand (put back here, or taken out of
// Junk in another mail program): unattended runs leave it to the user.
// Only the newest entries are kept, so the file stays small.
class MovedMail
{
public:
    struct Entry
    {
        QString server;
        QString user;
        QString folder;
        QByteArray messageId;
    };

    explicit MovedMail(const QString &dataFolder);

    QString path() const { return m_path; }
    // Records messages that left their folder, or were put back into it.
    // Entries without a Message-ID are passed over. An empty text on
    // success, else why the file could not be written.
    QString add(const QList<Entry> &entries);
    // Whether this message left this folder of this account before.
    bool tookOut(const Entry &entry);

    // More than this many entries and the oldest are dropped down to
    // KeptEntries.
    static constexpr int MaxEntries = 20000;
    static constexpr int KeptEntries = 15000;

private:
    static QByteArray key(const Entry &entry);
    void load();

    QString m_path;
    QString m_folder;
    QSet<QByteArray> m_keys;
    qsizetype m_lines = 0;
    QDateTime m_loadedStamp;
    qint64 m_loadedSize = -1;
};
