#include "Pop3FlaggedRun.h"

#include "Pop3Connection.h"
#include "Pop3Replies.h"
#include "TmsRemotePOP.h"

#include <QPointer>
#include <QTimer>

namespace {
const QString IdsDifferText = QStringLiteral("IDs are different");
} // namespace

void Pop3FlaggedRun::start()
{
    TmsRemotePOP &c = m_client;
    // The run works on the flags as they are now: one set later, by a
    // caller whose own run was refused meanwhile, was never verified.
    m_flagged.clear();
    QList<int> flagged;
    bool allHaveIds = true;
    for (int i = 0; i < c.m_info.count(); ++i) {
        const TmsRemoteInfoItem &item = c.m_info[i];
        if (item.deleteFlag() || item.retrieveFlag()) {
            m_flagged << Flagged{i, item.retrieveFlag(), item.deleteFlag()};
            flagged << i;
            allHaveIds = allHaveIds && !item.uidl().isEmpty();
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
    m_keeper = c.m_keeper;
    m_toFetch.clear();
    m_unkeptBytes = 0;
    m_batch.clear();
    m_retrsLeft = 0;
    m_keeping = false;
    m_keepQueued = false;
    for (const Flagged &item : std::as_const(m_flagged)) {
        const int i = item.index;
        if (item.retrieve) {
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
        if (item.remove) {
            ++m_transfersLeft;
            if (m_keeper)
                m_toFetch << i;
            else
                sendDele(i);
        }
    }
    fetchCopies();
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

void Pop3FlaggedRun::fetchCopies()
{
    TmsRemotePOP &c = m_client;
    while (!m_toFetch.isEmpty() && c.m_running) {
        const qint64 size = c.m_info[m_toFetch.first()].size();
        if (m_unkeptBytes > 0 && m_unkeptBytes + size > MaxUnkeptBytes)
            return;
        m_unkeptBytes += size;
        keepThenDelete(m_toFetch.takeFirst());
    }
}

void Pop3FlaggedRun::keepThenDelete(int i)
{
    TmsRemotePOP &c = m_client;
    // Not exclusive: the copies are fetched pipelined like the headers, and
    // each DELE leaves only once its own copy is on disk.
    Pop3Command retr = retrCommand(i);
    ++m_retrsLeft;
    retr.onReply = [this, &c, i](const Pop3Reply &r) {
        --m_retrsLeft;
        QString problem;
        if (!r.ok)
            problem = QStringLiteral("the server did not send it: ") + Pop3Replies::text(r);
        else if (r.data.isEmpty())
            problem = QStringLiteral("the server sent an empty message");
        if (!problem.isEmpty()) {
            m_unkeptBytes -= c.m_info[i].size();
            notKept(i, problem);
            fetchCopies();
            return keepBatch();
        }
        m_batch.append({i, r.data});
        // While the keeper works the batch grows: it is handed over when
        // the keeper is done.
        if (m_keeping)
            return;
        if (m_retrsLeft == 0 || !c.m_conn->pipelining())
            return keepBatch();
        if (m_keepQueued)
            return;
        // The replies already read are all handed over before a queued call
        // runs, so the first batch holds everything that arrived together.
        m_keepQueued = true;
        QTimer::singleShot(0, &c, [this, &c, gen = c.m_generation] {
            if (gen != c.m_generation)
                return;
            m_keepQueued = false;
            keepBatch();
        });
    };
    c.send(std::move(retr));
}

void Pop3FlaggedRun::keepBatch()
{
    TmsRemotePOP &c = m_client;
    if (m_keeping || m_batch.isEmpty() || !c.m_running)
        return;
    m_keeping = true;
    const QList<Pop3Copy> batch = std::exchange(m_batch, {});
    QList<int> items;
    for (const Pop3Copy &copy : batch)
        items << copy.item;
    // The keeper may answer after the run failed, or the client is gone.
    m_keeper(batch, [this, client = QPointer<TmsRemotePOP>(&c), gen = c.m_generation,
                     items](const QStringList &problems) {
        if (client && client->m_generation == gen)
            batchKept(items, problems);
    });
}

void Pop3FlaggedRun::batchKept(const QList<int> &items, const QStringList &problems)
{
    TmsRemotePOP &c = m_client;
    m_keeping = false;
    for (int i : items)
        m_unkeptBytes -= c.m_info[i].size();
    for (qsizetype k = 0; k < items.size(); ++k) {
        // A failure meanwhile (a listener's Abort) stops every later DELE.
        if (!c.m_running)
            return;
        const int i = items[k];
        const QString problem =
            k < problems.size() ? problems[k] : QStringLiteral("the copy was not confirmed to be on disk");
        if (problem.isEmpty()) {
            sendDele(i);
            continue;
        }
        notKept(i, problem);
    }
    fetchCopies();
    keepBatch();
}

void Pop3FlaggedRun::notKept(int i, const QString &problem)
{
    // The message stays on the server; a listener may end the run.
    Q_EMIT m_client.OnNotKept(i, problem);
    if (m_client.m_running)
        oneDone();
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
