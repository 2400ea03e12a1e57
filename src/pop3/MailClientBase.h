#pragma once

#include "Pop3Outcome.h"
#include "TmsRemoteInfo.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class Pop3Socket;

// What the POP3 and the IMAP client have in common: the settings both read,
// the progress signals, the last listing with its flags, and the life of one
// operation (at most one at a time, its end reported once by finished(), a
// goodbye that lets an operation asked for meanwhile wait, the idle close of
// a kept session). Each client brings its own connection, session and jobs.
class MailClientBase : public QObject
{
    Q_OBJECT
public:
    enum class Operation { FetchHeaders, ProcessFlagged, Disconnect, PutBack };
    Q_ENUM(Operation)
    using SocketFactory = std::function<Pop3Socket *()>;

    explicit MailClientBase(QList<quint16> tlsPorts, QObject *parent = nullptr);

    // Settings, read when an operation starts.
    QString Server; // host, or host:port; a port in setTlsPorts means TLS from the first byte
    QString UserName;
    QString Password;
    int TimeOut = 1200;         // seconds: the longest wait for the server while a reply is outstanding
    bool KeepConnected = false; // stay logged in after FetchHeaders (closed after a minute idle)
    // The account's server has spoken TLS before: without TLS now the
    // session ends before the user name and password are sent.
    bool RequireTls = false;

    // The messages of the last FetchHeaders.
    const TmsRemoteInfo &RemoteInfo() const { return m_info; }

    virtual void FetchHeaders() = 0;
    void FlagDelete(int i);
    void FlagRetrieve(int i);
    void ClearFlags(int i);
    virtual void ProcessFlagged() = 0;
    virtual void Disconnect() = 0;
    virtual bool Connected() const = 0;
    bool busy() const { return m_running; }
    // The last login went over TLS (from the first byte or upgraded).
    bool loggedInOverTls() const { return m_loginTls; }

    // The socket maker: tests give a scripted server.
    void setSocketFactory(SocketFactory factory) { m_factory = std::move(factory); }
    void setTlsPorts(QList<quint16> ports) { m_tlsPorts = std::move(ports); }
    void setIdleCloseMs(int ms) { m_idleTimer.setInterval(ms); }
    void setQuitWaitMs(int ms) { m_quitWaitMs = ms; }

    static constexpr qint64 HeaderLimit = 1024 * 1024;

Q_SIGNALS:
    void OnOpen();
    void OnUpdatingInfo();
    void OnNextInfoUpdated(int i);
    void OnClosing();
    void OnClosed();
    void OnInfoUpdated();
    void OnTransferringData();
    void OnRetrieving(int i);
    void OnUserMessageSave(int i, const QByteArray &contents);
    void OnRetrieved(int i);
    void OnDeleting(int i);
    // Item i stays on the server: no copy of it could be kept.
    void OnNotKept(int i, const QString &reason);
    void OnDataTransfered();
    void OnCancel();
    void OnError(const QString &message);
    void finished(MailClientBase::Operation operation, const Pop3Outcome &outcome);

protected:
    // The connection, without a word to the server; OnClosing and OnClosed
    // when withEvents.
    virtual void dropConnection(bool withEvents) = 0;
    virtual bool hasConnection() const = 0;
    // What a client resets at the start of each operation besides the
    // state kept here.
    virtual void beginOwn() {}
    // Starts an operation of the client's own (not FetchHeaders or
    // ProcessFlagged) that waited for a goodbye.
    virtual void startOwn(Operation op) { Q_UNUSED(op); }

    // What is wrong with UserName and Password, if anything.
    std::optional<QString> credentialsProblem() const;

    bool begin(Operation op);
    bool waitForGoodbye(Operation op);
    void startWaiting();

    void succeed();
    void fail(Pop3Outcome::Kind kind, QString text);
    void failLater(Pop3Outcome::Kind kind, const QString &text);
    void finish(const Pop3Outcome &outcome);

    SocketFactory m_factory;
    QTimer m_idleTimer;
    int m_quitWaitMs = 5000;
    QList<quint16> m_tlsPorts;
    bool m_loginTls = false;

    // Operation.
    Operation m_op = Operation::FetchHeaders;
    bool m_running = false;
    quint64 m_generation = 0;
    bool m_reused = false;
    bool m_replaced = false;
    bool m_quitting = false;
    int m_replies = 0;
    std::function<void()> m_afterLogin;
    std::optional<Operation> m_waiting; // asked for while the goodbye runs
    bool m_waitingCanceled = false;

    // The last listing.
    TmsRemoteInfo m_info;
};
