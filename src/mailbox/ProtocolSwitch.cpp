/*
 * Forwards the port interface to whichever of two ports the account's protocol picks, and passes
 * on only that port's signals. Both ports are connected once, at construction. Each relayed signal
 * is checked against m_active when it fires, so changing the active port redirects the events
 * without reconnecting anything.
 */
#include "ProtocolSwitch.h"

ProtocolSwitch::ProtocolSwitch(Pop3Port &pop3, Pop3Port &imap, QObject *parent)
    : Pop3Port(parent), m_pop3(pop3), m_imap(imap), m_active(&pop3)
{
    relay(m_pop3);
    relay(m_imap);
}

void ProtocolSwitch::relay(Pop3Port &port)
{
    Pop3Port *p = &port;
    // An event of the port that is not at work (the goodbye of a session
    // left behind by a change of protocol) is not the workflows' business.
    const auto pass = [this, p](auto signal) {
        // The check runs each time the signal fires, not when it is connected, and the arguments
        // are forwarded as they were received.
        connect(p, signal, this, [this, p, signal](auto &&...args) {
            if (p == m_active)
                Q_EMIT(this->*signal)(args...);
        });
    };
    pass(&Pop3Port::OnOpen);
    pass(&Pop3Port::OnUpdatingInfo);
    pass(&Pop3Port::OnNextInfoUpdated);
    pass(&Pop3Port::OnClosing);
    pass(&Pop3Port::OnClosed);
    pass(&Pop3Port::OnInfoUpdated);
    pass(&Pop3Port::OnTransferringData);
    pass(&Pop3Port::OnDataTransfered);
    pass(&Pop3Port::OnRetrieving);
    pass(&Pop3Port::OnRetrieved);
    pass(&Pop3Port::OnUserMessageSave);
    pass(&Pop3Port::OnDeleting);
    pass(&Pop3Port::OnNotKept);
    pass(&Pop3Port::OnCancel);
    pass(&Pop3Port::OnError);
    pass(&Pop3Port::finished);
    pass(&Pop3Port::disconnected);
}

void ProtocolSwitch::setProtocolDetails(const MailboxAccount &account)
{
    Pop3Port *next = account.protocol == MailboxAccount::Protocol::Imap ? &m_imap : &m_pop3;
    // Only a port that is still connected is told to close. Any event it sends after m_active has
    // moved to the other port is dropped by the relay.
    if (next != m_active && m_active->Connected())
        m_active->Disconnect();
    m_active = next;
    m_active->setProtocolDetails(account);
}

void ProtocolSwitch::setAccount(const QString &server, const QString &user, const QString &password)
{
    m_active->setAccount(server, user, password);
}

void ProtocolSwitch::setKeepConnected(bool keep)
{
    // Both ports take the setting, so a later change of protocol finds the other port already set.
    m_pop3.setKeepConnected(keep);
    m_imap.setKeepConnected(keep);
}

void ProtocolSwitch::setKeeper(Keeper keeper)
{
    m_pop3.setKeeper(keeper);
    // The POP3 port gets a copy; the original is then moved into the IMAP port.
    m_imap.setKeeper(std::move(keeper));
}
