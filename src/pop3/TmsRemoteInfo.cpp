/*
 * Checks and resets the per-message delete and retrieve flags across the whole listing.
 */
#include "TmsRemoteInfo.h"

bool TmsRemoteInfo::anyFlagged() const
{
    for (const auto &item : m_items)
        if (item.deleteFlag() || item.retrieveFlag())
            return true;
    return false;
}

void TmsRemoteInfo::clearAllFlags()
{
    for (auto &item : m_items) {
        item.setDeleteFlag(false);
        item.setRetrieveFlag(false);
    }
}
