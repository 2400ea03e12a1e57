#pragma once

#include <functional>

class ImapClient;
struct ImapResponse;

// The way in: connect, read the greeting and the capabilities (from its
// CAPABILITY code when it has one, saving a round trip), STARTTLS on a port
// without TLS from the first byte, then AUTHENTICATE PLAIN (its initial
// response inline under SASL-IR) or LOGIN. Credentials never go out in the
// clear when the account spoke TLS before, when the server met earlier
// offered STARTTLS, or under LOGINDISABLED; LOGIN is never sent under
// LOGINDISABLED.
class ImapSession
{
public:
    explicit ImapSession(ImapClient &client) : m_client(client) {}

    // Ends with the client's m_afterLogin, or its failure.
    void start();

private:
    void onGreeting(const ImapResponse &r);
    void secure();
    void askCapabilities(std::function<void()> next);
    void startTls();
    void authenticate();
    void authenticatePlain();
    void login();
    void loggedIn(const ImapResponse &r, const char *command);
    void goOnBehindLogin();

    ImapClient &m_client;
    bool m_preauth = false;
    bool m_capsAsked = false;
    bool m_wentOn = false; // the commands after the login were sent before its answer
    int m_capsVersionAtLogin = 0;
};
