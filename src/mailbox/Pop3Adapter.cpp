/*
 * Forwards the port's calls to the TmsRemotePOP client it holds by reference, and re-emits the
 * client's signals as the port's own. Account settings are written straight into the client's
 * public fields, and list queries read from its RemoteInfo. The client's finished signal is split:
 * a Disconnect becomes disconnected(), and any other operation becomes finished with an Outcome
 * built from the client's kind and text.
 */
#include "Pop3Adapter.h"

#include "pop3/TmsRemotePOP.h"

Pop3Adapter::Pop3Adapter(TmsRemotePOP &client, QObject *parent) : Pop3Port(parent), m_client(client)
{
    TmsRemotePOP *c = &m_client;
    connect(c, &TmsRemotePOP::OnOpen, this, &Pop3Port::OnOpen);
    connect(c, &TmsRemotePOP::OnUpdatingInfo, this, &Pop3Port::OnUpdatingInfo);
    connect(c, &TmsRemotePOP::OnNextInfoUpdated, this, &Pop3Port::OnNextInfoUpdated);
    connect(c, &TmsRemotePOP::OnClosing, this, &Pop3Port::OnClosing);
    connect(c, &TmsRemotePOP::OnClosed, this, &Pop3Port::OnClosed);
    connect(c, &TmsRemotePOP::OnInfoUpdated, this, &Pop3Port::OnInfoUpdated);
    connect(c, &TmsRemotePOP::OnTransferringData, this, &Pop3Port::OnTransferringData);
    connect(c, &TmsRemotePOP::OnDataTransfered, this, &Pop3Port::OnDataTransfered);
    connect(c, &TmsRemotePOP::OnRetrieving, this, &Pop3Port::OnRetrieving);
    connect(c, &TmsRemotePOP::OnRetrieved, this, &Pop3Port::OnRetrieved);
    connect(c, &TmsRemotePOP::OnUserMessageSave, this, &Pop3Port::OnUserMessageSave);
    connect(c, &TmsRemotePOP::OnDeleting, this, &Pop3Port::OnDeleting);
    connect(c, &TmsRemotePOP::OnNotKept, this, &Pop3Port::OnNotKept);
    connect(c, &TmsRemotePOP::OnCancel, this, &Pop3Port::OnCancel);
    connect(c, &TmsRemotePOP::OnError, this, &Pop3Port::OnError);
    connect(c, &TmsRemotePOP::finished, this, [this](TmsRemotePOP::Operation op, const Pop3Outcome &o) {
        // Closing the session never reaches the port's finished handlers, only disconnected.
        if (op == TmsRemotePOP::Operation::Disconnect) {
            Q_EMIT disconnected();
            return;
        }
        // The port's kind is obtained by casting the client's kind value.
        Q_EMIT finished(Outcome{Outcome::Kind(o.kind), o.text});
    });
}

// Only stores the values in the client; no connection is made here.
void Pop3Adapter::setAccount(const QString &server, const QString &user, const QString &password)
{
    m_client.Server = server;
    m_client.UserName = user;
    m_client.Password = password;
}

QString Pop3Adapter::server() const
{
    return m_client.Server;
}
QString Pop3Adapter::user() const
{
    return m_client.UserName;
}
void Pop3Adapter::setKeepConnected(bool keep)
{
    m_client.KeepConnected = keep;
}
void Pop3Adapter::setRequireTls(bool on)
{
    m_client.RequireTls = on;
}
bool Pop3Adapter::loggedInOverTls() const
{
    return m_client.loggedInOverTls();
}
void Pop3Adapter::FetchHeaders()
{
    m_client.FetchHeaders();
}
int Pop3Adapter::total() const
{
    return m_client.MessageCount();
}
int Pop3Adapter::itemCount() const
{
    // Counts the entries of RemoteInfo, while total asks the client's MessageCount.
    return int(m_client.RemoteInfo().count());
}
HeaderBlock Pop3Adapter::header(int i) const
{
    // i indexes RemoteInfo directly, so callers keep it below itemCount.
    return m_client.RemoteInfo().at(i).headers();
}
qint64 Pop3Adapter::size(int i) const
{
    return m_client.RemoteInfo().at(i).size();
}
QByteArray Pop3Adapter::uidl(int i) const
{
    return m_client.RemoteInfo().at(i).uidl();
}
void Pop3Adapter::setKeeper(Keeper keeper)
{
    m_client.setKeeper(std::move(keeper));
}
void Pop3Adapter::FlagDelete(int i)
{
    // Only flags the message; ProcessFlagged runs the flagged work.
    m_client.FlagDelete(i);
}
void Pop3Adapter::FlagRetrieve(int i)
{
    m_client.FlagRetrieve(i);
}
void Pop3Adapter::ProcessFlagged()
{
    m_client.ProcessFlagged();
}
void Pop3Adapter::Abort()
{
    m_client.Abort();
}
bool Pop3Adapter::Connected() const
{
    return m_client.Connected();
}
void Pop3Adapter::Disconnect()
{
    m_client.Disconnect();
}
