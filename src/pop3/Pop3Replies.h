#pragma once

#include "Pop3Command.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// Reading replies and building the commands that the listing and the
// flagged-message run share.
namespace Pop3Replies {

// The value of each "n value ..." line of LIST and UIDL (its first word after
// the number), by message number.
QHash<int, QByteArray> numbered(const QList<QByteArray> &lines);

// The status text of a reply, as the user reads it.
QString text(const Pop3Reply &reply);

// "LIST" or "UIDL": one line per message; the caller sets its limit.
Pop3Command perMessageList(const QByteArray &line);

// "TOP n lines" for message index i: the header kept up to `limit` bytes.
Pop3Command topCommand(int i, int bodyLines, qint64 limit);

} // namespace Pop3Replies
