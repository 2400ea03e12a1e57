#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <deque>

class ImapClient;
struct ImapResponse;

// The listing job of the IMAP client: EXAMINE the folder and search it for
// the undeleted messages of the last days in one round trip, then UID FETCH
// their flags, size and date, with the header of each message the header
// cache does not know, in pipelined batches. Items are announced in UID
// order (oldest first) as they complete; a message expunged meanwhile is
// left out. Asked to, it lists the account's folders in the same round trip
// as the search (LIST "" "*"), for the user to choose from; a refused LIST
// only leaves the list empty.
class ImapListing
{
public:
    explicit ImapListing(ImapClient &client) : m_client(client) {}

    void start();
    void onSearch(const ImapResponse &r);
    void onFetch(const ImapResponse &r);
    void onList(const ImapResponse &r);

    // UIDs per command: headers, and flags only for the messages whose
    // header is cached; commands of either kind waiting at once. Memory
    // stays bounded by what one batch brings.
    static constexpr int HeaderBatch = 1000;
    static constexpr int FlagsBatch = 5000;
    static constexpr int BatchesInFlight = 4;
    // A folder with more messages in the screened days lists its newest.
    static constexpr int MaxListed = 100000;

    // "1-Feb-2026", as SEARCH SINCE takes a date.
    static QByteArray searchDate(QDate date);
    // "17-Jul-1996 02:44:25 -0700"; invalid when it is not such a date.
    static QDateTime internalDate(QByteArrayView text);
    // A header as lines without line ends, up to the blank line, at most
    // HeaderLimit bytes kept; the line that passes it and the rest dropped.
    static QList<QByteArray> headerLines(QByteArrayView header, bool *truncated);

private:
    struct Record
    {
        enum State { Waiting, Ready, Gone };
        quint32 uid = 0;
        bool cached = false;
        State state = Waiting;
        bool hasHeader = false, hasFlags = false, hasSize = false, hasDate = false;
        QList<QByteArray> lines;
        bool truncated = false;
        qint64 size = 0;
        QList<QByteArray> flags;
        QDateTime date;
    };
    struct Batch
    {
        QList<quint32> uids;
        bool headers = false;
    };

    void search();
    void listFolders();
    void plan();
    void sendBatches();
    void batchDone(const Batch &batch, const ImapResponse &r);
    void announce();
    void done();
    void keep();
    void queueLogout();
    QString cacheBox() const;
    QByteArray cacheKey(quint32 uid) const;

    ImapClient &m_client;
    quint32 m_validity = 0;
    bool m_examined = false;
    bool m_searched = false;
    bool m_foldersListed = false;
    QSet<QString> m_folders;
    bool m_planned = false;
    bool m_done = false;
    bool m_logoutQueued = false;
    QList<quint32> m_found;
    QList<Record> m_records;
    QHash<quint32, qsizetype> m_position;
    std::deque<Batch> m_batches;
    int m_inFlight = 0;
    qsizetype m_announced = 0;
};
