/*
 * Puts one kept message back onto its IMAP server. start() checks the message, its mailbox and its
 * password. run() gives the kept bytes and their origin to a fresh ImapClient, and
 * onClientFinished() turns the client's answer into a Result. Every path ends through end(), which
 * clears m_running and emits finished() from the event loop, so start() always returns first.
 * After success, the Message-ID is added to the moved-mail list, the headers are trained as wanted
 * mail and the kept copy is removed. A failure in one of these steps becomes a note, not a failed
 * result.
 */
#include "PutBackFlow.h"

#include "MovedMail.h"
#include "imap/ImapClient.h"
#include "learn/Learner.h"
#include "mail/HeaderBlock.h"
#include "settings/AccountPasswords.h"
#include "settings/MailboxAccounts.h"
#include "settings/PasswordKeyring.h"

#include <QTimer>

#include <algorithm>

PutBackFlow::PutBackFlow(const Parts &parts, QObject *parent) : QObject(parent), m_p(parts) {}

PutBackFlow::~PutBackFlow() = default;

QString PutBackFlow::whyNot(const KeptMessage &m)
{
    if (m.canPutBack())
        return {};
    // A message listed from its own file lost the entry that said where it
    // came from.
    if (m.server.isEmpty())
        return QStringLiteral("Message %1 cannot be put back: where it came from was lost with its entry in "
                              "the index of kept mail; export it instead")
            .arg(m.id);
    // Any other message that cannot be put back but still has a server is reported as a POP3
    // message.
    return QStringLiteral("Message %1 cannot be put back: it was deleted from a POP3 mailbox, and POP3 has "
                          "no folders to put a message back into; export it instead")
        .arg(m.id);
}

QList<KeptMessage> PutBackFlow::restorable(const QList<KeptMessage> &all)
{
    QList<KeptMessage> out;
    for (const KeptMessage &m : all)
        if (m.canPutBack())
            out << m;
    return out;
}

void PutBackFlow::fail(const QString &text)
{
    end({false, text, {}, {}, PutBackWay::None});
}

void PutBackFlow::end(const Result &result)
{
    // m_running is cleared before the queued emit, so a finished() handler may call start() again,
    // and a keyring answer that arrives later is ignored.
    m_running = false;
    // Never from within start(): the caller sees the end from the loop.
    QTimer::singleShot(0, this, [this, result] { Q_EMIT finished(result); });
}

void PutBackFlow::start(qint64 id)
{
    // A second start() while one runs is ignored, and no finished() follows for it.
    if (m_running)
        return;
    m_running = true;
    // Cleared so that nothing of an earlier message remains if this run fails early.
    m_message = {};
    m_bytes.clear();
    const QList<KeptMessage> all = m_p.kept.list();
    const auto found =
        std::find_if(all.begin(), all.end(), [id](const KeptMessage &m) { return m.id == id; });
    if (id <= 0 || found == all.end())
        return fail(QStringLiteral("No kept message %1").arg(id));
    m_message = *found;
    if (const QString why = whyNot(m_message); !why.isEmpty()) {
        // The sixth field is exportInstead: the message can never be put back, so its copy can be
        // exported.
        Result refused{false, why, {}, {}, PutBackWay::None, true};
        return end(refused);
    }
    QString error;
    const auto bytes = m_p.kept.read(id, &error);
    if (!bytes)
        return fail(QStringLiteral("Unable to read kept message %1: %2").arg(id).arg(error));
    m_bytes = *bytes;

    // The account it came from, as long as mailbox N still is that account.
    const int n = m_message.mailbox;
    // Numbers outside 1 to 12 fail before the accounts are asked for mailbox n.
    if (n < 1 || n > 12)
        return fail(
            QStringLiteral("Message %1 cannot be put back: the mailbox it came from is not known").arg(id));
    const MailboxAccount &account = m_p.accounts.account(n);
    // The mailbox must still be IMAP, with the same server (compared without case) and exactly the
    // same user.
    if (account.protocol != MailboxAccount::Protocol::Imap ||
        account.server.compare(m_message.server, Qt::CaseInsensitive) != 0 || account.user != m_message.user)
        return fail(
            QStringLiteral("Message %1 cannot be put back: mailbox %2 is no longer the IMAP account %3 "
                           "on %4 it came from")
                .arg(id)
                .arg(n)
                .arg(m_message.user, m_message.server));
    // No screening lock: a watcher may hold it for days. The message's
    // Message-ID went on the moved-mail record when it left, so a run that
    // lists it while it comes back leaves it where it is.
    if (!account.password.isEmpty() ||
        AccountPasswords::place(m_p.store, n) != AccountPasswords::Place::Keyring)
        return run(account.password);
    PasswordKeyring *keyring = m_p.keyring;
    // Without a keyring in Parts, one is made and kept in m_ownKeyring, so it lives until its
    // answer comes.
    if (!keyring) {
        m_ownKeyring = std::make_unique<PasswordKeyring>();
        keyring = m_ownKeyring.get();
    }
    keyring->read(account.server, account.user, [this, n](const PasswordKeyring::Result &r) {
        // An answer that arrives after the flow has ended is dropped.
        if (!m_running)
            return;
        if (r.ok() && !r.password.isEmpty())
            return run(r.password);
        // A read that succeeds but gives an empty password counts as a failure.
        fail(AccountPasswords::readFailure(n, r.ok() ? QStringLiteral("the stored password is empty")
                                                     : r.reason));
    });
}

void PutBackFlow::run(const QString &password)
{
    const MailboxAccount &account = m_p.accounts.account(m_message.mailbox);
    // A client left from an earlier run is deleted from the event loop, not at once.
    if (m_client)
        m_client.release()->deleteLater();
    m_client = std::make_unique<ImapClient>();
    m_client->Server = account.server;
    m_client->UserName = account.user;
    m_client->Password = password;
    m_client->RequireTls = account.requireTls.value_or(false);
    connect(m_client.get(), &ImapClient::finished, this,
            [this](MailClientBase::Operation op, const Pop3Outcome &outcome) {
                // The client's finished() for any other operation, or after the flow has ended, is
                // ignored.
                if (op != MailClientBase::Operation::PutBack || !m_running)
                    return;
                onClientFinished(outcome.ok() ? QString() : outcome.text);
            });
    const KeptOrigin &o = *m_message.origin;
    ImapPutBack request;
    request.folder = o.folder;
    request.junk = o.junk;
    request.junkUidValidity = o.junkUidValidity;
    request.junkUid = o.junkUid;
    request.messageId = o.messageId;
    request.message = m_bytes;
    request.flags = o.flags;
    request.internalDate = o.internalDate;
    m_client->PutBack(request);
}

void PutBackFlow::onClientFinished(const QString &failure)
{
    const qint64 id = m_message.id;
    const KeptOrigin &o = *m_message.origin;
    if (!failure.isEmpty())
        return fail(QStringLiteral("Message %1 was not put back: %2").arg(id).arg(failure));

    Result result;
    result.ok = true;
    result.way = m_client->putBackWay();
    result.sender = m_message.sender;
    // For example, with folder INBOX and junk Junk, a move gives "Message 7 was put back into
    // INBOX (moved back from Junk)", and an append names only INBOX.
    result.text = result.way == PutBackWay::Moved
                      ? QStringLiteral("Message %1 was put back into %2 (moved back from %3)")
                            .arg(id)
                            .arg(o.folder, o.junk)
                      : QStringLiteral("Message %1 was put back into %2 (its kept copy was appended)")
                            .arg(id)
                            .arg(o.folder);
    QStringList notes;
    if (const QString note = m_client->moveNote(); !note.isEmpty())
        notes << note;
    // It is wanted mail: the learned score hears it, and unattended runs
    // leave it where it is from now on.
    MovedMail moved(m_p.dataFolder);
    QByteArray messageId = o.messageId;
    // When the origin has no Message-ID, it is taken from the kept message's own header, trimmed.
    if (messageId.isEmpty())
        messageId = HeaderBlock::fromMessage(m_bytes).rawValue(u"Message-ID").trimmed().toUtf8();
    // With no data folder, nothing is recorded and no note is added.
    if (!m_p.dataFolder.isEmpty())
        if (const QString error = moved.add({{m_message.server, m_message.user, o.folder, messageId}});
            !error.isEmpty())
            notes << QStringLiteral("Unattended runs may move it again: %1.").arg(error);
    if (m_p.learner)
        if (const QString error = m_p.learner->train({HeaderBlock::fromMessage(m_bytes)}, false);
            !error.isEmpty())
            notes << error;
    // If removal fails, the copy stays listed, so the note warns against a second put back.
    if (const QString error = m_p.kept.remove({id}); !error.isEmpty())
        notes << QStringLiteral("Its kept copy could not be removed (%1): do not put it back twice.")
                     .arg(error);
    result.note = notes.join(u' ');
    // The client is still in its own signal: it goes once that is over.
    m_client.release()->deleteLater();
    end(result);
}
