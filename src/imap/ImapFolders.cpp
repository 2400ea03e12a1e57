/*
 * Finds the folder spam goes to, and creates it on request. resolve() sends either one exact LIST
 * for the name the user gave, or a NAMESPACE (where offered) followed by a LIST of every folder.
 * While m_collecting is set, onList() and onNamespace() fill the shared fields from the untagged
 * replies. Each tagged completion calls listed(), which counts m_waiting down and hands the result
 * to the stored callback only after the last one. A refusal goes to the client's refused() instead
 * of listed(). create() sends CREATE, then SUBSCRIBE, and calls next after SUBSCRIBE's reply,
 * whatever that reply is.
 */
#include "ImapFolders.h"

#include "ImapClient.h"
#include "ImapUtf7.h"

namespace {

// A name as the server sent it: modified UTF-7, or (from a server that
// does not encode) taken as UTF-8.
QString folderName(const QByteArray &wire)
{
    return ImapUtf7::decode(wire).value_or(QString::fromUtf8(wire));
}

} // namespace

void ImapFolders::resolve(std::function<void(const QString &, bool)> next)
{
    // Every field is reset so that a second resolve() starts from nothing left by the first.
    ImapClient &c = m_client;
    m_next = std::move(next);
    m_collecting = true;
    m_waiting = 0;
    // An empty name, after trimming, means the user chose no folder.
    m_named = c.Junk.trimmed();
    m_specialJunk.clear();
    m_names.clear();
    m_listDelimiter.clear();
    m_prefix.clear();
    m_namespaceDelimiter.clear();
    // A named folder only needs checking for existence, so a LIST with that name as its pattern is
    // enough. onList() records it if it is selectable, and listed() looks it up in m_names.
    if (!m_named.isEmpty()) {
        ++m_waiting;
        ImapRequest exact = c.request("LIST");
        exact.command.string("").mailbox(m_named);
        exact.onDone = [this, &c](const ImapResponse &r) {
            if (!r.isOk())
                return c.refused("LIST", r);
            listed();
        };
        c.send(std::move(exact));
        return;
    }
    // NAMESPACE and the full LIST then travel together with m_waiting at 2, and listed() acts only
    // on the second completion.
    if (c.m_caps.contains("NAMESPACE")) {
        ++m_waiting;
        ImapRequest ns = c.request("NAMESPACE");
        ns.onDone = [this, &c](const ImapResponse &r) {
            if (!r.isOk())
                return c.refused("NAMESPACE", r);
            listed();
        };
        c.send(std::move(ns));
    }
    ++m_waiting;
    list(c.m_caps.contains("SPECIAL-USE"));
}

void ImapFolders::list(bool specialUse)
{
    ImapClient &c = m_client;
    ImapRequest all = c.request("LIST");
    all.command.string("").string("*");
    if (specialUse)
        all.command.atom("RETURN (SPECIAL-USE)");
    all.onDone = [this, &c, specialUse](const ImapResponse &r) {
        // A server that offers SPECIAL-USE but not the RETURN option still
        // shows the attributes in a plain LIST.
        if (!r.isOk() && specialUse && r.status == "BAD") {
            // Lines that came before the BAD are dropped before the retry. m_waiting is not raised
            // again, because the retry stands in for the same pending reply.
            m_names.clear();
            m_specialJunk.clear();
            return list(false);
        }
        if (!r.isOk())
            return c.refused("LIST", r);
        listed();
    };
    c.send(std::move(all));
}

void ImapFolders::onList(const ImapResponse &r)
{
    // A LIST line holds (attributes) delimiter name. Lines that arrive while nothing is being
    // resolved are ignored here.
    if (!m_collecting || r.values.size() < 3 || !r.values[0].isList())
        return;
    const auto wire = r.values[2].stringBytes();
    if (!wire)
        return;
    const QString name = folderName(*wire);
    bool selectable = true;
    bool junk = false;
    for (const ImapValue &attribute : r.values[0].items) {
        // An unselectable name still gives its delimiter below, but it counts neither as existing
        // nor as the \Junk folder.
        if (attribute.isAtom("\\Noselect") || attribute.isAtom("\\NonExistent"))
            selectable = false;
        junk = junk || attribute.isAtom("\\Junk");
    }
    if (m_listDelimiter.isEmpty() && r.values[1].isString())
        m_listDelimiter = r.values[1].text();
    if (!selectable)
        return;
    // Only the first folder marked \Junk is kept.
    if (junk && m_specialJunk.isEmpty())
        m_specialJunk = name;
    if (m_names.size() < MaxNames)
        m_names.insert(name);
}

// (("INBOX." ".")) NIL NIL: the first personal namespace's prefix and
// delimiter.
void ImapFolders::onNamespace(const ImapResponse &r)
{
    if (!m_collecting || r.values.isEmpty() || !r.values[0].isList() || r.values[0].items.isEmpty())
        return;
    const ImapValue &personal = r.values[0].items.first();
    if (!personal.isList() || personal.items.size() < 2)
        return;
    // With (("INBOX." ".")), m_prefix becomes "INBOX." and the delimiter ".".
    if (const auto prefix = personal.items[0].stringBytes())
        m_prefix = folderName(*prefix);
    if (personal.items[1].isString())
        m_namespaceDelimiter = personal.items[1].text();
}

void ImapFolders::listed()
{
    if (--m_waiting > 0)
        return;
    m_collecting = false;
    // m_next is cleared before the call, so the callback may start another resolve() that installs
    // a new one.
    auto next = std::exchange(m_next, nullptr);
    if (!m_named.isEmpty())
        return next(m_named, m_names.contains(m_named));
    if (!m_specialJunk.isEmpty())
        return next(m_specialJunk, true);
    // NAMESPACE's delimiter wins over LIST's. Prefix "INBOX" with "." gives "INBOX.Junk", prefix
    // "INBOX." stays "INBOX.Junk", and no prefix gives "Junk".
    const QString delimiter = m_namespaceDelimiter.isEmpty() ? m_listDelimiter : m_namespaceDelimiter;
    QString name = m_prefix;
    if (!name.isEmpty() && !delimiter.isEmpty() && !name.endsWith(delimiter))
        name += delimiter;
    name += QStringLiteral("Junk");
    next(name, m_names.contains(name));
}

void ImapFolders::create(const QString &name, std::function<void()> next)
{
    ImapClient &c = m_client;
    ImapRequest create = c.request("CREATE");
    create.command.mailbox(name);
    create.onDone = [&c, name, next = std::move(next)](const ImapResponse &r) {
        // ALREADYEXISTS counts as success, so a folder that MaxNames left unseen still goes on to
        // SUBSCRIBE.
        if (!r.isOk() && r.code != "ALREADYEXISTS")
            return c.refused("CREATE", r);
        // Subscribed, so that mail programs that show only subscribed
        // folders show it; a refusal here keeps nothing from moving.
        ImapRequest subscribe = c.request("SUBSCRIBE");
        subscribe.command.mailbox(name);
        subscribe.onDone = [next](const ImapResponse &) { next(); };
        c.send(std::move(subscribe));
    };
    c.send(std::move(create));
}
