#pragma once

#include "ClientPort.h"
#include "ImapMoves.h"

#include "imap/ImapClient.h"

// Puts the IMAP client behind the workflows' port: deleting is moving to the
// account's Junk folder (or deleting for good, by the user's choice), and
// unattended runs leave what the user has read and what came back into the
// folder after Vexilo took it out.
class ImapAdapter : public ClientPort<ImapClient>
{
public:
    // `dataFolder` keeps the Message-IDs of the moved mail; empty: none.
    explicit ImapAdapter(ImapClient &client, const QString &dataFolder = {}, QObject *parent = nullptr)
        : ClientPort(client, parent), m_moves(client, dataFolder)
    {}

    void setProtocolDetails(const MailboxAccount &account) override
    {
        m_client.Folder = account.folder.trimmed().isEmpty() ? QStringLiteral("INBOX") : account.folder;
        m_client.Junk = account.junk;
        m_client.ScreenDays = account.screenDays;
        m_client.Purge = account.purge;
    }
    // Before the first move the Junk folder is not known yet: the name the
    // user gave, else the one the client looks for first.
    QString movedTo() const override
    {
        if (m_client.Purge)
            return {};
        if (!m_client.junkFolder().isEmpty())
            return m_client.junkFolder();
        return m_client.Junk.isEmpty() ? QStringLiteral("Junk") : m_client.Junk;
    }
    std::optional<int> newSinceLastCheck() const override { return m_client.newCount(); }
    QString deletionNote() const override { return m_client.moveNote(); }
    QString leftForUser(int i) const override
    {
        if (m_client.message(i).seen())
            return QStringLiteral("You have read it: only your own Delete moves it.");
        if (m_moves.cameBack(i))
            return QStringLiteral("It came back after it was moved out: only your own Delete moves it.");
        return {};
    }
    std::optional<KeptOrigin> keptOrigin(int i) const override { return m_moves.origin(i); }
    void FetchHeaders() override
    {
        m_moves.forget();
        ClientPort::FetchHeaders();
    }
    void ProcessFlagged() override
    {
        m_moves.forget();
        ClientPort::ProcessFlagged();
    }

private:
    ImapMoves m_moves;
};
