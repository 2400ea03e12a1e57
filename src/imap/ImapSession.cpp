#include "ImapSession.h"

#include "ImapClient.h"
#include "ImapConnection.h"

#include <utility>

namespace {

const QString TlsMissingText =
    QStringLiteral("TLS: the server did not offer STARTTLS this time; the password was not sent");
const QString LoginDisabledText = QStringLiteral(
    "TLS: the server takes no password without TLS and offers no STARTTLS; the password was not sent");

} // namespace

void ImapSession::start()
{
    ImapClient &c = m_client;
    c.dropConnection(false);
    c.m_caps.clear();
    c.m_capsAfterLogin = false;
    c.m_loginTls = false;
    m_preauth = false;
    m_capsAsked = false;
    m_wentOn = false;
    Q_EMIT c.OnOpen();
    if (!c.m_running)
        return;
    c.m_conn = new ImapConnection(c.m_factory(), &c);
    c.m_conn->setTimeOut(c.TimeOut * 1000);
    QObject::connect(c.m_conn, &ImapConnection::failed, &c, &ImapClient::onConnectionFailed);
    QObject::connect(c.m_conn, &ImapConnection::lost, &c, &ImapClient::onConnectionLost);
    QObject::connect(c.m_conn, &ImapConnection::untagged, &c, &ImapClient::onUntagged);
    const bool tls = c.m_tlsPorts.contains(c.m_address.port);
    c.m_conn->open(c.m_address.host, c.m_address.port, tls, [this](const ImapResponse &r) { onGreeting(r); });
}

void ImapSession::onGreeting(const ImapResponse &r)
{
    ImapClient &c = m_client;
    if (r.status == "BYE") {
        QString text = QStringLiteral("The server refused the connection");
        if (!r.text.isEmpty())
            text += QStringLiteral(": ") + r.message();
        return c.fail(Pop3Outcome::NegativeReply, text);
    }
    m_preauth = r.status == "PREAUTH";
    if (r.code == "CAPABILITY")
        c.setCapabilities(r.codeArgs);
    secure();
}

void ImapSession::secure()
{
    ImapClient &c = m_client;
    const bool tls = c.m_conn->isEncrypted();
    // A server met before offered STARTTLS: straight to it, and never back
    // to clear text should it now refuse or no longer offer it.
    const QString serverKey = Pop3HeaderCache::serverKey(c.m_address.host, c.m_address.port);
    const auto *known = c.m_cache->server(serverKey);
    if (!tls && !m_preauth && known && known->stls)
        return startTls();
    if (c.m_caps.isEmpty() && !m_capsAsked)
        return askCapabilities([this] { secure(); });
    if (!tls && !m_preauth && c.m_caps.contains("STARTTLS"))
        return startTls();
    authenticate();
}

void ImapSession::askCapabilities(std::function<void()> next)
{
    ImapClient &c = m_client;
    m_capsAsked = true;
    ImapRequest capability = c.request("CAPABILITY");
    capability.onDone = [&c, next = std::move(next)](const ImapResponse &r) {
        if (!r.isOk())
            return c.refused("CAPABILITY", r);
        next();
    };
    c.send(std::move(capability));
}

void ImapSession::startTls()
{
    ImapClient &c = m_client;
    ImapRequest starttls = c.request("STARTTLS");
    starttls.exclusive = true;
    starttls.onDone = [this, &c](const ImapResponse &r) {
        if (!r.isOk())
            return c.fail(Pop3Outcome::SocketError,
                          QStringLiteral("TLS: the server refused STARTTLS: ") + r.message());
        c.m_cache->storeServer(Pop3HeaderCache::serverKey(c.m_address.host, c.m_address.port), {true, false});
        c.m_conn->startTls(c.m_address.host, [this, &c] {
            // What the server said before TLS may have been tampered with.
            c.m_caps.clear();
            askCapabilities([this] { authenticate(); });
        });
    };
    c.send(std::move(starttls));
}

void ImapSession::authenticate()
{
    ImapClient &c = m_client;
    const bool tls = c.m_conn->isEncrypted();
    // Someone in the middle may have removed STARTTLS: the password stays
    // here, and nothing more is sent.
    if (c.RequireTls && !tls)
        return c.fail(Pop3Outcome::SocketError, TlsMissingText);
    c.m_loginTls = tls;
    c.m_loginUser = c.UserName;
    if (m_preauth) {
        c.m_loggedIn = true;
        return c.m_afterLogin();
    }
    if (!tls && c.m_caps.contains("LOGINDISABLED"))
        return c.fail(Pop3Outcome::SocketError, LoginDisabledText);
    if (c.m_caps.contains("AUTH=PLAIN"))
        return authenticatePlain();
    if (c.m_caps.contains("LOGINDISABLED"))
        return c.fail(Pop3Outcome::SocketError,
                      QStringLiteral("The server offers no way to log in that this program knows"));
    login();
}

void ImapSession::authenticatePlain()
{
    ImapClient &c = m_client;
    const QByteArray credentials =
        QByteArray(1, '\0') + c.UserName.toUtf8() + QByteArray(1, '\0') + c.Password.toUtf8();
    const QByteArray response = credentials.toBase64();
    const bool inline_ = c.m_caps.contains("SASL-IR");
    ImapRequest auth = c.request("AUTHENTICATE");
    auth.command.atom("PLAIN");
    if (inline_)
        auth.command.atom(response);
    const bool goOn = inline_ && c.pipelinesBehindLogin();
    auth.exclusive = !goOn;
    auth.onSend = [this, &c] { m_capsVersionAtLogin = c.m_capsVersion; };
    // The credentials go once; a server that asks again is answered with
    // "*", which ends the exchange.
    auth.onContinuation = [response,
                           sent = inline_](const ImapResponse &) mutable -> std::optional<QByteArray> {
        if (std::exchange(sent, true))
            return QByteArray("*");
        return response;
    };
    auth.onDone = [this](const ImapResponse &r) { loggedIn(r, "AUTHENTICATE"); };
    c.send(std::move(auth));
    if (goOn)
        goOnBehindLogin();
}

void ImapSession::login()
{
    ImapClient &c = m_client;
    ImapRequest login = c.request("LOGIN");
    login.command.string(c.UserName.toUtf8()).string(c.Password.toUtf8());
    login.onSend = [this, &c] { m_capsVersionAtLogin = c.m_capsVersion; };
    login.onDone = [this](const ImapResponse &r) { loggedIn(r, "LOGIN"); };
    c.send(std::move(login));
    if (c.pipelinesBehindLogin())
        goOnBehindLogin();
}

// A round trip saved: the listing's first commands go right behind the
// login. Should the login be refused, its answer ends the run before theirs
// (which a server that did not log us in refuses) are read.
void ImapSession::goOnBehindLogin()
{
    m_wentOn = true;
    m_client.m_afterLogin();
}

void ImapSession::loggedIn(const ImapResponse &r, const char *command)
{
    ImapClient &c = m_client;
    if (!r.isOk())
        return c.refused(command, r);
    // Servers tell what a logged-in session may do in the OK, or before it.
    if (r.code == "CAPABILITY")
        c.setCapabilities(r.codeArgs);
    c.m_capsAfterLogin = c.m_capsVersion != m_capsVersionAtLogin;
    c.m_loggedIn = true;
    if (!std::exchange(m_wentOn, false))
        c.m_afterLogin();
}
