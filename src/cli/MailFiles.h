#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>

// The messages under the paths a command was given: single message files,
// mbox files (split at their "From " lines), Maildir folders (their cur and
// new messages) and plain folders, searched down through their sub-folders.
// Names beginning with "." are skipped inside folders.
namespace MailFiles {

struct Message
{
    QString path; // the file it came from (an mbox gives several)
    QByteArray bytes;
};

// Calls visit for each message in order; an unreadable path is reported on
// err and skipped. False when any path could not be read.
bool read(const QStringList &paths, const std::function<void(Message &&)> &visit, QTextStream &err);

// The names in a folder that do not begin with ".", sorted by their bytes:
// its regular files (and links to them), and with FilesAndFolders its
// folders too. Other kinds (pipes, sockets, devices) are left out, as
// reading one could wait for ever.
enum Entries { FilesOnly, FilesAndFolders };
QStringList sortedEntries(const QString &folder, Entries entries);

// The messages of one mbox file's bytes (a file that does not begin with a
// "From " line is one message).
QList<QByteArray> splitMbox(const QByteArray &bytes);

} // namespace MailFiles
