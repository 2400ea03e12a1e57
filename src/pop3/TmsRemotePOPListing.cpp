// TmsRemotePOP: listing a mailbox (LIST, UIDL, a TOP per message not in the
// header cache), and announcing each header in message order as it arrives.

#include "TmsRemotePOP.h"

void TmsRemotePOP::startListing()
{
    Q_EMIT OnUpdatingInfo();
    if (!m_running)
        return;
    m_info.clear();
    m_sizes.clear();
    m_uidls.clear();
    m_pending.clear();
    m_announced = 0;
    m_nextTop = 0;
    m_topsWaiting = 0;
    if (std::exchange(m_listingQueued, false))
        return;
    if (m_statCount == 0)
        return planHeaders();
    queueListing();
}

void TmsRemotePOP::queueListing()
{
    auto limit = [this] { return qint64(m_statCount) + 16; };
    Pop3Command list;
    list.line = "LIST";
    list.kind = Pop3Command::Lines;
    list.limitNow = limit;
    list.tooLong = QStringLiteral("The server's message list is too long");
    list.onReply = [this](const Pop3Reply &r) {
        if (!r.ok)
            return fail(Pop3Outcome::NegativeReply, replyText(r));
        const auto sizes = numbered(r.lines);
        for (auto it = sizes.cbegin(); it != sizes.cend(); ++it)
            if (it.key() <= m_statCount)
                m_sizes.insert(it.key() - 1, it.value().toLongLong());
    };
    send(std::move(list));

    Pop3Command uidl;
    uidl.line = "UIDL";
    uidl.kind = Pop3Command::Lines;
    uidl.limitNow = limit;
    uidl.tooLong = QStringLiteral("The server's list of message ids is too long");
    uidl.onReply = [this](const Pop3Reply &r) {
        // Without UIDL nothing is cached and deletion is verified by headers.
        if (r.ok) {
            const auto ids = numbered(r.lines);
            for (auto it = ids.cbegin(); it != ids.cend(); ++it)
                if (it.key() <= m_statCount)
                    m_uidls.insert(it.key() - 1, it.value());
        }
        planHeaders();
    };
    send(std::move(uidl));
}

void TmsRemotePOP::planHeaders()
{
    queueTops();
    announceReady();
}

// Queues the next TOPs, up to TopsQueued waiting at a time, so that a count
// of billions from STAT costs no more memory than the replies that arrive;
// behind the last one goes the QUIT of the listing.
void TmsRemotePOP::queueTops()
{
    while (m_nextTop < m_statCount && m_topsWaiting < TopsQueued) {
        const int i = m_nextTop++;
        const QByteArray uidl = m_uidls.value(i);
        if (!uidl.isEmpty()) {
            if (const auto *known = m_cache->find(m_mailbox, uidl)) {
                m_pending.insert(i,
                                 TmsRemoteInfoItem(m_sizes.value(i), known->lines, uidl, known->truncated));
                continue;
            }
        }
        Pop3Command top = topCommand(i, 1);
        top.onReply = [this, i](const Pop3Reply &r) {
            if (!r.ok)
                return fail(Pop3Outcome::NegativeReply, replyText(r));
            --m_topsWaiting;
            m_pending.insert(i, TmsRemoteInfoItem(m_sizes.value(i), r.lines, m_uidls.value(i), r.truncated));
            queueTops();
            announceReady();
        };
        ++m_topsWaiting;
        send(std::move(top));
    }
    if (m_nextTop >= m_statCount)
        queueQuitAfterListing();
}

void TmsRemotePOP::queueQuitAfterListing()
{
    // A listing changes nothing on the server, so its QUIT can travel right
    // behind the last TOP.
    if (KeepConnected || m_quitQueued)
        return;
    m_quitQueued = true;
    Pop3Command quit;
    quit.line = "QUIT";
    quit.onReply = [this](const Pop3Reply &) {
        dropConnection(false);
        Q_EMIT OnClosed();
        if (!m_running)
            return;
        Q_EMIT OnInfoUpdated();
        if (m_running)
            succeed();
    };
    send(std::move(quit));
}

void TmsRemotePOP::announceReady()
{
    const quint64 gen = m_generation;
    while (m_running && gen == m_generation && m_announced < m_statCount && m_pending.contains(m_announced)) {
        m_info.append(m_pending.take(m_announced));
        Q_EMIT OnNextInfoUpdated(m_announced++);
    }
    if (m_running && gen == m_generation && m_announced == m_statCount)
        fetchDone();
}

void TmsRemotePOP::fetchDone()
{
    Pop3HeaderCache::Listing listing;
    for (const auto &item : m_info.items())
        if (!item.uidl().isEmpty())
            listing.insert(item.uidl(), {item.rawLines(), item.headerTruncated()});
    if (listing.isEmpty())
        m_cache->forget(m_mailbox);
    else
        m_cache->store(m_mailbox, std::move(listing));

    if (m_quitQueued) {
        m_quitting = true;
        Q_EMIT OnClosing();
        return;
    }
    Q_EMIT OnInfoUpdated();
    if (!m_running)
        return;
    succeed();
    if (Connected())
        m_idleTimer.start();
}
