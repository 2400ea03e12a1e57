#pragma once

#include "Pop3Command.h"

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
// copy fails stays on the server while the others go on.
class Pop3FlaggedRun
{
public:
    explicit Pop3FlaggedRun(TmsRemotePOP &client) : m_client(client) {}

    void start();

private:
    void verifyByHeaders(const QList<int> &flagged);
    void transfer();
    Pop3Command retrCommand(int i) const;
    void keepThenDelete(int i);
    void sendDele(int i);
    void oneDone();

    TmsRemotePOP &m_client;
    QHash<int, qint64> m_checkSizes;
    QHash<int, std::optional<QList<QByteArray>>> m_checkHeaders;
    int m_checksLeft = 0;
    int m_transfersLeft = 0;
};
