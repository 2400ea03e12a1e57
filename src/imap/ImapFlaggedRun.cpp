/*
 * Carries out ProcessFlagged for the IMAP client as a chain of stages joined by completion
 * handlers. start() takes the flagged items of the listing and opens the folder, and opened()
 * refuses to go on unless the UIDVALIDITY is still the listed one. Each message flagged for
 * retrieval is fetched alone and handed to OnUserMessageSave. Messages flagged for removal are
 * then fetched in batches and given to the keeper, and only those whose copy was kept are moved to
 * Junk or purged before finishRun() logs out. After every signal it emits, the run checks
 * m_running, because a listener may end it. onFetch fills m_bodies only for the UIDs in m_wanted,
 * which the fetch handlers then consume.
 */
#include "ImapFlaggedRun.h"

#include "ImapClient.h"
#include "ImapResponseReader.h"
#include "ImapUidSet.h"

#include <QPointer>

#include <algorithm>

namespace {

const QString ChangedText = QStringLiteral("The mailbox changed since it was listed; check again");

// Room left in a response for the message itself.
constexpr qint64 LargestCopy = ImapResponseReader::DefaultMaxLiteral - 64 * 1024;

} // namespace

quint32 ImapFlaggedRun::uidOf(int i) const
{
    return m_client.message(i).uid;
}

QByteArray ImapFlaggedRun::keptSet() const
{
    QList<quint32> uids;
    for (int i : m_kept)
        uids << uidOf(i);
    // UIDs are sorted ascending before ImapUidSet::format() turns them into a set.
    std::sort(uids.begin(), uids.end());
    return ImapUidSet::format(uids);
}

void ImapFlaggedRun::start()
{
    ImapClient &c = m_client;
    // The run works on the flags as they are now.
    m_flagged.clear();
    bool anyRemove = false;
    for (int i = 0; i < c.m_info.count(); ++i) {
        const TmsRemoteInfoItem &item = c.m_info[i];
        // An item without a UID is left out, since nothing could name it on the server.
        if ((item.deleteFlag() || item.retrieveFlag()) && uidOf(i) != 0) {
            m_flagged << Flagged{i, item.retrieveFlag(), item.deleteFlag()};
            anyRemove = anyRemove || item.deleteFlag();
        }
    }
    if (m_flagged.isEmpty())
        return finishRun();
    // What may be done to the folder (MOVE, UIDPLUS, SPECIAL-USE) is what a
    // logged-in session is told.
    if (anyRemove && !c.m_capsAfterLogin) {
        ImapRequest capability = c.request("CAPABILITY");
        capability.onDone = [&c](const ImapResponse &r) {
            if (!r.isOk())
                return c.refused("CAPABILITY", r);
            c.m_capsAfterLogin = true;
        };
        c.send(std::move(capability));
    }
    // The folder is opened read-write only when something will be removed; a run that only
    // retrieves uses EXAMINE.
    c.openFolder(anyRemove, [this](quint32 validity) { opened(validity); });
}

void ImapFlaggedRun::opened(quint32 validity)
{
    // Another UIDVALIDITY means the UIDs of the listing may now name other
    // messages: nothing is fetched or moved by them.
    if (validity == 0 || validity != m_client.m_uidValidity)
        return m_client.fail(Pop3Outcome::SocketError, ChangedText);
    m_nextRetrieval = 0;
    nextRetrieval();
}

void ImapFlaggedRun::onFetch(const ImapResponse &r)
{
    if (r.values.isEmpty() || !r.values.first().isList())
        return;
    const ImapValue &data = r.values.first();
    const ImapValue *uid = data.field("UID");
    const ImapValue *body = data.field("BODY[]");
    if (!uid || !uid->isNumber() || !body || uid->number > 0xffffffffu)
        return;
    // FETCH data for UIDs not asked for, such as flag changes, is ignored.
    if (m_wanted.contains(quint32(uid->number)))
        m_bodies.insert(quint32(uid->number), body->bytes);
}

void ImapFlaggedRun::nextRetrieval()
{
    ImapClient &c = m_client;
    while (m_nextRetrieval < m_flagged.size() && !m_flagged[m_nextRetrieval].retrieve)
        ++m_nextRetrieval;
    if (m_nextRetrieval >= m_flagged.size())
        return removals();
    const int i = m_flagged[m_nextRetrieval++].index;
    const quint32 uid = uidOf(i);
    m_wanted = {uid};
    m_bodies.clear();
    ImapRequest fetch = c.request("UID FETCH");
    fetch.command.atom(QByteArray::number(uid)).atom("BODY.PEEK[]");
    // Its events must not run ahead of its data.
    fetch.exclusive = true;
    fetch.onSend = [&c, i] { Q_EMIT c.OnRetrieving(i); };
    fetch.onDone = [this, &c, i, uid](const ImapResponse &r) {
        if (!r.isOk())
            return c.refused("UID FETCH", r);
        const auto body = m_bodies.constFind(uid);
        // The message number in the text is 1-based: item 0 reads as message 1.
        if (body == m_bodies.cend())
            return c.fail(Pop3Outcome::SocketError,
                          QStringLiteral("Message %1 is no longer in the folder").arg(i + 1));
        const QByteArray message = *body;
        m_bodies.clear();
        m_wanted.clear();
        Q_EMIT c.OnUserMessageSave(i, message);
        if (!c.m_running)
            return;
        Q_EMIT c.OnRetrieved(i);
        if (c.m_running)
            nextRetrieval();
    };
    c.send(std::move(fetch));
}

void ImapFlaggedRun::removals()
{
    ImapClient &c = m_client;
    m_toCopy.clear();
    m_kept.clear();
    for (const Flagged &item : std::as_const(m_flagged))
        if (item.remove)
            m_toCopy << item.index;
    if (m_toCopy.isEmpty())
        return finishRun();
    m_keeper = c.m_keeper;
    // Purging needs no Junk folder, so the copies are fetched right away.
    if (c.Purge)
        return fetchCopies();
    // The Junk folder is known before any copy is kept: a run that cannot
    // move ends before anything is written.
    c.m_folders.resolve([this, &c](const QString &junk, bool exists) {
        // INBOX is compared case-insensitively, since that name means the inbox in any case; other
        // names must match exactly to count as the screened folder.
        if (junk == c.folderName() ||
            (junk.compare(QLatin1String("INBOX"), Qt::CaseInsensitive) == 0 &&
             c.folderName().compare(QLatin1String("INBOX"), Qt::CaseInsensitive) == 0))
            return c.fail(Pop3Outcome::SocketError,
                          QStringLiteral("The Junk folder \"%1\" is the folder screened").arg(junk));
        m_junk = junk;
        m_junkExists = exists;
        fetchCopies();
    });
}

// The copies are fetched a batch at a time, each batch below
// MaxUnkeptBytes, and handed to the keeper together.
void ImapFlaggedRun::fetchCopies()
{
    ImapClient &c = m_client;
    // With no keeper, every message due to be removed counts as kept at once.
    if (!m_keeper) {
        m_kept = std::exchange(m_toCopy, {});
        return remove();
    }
    QList<int> group;
    qint64 bytes = 0;
    while (!m_toCopy.isEmpty() && c.m_running) {
        const int i = m_toCopy.first();
        const qint64 size = c.m_info[i].size();
        if (size > LargestCopy) {
            m_toCopy.removeFirst();
            notKept(i, QStringLiteral("the message is too large to keep a copy of"));
            continue;
        }
        // A group always takes its first message. For example, with sizes 6, 5 and 2 and a limit
        // of 10, the first batch holds only the 6 and the next holds the 5 and the 2.
        if (!group.isEmpty() && bytes + size > MaxUnkeptBytes)
            break;
        bytes += size;
        group << m_toCopy.takeFirst();
    }
    // notKept() may have ended the run.
    if (!c.m_running)
        return;
    if (group.isEmpty())
        return remove();
    QList<quint32> uids;
    m_wanted.clear();
    m_bodies.clear();
    for (int i : group) {
        uids << uidOf(i);
        m_wanted.insert(uidOf(i));
    }
    std::sort(uids.begin(), uids.end());
    ImapRequest fetch = c.request("UID FETCH");
    fetch.command.atom(ImapUidSet::format(uids)).atom("BODY.PEEK[]");
    fetch.onDone = [this, group](const ImapResponse &r) { copiesFetched(group, r); };
    c.send(std::move(fetch));
}

void ImapFlaggedRun::copiesFetched(const QList<int> &group, const ImapResponse &r)
{
    ImapClient &c = m_client;
    // NO [EXPUNGEISSUED] is accepted: the messages still there were sent, and the ones missing
    // become not kept below.
    if (!r.isOk() && !(r.status == "NO" && r.code == "EXPUNGEISSUED"))
        return c.refused("UID FETCH", r);
    QList<Pop3Copy> batch;
    const QHash<quint32, QByteArray> bodies = std::exchange(m_bodies, {});
    m_wanted.clear();
    for (int i : group) {
        const QByteArray body = bodies.value(uidOf(i));
        // An empty body is treated like one the server did not send.
        if (body.isEmpty()) {
            notKept(i, QStringLiteral("the server did not send it"));
            if (!c.m_running)
                return;
            continue;
        }
        batch.append({i, body});
    }
    if (batch.isEmpty())
        return fetchCopies();
    QList<int> items;
    for (const Pop3Copy &copy : std::as_const(batch))
        items << copy.item;
    // The keeper may answer after the run failed, or the client is gone.
    m_keeper(batch, [this, client = QPointer<ImapClient>(&c), gen = c.m_generation,
                     items](const QStringList &problems) {
        if (client && client->m_generation == gen && client->m_running)
            batchKept(items, problems);
    });
}

void ImapFlaggedRun::batchKept(const QList<int> &items, const QStringList &problems)
{
    ImapClient &c = m_client;
    for (qsizetype k = 0; k < items.size(); ++k) {
        // A missing entry counts as not confirmed, and an empty one as kept. For example, three
        // items with the problems {"", "disk full"} give kept, not kept, and not confirmed.
        const QString problem =
            k < problems.size() ? problems[k] : QStringLiteral("the copy was not confirmed to be on disk");
        if (problem.isEmpty()) {
            m_kept << items[k];
            continue;
        }
        notKept(items[k], problem);
        if (!c.m_running)
            return;
    }
    // The next batch follows. Once m_toCopy is empty, fetchCopies() finds no group and goes on to
    // remove().
    fetchCopies();
}

void ImapFlaggedRun::notKept(int i, const QString &problem)
{
    // The message stays in the folder; a listener may end the run.
    Q_EMIT m_client.OnNotKept(i, problem);
}

void ImapFlaggedRun::remove()
{
    ImapClient &c = m_client;
    if (m_kept.isEmpty())
        return finishRun();
    std::sort(m_kept.begin(), m_kept.end());
    if (c.Purge)
        return purge();
    if (m_junkExists)
        return moveToJunk();
    // A missing Junk folder is created first, and the move follows once that is done.
    c.m_folders.create(m_junk, [this] {
        m_junkExists = true;
        moveToJunk();
    });
}

void ImapFlaggedRun::announceDeleting()
{
    for (int i : std::as_const(m_kept)) {
        if (!m_client.m_running)
            return;
        Q_EMIT m_client.OnDeleting(i);
    }
}

void ImapFlaggedRun::moveToJunk()
{
    ImapClient &c = m_client;
    const QByteArray set = keptSet();
    m_copyValidity = 0;
    m_copyUids.clear();
    // Without MOVE, the same result takes UID COPY followed by flagging and removing the
    // originals.
    if (c.m_caps.contains("MOVE")) {
        ImapRequest move = c.request("UID MOVE");
        move.command.atom(set).mailbox(m_junk);
        // OnDeleting is emitted for every kept item as the command leaves, before its answer.
        move.onSend = [this] { announceDeleting(); };
        move.onDone = [this, &c](const ImapResponse &r) {
            if (!r.isOk())
                return c.refused("UID MOVE", r);
            if (r.code == "COPYUID")
                onCopyUid(r);
            reportMoved();
        };
        return c.send(std::move(move));
    }
    ImapRequest copy = c.request("UID COPY");
    copy.command.atom(set).mailbox(m_junk);
    copy.onSend = [this] { announceDeleting(); };
    copy.onDone = [this, &c](const ImapResponse &r) {
        if (!r.isOk())
            return c.refused("UID COPY", r);
        if (r.code == "COPYUID")
            onCopyUid(r);
        // Only once the copies are in Junk are the originals flagged.
        removeFromFolder(QStringLiteral("they were copied to %1 and flagged as deleted.").arg(m_junk),
                         [this] { reportMoved(); });
    };
    c.send(std::move(copy));
}

void ImapFlaggedRun::purge()
{
    removeFromFolder(QStringLiteral("they were flagged as deleted."), [this] { finishRun(); });
}

// UID STORE \Deleted, and right behind it UID EXPUNGE of the same set where
// UIDPLUS offers it: it removes only these UIDs, and only those of them the
// STORE flagged. Without UIDPLUS the flag stays and the user is told why.
void ImapFlaggedRun::removeFromFolder(const QString &flaggedOnly, std::function<void()> done)
{
    ImapClient &c = m_client;
    const QByteArray set = keptSet();
    const bool uidplus = c.m_caps.contains("UIDPLUS");
    ImapRequest store = c.request("UID STORE");
    store.command.atom(set).atom("+FLAGS.SILENT (\\Deleted)");
    // Only a purge announces here; for a move, the COPY's onSend has already announced.
    if (c.Purge)
        store.onSend = [this] { announceDeleting(); };
    store.onDone = [&c, uidplus, flaggedOnly, done](const ImapResponse &r) {
        if (!r.isOk())
            return c.refused("UID STORE", r);
        // With UIDPLUS, the UID EXPUNGE queued right behind the STORE calls done() on its
        // completion.
        if (uidplus)
            return;
        c.m_moveNote = QStringLiteral("The server cannot remove messages by UID: ") + flaggedOnly;
        done();
    };
    c.send(std::move(store));
    if (!uidplus)
        return;
    ImapRequest expunge = c.request("UID EXPUNGE");
    expunge.command.atom(set);
    expunge.onDone = [&c, done](const ImapResponse &r) {
        if (!r.isOk())
            return c.refused("UID EXPUNGE", r);
        done();
    };
    c.send(std::move(expunge));
}

// [COPYUID 38505 304,319:320 3956:3958]: the UIDs the copies got in Junk,
// pair by pair with the ones they had here. MOVE may say it in several
// untagged OKs.
void ImapFlaggedRun::onCopyUid(const ImapResponse &r)
{
    // Each source UID is paired with the UID its copy got in Junk, and m_copyValidity keeps the
    // folder's UIDVALIDITY from the last COPYUID read.
    const auto copy = ImapUidSet::copyUid(r, m_kept.size());
    if (!copy)
        return;
    m_copyValidity = copy->validity;
    for (qsizetype k = 0; k < copy->source.size(); ++k)
        m_copyUids.insert(copy->source.at(k), copy->target.at(k));
}

void ImapFlaggedRun::reportMoved()
{
    ImapClient &c = m_client;
    c.m_junkFolder = m_junk;
    for (int i : std::as_const(m_kept)) {
        const quint32 there = m_copyUids.value(uidOf(i), 0);
        // A message the server gave no COPYUID for is reported with 0 for both its UIDVALIDITY and
        // its UID there.
        Q_EMIT c.moved(i, m_junk, there ? m_copyValidity : 0, there);
        if (!c.m_running)
            return;
    }
    finishRun();
}

void ImapFlaggedRun::finishRun()
{
    ImapClient &c = m_client;
    Q_EMIT c.OnDataTransfered();
    // Success is reported only after the LOGOUT, and only when no listener ended the run on
    // OnDataTransfered.
    if (c.m_running)
        c.logoutAndClose([&c] { c.succeed(); });
}
