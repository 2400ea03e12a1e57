#include "ImapMoves.h"

#include "imap/ImapClient.h"

ImapMoves::ImapMoves(ImapClient &client, const QString &dataFolder, QObject *parent)
    : QObject(parent), m_client(client)
{
    if (!dataFolder.isEmpty())
        m_moved.emplace(dataFolder);
    connect(&client, &ImapClient::moved, this, &ImapMoves::onMoved);
}

QByteArray ImapMoves::messageId(int i) const
{
    if (i < 0 || i >= m_client.RemoteInfo().count())
        return {};
    return m_client.RemoteInfo().at(i).headers().rawValue(u"Message-ID").trimmed().toUtf8();
}

ImapMoves::~ImapMoves()
{
    record();
}

KeptOrigin ImapMoves::origin(int i) const
{
    KeptOrigin o;
    o.folder = m_client.Folder.trimmed().isEmpty() ? QStringLiteral("INBOX") : m_client.Folder;
    const ImapClient::MessageState &state = m_client.message(i);
    // \Recent belongs to the session that saw it, never to the message.
    for (const QByteArray &flag : state.flags)
        if (flag.compare("\\Recent", Qt::CaseInsensitive) != 0)
            o.flags << flag;
    o.internalDate = state.internalDate;
    o.messageId = messageId(i);
    if (const auto answer = m_answers.constFind(i); answer != m_answers.constEnd()) {
        o.junk = answer->folder;
        o.junkUidValidity = answer->validity;
        o.junkUid = answer->uid;
    } else if (!m_client.Purge) {
        // Not moved yet: where it is going, as far as is known.
        o.junk = !m_client.junkFolder().isEmpty() ? m_client.junkFolder()
                 : m_client.Junk.isEmpty()        ? QStringLiteral("Junk")
                                                  : m_client.Junk;
    }
    return o;
}

bool ImapMoves::cameBack(int i) const
{
    if (!m_moved)
        return false;
    const QByteArray id = messageId(i);
    return !id.isEmpty() && m_moved->tookOut({m_client.Server, m_client.UserName, origin(i).folder, id});
}

void ImapMoves::onMoved(int i, const QString &folder, quint32 validity, quint32 uid)
{
    m_answers.insert(i, {folder, validity, uid});
    if (!m_moved)
        return;
    // The message is in Junk now, whatever becomes of the rest of the run:
    // recorded as soon as the run's answers are all told, in one write.
    const QString from = m_client.Folder.trimmed().isEmpty() ? QStringLiteral("INBOX") : m_client.Folder;
    if (m_toRecord.isEmpty())
        QMetaObject::invokeMethod(this, &ImapMoves::record, Qt::QueuedConnection);
    m_toRecord.append({m_client.Server, m_client.UserName, from, messageId(i)});
}

void ImapMoves::record()
{
    if (m_moved && !m_toRecord.isEmpty())
        m_moved->add(std::exchange(m_toRecord, {}));
}
