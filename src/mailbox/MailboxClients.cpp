/*
 * Builds the POP3 and IMAP clients, wraps each in its adapter and joins both adapters in a
 * ProtocolSwitch, which port() hands out as the one Pop3Port. Members are built in declaration
 * order, so each adapter receives a client that already exists and the switch receives both
 * adapters.
 */
#include "MailboxClients.h"

#include "ImapAdapter.h"
#include "Pop3Adapter.h"
#include "ProtocolSwitch.h"

#include "pop3/Pop3HeaderCache.h"

MailboxClients::MailboxClients(const QString &dataFolder)
    : m_pop3(std::make_unique<TmsRemotePOP>()), m_imap(std::make_unique<ImapClient>()),
      m_pop3Port(std::make_unique<Pop3Adapter>(*m_pop3)),
      m_imapPort(std::make_unique<ImapAdapter>(*m_imap, dataFolder)),
      m_switch(std::make_unique<ProtocolSwitch>(*m_pop3Port, *m_imapPort))
{
    m_pop3->MessageDirectory = dataFolder;
    m_imap->setHeaderCache(&Pop3HeaderCache::shared());
}

MailboxClients::~MailboxClients() = default;

Pop3Port &MailboxClients::port()
{
    return *m_switch;
}
