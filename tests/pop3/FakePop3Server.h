#pragma once

#include "../servers/ScriptedServer.h"
#include "../servers/ScriptedSocket.h"

// A scripted POP3 server behind the client's socket seam. A script reads like
// a transcript: S("+OK") is what the server sends, C("USER bob") what the
// client must have written by then (line ends are added), and closeNow() /
// hang() end the session; endless() sends one line that never ends. Each
// connection the client opens takes the next script. Everything the client
// wrote is kept for checks afterwards.
class FakePop3Server : public ScriptedServer
{
public:
    static Step C(const QByteArray &line) { return {Step::Expect, line + "\r\n"}; }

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

    Pop3Socket *makeSocket();
};

// The client's writing must start with each expected line, in order.
class FakePop3Socket : public ScriptedSocket
{
    Q_OBJECT
public:
    using ScriptedSocket::ScriptedSocket;

private:
    bool expect(const Step &step, int pos) override;
};
