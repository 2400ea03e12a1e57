#pragma once

#include "Pop3Command.h"
#include "Pop3Keeper.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <optional>

class TmsRemotePOP;

// The job that deletes and retrieves the flagged messages: it first makes
// sure that every flagged message number still holds the listed message (by
// UIDL, or by size and identifying headers), then sends RETR and DELE in
// list order and ends with QUIT, at which the server removes the messages.
// With a keeper each message to delete is fetched and kept first; one whose
// copy fails stays on the server while the others go on. The copies are kept
// in batches: the RETR replies that arrive together are made durable with one
// disk sync, and their DELEs leave while the next replies stream in.
class Pop3FlaggedRun
{
public:
    explicit Pop3FlaggedRun(TmsRemotePOP &client) : m_client(client) {}

    void start();

private:
    void verifyByHeaders(const QList<int> &flagged);
    void transfer();
    Pop3Command retrCommand(int i) const;
    void fetchCopies();
    void keepThenDelete(int i);
    void keepBatch();
    void batchKept(const QList<int> &items, const QStringList &problems);
    // A copy not kept: its message is reported and left on the server.
    void notKept(int i, const QString &problem);
    void sendDele(int i);
    void oneDone();

    TmsRemotePOP &m_client;
    // The flagged messages as the run found them at its start.
    struct Flagged
    {
        int index;
        bool retrieve;
        bool remove;
    };
    QList<Flagged> m_flagged;
    QHash<int, qint64> m_checkSizes;
    QHash<int, std::optional<QList<QByteArray>>> m_checkHeaders;
    int m_checksLeft = 0;
    int m_transfersLeft = 0;

    // Copies: to fetch, fetched, and with the keeper.
    Pop3Keeper m_keeper; // the client's, for the whole run
    QList<int> m_toFetch;
    qint64 m_unkeptBytes = 0; // listed size of the copies fetched or fetching, not yet kept
    QList<Pop3Copy> m_batch;  // fetched, waiting for the keeper
    int m_retrsLeft = 0;      // RETRs of copies not yet answered
    bool m_keeping = false;   // a batch is with the keeper
    bool m_keepQueued = false;

public:
    // The copies fetched but not yet kept stay below this (or are a single
    // message), so memory stays bounded while the disk is slower than the
    // server.
    static constexpr qint64 MaxUnkeptBytes = 32 * 1024 * 1024;
};
