#pragma once

#include "KeptOrigin.h"
#include "mail/HeaderBlock.h"
#include "pop3/Pop3Keeper.h"
#include "settings/MailboxAccounts.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// What the workflows need of a mail client: the operations, the events that
// drive the progress texts, and one completion signal per operation. The
// POP3 and the IMAP client are adapted to it; tests script it. What only one
// protocol can do is a capability asked of the port, never a branch in the
// workflows.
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

    // The account's protocol and its folders: called before setAccount, so
    // that the client speaking that protocol takes the account.
    virtual void setProtocolDetails(const MailboxAccount &) {}
    virtual void setAccount(const QString &server, const QString &user, const QString &password) = 0;
    // All of an account at once: its protocol, server, user, password and
    // TLS rule.
    void useAccount(const MailboxAccount &account)
    {
        setProtocolDetails(account);
        setAccount(account.server, account.user, account.password);
        setRequireTls(account.requireTls.value_or(false));
    }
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

    // How many of the listed messages are new since the account's last
    // check, when the port knows better than the listing's length (an IMAP
    // folder lists the last weeks' mail, read or not): the activity log's
    // count.
    virtual std::optional<int> newSinceLastCheck() const { return std::nullopt; }

    // The server's unique id of item i, empty when it has none.
    virtual QByteArray uidl(int) const { return {}; }

    // Keeps copies of the items about to be deleted, a batch at a time, and
    // answers when they are written: an empty text per copy safely on disk,
    // else the reason, and that message stays on the server (OnNotKept). An
    // empty keeper deletes without keeping.
    using Keeper = Pop3Keeper;
    virtual void setKeeper(Keeper) {}

    // Where the last deletion took the messages (a Junk folder), empty when
    // they were deleted; and what the user should know of how it was done,
    // empty when nothing.
    virtual QString movedTo() const { return {}; }
    virtual QString deletionNote() const { return {}; }
    // Why an unattended run leaves marked item i for the user's own Delete
    // (mail the user has read, where the server says so, or mail that came
    // back after it was taken out); empty when it may take it away.
    virtual QString leftForUser(int) const { return {}; }
    bool takenUnattended(int i) const { return leftForUser(i).isEmpty(); }
    // Where item i was and went, for its kept copy, when it can be put back
    // there (an IMAP folder); nothing for POP3. After the deletion it holds
    // what the server answered of the move.
    virtual std::optional<KeptOrigin> keptOrigin(int) const { return std::nullopt; }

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
