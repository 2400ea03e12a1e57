/*
 * Adapts any client type whose members carry the names used here to the Pop3Port interface. Each
 * progress signal of the client is relayed to the port's signal of the same name, and calls and
 * settings go straight to the wrapped client. The client is held by reference, so it must outlive
 * the port. The client's finished signal splits in two: a Disconnect becomes disconnected, and
 * every other operation becomes finished with its outcome translated.
 */
#pragma once

#include "Pop3Port.h"

#include "pop3/Pop3Outcome.h"

// Puts a mail client behind the workflows' port. The POP3 and the IMAP client
// share their operations, settings and events by name, so one adapter serves
// both; what only one of them can do is added by its own subclass.
template <class Client> class ClientPort : public Pop3Port
{
public:
    explicit ClientPort(Client &client, QObject *parent = nullptr) : Pop3Port(parent), m_client(client)
    {
        Client *c = &m_client;
        connect(c, &Client::OnOpen, this, &Pop3Port::OnOpen);
        connect(c, &Client::OnUpdatingInfo, this, &Pop3Port::OnUpdatingInfo);
        connect(c, &Client::OnNextInfoUpdated, this, &Pop3Port::OnNextInfoUpdated);
        connect(c, &Client::OnClosing, this, &Pop3Port::OnClosing);
        connect(c, &Client::OnClosed, this, &Pop3Port::OnClosed);
        connect(c, &Client::OnInfoUpdated, this, &Pop3Port::OnInfoUpdated);
        connect(c, &Client::OnTransferringData, this, &Pop3Port::OnTransferringData);
        connect(c, &Client::OnDataTransfered, this, &Pop3Port::OnDataTransfered);
        connect(c, &Client::OnRetrieving, this, &Pop3Port::OnRetrieving);
        connect(c, &Client::OnRetrieved, this, &Pop3Port::OnRetrieved);
        connect(c, &Client::OnUserMessageSave, this, &Pop3Port::OnUserMessageSave);
        connect(c, &Client::OnDeleting, this, &Pop3Port::OnDeleting);
        connect(c, &Client::OnNotKept, this, &Pop3Port::OnNotKept);
        connect(c, &Client::OnCancel, this, &Pop3Port::OnCancel);
        connect(c, &Client::OnError, this, &Pop3Port::OnError);
        // Outcome kinds are converted by numeric value, so the port's Outcome::Kind must list its
        // enumerators in the same order as Pop3Outcome's.
        connect(c, &Client::finished, this, [this](typename Client::Operation op, const Pop3Outcome &o) {
            if (op == Client::Operation::Disconnect) {
                Q_EMIT disconnected();
                return;
            }
            Q_EMIT finished(Outcome{Outcome::Kind(o.kind), o.text});
        });
    }

    Client &client() { return m_client; }

    void setAccount(const QString &server, const QString &user, const QString &password) override
    {
        // Only the client's fields are written here; no connection is opened or closed.
        m_client.Server = server;
        m_client.UserName = user;
        m_client.Password = password;
    }
    QString server() const override { return m_client.Server; }
    QString user() const override { return m_client.UserName; }
    void setKeepConnected(bool keep) override { m_client.KeepConnected = keep; }
    void setRequireTls(bool on) override { m_client.RequireTls = on; }
    bool loggedInOverTls() const override { return m_client.loggedInOverTls(); }
    void FetchHeaders() override { m_client.FetchHeaders(); }
    // total comes from the client's message count, while itemCount and the per-item accessors read
    // its RemoteInfo list, so i must be below itemCount.
    int total() const override { return m_client.MessageCount(); }
    int itemCount() const override { return int(m_client.RemoteInfo().count()); }
    HeaderBlock header(int i) const override { return m_client.RemoteInfo().at(i).headers(); }
    qint64 size(int i) const override { return m_client.RemoteInfo().at(i).size(); }
    QByteArray uidl(int i) const override { return m_client.RemoteInfo().at(i).uidl(); }
    void setKeeper(Keeper keeper) override { m_client.setKeeper(std::move(keeper)); }
    void FlagDelete(int i) override { m_client.FlagDelete(i); }
    void FlagRetrieve(int i) override { m_client.FlagRetrieve(i); }
    void ProcessFlagged() override { m_client.ProcessFlagged(); }
    void Abort() override { m_client.Abort(); }
    bool Connected() const override { return m_client.Connected(); }
    void Disconnect() override { m_client.Disconnect(); }

protected:
    Client &m_client;
};
