#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>

// Tells whether a file changed on disk since it was last read or written:
// every save replaces the file (a new inode), and its time and size change
// with any other writer's edit. A missing file has a stamp of its own.
struct FileStamp
{
    quint64 inode = 0;
    qint64 size = -1;
    qint64 seconds = 0;
    qint64 nanoseconds = 0;

    static FileStamp of(const QString &path)
    {
        struct stat st;
        FileStamp stamp;
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return stamp;
        stamp.inode = quint64(st.st_ino);
        stamp.size = qint64(st.st_size);
        stamp.seconds = qint64(st.st_mtim.tv_sec);
        stamp.nanoseconds = qint64(st.st_mtim.tv_nsec);
        return stamp;
    }

    bool operator==(const FileStamp &) const = default;
};
