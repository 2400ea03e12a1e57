#pragma once

#include "TmsRemoteInfoItem.h"

#include <QByteArray>
#include <QHash>

class TmsRemotePOP;

// The listing job of the POP3 client: LIST and UIDL, a TOP for each message
// the header cache does not know (by UIDL and size), and the items announced
// in server order as their headers arrive.
class Pop3Listing
{
public:
    explicit Pop3Listing(TmsRemotePOP &client) : m_client(client) {}

    // After the login: the listing of the counted messages.
    void start();
    // LIST and UIDL; sent right behind the login when the server pipelines.
    void queue();

private:
    void planHeaders();
    void queueTops();
    void queueQuit();
    void announceReady();
    void done();
    void keep();

    // STAT's count is the server's word: what is kept grows with the lines
    // the server actually sends, by message index, and only a bounded number
    // of TOPs wait in the queue at a time.
    static constexpr int TopsQueued = 2000;
    TmsRemotePOP &m_client;
    QHash<int, qint64> m_sizes;
    QHash<int, QByteArray> m_uidls;
    QHash<int, TmsRemoteInfoItem> m_pending;
    int m_announced = 0;
    int m_nextTop = 0;
    int m_topsWaiting = 0;
    bool m_useCache = true; // false when the server has no UIDL or repeats one
};
