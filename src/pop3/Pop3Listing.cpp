#include "Pop3Listing.h"

#include "Pop3Replies.h"
#include "TmsRemotePOP.h"

#include <QSet>

void Pop3Listing::start()
{
    TmsRemotePOP &c = m_client;
    Q_EMIT c.OnUpdatingInfo();
    if (!c.m_running)
        return;
    c.m_info.clear();
    c.m_listedMailbox = c.m_mailbox;
    m_sizes.clear();
    m_uidls.clear();
    m_pending.clear();
    m_announced = 0;
    m_nextTop = 0;
    m_topsWaiting = 0;
    m_useCache = true;
    if (std::exchange(c.m_listingQueued, false))
        return;
    if (c.m_statCount == 0)
        return planHeaders();
    queue();
}

void Pop3Listing::queue()
{
    TmsRemotePOP &c = m_client;
    auto limit = [&c] { return qint64(c.m_statCount) + 16; };
    Pop3Command list = Pop3Replies::perMessageList("LIST");
    list.limitNow = limit;
    list.onReply = [this, &c](const Pop3Reply &r) {
        if (!r.ok)
            return c.fail(Pop3Outcome::NegativeReply, Pop3Replies::text(r));
        const auto sizes = Pop3Replies::numbered(r.lines);
        for (auto it = sizes.cbegin(); it != sizes.cend(); ++it)
            if (it.key() <= c.m_statCount)
                m_sizes.insert(it.key() - 1, it.value().toLongLong());
    };
    c.send(std::move(list));

    Pop3Command uidl = Pop3Replies::perMessageList("UIDL");
    uidl.limitNow = limit;
    uidl.onReply = [this, &c](const Pop3Reply &r) {
        // Without UIDL nothing is cached and deletion is verified by headers.
        if (r.ok) {
            const auto ids = Pop3Replies::numbered(r.lines);
            QSet<QByteArray> seen;
            for (auto it = ids.cbegin(); it != ids.cend(); ++it) {
                if (it.key() > c.m_statCount)
                    continue;
                m_uidls.insert(it.key() - 1, it.value());
                // A server that gives two messages one UIDL cannot say which
                // message kept headers belong to.
                if (seen.contains(it.value()))
                    m_useCache = false;
                seen.insert(it.value());
            }
        } else {
            m_useCache = false;
        }
        if (!m_useCache)
            c.m_cache->forget(c.m_mailbox);
        planHeaders();
    };
    c.send(std::move(uidl));
}

void Pop3Listing::planHeaders()
{
    queueTops();
    announceReady();
}

// Queues the next TOPs, up to TopsQueued waiting at a time, so that a count
// of billions from STAT costs no more memory than the replies that arrive;
// behind the last one goes the QUIT of the listing.
void Pop3Listing::queueTops()
{
    TmsRemotePOP &c = m_client;
    while (m_nextTop < c.m_statCount && m_topsWaiting < TopsQueued) {
        const int i = m_nextTop++;
        const QByteArray uidl = m_uidls.value(i);
        if (m_useCache && !uidl.isEmpty() && m_sizes.contains(i)) {
            if (const auto *known = c.m_cache->find(c.m_mailbox, uidl, m_sizes.value(i))) {
                m_pending.insert(i,
                                 TmsRemoteInfoItem(m_sizes.value(i), known->lines, uidl, known->truncated));
                continue;
            }
        }
        Pop3Command top = Pop3Replies::topCommand(i, 1, TmsRemotePOP::HeaderLimit);
        top.onReply = [this, &c, i](const Pop3Reply &r) {
            if (!r.ok)
                return c.fail(Pop3Outcome::NegativeReply, Pop3Replies::text(r));
            --m_topsWaiting;
            m_pending.insert(i, TmsRemoteInfoItem(m_sizes.value(i), r.lines, m_uidls.value(i), r.truncated));
            queueTops();
            announceReady();
        };
        ++m_topsWaiting;
        c.send(std::move(top));
    }
    if (m_nextTop >= c.m_statCount)
        queueQuit();
}

void Pop3Listing::queueQuit()
{
    TmsRemotePOP &c = m_client;
    // A listing changes nothing on the server, so its QUIT can travel right
    // behind the last TOP.
    if (c.KeepConnected || c.m_quitQueued)
        return;
    c.m_quitQueued = true;
    Pop3Command quit;
    quit.line = "QUIT";
    quit.onReply = [&c](const Pop3Reply &) {
        c.dropConnection(false);
        Q_EMIT c.OnClosed();
        if (!c.m_running)
            return;
        Q_EMIT c.OnInfoUpdated();
        if (c.m_running)
            c.succeed();
    };
    c.send(std::move(quit));
}

void Pop3Listing::announceReady()
{
    TmsRemotePOP &c = m_client;
    const quint64 gen = c.m_generation;
    while (c.m_running && gen == c.m_generation && m_announced < c.m_statCount &&
           m_pending.contains(m_announced)) {
        c.m_info.append(m_pending.take(m_announced));
        Q_EMIT c.OnNextInfoUpdated(m_announced++);
    }
    if (c.m_running && gen == c.m_generation && m_announced == c.m_statCount)
        done();
}

void Pop3Listing::done()
{
    TmsRemotePOP &c = m_client;
    if (m_useCache)
        keep();

    if (c.m_quitQueued) {
        c.m_quitting = true;
        Q_EMIT c.OnClosing();
        return;
    }
    Q_EMIT c.OnInfoUpdated();
    if (!c.m_running)
        return;
    c.succeed();
    if (c.Connected())
        c.m_idleTimer.start();
}

// Keeps the headers of this listing for the next, in server order up to the
// cache's bounds: the messages that wait longest are the ones most likely
// to be listed again.
void Pop3Listing::keep()
{
    TmsRemotePOP &c = m_client;
    Pop3HeaderCache::Listing listing;
    qint64 bytes = 0;
    for (const auto &item : c.m_info.items()) {
        if (item.uidl().isEmpty())
            continue;
        Pop3HeaderCache::Entry entry{item.rawLines(), item.headerTruncated(), item.size()};
        bytes += Pop3HeaderCache::cost(item.uidl(), entry);
        if (bytes > c.m_cache->maxBytes() || listing.size() >= c.m_cache->maxEntries())
            break;
        listing.insert(item.uidl(), std::move(entry));
    }
    c.m_cache->store(c.m_mailbox, std::move(listing));
}
