/*
 * Holds the items of one listing in server order, appended one at a time, and gives index access
 * to them. The non-const operator[] hands out a writable item, so callers can set its flags in
 * place.
 */
#pragma once

#include "TmsRemoteInfoItem.h"

#include <QList>

// The header list of the last listing: item i is message number i + 1.
class TmsRemoteInfo
{
public:
    qsizetype count() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const TmsRemoteInfoItem &at(qsizetype i) const { return m_items.at(i); }
    TmsRemoteInfoItem &operator[](qsizetype i) { return m_items[i]; }
    const TmsRemoteInfoItem &operator[](qsizetype i) const { return m_items.at(i); }
    const QList<TmsRemoteInfoItem> &items() const { return m_items; }

    void clear() { m_items.clear(); }
    void append(TmsRemoteInfoItem item) { m_items.append(std::move(item)); }
    bool anyFlagged() const;
    void clearAllFlags();

private:
    QList<TmsRemoteInfoItem> m_items;
};
