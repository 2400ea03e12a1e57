/*
 * Turns the user's decisions on listed rows into one training batch, and picks out the rows whose
 * mark is 3 to 14.
 */
#include "UserDecisions.h"

#include "learn/Learner.h"
#include "mail/MessageList.h"

namespace UserDecisions {

QString learn(Learner *learner, const MessageList &list, const QList<int> &rows, bool spam)
{
    if (!learner || rows.isEmpty())
        return QString();
    QList<HeaderBlock> headers;
    // Rows out of range or with an empty header are skipped, and nothing is trained unless at
    // least one header remains.
    for (int i : rows)
        if (i >= 0 && i < list.count() && !list.row(i).header.isEmpty())
            headers << list.row(i).header;
    return headers.isEmpty() ? QString() : learner->train(headers, spam);
}

QList<int> whiteListed(const MessageList &list)
{
    QList<int> rows;
    for (int i = 0; i < list.count(); ++i)
        if (list.mark(i) >= 3 && list.mark(i) <= 14)
            rows << i;
    return rows;
}

} // namespace UserDecisions
