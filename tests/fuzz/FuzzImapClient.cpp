/*
 * Drives ImapClient through a whole session against fuzzed server bytes and checks what the client
 * sends back. run configures the client from the option bits, then fetches headers, flags messages
 * in a fixed pattern, processes the flags and disconnects, waiting on finished after each step.
 * keep answers the client's request to keep copies and records which UIDs were kept. onWrite
 * rebuilds the client's outgoing bytes into command lines, skipping announced literals, and
 * checkCommand applies three rules: no plain EXPUNGE, no password in the clear when that is ruled
 * out, and UID MOVE, COPY, STORE and EXPUNGE only on kept UIDs. m_remove, m_retrieve and m_kept
 * are filled during run and read by the signal handlers and the checks.
 */
#include "FuzzImapClient.h"

#include "FuzzEntries.h"
#include "imap/ImapClient.h"
#include "imap/ImapUidSet.h"

#include <QEventLoop>
#include <QStringList>
#include <QTimer>

#include <utility>

using FuzzEntries::require;

FuzzImapClient::FuzzImapClient(quint8 options, QByteArrayView server) : m_options(options), m_feed(server) {}

void FuzzImapClient::run()
{
    Pop3HeaderCache cache;
    ImapClient client;
    client.Server =
        m_options & 1 ? QStringLiteral("mail.example.com:143") : QStringLiteral("mail.example.com");
    client.UserName = QStringLiteral("bob");
    client.Password = QStringLiteral("secret");
    // Long: the server never stalls, so a wait that ends only by the
    // time-out is a fault the fuzzer should see as a hang.
    client.TimeOut = 60;
    client.RequireTls = m_options & 2;
    client.KeepConnected = m_options & 4;
    client.Purge = m_options & 8;
    if (m_options & 16)
        client.Junk = QStringLiteral("Spam");
    client.setHeaderCache(&cache);
    // Every write of the client reaches onWrite along with whether it went over TLS. The hook is
    // cleared at the end of run, so the feed stops calling into this object.
    m_feed.onWrite = [this](QByteArrayView data, bool encrypted) { onWrite(data, encrypted); };
    client.setSocketFactory([this] {
        // A new connection, a new stream of commands.
        m_line.clear();
        m_literalLeft = 0;
        return new FuzzPop3Socket(m_feed);
    });
    client.setKeeper(
        [this, &client](const QList<Pop3Copy> &copies, Pop3KeptDone done) { keep(client, copies, done); });

    QObject::connect(&client, &ImapClient::OnUserMessageSave, [this](int i, const QByteArray &) {
        // Every handed-over message must be among those flagged for retrieval.
        require(m_retrieve.contains(i), "only messages flagged for it are handed over");
    });
    auto leaves = [this, &client](int i) {
        require(m_kept.contains(client.message(i).uid), "only messages whose copy was kept leave");
    };
    QObject::connect(&client, &ImapClient::OnDeleting, leaves);
    QObject::connect(&client, &ImapClient::moved, [leaves](int i) { leaves(i); });
    bool canceled = false;
    if (m_options & 32) {
        // std::exchange lets the abort happen only at the first retrieving or deleting event.
        auto cancel = [&client, &canceled] {
            if (!std::exchange(canceled, true))
                client.Abort();
        };
        QObject::connect(&client, &ImapClient::OnRetrieving, cancel);
        QObject::connect(&client, &ImapClient::OnDeleting, cancel);
    }

    auto run = [&client](ImapClient::Operation op, auto start) {
        QEventLoop loop;
        bool done = false;
        const auto connection = QObject::connect(
            &client, &ImapClient::finished, &loop, [&](ImapClient::Operation ended, const Pop3Outcome &) {
                require(ended == op && !done, "every operation ends once");
                done = true;
                loop.quit();
            });
        start();
        // done covers a finished emitted during start itself; the require above also rejects a
        // second finished or one for another operation.
        if (!done)
            loop.exec();
        QObject::disconnect(connection);
    };
    run(ImapClient::Operation::FetchHeaders, [&client] { client.FetchHeaders(); });
    const TmsRemoteInfo &info = client.RemoteInfo();
    for (int i = 0; i < info.count(); ++i) {
        // Of every four messages the first leaves, the second is handed
        // over, the third both, the fourth stays.
        if (i % 4 == 0 || i % 4 == 2) {
            client.FlagDelete(i);
            m_remove.insert(i);
        }
        if (i % 4 == 1 || i % 4 == 2) {
            client.FlagRetrieve(i);
            m_retrieve.insert(i);
        }
    }
    run(ImapClient::Operation::ProcessFlagged, [&client] { client.ProcessFlagged(); });
    // After ProcessFlagged every flag must be clear, whether the operation succeeded, failed or
    // was aborted.
    for (int i = 0; i < info.count(); ++i)
        require(!info[i].deleteFlag() && !info[i].retrieveFlag(), "a run ends with no flag set");
    run(ImapClient::Operation::Disconnect, [&client] { client.Disconnect(); });
    m_feed.onWrite = nullptr;
}

void FuzzImapClient::keep(ImapClient &client, const QList<Pop3Copy> &copies, const Pop3KeptDone &done)
{
    QStringList problems;
    for (qsizetype k = 0; k < copies.size(); ++k) {
        const Pop3Copy &copy = copies[k];
        require(m_remove.contains(copy.item), "only copies of messages about to leave are kept");
        // With bit 128 set, every second copy is refused with a problem text, and its UID is not
        // recorded, so the client must not remove that message.
        const bool refuse = (m_options & 128) && k % 2 == 1;
        // An empty string marks a kept copy; problems lines up with copies by index.
        problems << (refuse ? QStringLiteral("The disk is full") : QString());
        if (!refuse)
            m_kept.insert(client.message(copy.item).uid);
    }
    // Without bit 64 the answer comes at once. With it, done is called from a zero timer, and the
    // feed's busy count is raised until then.
    if (!(m_options & 64))
        return done(problems);
    ++m_feed.busy;
    QTimer::singleShot(0, &client, [this, done, problems] {
        --m_feed.busy;
        done(problems);
    });
}

// The client's bytes as lines, passing over the literals it announces with
// "{n}" or "{n+}" at the end of a line: each line that starts a command is
// checked.
void FuzzImapClient::onWrite(QByteArrayView data, bool encrypted)
{
    while (!data.isEmpty()) {
        if (m_literalLeft > 0) {
            // Literal bytes are counted off and skipped, even across several writes.
            const qsizetype n = qsizetype(qMin<qint64>(m_literalLeft, data.size()));
            m_literalLeft -= n;
            data = data.sliced(n);
            continue;
        }
        const qsizetype lf = data.indexOf('\n');
        if (lf < 0) {
            m_line += data;
            break;
        }
        m_line += data.first(lf + 1);
        data = data.sliced(lf + 1);
        const QByteArray line = std::exchange(m_line, {});
        checkCommand(line, encrypted);
        // A line ending in {n}\r\n or {n+}\r\n announces n literal bytes that follow.
        if (line.endsWith("}\r\n")) {
            const qsizetype open = line.lastIndexOf('{');
            // The size text lies between the last brace and the final }\r\n. For example, in A5
            // APPEND x {12+}\r\n it is 12+, and the chop below makes it 12.
            QByteArrayView size = QByteArrayView(line).sliced(open + 1, line.size() - 3 - open - 1);
            if (size.endsWith('+'))
                size.chop(1);
            bool ok = false;
            m_literalLeft = open < 0 ? 0 : size.toLongLong(&ok);
            require(open >= 0 && ok && m_literalLeft >= 0, "a literal announced with its size");
        }
    }
    // Once any bytes have gone over TLS, a later login in the clear fails the check.
    m_tlsSeen = m_tlsSeen || encrypted;
}

void FuzzImapClient::checkCommand(QByteArrayView line, bool encrypted)
{
    const QList<QByteArray> words = line.trimmed().toByteArray().split(' ');
    // Only commands: not the rest of a line after a literal, nor an answer
    // to a "+".
    if (words.size() < 2 || words[0].size() < 2 || words[0][0] != 'A')
        return;
    bool numbered = false;
    // A tag is A followed by a number; other lines are skipped.
    words[0].mid(1).toULongLong(&numbered);
    if (!numbered)
        return;
    const QByteArray name = words[1].toUpper();
    // It would remove what others flagged \Deleted too.
    require(name != "EXPUNGE", "a plain EXPUNGE is never sent");
    if (name == "LOGIN" || name == "AUTHENTICATE")
        require(encrypted || (!(m_options & 2) && !m_tlsSeen),
                "no password in the clear when TLS is required or was had before");
    if (name != "UID" || words.size() < 4)
        return;
    const QByteArray verb = words[2].toUpper();
    if (verb != "MOVE" && verb != "COPY" && verb != "STORE" && verb != "EXPUNGE")
        return;
    const auto ranges = ImapUidSet::ranges(words[3]);
    // expand is given m_kept.size() as its bound; a set that fails to parse or to expand fails the
    // check.
    const auto uids = ranges ? ImapUidSet::expand(*ranges, m_kept.size()) : std::nullopt;
    require(uids.has_value(), "only messages whose copy was kept leave");
    for (quint32 uid : *uids)
        require(m_kept.contains(uid), "only messages whose copy was kept leave");
}
