#pragma once

#include "TmsRemoteInfoItem.h"

#include <QByteArray>
#include <QList>

#include <optional>

class TmsRemotePOP;

// The listing job of the POP3 client: LIST and UIDL, a TOP for each message
// the header cache does not know, and the items announced in server order as
// their headers arrive.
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
    void announceReady();
    void done();

    TmsRemotePOP &m_client;
    QList<qint64> m_sizes;
    QList<QByteArray> m_uidls;
    QList<std::optional<TmsRemoteInfoItem>> m_pending;
    int m_announced = 0;
};
