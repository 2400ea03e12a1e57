#pragma once

#include "Pop3HeaderCache.h"

#include <QString>

// One mailbox's cached headers on disk, so that a new process (the next
// automatic check, a timed `vexilo-cli check`) fetches only what is new. The
// file holds header lines of the user's mail, so it and its folder are the
// user's alone; it is written whole or not at all, and a file that is
// damaged, cut short, too large or of another mailbox reads as empty: the
// cache only ever saves time, so when in doubt it is fetched again.
class Pop3HeaderCacheFile
{
public:
    // The file of a mailbox in `folder`: named by a hash of the mailbox key,
    // so that no server or user name reaches a path.
    static QString path(const QString &folder, const QString &mailbox);

    static Pop3HeaderCache::Listing read(const QString &path, const QString &mailbox);
    // Creates the folder (0700) when missing; the file is 0600. False when it
    // could not be written, which costs only the next run's time.
    static bool write(const QString &path, const QString &mailbox, const Pop3HeaderCache::Listing &listing);
    static void remove(const QString &path);
    // Marks a file as still in use, when it was last written long ago.
    static void touch(const QString &path);
    // Removes the cache files of the folder that were neither written nor
    // marked in use for `days` days: those of mailboxes no longer checked
    // (an account removed or changed). Another process's file in use stays.
    static void removeUnused(const QString &folder, int days);

    // A file can hold at most this much, which also bounds what is read.
    static constexpr qint64 MaxFileBytes =
        Pop3HeaderCache::MaxBytes + 64 * Pop3HeaderCache::MaxEntries + 4096;
};
