/*
 * Lists a folder's messages for the client. start() resets the client's results and pipelines
 * EXAMINE, a UID SEARCH UNDELETED (optionally with SINCE) and, when asked, a LIST of every folder.
 * onSearch(), onList() and onFetch() take the untagged replies. plan() runs once all three
 * requests have finished. It keeps at most MaxListed of the newest UIDs, puts those whose headers
 * the cache holds under the same UIDVALIDITY into flags-only batches and the rest into header
 * batches, and sendBatches() keeps at most BatchesInFlight FETCHes out. announce() hands records
 * over in UID order as each becomes ready or gone. done() then stores the headers in the cache,
 * and either logs out or reports success and keeps the connection.
 */
#include "ImapListing.h"

#include "ImapClient.h"
#include "ImapConnection.h"
#include "ImapFolders.h"
#include "ImapUidSet.h"
#include "ImapUtf7.h"

#include <QTimeZone>

#include <algorithm>
#include <limits>

namespace {

constexpr const char *Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

QByteArray ImapListing::searchDate(QDate date)
{
    // The day is unpadded, followed by the English month abbreviation and the year: the form SINCE
    // takes.
    return QByteArray::number(date.day()) + '-' + Months[date.month() - 1] + '-' +
           QByteArray::number(date.year());
}

QDateTime ImapListing::internalDate(QByteArrayView text)
{
    // simplified() also removes the space that pads a one-digit day.
    const QList<QByteArray> parts = text.toByteArray().simplified().split(' ');
    if (parts.size() != 3)
        return {};
    const QList<QByteArray> dmy = parts[0].split('-');
    const QByteArray &zone = parts[2];
    if (dmy.size() != 3 || zone.size() != 5 || (zone[0] != '+' && zone[0] != '-'))
        return {};
    int month = 0;
    // Month matching ignores case. An unknown month stays 0, which makes the QDate invalid and the
    // result a null QDateTime.
    for (int m = 0; m < 12; ++m)
        if (dmy[1].compare(Months[m], Qt::CaseInsensitive) == 0)
            month = m + 1;
    bool dayOk = false, yearOk = false, zoneOk = false;
    const QDate date(dmy[2].toInt(&yearOk), month, dmy[0].toInt(&dayOk));
    const QTime time = QTime::fromString(QString::fromLatin1(parts[1]), QStringLiteral("hh:mm:ss"));
    const int hhmm = zone.mid(1).toInt(&zoneOk);
    if (!dayOk || !yearOk || !zoneOk || !date.isValid() || !time.isValid() || hhmm % 100 >= 60)
        return {};
    // A zone of "-0130" gives hhmm 130 and an offset of -(1*3600 + 30*60) = -5400 seconds.
    const int offset = (zone[0] == '-' ? -1 : 1) * ((hhmm / 100) * 3600 + (hhmm % 100) * 60);
    return QDateTime(date, time, QTimeZone(offset));
}

QList<QByteArray> ImapListing::headerLines(QByteArrayView header, bool *truncated)
{
    // Line ends do not count toward HeaderLimit. The line that would cross it is dropped and
    // flagged, so with a limit of 100, lines of 60 and 50 keep only the first.
    QList<QByteArray> lines;
    qint64 kept = 0;
    *truncated = false;
    qsizetype pos = 0;
    while (pos < header.size()) {
        const qsizetype lf = header.indexOf('\n', pos);
        const qsizetype end = lf < 0 ? header.size() : lf;
        QByteArrayView line = header.sliced(pos, end - pos);
        if (line.endsWith('\r'))
            line.chop(1);
        pos = end + 1;
        if (line.isEmpty())
            break; // the blank line that ends the header
        if (kept + line.size() > ImapClient::HeaderLimit) {
            *truncated = true;
            break;
        }
        kept += line.size();
        lines.append(line.toByteArray());
    }
    return lines;
}

QString ImapListing::cacheBox() const
{
    // The account and folder name joined by a newline.
    return m_client.m_account + QLatin1Char('\n') + m_client.folderName();
}

// Under one UIDVALIDITY a UID names one message for good: a new
// UIDVALIDITY finds none of the old entries, and the next store drops them.
QByteArray ImapListing::cacheKey(quint32 uid) const
{
    // For example "validity.uid", such as "7.42".
    return QByteArray::number(m_validity) + '.' + QByteArray::number(uid);
}

void ImapListing::start()
{
    ImapClient &c = m_client;
    Q_EMIT c.OnUpdatingInfo();
    // A handler of OnUpdatingInfo may have stopped the run.
    if (!c.m_running)
        return;
    c.m_info.clear();
    c.m_states.clear();
    c.m_uidValidity = 0;
    c.m_messageCount = 0;
    c.m_newCount = 0;
    c.m_listedMailbox = cacheBox();
    m_validity = 0;
    m_examined = m_searched = m_planned = m_done = m_logoutQueued = false;
    // Without ListFolders, the folder step counts as already done for plan().
    m_foldersListed = !c.ListFolders;
    m_folders.clear();
    c.m_folderNames.clear();
    m_found.clear();
    m_records.clear();
    m_position.clear();
    m_batches.clear();
    m_inFlight = 0;
    m_announced = 0;
    // The search travels right behind the EXAMINE: should the folder not
    // open, the search fails too and the EXAMINE's refusal is what is told.
    c.openFolder(false, [this](quint32 validity) {
        m_validity = validity;
        m_examined = true;
        plan();
    });
    // Sent without waiting for the EXAMINE.
    search();
    if (c.ListFolders)
        listFolders();
}

void ImapListing::listFolders()
{
    ImapClient &c = m_client;
    ImapRequest list = c.request("LIST");
    list.command.string("").string("*");
    list.onDone = [this, &c](const ImapResponse &r) {
        if (r.isOk()) {
            // INBOX comes first and the rest follow, ignoring case: {"work", "INBOX", "Archive"}
            // becomes INBOX, Archive, work. A refused LIST leaves the names empty but lets the
            // listing go on.
            QStringList names(m_folders.begin(), m_folders.end());
            std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
                const bool inboxA = a.compare(u"INBOX", Qt::CaseInsensitive) == 0;
                const bool inboxB = b.compare(u"INBOX", Qt::CaseInsensitive) == 0;
                if (inboxA != inboxB)
                    return inboxA;
                return a.compare(b, Qt::CaseInsensitive) < 0;
            });
            c.m_folderNames = names;
        }
        m_folders.clear();
        m_foldersListed = true;
        plan();
    };
    c.send(std::move(list));
}

// The folders a message can be in, as the user reads their names.
void ImapListing::onList(const ImapResponse &r)
{
    // Lines after this LIST has completed, and names beyond MaxNames, are ignored.
    if (m_foldersListed || r.values.size() < 3 || !r.values[0].isList() ||
        m_folders.size() >= ImapFolders::MaxNames)
        return;
    for (const ImapValue &attribute : r.values[0].items)
        if (attribute.isAtom("\\Noselect") || attribute.isAtom("\\NonExistent"))
            return;
    if (const auto wire = r.values[2].stringBytes())
        m_folders.insert(ImapUtf7::decode(*wire).value_or(QString::fromUtf8(*wire)));
}

void ImapListing::search()
{
    ImapClient &c = m_client;
    ImapRequest search = c.request("UID SEARCH");
    // With ESEARCH, one line carries a UID set instead of one number per message.
    if (c.m_caps.contains("ESEARCH"))
        search.command.atom("RETURN (ALL)");
    if (c.ScreenDays > 0)
        search.command.atom("SINCE").atom(searchDate(QDate::currentDate().addDays(-c.ScreenDays)));
    search.command.atom("UNDELETED");
    search.onDone = [this, &c](const ImapResponse &r) {
        if (!r.isOk())
            return c.refused("UID SEARCH", r);
        m_searched = true;
        plan();
    };
    c.send(std::move(search));
}

void ImapListing::onSearch(const ImapResponse &r)
{
    // Lines that come after the search has completed are ignored.
    if (m_searched || !m_client.m_running)
        return;
    if (r.name == "SEARCH") {
        // The line is bounded by the reader; keeping the newest happens once
        // the search is complete.
        for (const ImapValue &v : r.values)
            if (v.isNumber() && v.number > 0 && v.number <= 0xffffffffu)
                m_found.append(quint32(v.number));
        return;
    }
    // ESEARCH: (TAG "A3") UID ALL 1:40,52
    for (qsizetype k = 0; k + 1 < r.values.size(); ++k) {
        if (!r.values[k].isAtom("ALL"))
            continue;
        const auto set = r.values[k + 1].stringBytes();
        if (const auto ranges = set ? ImapUidSet::ranges(*set) : std::nullopt)
            m_found += ImapUidSet::highest(*ranges, MaxListed);
    }
}

void ImapListing::plan()
{
    ImapClient &c = m_client;
    // Waits until the EXAMINE, the search and the folder list are all in. m_planned makes plan()
    // run only once.
    if (!m_examined || !m_searched || !m_foldersListed || m_planned)
        return;
    m_planned = true;
    c.m_uidValidity = m_validity;
    std::sort(m_found.begin(), m_found.end());
    m_found.erase(std::unique(m_found.begin(), m_found.end()), m_found.end());
    // The lowest UIDs go first: with three UIDs above MaxListed, the three oldest are dropped.
    if (m_found.size() > MaxListed)
        m_found.remove(0, m_found.size() - MaxListed);

    // Without a UIDVALIDITY the cache keys mean nothing, so every message is fetched with its
    // header.
    const bool useCache = m_validity != 0;
    QList<quint32> cached, missing;
    m_records.reserve(m_found.size());
    for (quint32 uid : std::as_const(m_found)) {
        Record record;
        record.uid = uid;
        if (useCache) {
            // Size 0, matching the entries that keep() stores.
            if (const auto *known = c.m_cache->find(cacheBox(), cacheKey(uid), 0)) {
                record.cached = true;
                record.lines = known->lines;
                record.truncated = known->truncated;
            }
        }
        (record.cached ? cached : missing).append(uid);
        // Records follow ascending UID order, and m_position maps each UID to its index.
        m_position.insert(uid, m_records.size());
        m_records.append(std::move(record));
    }
    m_found.clear();
    c.m_newCount = int(missing.size());
    // Cached UIDs go first in flags-only batches; the rest follow in header batches.
    for (qsizetype k = 0; k < cached.size(); k += FlagsBatch)
        m_batches.push_back({cached.mid(k, FlagsBatch), false});
    for (qsizetype k = 0; k < missing.size(); k += HeaderBatch)
        m_batches.push_back({missing.mid(k, HeaderBatch), true});
    sendBatches();
    announce();
}

void ImapListing::sendBatches()
{
    ImapClient &c = m_client;
    while (m_inFlight < BatchesInFlight && !m_batches.empty()) {
        Batch batch = std::move(m_batches.front());
        m_batches.pop_front();
        ImapRequest fetch = c.request("UID FETCH");
        fetch.command.atom(ImapUidSet::format(batch.uids));
        fetch.command.atom(batch.headers ? "(UID FLAGS RFC822.SIZE INTERNALDATE BODY.PEEK[HEADER])"
                                         : "(UID FLAGS RFC822.SIZE INTERNALDATE)");
        fetch.onDone = [this, batch](const ImapResponse &r) { batchDone(batch, r); };
        ++m_inFlight;
        c.send(std::move(fetch));
    }
    // A listing changes nothing in the folder, so its LOGOUT can travel
    // right behind the last FETCH.
    if (m_batches.empty() && !c.KeepConnected && !m_logoutQueued)
        queueLogout();
}

void ImapListing::onFetch(const ImapResponse &r)
{
    if (!m_planned || r.values.isEmpty() || !r.values.first().isList())
        return;
    const ImapValue &data = r.values.first();
    const ImapValue *uid = data.field("UID");
    if (!uid || !uid->isNumber())
        return; // flags another client changed, by sequence number only
    // The UID is clamped before the lookup, and the full 64-bit comparison then rejects a clamped
    // value.
    const auto at = m_position.constFind(quint32(qMin<quint64>(uid->number, 0xffffffffu)));
    if (at == m_position.cend() || quint64(m_records[*at].uid) != uid->number)
        return;
    Record &record = m_records[*at];
    // Only waiting records change, so later flag changes sent for a ready record are ignored.
    if (record.state != Record::Waiting)
        return;
    if (const ImapValue *flags = data.field("FLAGS"); flags && flags->isList()) {
        record.flags.clear();
        for (const ImapValue &flag : flags->items)
            if (const auto bytes = flag.stringBytes())
                record.flags.append(*bytes);
        record.hasFlags = true;
    }
    if (const ImapValue *size = data.field("RFC822.SIZE"); size && size->isNumber()) {
        record.size = qint64(qMin<quint64>(size->number, quint64(std::numeric_limits<qint64>::max())));
        record.hasSize = true;
    }
    if (const ImapValue *date = data.field("INTERNALDATE"); date && date->isString()) {
        record.date = internalDate(date->bytes);
        record.hasDate = true;
    }
    if (const ImapValue *header = data.field("BODY[HEADER]"); header && !record.cached) {
        record.lines = headerLines(header->bytes, &record.truncated);
        record.hasHeader = true;
    }
    // Ready as soon as every item asked for has arrived, which can come before the FETCH
    // completes.
    if (record.hasFlags && record.hasSize && record.hasDate && (record.cached || record.hasHeader)) {
        record.state = Record::Ready;
        announce();
    }
}

void ImapListing::batchDone(const Batch &batch, const ImapResponse &r)
{
    ImapClient &c = m_client;
    --m_inFlight;
    // Messages expunged by another client meanwhile are simply not listed.
    if (!r.isOk() && !(r.status == "NO" && r.code == "EXPUNGEISSUED"))
        return c.refused("UID FETCH", r);
    for (quint32 uid : batch.uids) {
        // Once the FETCH has completed, a record that has its header (or a cached one) is ready
        // even with other items missing; without one it counts as expunged and becomes Gone.
        Record &record = m_records[m_position.value(uid)];
        if (record.state == Record::Waiting)
            record.state = record.cached || record.hasHeader ? Record::Ready : Record::Gone;
    }
    sendBatches();
    announce();
}

void ImapListing::announce()
{
    ImapClient &c = m_client;
    const quint64 gen = c.m_generation;
    // Stops at the first record still waiting, so records go out in UID order even when batches
    // finish out of order. The generation check ends the loop if a signal handler restarted or
    // stopped the run.
    while (c.m_running && gen == c.m_generation && m_announced < m_records.size() &&
           m_records[m_announced].state != Record::Waiting) {
        Record &record = m_records[m_announced++];
        if (record.state == Record::Gone)
            continue;
        // The lines and flags are moved out, so the record no longer holds them.
        c.m_info.append(TmsRemoteInfoItem(record.size, std::exchange(record.lines, {}),
                                          QByteArray::number(record.uid), record.truncated));
        c.m_states.append({record.uid, std::exchange(record.flags, {}), record.date});
        Q_EMIT c.OnNextInfoUpdated(int(c.m_info.count() - 1));
    }
    // Done once every FETCH is answered too: its completion may still be a
    // refusal.
    if (c.m_running && gen == c.m_generation && m_planned && !m_done && m_announced == m_records.size() &&
        m_inFlight == 0 && m_batches.empty())
        done();
}

void ImapListing::done()
{
    ImapClient &c = m_client;
    m_done = true;
    keep();
    // The message count comes from what the EXAMINE reported.
    c.m_messageCount = c.m_exists;
    // Without a kept connection, success is reported from the LOGOUT's completion rather than
    // here.
    if (!c.KeepConnected) {
        if (!m_logoutQueued)
            queueLogout();
        c.m_quitting = true;
        if (c.m_conn)
            c.m_conn->setTimeOut(c.m_quitWaitMs);
        Q_EMIT c.OnClosing();
        return;
    }
    Q_EMIT c.OnInfoUpdated();
    if (!c.m_running)
        return;
    c.succeed();
    // When the connection is kept, the idle timer starts.
    if (c.Connected())
        c.m_idleTimer.start();
}

void ImapListing::queueLogout()
{
    ImapClient &c = m_client;
    m_logoutQueued = true;
    ImapRequest logout = c.request("LOGOUT");
    logout.logout = true;
    logout.onDone = [&c](const ImapResponse &) {
        c.dropConnection(false);
        Q_EMIT c.OnClosed();
        if (!c.m_running)
            return;
        Q_EMIT c.OnInfoUpdated();
        if (c.m_running)
            c.succeed();
    };
    c.send(std::move(logout));
}

// Keeps the headers of this listing for the next, newest first up to the
// cache's bounds: the oldest are the first to leave the screened days.
void ImapListing::keep()
{
    ImapClient &c = m_client;
    // An unknown UIDVALIDITY leaves nothing worth keeping for this folder.
    if (m_validity == 0) {
        c.m_cache->forget(cacheBox());
        return;
    }
    Pop3HeaderCache::Listing listing;
    qint64 bytes = 0;
    const auto &items = c.m_info.items();
    // m_info is in ascending UID order, so walking it backwards keeps the newest first. The first
    // entry past either bound ends the walk.
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        const TmsRemoteInfoItem &item = *it;
        // IMAP entries need no size to be recognised: size 0 for all.
        Pop3HeaderCache::Entry entry{item.rawLines(), item.headerTruncated(), 0};
        const QByteArray key = cacheKey(quint32(item.uidl().toUInt()));
        bytes += Pop3HeaderCache::cost(key, entry);
        if (bytes > c.m_cache->maxBytes() || listing.size() >= c.m_cache->maxEntries())
            break;
        listing.insert(key, std::move(entry));
    }
    c.m_cache->store(cacheBox(), std::move(listing));
}
