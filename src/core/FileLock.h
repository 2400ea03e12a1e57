#pragma once

#include <QString>

// An advisory lock on a file (flock): held while the object lives, released
// by the kernel should the process die. Two programs on one data folder use
// it to take turns; the lock file itself is empty and private.
//
// A lock is per open file, so a second FileLock on the same path in the same
// process waits for (or is refused by) the first, like any other program.
class FileLock
{
public:
    enum class Mode { Wait, Try };

    FileLock(const QString &path, Mode mode);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // True when this object holds the lock; false when the file could not be
    // opened, or (Try) another holder has it.
    bool isLocked() const { return m_fd >= 0; }

    // The lock file that serialises the saves of the files shared by every
    // program on a data folder (rule tables, options, known list, log, kept
    // mail index).
    static QString sharedFilesLock(const QString &dataFolder);
    // The lock a program holds while it screens mailbox n.
    static QString mailboxLock(const QString &dataFolder, int n);

private:
    int m_fd = -1;
};
