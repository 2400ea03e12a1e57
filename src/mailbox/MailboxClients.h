#pragma once

#include <QString>

#include <memory>

class ImapAdapter;
class ImapClient;
class Pop3Adapter;
class Pop3Port;
class ProtocolSwitch;
class TmsRemotePOP;

// The mail clients of a program, one per protocol, behind the one port the
// workflows talk to: the window and the command line make theirs alike.
class MailboxClients
{
public:
    // `dataFolder` holds what the clients keep (the header cache's folder is
    // set by the caller, as it is shared by the program).
    explicit MailboxClients(const QString &dataFolder);
    ~MailboxClients();
    MailboxClients(const MailboxClients &) = delete;
    MailboxClients &operator=(const MailboxClients &) = delete;

    Pop3Port &port();
    TmsRemotePOP &pop3() { return *m_pop3; }
    ImapClient &imap() { return *m_imap; }

private:
    std::unique_ptr<TmsRemotePOP> m_pop3;
    std::unique_ptr<ImapClient> m_imap;
    std::unique_ptr<Pop3Adapter> m_pop3Port;
    std::unique_ptr<ImapAdapter> m_imapPort;
    std::unique_ptr<ProtocolSwitch> m_switch;
};
