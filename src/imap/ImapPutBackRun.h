#pragma once

#include "ImapPutBack.h"
#include "ImapResponse.h"

#include <QList>

#include <functional>

class ImapClient;

// The job that puts one message back into the folder it came from. It
// SELECTs the Junk folder and looks for the message there: by the UID the
// move was answered with while the folder's UIDVALIDITY is still the one
// told, else by its Message-ID. Found, it moves back by UID (UID MOVE; else
// UID COPY, then UID STORE \Deleted and UID EXPUNGE with UIDPLUS; else the
// copy in Junk stays, never a plain EXPUNGE). Not found (deleted for good,
// or the Junk folder gone), the kept copy is APPENDed with its flags and
// INTERNALDATE, byte for byte.
class ImapPutBackRun
{
public:
    explicit ImapPutBackRun(ImapClient &client) : m_client(client) {}

    void start(const ImapPutBack &request);
    void onFetch(const ImapResponse &r);
    void onSearch(const ImapResponse &r);
    void onCopyUid(const ImapResponse &r);

    // "\Seen" and keywords pass; \Deleted, \Recent and anything that is no
    // flag at all are dropped.
    static QList<QByteArray> appendFlags(const QList<QByteArray> &flags);
    // "05-Jun-2026 10:00:00 +0200", or empty for an invalid date.
    static QByteArray appendDate(const QDateTime &date);

private:
    void selectJunk();
    void opened(quint32 validity);
    void lookUp(quint32 uid, std::function<void()> missing);
    void byMessageId();
    void moveBack(quint32 uid);
    void removeFromJunk(quint32 uid);
    void movedBack();
    void clearDeleted();
    void append();
    void finishRun();

    ImapClient &m_client;
    ImapPutBack m_request;
    bool m_readOnly = false;
    quint32 m_lookingFor = 0;
    bool m_found = false;
    bool m_foundDeleted = false;
    bool m_searching = false;
    QList<quint32> m_hits;
    quint32 m_movedUid = 0;
    quint32 m_copyValidity = 0;
    quint32 m_copyUid = 0;
};
