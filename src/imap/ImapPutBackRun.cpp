/*
 * Puts one message back as a chain of IMAP requests, each onDone callback choosing the next step:
 * SELECT the Junk folder, find the message by its stored UID or by a Message-ID search, then move
 * it back (UID MOVE, or UID COPY followed by UID STORE and UID EXPUNGE), or APPEND the kept copy
 * when nothing is found. onFetch and onSearch receive untagged responses but record data only
 * while a lookup or search is pending, and the tagged completion that follows reads what they
 * recorded. Apart from a NO to the Junk SELECT, a refused command ends in the client's refused;
 * success ends in finishRun.
 */
#include "ImapPutBackRun.h"

#include "ImapClient.h"
#include "ImapUidSet.h"

#include <QLocale>

namespace {

bool isDeleted(const QByteArray &flag)
{
    // IMAP flag names are matched without regard to case, so "\deleted" counts too.
    return flag.compare("\\Deleted", Qt::CaseInsensitive) == 0;
}

// A flag the server can be told back as it is: "\Seen", "$Junk", "NonJunk".
bool isFlagAtom(const QByteArray &flag)
{
    // Only the name after a system flag's backslash is checked, so a lone "\" leaves an empty name
    // and is refused.
    const QByteArray name = flag.startsWith('\\') ? flag.mid(1) : flag;
    if (name.isEmpty())
        return false;
    for (char c : name) {
        const auto u = uchar(c);
        // Control bytes, space, DEL, 8-bit bytes and the listed specials are refused so the flag
        // can go into APPEND's list unquoted: "$Junk" passes, "my flag" fails at the space.
        if (u <= 0x20 || u >= 0x7f || QByteArrayView("(){%*\"\\]").contains(c))
            return false;
    }
    return true;
}

} // namespace

QList<QByteArray> ImapPutBackRun::appendFlags(const QList<QByteArray> &flags)
{
    QList<QByteArray> out;
    for (const QByteArray &flag : flags) {
        // \Deleted is dropped so the next EXPUNGE does not take the appended copy; \Recent is a
        // flag only the server sets.
        if (!isFlagAtom(flag) || isDeleted(flag) || flag.compare("\\Recent", Qt::CaseInsensitive) == 0)
            continue;
        // Duplicates are compared with case, so "\Seen" and "\seen" are both kept.
        if (!out.contains(flag))
            out << flag;
    }
    return out;
}

QByteArray ImapPutBackRun::appendDate(const QDateTime &date)
{
    if (!date.isValid())
        return {};
    // offsetFromUtc is in seconds; this gives whole minutes, with the sign kept apart.
    const int offset = date.offsetFromUtc() / 60;
    const int absolute = qAbs(offset);
    // The C locale keeps English month names whatever the user's locale. For +7200 s: 120 minutes,
    // 120/60*100 + 0 = 200, padded to " +0200"; for -25200 s: 420 minutes gives " -0700".
    return QLocale::c().toString(date, QStringLiteral("dd-MMM-yyyy hh:mm:ss")).toLatin1() +
           (offset < 0 ? " -" : " +") +
           QByteArray::number(absolute / 60 * 100 + absolute % 60).rightJustified(4, '0');
}

void ImapPutBackRun::start(const ImapPutBack &request)
{
    ImapClient &c = m_client;
    // Everything a previous run left is reset, so onFetch and onSearch start out ignoring
    // responses.
    m_request = request;
    m_readOnly = false;
    m_hits.clear();
    m_searching = false;
    m_lookingFor = 0;
    // Whether MOVE and UIDPLUS may be used is what a logged-in session is
    // told.
    if (!c.m_capsAfterLogin) {
        ImapRequest capability = c.request("CAPABILITY");
        capability.onDone = [&c](const ImapResponse &r) {
            if (!r.isOk())
                return c.refused("CAPABILITY", r);
            // Marks the capabilities as the logged-in ones, so a later run skips this request.
            c.m_capsAfterLogin = true;
        };
        c.send(std::move(capability));
    }
    // A blank Junk name leaves nowhere to look, so the kept copy is appended directly.
    if (m_request.junk.trimmed().isEmpty())
        return append();
    selectJunk();
}

void ImapPutBackRun::selectJunk()
{
    ImapClient &c = m_client;
    ImapRequest select = c.request("SELECT");
    select.command.mailbox(m_request.junk);
    // Clearing these as the SELECT goes out means onDone reads only what this SELECT's answer set,
    // not values from the folder open before.
    select.onSend = [&c] {
        c.m_openValidity = 0;
        c.m_exists = 0;
    };
    select.onDone = [this, &c](const ImapResponse &r) {
        // A Junk folder that is gone holds nothing to move back.
        if (r.status == "NO")
            return append();
        if (!r.isOk())
            return c.refused("SELECT", r);
        // A read-only Junk later rules out UID MOVE and removing the message there.
        m_readOnly = r.code == "READ-ONLY";
        opened(c.m_openValidity);
    };
    c.send(std::move(select));
}

void ImapPutBackRun::opened(quint32 validity)
{
    // The UID names the message only under the UIDVALIDITY it was given in.
    if (m_request.junkUid != 0 && validity != 0 && validity == m_request.junkUidValidity)
        return lookUp(m_request.junkUid, [this] { byMessageId(); });
    // Reached when the UID is unknown, when no UIDVALIDITY came (0), or when it changed since the
    // move.
    byMessageId();
}

// Whether the UID is in the open folder, and whether it is flagged
// \Deleted there (a flag a copy takes along).
void ImapPutBackRun::lookUp(quint32 uid, std::function<void()> missing)
{
    ImapClient &c = m_client;
    // A nonzero m_lookingFor is what lets onFetch record data; onDone sets it back to 0 so later
    // FETCH responses are ignored.
    m_lookingFor = uid;
    m_found = false;
    m_foundDeleted = false;
    ImapRequest fetch = c.request("UID FETCH");
    // A UID that is no longer in the folder gets an OK with no FETCH data, so m_found stays false
    // and `missing` runs.
    fetch.command.atom(QByteArray::number(uid)).atom("(UID FLAGS)");
    fetch.onDone = [this, &c, uid, missing = std::move(missing)](const ImapResponse &r) {
        m_lookingFor = 0;
        if (!r.isOk())
            return c.refused("UID FETCH", r);
        if (!m_found)
            return missing();
        moveBack(uid);
    };
    c.send(std::move(fetch));
}

void ImapPutBackRun::onFetch(const ImapResponse &r)
{
    if (m_lookingFor == 0 || r.values.isEmpty() || !r.values.first().isList())
        return;
    const ImapValue &data = r.values.first();
    const ImapValue *uid = data.field("UID");
    // FETCH data for any other message, such as an unsolicited flag update, is skipped.
    if (!uid || !uid->isNumber() || uid->number != m_lookingFor)
        return;
    m_found = true;
    if (const ImapValue *flags = data.field("FLAGS"); flags && flags->isList())
        for (const ImapValue &flag : flags->items)
            if (flag.isAtom("\\Deleted"))
                m_foundDeleted = true;
}

void ImapPutBackRun::byMessageId()
{
    ImapClient &c = m_client;
    // Without a Message-ID there is nothing to search by.
    if (m_request.messageId.isEmpty())
        return append();
    m_hits.clear();
    m_searching = true;
    ImapRequest search = c.request("UID SEARCH");
    search.command.atom("HEADER Message-ID").string(m_request.messageId);
    search.onDone = [this, &c](const ImapResponse &r) {
        m_searching = false;
        if (!r.isOk())
            return c.refused("UID SEARCH", r);
        if (m_hits.isEmpty())
            return append();
        // Only the first UID listed is looked up; if it has gone, the kept copy is appended
        // instead of trying the other hits.
        lookUp(m_hits.first(), [this] { append(); });
    };
    c.send(std::move(search));
}

void ImapPutBackRun::onSearch(const ImapResponse &r)
{
    if (!m_searching || r.name != "SEARCH")
        return;
    // Numbers outside 1 to 2^32-1 cannot be UIDs and are skipped; at most 1000 hits are kept.
    for (const ImapValue &v : r.values)
        if (v.isNumber() && v.number > 0 && v.number <= 0xffffffffu && m_hits.size() < 1000)
            m_hits << quint32(v.number);
}

void ImapPutBackRun::moveBack(quint32 uid)
{
    ImapClient &c = m_client;
    // onCopyUid matches the COPYUID source against m_movedUid; the copy fields are cleared so an
    // earlier answer is not taken for this one.
    m_movedUid = uid;
    m_copyValidity = 0;
    m_copyUid = 0;
    // MOVE removes the message from Junk, so it is used only when Junk was opened read-write.
    if (c.m_caps.contains("MOVE") && !m_readOnly) {
        ImapRequest move = c.request("UID MOVE");
        move.command.atom(QByteArray::number(uid)).mailbox(m_request.folder);
        move.onDone = [this, &c](const ImapResponse &r) {
            if (!r.isOk())
                return c.refused("UID MOVE", r);
            // The COPYUID code in the tagged OK carries the UID the message got in its folder.
            if (r.code == "COPYUID")
                onCopyUid(r);
            movedBack();
        };
        return c.send(std::move(move));
    }
    ImapRequest copy = c.request("UID COPY");
    copy.command.atom(QByteArray::number(uid)).mailbox(m_request.folder);
    copy.onDone = [this, &c, uid](const ImapResponse &r) {
        if (!r.isOk())
            return c.refused("UID COPY", r);
        if (r.code == "COPYUID")
            onCopyUid(r);
        // Only once the message is back is the one in Junk removed.
        removeFromJunk(uid);
    };
    c.send(std::move(copy));
}

// UID STORE \Deleted and UID EXPUNGE of this UID alone; without UIDPLUS
// (or in a read-only Junk) the copy there stays as it is, since a plain
// EXPUNGE would take what others flagged \Deleted too.
void ImapPutBackRun::removeFromJunk(quint32 uid)
{
    ImapClient &c = m_client;
    if (!c.m_caps.contains("UIDPLUS") || m_readOnly) {
        // The note tells the user about the copy left in Junk, while the run still counts as moved
        // back.
        c.m_moveNote = QStringLiteral("The server cannot remove messages by UID: the message was copied "
                                      "back and its copy in %1 stays.")
                           .arg(m_request.junk);
        return movedBack();
    }
    ImapRequest store = c.request("UID STORE");
    // .SILENT asks the server not to send the new flags back.
    store.command.atom(QByteArray::number(uid)).atom("+FLAGS.SILENT (\\Deleted)");
    store.onDone = [&c](const ImapResponse &r) {
        if (!r.isOk())
            return c.refused("UID STORE", r);
    };
    // STORE and EXPUNGE go out back to back; only EXPUNGE's completion continues the run.
    c.send(std::move(store));
    ImapRequest expunge = c.request("UID EXPUNGE");
    expunge.command.atom(QByteArray::number(uid));
    expunge.onDone = [this, &c](const ImapResponse &r) {
        if (!r.isOk())
            return c.refused("UID EXPUNGE", r);
        movedBack();
    };
    c.send(std::move(expunge));
}

// [COPYUID 38505 304 3956]: the UID the message got in the folder.
void ImapPutBackRun::onCopyUid(const ImapResponse &r)
{
    // Taken only when it names exactly the moved UID: [COPYUID 38505 304 3956] with m_movedUid 304
    // gives validity 38505 and UID 3956.
    const auto copy = ImapUidSet::copyUid(r, 1);
    if (!copy || copy->source.size() != 1 || copy->source.first() != m_movedUid)
        return;
    m_copyValidity = copy->validity;
    m_copyUid = copy->target.first();
}

void ImapPutBackRun::movedBack()
{
    m_client.m_putBackWay = PutBackWay::Moved;
    // A \Deleted flag went along with the message; back in its folder it
    // would make the next EXPUNGE there remove it. Without the UID it got
    // (no COPYUID) the flag stays.
    if (m_foundDeleted && m_copyUid != 0)
        return clearDeleted();
    finishRun();
}

void ImapPutBackRun::clearDeleted()
{
    ImapClient &c = m_client;
    ImapRequest select = c.request("SELECT");
    select.command.mailbox(m_request.folder);
    select.onSend = [&c] {
        c.m_openValidity = 0;
        c.m_exists = 0;
    };
    select.onDone = [this, &c](const ImapResponse &r) {
        if (!r.isOk())
            return c.refused("SELECT", r);
        // Under a different UIDVALIDITY, m_copyUid may name another message, and a read-only
        // folder cannot be stored to; either way the flag stays and the run ends.
        if (c.m_openValidity != m_copyValidity || r.code == "READ-ONLY")
            return finishRun();
        ImapRequest store = c.request("UID STORE");
        store.command.atom(QByteArray::number(m_copyUid)).atom("-FLAGS.SILENT (\\Deleted)");
        store.onDone = [this, &c](const ImapResponse &r) {
            if (!r.isOk())
                return c.refused("UID STORE", r);
            finishRun();
        };
        c.send(std::move(store));
    };
    c.send(std::move(select));
}

void ImapPutBackRun::append()
{
    ImapClient &c = m_client;
    // With neither the server's message nor a kept copy, the run fails with no request sent.
    if (m_request.message.isEmpty())
        return c.fail(Pop3Outcome::SocketError,
                      QStringLiteral("The message is not on the server and no copy of it was kept"));
    ImapRequest append = c.request("APPEND");
    append.command.mailbox(m_request.folder);
    const QList<QByteArray> flags = appendFlags(m_request.flags);
    // The flag list and the date are both optional in APPEND and are left out when empty.
    if (!flags.isEmpty())
        append.command.atom(QByteArray('(' + flags.join(' ') + ')'));
    if (const QByteArray date = appendDate(m_request.internalDate); !date.isEmpty())
        append.command.string(date);
    // Sent as a literal, so the kept bytes reach the server unchanged.
    append.command.literal(m_request.message);
    append.onDone = [this, &c](const ImapResponse &r) {
        if (!r.isOk())
            return c.refused("APPEND", r);
        c.m_putBackWay = PutBackWay::Appended;
        finishRun();
    };
    c.send(std::move(append));
}

void ImapPutBackRun::finishRun()
{
    ImapClient &c = m_client;
    // When the client is no longer running, finishing does nothing.
    if (c.m_running)
        c.logoutAndClose([&c] { c.succeed(); });
}
