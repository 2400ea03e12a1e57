#pragma once

#include "mail/HeaderBlock.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

// One message of the last listing: message number index + 1 on the server.
class TmsRemoteInfoItem
{
public:
    TmsRemoteInfoItem() = default;
    TmsRemoteInfoItem(qint64 size, QList<QByteArray> rawLines, QByteArray uidl = {}, bool truncated = false);

    qint64 size() const { return m_size; }
    // The header exactly as received, one entry per text line without its
    // line end; folded lines are entries of their own.
    const QList<QByteArray> &rawLines() const { return m_rawLines; }
    // The same lines as text: UTF-8 when valid, else windows-1252.
    QStringList lines() const;
    HeaderBlock headers() const { return HeaderBlock::fromRawLines(m_rawLines); }
    // The server's unique id, empty when the server has none.
    const QByteArray &uidl() const { return m_uidl; }
    // Set when the header was longer than the client keeps.
    bool headerTruncated() const { return m_truncated; }

    bool deleteFlag() const { return m_delete; }
    bool retrieveFlag() const { return m_retrieve; }
    void setDeleteFlag(bool on) { m_delete = on; }
    void setRetrieveFlag(bool on) { m_retrieve = on; }

private:
    qint64 m_size = 0;
    QList<QByteArray> m_rawLines;
    QByteArray m_uidl;
    bool m_truncated = false;
    bool m_delete = false;
    bool m_retrieve = false;
};
