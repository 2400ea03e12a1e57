#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>

// A local OAuth 2.0 provider of the test's own (the oauth-server script) on a
// free 127.0.0.1 port: an authorization endpoint that approves at once, a
// token endpoint (code with PKCE, refresh with rotation, device code), device
// authorization, revocation and introspection. Access tokens are about 2 KB.
// The knobs below are answered before they return. Stopped when destroyed.
class OAuthServer
{
public:
    explicit OAuthServer(QString user = QStringLiteral("bob"),
                         QString clientId = QStringLiteral("vexilo-test"));
    ~OAuthServer();
    OAuthServer(const OAuthServer &) = delete;
    OAuthServer &operator=(const OAuthServer &) = delete;

    // Before start(): how many milliseconds one second of the device grant
    // lasts (the client under test is told the same).
    void setSecondLength(int milliseconds) { m_secondMs = milliseconds; }

    // Starts the provider and waits until it listens; false with
    // errorString() when it does not come up.
    bool start();
    void stop();

    QString errorString() const { return m_error; }
    QString user() const { return m_user; }
    QString clientId() const { return m_clientId; }
    QString url() const;
    QString authorizationUrl() const { return url() + QStringLiteral("/authorize"); }
    QString tokenUrl() const { return url() + QStringLiteral("/token"); }
    QString deviceUrl() const { return url() + QStringLiteral("/device"); }
    QString revocationUrl() const { return url() + QStringLiteral("/revoke"); }
    QString introspectionUrl() const { return url() + QStringLiteral("/introspect"); }

    // Every access token issued so far stops working.
    bool expireAccessTokens() { return command("expire-access"); }
    // Every refresh token issued so far is revoked.
    bool revokeRefreshTokens() { return command("revoke-refresh"); }
    enum class DeviceOutcome { Approve, Deny, Expire };
    // How the device sign-ins started from now on end, after `pendingPolls`
    // answers of "authorization_pending".
    bool setDeviceOutcome(DeviceOutcome outcome, int pendingPolls = 2);
    // The first poll of each device sign-in from now on is answered
    // "slow_down", as though it came too early.
    bool slowDownFirstPoll() { return command("device-slow-down"); }
    // Error descriptions repeat the token they refuse, as a careless
    // provider's might.
    bool makeErrorsLeaky() { return command("leaky-errors"); }

    struct Tokens
    {
        QString accessToken;
        QString refreshToken;
    };
    // A fresh pair, as a sign-in would give.
    Tokens mint();
    // Counters: slow_down, pending, refreshes, exchanges, code_refusals,
    // introspections.
    QJsonObject stats();

private:
    bool command(const QByteArray &line, QByteArray *answer = nullptr);

    QString m_user;
    QString m_clientId;
    int m_secondMs = 1000;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};
