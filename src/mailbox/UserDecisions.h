#pragma once

#include <QList>
#include <QString>

class Learner;
class MessageList;

// Trains the learned score from what the user decided about listed messages:
// deleted ones as spam; ones un-marked by hand, put on the white list or let
// through by a white-list row as wanted. Never from the program's own marks.
namespace UserDecisions {

// The rows' headers in one batch. The error text of the store, empty on
// success or when there is no learner or no row.
QString learn(Learner *learner, const MessageList &list, const QList<int> &rows, bool spam);

// The rows a white-list row accepted (marks 3 to 14).
QList<int> whiteListed(const MessageList &list);

} // namespace UserDecisions
