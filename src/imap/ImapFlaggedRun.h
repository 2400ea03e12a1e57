#pragma once

#include "pop3/Pop3Keeper.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

class ImapClient;
struct ImapResponse;

// The job that hands flagged messages over and moves (or deletes) the ones
// marked for it. It opens the folder (SELECT when anything leaves it, else
// EXAMINE) and goes on only when its UIDVALIDITY is the listing's; then
// fetches each message to retrieve with BODY.PEEK[], finds the Junk folder,
// keeps a copy of every message about to leave (fetched in batches of
// bounded size; one whose copy is not kept stays), and moves all the kept
// ones with one command set by UID: UID MOVE; else UID COPY, UID STORE
// \Deleted and UID EXPUNGE; else UID COPY and UID STORE \Deleted only, never
// a plain EXPUNGE, which would take what others flagged \Deleted too.
class ImapFlaggedRun
{
public:
    explicit ImapFlaggedRun(ImapClient &client) : m_client(client) {}

    void start();
    void onFetch(const ImapResponse &r);
    void onCopyUid(const ImapResponse &r);

    // The copies fetched but not yet kept stay below this (or are a single
    // message).
    static constexpr qint64 MaxUnkeptBytes = 32 * 1024 * 1024;

private:
    struct Flagged
    {
        int index;
        bool retrieve;
        bool remove;
    };

    void opened(quint32 validity);
    void nextRetrieval();
    void removals();
    void fetchCopies();
    void copiesFetched(const QList<int> &group, const ImapResponse &r);
    void batchKept(const QList<int> &items, const QStringList &problems);
    void notKept(int i, const QString &problem);
    void remove();
    void moveToJunk();
    void purge();
    void removeFromFolder(const QString &flaggedOnly, std::function<void()> done);
    void announceDeleting();
    void reportMoved();
    void finishRun();
    quint32 uidOf(int i) const;
    QByteArray keptSet() const;

    ImapClient &m_client;
    QList<Flagged> m_flagged;
    qsizetype m_nextRetrieval = 0;
    QList<int> m_toCopy; // items to leave, their copies not fetched yet
    QList<int> m_kept;   // items whose copies are kept: these leave
    Pop3Keeper m_keeper; // the client's, for the whole run
    QSet<quint32> m_wanted;
    QHash<quint32, QByteArray> m_bodies;
    QString m_junk;
    bool m_junkExists = false;
    quint32 m_copyValidity = 0;
    QHash<quint32, quint32> m_copyUids;
};
