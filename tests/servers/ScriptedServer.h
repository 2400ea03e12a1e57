#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What the scripted fake servers of the mail clients share: the scripts, one
// for each connection the client opens, that read like a transcript, and the
// record of what the client wrote, for checks afterwards. The fake servers
// add how a client's line is matched (a POP3 line as it is, an IMAP command
// behind its tag); ScriptedSocket plays a script on the client's socket seam.
// Header only, so that each test takes it with its fake server.
class ScriptedServer
{
public:
    struct Step
    {
        enum Kind { Send, Expect, Command, Data, Quiet, Close, Hang, Endless };
        Kind kind;
        QByteArray data;
    };
    using Script = QList<Step>;

    static Step S(const QByteArray &line) { return {Step::Send, line + "\r\n"}; }
    static Step Raw(const QByteArray &bytes) { return {Step::Send, bytes}; }
    // The client has written nothing beyond what was expected so far.
    static Step quiet() { return {Step::Quiet, {}}; }
    static Step closeNow() { return {Step::Close, {}}; }
    static Step hang() { return {Step::Hang, {}}; }
    // Bytes of `unit` without a line end, as fast as the client reads them,
    // until it gives up (or EndlessCap bytes, then silence).
    static Step endless(const QByteArray &unit = "x") { return {Step::Endless, unit}; }
    static constexpr qint64 EndlessCap = 256 * 1024 * 1024;

    void addSession(Script script) { m_scripts << std::move(script); }

    int sessionsOpened() const { return m_opened; }
    // What the client wrote in session n (from 0).
    QByteArray written(int session = 0) const { return m_written.value(session); }
    QByteArray allWritten() const
    {
        QByteArray all;
        for (const QByteArray &w : m_written)
            all += w;
        return all;
    }
    bool clientWrote(const QByteArray &text) const { return allWritten().contains(text); }
    // How often in session n the client wrote after the server had spoken:
    // the command round trips, the first command after the greeting
    // included.
    int turns(int session = 0) const { return m_turns.value(session); }
    // The first step the client did not follow, or empty.
    QString problem() const { return m_problem; }
    bool scriptsDone() const
    {
        if (m_opened < m_scripts.size())
            return false;
        for (int i = 0; i < m_scripts.size(); ++i)
            if (m_positions.value(i) < m_scripts.at(i).size())
                return false;
        return true;
    }
    // How much of the endless line the client read before it gave up.
    qint64 endlessSent() const { return m_endlessSent; }
    QString lastHost;
    quint16 lastPort = 0;
    bool lastTls = false;

protected:
    // The number of the session a new connection plays.
    int openSession()
    {
        const int session = m_opened++;
        m_written.resize(m_opened);
        m_positions.resize(m_opened);
        m_turns.resize(m_opened);
        return session;
    }

private:
    friend class ScriptedSocket;
    QList<Script> m_scripts;
    QList<QByteArray> m_written;
    QList<int> m_positions;
    QList<int> m_turns;
    int m_opened = 0;
    qint64 m_endlessSent = 0;
    QString m_problem;
};
