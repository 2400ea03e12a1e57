#pragma once

#include "pop3/Pop3Socket.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>

// A scripted POP3 server behind the client's socket seam. A script reads like
// a transcript: S("+OK") is what the server sends, C("USER bob") what the
// client must have written by then (line ends are added), and closeNow() /
// hang() end the session; endless() sends one line that never ends. Each connection the client opens takes
// the next script. Everything the client wrote is kept for checks afterwards.
class FakePop3Server
{
public:
    struct Step
    {
        enum Kind { Send, Expect, Quiet, Close, Hang, Endless };
        Kind kind;
        QByteArray data;
    };
    using Script = QList<Step>;

    static Step S(const QByteArray &line) { return {Step::Send, line + "\r\n"}; }
    static Step Raw(const QByteArray &bytes) { return {Step::Send, bytes}; }
    static Step C(const QByteArray &line) { return {Step::Expect, line + "\r\n"}; }
    // The client has written nothing beyond what was expected so far.
    static Step quiet() { return {Step::Quiet, {}}; }
    static Step closeNow() { return {Step::Close, {}}; }
    static Step hang() { return {Step::Hang, {}}; }
    // Bytes of `unit` without a line end, as fast as the client reads them,
    // until it gives up (or EndlessCap bytes, then silence).
    static Step endless(const QByteArray &unit = "x") { return {Step::Endless, unit}; }
    static constexpr qint64 EndlessCap = 256 * 1024 * 1024;

    // Greeting, CAPA (refused when caps is empty, else answered with caps),
    // USER bob, PASS secret and STAT with `count` messages.
    static Script login(int count, const QList<QByteArray> &caps = {})
    {
        Script s{S("+OK ready"), C("CAPA")};
        if (caps.isEmpty()) {
            s << S("-ERR unknown command");
        } else {
            s << S("+OK");
            for (const auto &c : caps)
                s << S(c);
            s << S(".");
        }
        s << C("USER bob") << S("+OK") << C("PASS secret") << S("+OK") << C("STAT")
          << S("+OK " + QByteArray::number(count) + " 300");
        return s;
    }

    void addSession(Script script) { m_scripts << std::move(script); }
    Pop3Socket *makeSocket();

    int sessionsOpened() const { return m_opened; }
    // What the client wrote in session n (from 0).
    QByteArray written(int session = 0) const { return m_written.value(session); }
    QByteArray allWritten() const;
    bool clientWrote(const QByteArray &text) const { return allWritten().contains(text); }
    // The first step the client did not follow, or empty.
    QString problem() const { return m_problem; }
    bool scriptsDone() const;
    // How much of the endless line the client read before it gave up.
    qint64 endlessSent() const { return m_endlessSent; }
    QString lastHost;
    quint16 lastPort = 0;
    bool lastTls = false;

private:
    friend class FakePop3Socket;
    QList<Script> m_scripts;
    QList<QByteArray> m_written;
    QList<int> m_positions;
    int m_opened = 0;
    qint64 m_endlessSent = 0;
    QString m_problem;
};

class FakePop3Socket : public Pop3Socket
{
    Q_OBJECT
public:
    FakePop3Socket(FakePop3Server *server, int session);

    void connectToHost(const QString &host, quint16 port, bool tls) override;
    void startTls(const QString &host) override;
    bool isEncrypted() const override { return m_tls; }
    qint64 bytesAvailable() const override { return m_inbound.size(); }
    // As QIODevice::readLine, which the real socket is: at most maxSize - 1
    // bytes, nothing when maxSize is below 2.
    QByteArray readLine(qint64 maxSize) override;
    void write(const QByteArray &data) override;
    void abort() override { m_aborted = true; }

private:
    void advance();
    void later(void (Pop3Socket::*signal)());

    FakePop3Server *m_server;
    int m_session;
    QByteArray m_inbound;
    QByteArray m_endless;  // the unit of an endless line being sent
    qint64 m_consumed = 0; // bytes of written matched by expectations
    bool m_tls = false;
    bool m_aborted = false;
    bool m_connected = false;
};
