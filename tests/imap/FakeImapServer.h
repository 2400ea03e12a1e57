#pragma once

#include "pop3/Pop3Socket.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A scripted IMAP server behind the client's socket seam. A script reads
// like a transcript: C("EXAMINE \"INBOX\"") is a command the client must
// have written by then (its tag aside), D("...") a line it writes as it is
// (the rest of a literal, a SASL answer), S("* 3 EXISTS") what the server
// sends. In S, a "$" at the start stands for the tag of the oldest command
// not yet answered, which that line answers: S("$ OK done"). closeNow() and
// hang() end the session; endless() sends one line that never ends. Each
// connection the client opens takes the next script; everything it wrote
// is kept for checks afterwards.
class FakeImapServer
{
public:
    struct Step
    {
        enum Kind { Send, Command, Data, Quiet, Close, Hang, Endless };
        Kind kind;
        QByteArray data;
    };
    using Script = QList<Step>;

    static Step S(const QByteArray &line) { return {Step::Send, line + "\r\n"}; }
    static Step Raw(const QByteArray &bytes) { return {Step::Send, bytes}; }
    static Step C(const QByteArray &command) { return {Step::Command, command}; }
    static Step D(const QByteArray &line) { return {Step::Data, line}; }
    // The client has written nothing beyond what was expected so far.
    static Step quiet() { return {Step::Quiet, {}}; }
    static Step closeNow() { return {Step::Close, {}}; }
    static Step hang() { return {Step::Hang, {}}; }
    // Bytes of `unit` without a line end, as fast as the client reads them,
    // until it gives up (or EndlessCap bytes, then silence).
    static Step endless(const QByteArray &unit = "x") { return {Step::Endless, unit}; }
    static constexpr qint64 EndlessCap = 256 * 1024 * 1024;

    void addSession(Script script) { m_scripts << std::move(script); }
    Pop3Socket *makeSocket();

    int sessionsOpened() const { return m_opened; }
    // What the client wrote in session n (from 0).
    QByteArray written(int session = 0) const { return m_written.value(session); }
    QByteArray allWritten() const;
    bool clientWrote(const QByteArray &text) const { return allWritten().contains(text); }
    // How often in session n the client wrote after the server had spoken:
    // the command round trips, the first command after the greeting
    // included.
    int turns(int session = 0) const { return m_turns.value(session); }
    // The first step the client did not follow, or empty.
    QString problem() const { return m_problem; }
    bool scriptsDone() const;
    qint64 endlessSent() const { return m_endlessSent; }
    QString lastHost;
    quint16 lastPort = 0;
    bool lastTls = false;

private:
    friend class FakeImapSocket;
    QList<Script> m_scripts;
    QList<QByteArray> m_written;
    QList<int> m_positions;
    QList<int> m_turns;
    int m_opened = 0;
    qint64 m_endlessSent = 0;
    QString m_problem;
};

class FakeImapSocket : public Pop3Socket
{
    Q_OBJECT
public:
    FakeImapSocket(FakeImapServer *server, int session);

    void connectToHost(const QString &host, quint16 port, bool tls) override;
    void startTls(const QString &host) override;
    bool isEncrypted() const override { return m_tls; }
    qint64 bytesAvailable() const override { return m_inbound.size(); }
    QByteArray readLine(qint64 maxSize) override;
    void write(const QByteArray &data) override;
    void abort() override { m_aborted = true; }

private:
    void advance();
    bool expectLine(const FakeImapServer::Step &step, int pos);
    void problem(const QString &text);
    void later(void (Pop3Socket::*signal)());

    FakeImapServer *m_server;
    int m_session;
    QByteArray m_inbound;
    QByteArray m_endless;
    qint64 m_consumed = 0;
    QList<QByteArray> m_openTags; // commands expected and not yet answered
    bool m_spoke = false;         // the server sent something since the client last wrote
    bool m_tls = false;
    bool m_aborted = false;
    bool m_connected = false;
};
