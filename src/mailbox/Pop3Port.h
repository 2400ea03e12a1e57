#pragma once

#include "mail/HeaderBlock.h"
#include "pop3/Pop3Keeper.h"

#include <QObject>
#include <QString>

#include <functional>

// What the workflows need of a POP3 client: the operations, the events that
// drive the progress texts, and one completion signal per operation. The
// real client is adapted to it; tests script it.
class Pop3Port : public QObject
{
    Q_OBJECT
public:
    struct Outcome
    {
        enum Kind { Success, SocketError, TimeOut, Canceled, NegativeReply };
        Kind kind = Success;
        QString message;
        bool ok() const { return kind == Success; }
    };

    explicit Pop3Port(QObject *parent = nullptr) : QObject(parent) {}

    virtual void setAccount(const QString &server, const QString &user, const QString &password) = 0;
    virtual QString server() const = 0;
    virtual QString user() const = 0;
    virtual void setKeepConnected(bool keep) = 0;
    // Refuse to log in without TLS; and whether the last login used TLS.
    virtual void setRequireTls(bool) {}
    virtual bool loggedInOverTls() const { return false; }

    virtual void FetchHeaders() = 0; // ends with finished()
    virtual int total() const = 0;   // the count STAT reported
    virtual int itemCount() const = 0;
    virtual HeaderBlock header(int i) const = 0;
    virtual qint64 size(int i) const = 0;

    // The server's unique id of item i, empty when it has none.
    virtual QByteArray uidl(int) const { return {}; }

    // Keeps copies of the items about to be deleted, a batch at a time, and
    // answers when they are written: an empty text per copy safely on disk,
    // else the reason, and that message stays on the server (OnNotKept). An
    // empty keeper deletes without keeping.
    using Keeper = Pop3Keeper;
    virtual void setKeeper(Keeper) {}

    virtual void FlagDelete(int i) = 0;
    virtual void FlagRetrieve(int i) = 0;
    virtual void ProcessFlagged() = 0; // ends with finished()
    virtual void Abort() = 0;
    virtual bool Connected() const = 0;
    // QUIT and close; disconnected() follows.
    virtual void Disconnect() = 0;

Q_SIGNALS:
    void OnOpen();
    void OnUpdatingInfo();
    void OnNextInfoUpdated(int i);
    void OnClosing();
    void OnClosed();
    void OnInfoUpdated();
    void OnTransferringData();
    void OnDataTransfered();
    void OnRetrieving(int i);
    void OnRetrieved(int i);
    void OnUserMessageSave(int i, const QByteArray &contents);
    void OnDeleting(int i);
    void OnNotKept(int i, const QString &reason);
    void OnCancel();
    void OnError(const QString &message);
    void finished(const Pop3Port::Outcome &outcome);
    void disconnected();
};
