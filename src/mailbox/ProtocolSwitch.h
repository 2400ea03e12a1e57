/*
 * Forwards every Pop3Port virtual to the port that m_active points at, except three.
 * setProtocolDetails chooses that port, and setKeepConnected and setKeeper reach both ports.
 * Because the base's useAccount calls setProtocolDetails first, the server, user, password and TLS
 * rule that follow all land on the newly chosen port.
 */
#pragma once

#include "Pop3Port.h"

// One port for the workflows over a POP3 and an IMAP port: the account's
// protocol picks which one works, and only that one's events pass. A session
// the other one kept open is closed when the account changes protocol.
class ProtocolSwitch : public Pop3Port
{
    Q_OBJECT
public:
    // Both ports are held by reference, so they must outlive the switch. The POP3 port is active
    // until an account asks for IMAP.
    ProtocolSwitch(Pop3Port &pop3, Pop3Port &imap, QObject *parent = nullptr);

    Pop3Port &active() const { return *m_active; }
    bool imapActive() const { return m_active == &m_imap; }

    void setProtocolDetails(const MailboxAccount &account) override;
    void setAccount(const QString &server, const QString &user, const QString &password) override;
    QString server() const override { return m_active->server(); }
    QString user() const override { return m_active->user(); }
    void setKeepConnected(bool keep) override;
    // Only the active port learns the TLS rule, so it must be set after setProtocolDetails has
    // picked the port, as useAccount does.
    void setRequireTls(bool on) override { m_active->setRequireTls(on); }
    bool loggedInOverTls() const override { return m_active->loggedInOverTls(); }
    void FetchHeaders() override { m_active->FetchHeaders(); }
    int total() const override { return m_active->total(); }
    int itemCount() const override { return m_active->itemCount(); }
    HeaderBlock header(int i) const override { return m_active->header(i); }
    qint64 size(int i) const override { return m_active->size(i); }
    QByteArray uidl(int i) const override { return m_active->uidl(i); }
    std::optional<int> newSinceLastCheck() const override { return m_active->newSinceLastCheck(); }
    void setKeeper(Keeper keeper) override;
    QString movedTo() const override { return m_active->movedTo(); }
    QString deletionNote() const override { return m_active->deletionNote(); }
    QString leftForUser(int i) const override { return m_active->leftForUser(i); }
    std::optional<KeptOrigin> keptOrigin(int i) const override { return m_active->keptOrigin(i); }
    void FlagDelete(int i) override { m_active->FlagDelete(i); }
    void FlagRetrieve(int i) override { m_active->FlagRetrieve(i); }
    void ProcessFlagged() override { m_active->ProcessFlagged(); }
    void Abort() override { m_active->Abort(); }
    bool Connected() const override { return m_active->Connected(); }
    void Disconnect() override { m_active->Disconnect(); }

private:
    void relay(Pop3Port &port);

    Pop3Port &m_pop3;
    Pop3Port &m_imap;
    // Never null: it always points at m_pop3 or m_imap.
    Pop3Port *m_active;
};
