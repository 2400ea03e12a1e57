#pragma once

#include "../servers/ScriptedServer.h"
#include "../servers/ScriptedSocket.h"

// A scripted IMAP server behind the client's socket seam. A script reads
// like a transcript: C("EXAMINE \"INBOX\"") is a command the client must
// have written by then (its tag aside), D("...") a line it writes as it is
// (the rest of a literal, a SASL answer), S("* 3 EXISTS") what the server
// sends. In S, a "$" at the start stands for the tag of the oldest command
// not yet answered, which that line answers: S("$ OK done"). closeNow() and
// hang() end the session; endless() sends one line that never ends. Each
// connection the client opens takes the next script; everything it wrote
// is kept for checks afterwards.
class FakeImapServer : public ScriptedServer
{
public:
    static Step C(const QByteArray &command) { return {Step::Command, command}; }
    static Step D(const QByteArray &line) { return {Step::Data, line}; }

    Pop3Socket *makeSocket();
};

// Matches the client's lines one by one, a command behind its tag, and
// answers the tags in the order the commands came.
class FakeImapSocket : public ScriptedSocket
{
    Q_OBJECT
public:
    using ScriptedSocket::ScriptedSocket;

private:
    bool expect(const Step &step, int pos) override;
    bool answer(QByteArray &data, int pos) override;

    QList<QByteArray> m_openTags; // commands expected and not yet answered
};
