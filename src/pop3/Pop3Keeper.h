#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <functional>

// One message to keep before its DELE: item i of the listing and its complete
// text as the server sent it, dot-stuffing removed.
struct Pop3Copy
{
    int item = -1;
    QByteArray message;
};

// Told, once the copies of a batch are kept, one text per copy in the same
// order: empty when that copy is safely on disk, else why it could not be
// kept, and that message is then not deleted.
using Pop3KeptDone = std::function<void(const QStringList &problems)>;

// Keeps the copies of a batch of messages about to be deleted, then calls
// `done` once, on the client's thread; it may do so before it returns, or
// later from the event loop while the client reads on. The copies of a batch
// are made durable together, so that one disk sync serves many messages. A
// keeper may drop `done` of a run that has failed.
using Pop3Keeper = std::function<void(const QList<Pop3Copy> &copies, Pop3KeptDone done)>;
