#include "Pop3FlaggedRun.h"

#include "Pop3Replies.h"
#include "TmsRemotePOP.h"

namespace {
const QString IdsDifferText = QStringLiteral("IDs are different");
} // namespace

void Pop3FlaggedRun::start()
{
    TmsRemotePOP &c = m_client;
    QList<int> flagged;
    bool allHaveIds = true;
    for (int i = 0; i < c.m_info.count(); ++i) {
        if (c.m_info[i].deleteFlag() || c.m_info[i].retrieveFlag()) {
            flagged << i;
            allHaveIds = allHaveIds && !c.m_info[i].uidl().isEmpty();
        }
    }
    if (flagged.isEmpty())
        return transfer();
    if (!allHaveIds)
        return verifyByHeaders(flagged);

    Pop3Command uidl = Pop3Replies::perMessageList("UIDL");
    uidl.limit = qMax(c.m_statCount, int(c.m_info.count())) + 16;
    uidl.onReply = [this, &c, flagged](const Pop3Reply &r) {
        if (!r.ok)
            return verifyByHeaders(flagged);
        const auto ids = Pop3Replies::numbered(r.lines);
        for (int i : flagged)
            if (ids.value(i + 1) != c.m_info[i].uidl())
                return c.fail(Pop3Outcome::SocketError, IdsDifferText);
        transfer();
    };
    c.send(std::move(uidl));
}

void Pop3FlaggedRun::verifyByHeaders(const QList<int> &flagged)
{
    TmsRemotePOP &c = m_client;
    // Without ids, a message is the listed one when its size and the headers
    // that identify it match; other lines may differ, as some servers add
    // status lines of their own once a message was read.
    m_checkSizes.clear();
    m_checkHeaders.clear();
    m_checksLeft = int(flagged.size()) + 1;
    auto compare = [this, &c, flagged] {
        if (--m_checksLeft > 0)
            return;
        static const QStringList names = {QStringLiteral("Message-ID"), QStringLiteral("Date"),
                                          QStringLiteral("From"), QStringLiteral("Subject")};
        for (int i : flagged) {
            const auto now = m_checkHeaders.value(i);
            if (!now || m_checkSizes.value(i + 1, -1) != c.m_info[i].size())
                return c.fail(Pop3Outcome::SocketError, IdsDifferText);
            const HeaderBlock listed = c.m_info[i].headers();
            const HeaderBlock current = TmsRemoteInfoItem(0, *now).headers();
            for (const QString &name : names)
                if (listed.rawValue(name) != current.rawValue(name) || listed.has(name) != current.has(name))
                    return c.fail(Pop3Outcome::SocketError, IdsDifferText);
        }
        transfer();
    };

    Pop3Command list = Pop3Replies::perMessageList("LIST");
    list.limit = qMax(c.m_statCount, int(c.m_info.count())) + 16;
    list.onReply = [this, &c, compare](const Pop3Reply &r) {
        if (!r.ok)
            return c.fail(Pop3Outcome::NegativeReply, Pop3Replies::text(r));
        const auto sizes = Pop3Replies::numbered(r.lines);
        for (auto it = sizes.cbegin(); it != sizes.cend(); ++it)
            m_checkSizes.insert(it.key(), it.value().toLongLong());
        compare();
    };
    c.send(std::move(list));
    for (int i : flagged) {
        Pop3Command top = Pop3Replies::topCommand(i, 0, TmsRemotePOP::HeaderLimit);
        top.onReply = [this, i, compare](const Pop3Reply &r) {
            // A message number that no longer exists is a changed mailbox.
            m_checkHeaders.insert(i, r.ok ? std::optional(r.lines) : std::nullopt);
            compare();
        };
        c.send(std::move(top));
    }
}

void Pop3FlaggedRun::transfer()
{
    TmsRemotePOP &c = m_client;
    m_transfersLeft = 1;
    for (int i = 0; i < c.m_info.count(); ++i) {
        const TmsRemoteInfoItem &item = c.m_info[i];
        if (item.retrieveFlag()) {
            ++m_transfersLeft;
            Pop3Command retr = retrCommand(i);
            retr.exclusive = true;
            retr.onSend = [&c, i] { Q_EMIT c.OnRetrieving(i); };
            retr.onReply = [this, &c, i](const Pop3Reply &r) {
                if (!r.ok)
                    return c.fail(Pop3Outcome::NegativeReply, Pop3Replies::text(r));
                Q_EMIT c.OnUserMessageSave(i, r.data);
                if (!c.m_running)
                    return;
                Q_EMIT c.OnRetrieved(i);
                if (c.m_running)
                    oneDone();
            };
            c.send(std::move(retr));
        }
        if (item.deleteFlag()) {
            ++m_transfersLeft;
            if (c.m_keeper)
                keepThenDelete(i);
            else
                sendDele(i);
        }
    }
    oneDone();
}

Pop3Command Pop3FlaggedRun::retrCommand(int i) const
{
    const TmsRemoteInfoItem &item = m_client.m_info[i];
    Pop3Command retr;
    retr.line = "RETR " + QByteArray::number(i + 1);
    retr.kind = Pop3Command::Raw;
    // Servers may add a few lines of their own; far more than listed is not
    // the listed message.
    retr.limit = item.size() + item.size() / 8 + 64 * 1024;
    retr.tooLong = QStringLiteral("Message %1 is much larger than its listed size").arg(i + 1);
    return retr;
}

void Pop3FlaggedRun::keepThenDelete(int i)
{
    TmsRemotePOP &c = m_client;
    // Not exclusive: the copies are fetched pipelined like the headers, and
    // each DELE leaves only once its own copy is on disk.
    Pop3Command retr = retrCommand(i);
    retr.onReply = [this, &c, i](const Pop3Reply &r) {
        QString problem;
        if (!r.ok)
            problem = QStringLiteral("the server did not send it: ") + Pop3Replies::text(r);
        else if (r.data.isEmpty())
            problem = QStringLiteral("the server sent an empty message");
        else
            problem = c.m_keeper(i, r.data);
        if (!c.m_running)
            return;
        if (problem.isEmpty())
            return sendDele(i);
        Q_EMIT c.OnNotKept(i, problem);
        if (c.m_running)
            oneDone();
    };
    c.send(std::move(retr));
}

void Pop3FlaggedRun::sendDele(int i)
{
    TmsRemotePOP &c = m_client;
    Pop3Command dele;
    dele.line = "DELE " + QByteArray::number(i + 1);
    dele.onSend = [&c, i] { Q_EMIT c.OnDeleting(i); };
    dele.onReply = [this, &c](const Pop3Reply &r) {
        if (!r.ok)
            return c.fail(Pop3Outcome::NegativeReply, Pop3Replies::text(r));
        oneDone();
    };
    c.send(std::move(dele));
}

void Pop3FlaggedRun::oneDone()
{
    TmsRemotePOP &c = m_client;
    if (--m_transfersLeft > 0)
        return;
    Q_EMIT c.OnDataTransfered();
    if (c.m_running)
        c.quitAndClose(true, [&c] { c.succeed(); });
}
