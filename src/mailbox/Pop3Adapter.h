#pragma once

#include "Pop3Port.h"

class TmsRemotePOP;

// Puts the real POP3 client behind the workflows' port.
class Pop3Adapter : public Pop3Port
{
    Q_OBJECT
public:
    explicit Pop3Adapter(TmsRemotePOP &client, QObject *parent = nullptr);

    TmsRemotePOP &client() { return m_client; }

    void setAccount(const QString &server, const QString &user, const QString &password) override;
    QString server() const override;
    QString user() const override;
    void setKeepConnected(bool keep) override;
    void setRequireTls(bool on) override;
    bool loggedInOverTls() const override;
    void FetchHeaders() override;
    int total() const override;
    int itemCount() const override;
    HeaderBlock header(int i) const override;
    qint64 size(int i) const override;
    QByteArray uidl(int i) const override;
    void setKeeper(Keeper keeper) override;
    void FlagDelete(int i) override;
    void FlagRetrieve(int i) override;
    void ProcessFlagged() override;
    void Abort() override;
    bool Connected() const override;
    void Disconnect() override;

private:
    TmsRemotePOP &m_client;
};
