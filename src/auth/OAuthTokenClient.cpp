/*
 * Talks to an OAuth token endpoint for three jobs: exchanging a browser authorization code,
 * refreshing with a refresh token, and the device grant, which fetches a user code and then polls
 * the token endpoint on a timer until approval, refusal or the deadline. Each job begins with
 * cancel() and sends one form-encoded request through post(); onReply() passes the answer to
 * onDeviceCode(), onTokens() or fail(). m_step tells which request is outstanding, and
 * m_generation, raised by every cancel(), lets failLater() drop a queued failure from an earlier
 * job. The secrets each job sends are kept in m_secrets so that scrubbed() cuts them out of
 * failure texts.
 */
#include "OAuthTokenClient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// The grant_type each device poll sends to the token endpoint.
const QString deviceGrant = QStringLiteral("urn:ietf:params:oauth:grant-type:device_code");
// Per-request transfer timeout; a stalled request ends with no HTTP status and is reported as
// unreachable.
constexpr int requestTimeoutMs = 30000;

// E.g. [("scope","a b"),("x","1&2")] becomes "scope=a%20b&x=1%262".
QByteArray formBody(const QList<QPair<QString, QString>> &fields)
{
    QByteArray body;
    for (const auto &[name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

QString field(const QJsonObject &o, const char *name)
{
    // A missing or non-string member gives an empty string, which callers treat as absent.
    return o.value(QLatin1String(name)).toString();
}

// Some providers send numbers as strings ("3599").
qint64 number(const QJsonObject &o, const char *name, qint64 fallback)
{
    const QJsonValue v = o.value(QLatin1String(name));
    // The JSON number 3599 and the string "3599" both give 3599; a missing member, "abc" or an
    // empty string give the fallback.
    if (v.isDouble())
        return qint64(v.toDouble());
    bool ok = false;
    const qint64 n = v.toString().toLongLong(&ok);
    return ok ? n : fallback;
}

// A provider's text, made fit for one line of a message.
QString oneLine(QString text)
{
    // Control characters such as line breaks and tabs become spaces first, so simplified() folds
    // them into single spaces.
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    return text.simplified();
}

} // namespace

OAuthTokenClient::OAuthTokenClient(QNetworkAccessManager *network, QObject *parent)
    : QObject(parent), m_network(network)
{
    // Single shot: schedulePoll() starts each wait anew, so a wait lengthened by slow_down applies
    // from the next poll on.
    m_pollTimer.setSingleShot(true);
    connect(&m_pollTimer, &QTimer::timeout, this, &OAuthTokenClient::poll);
}

OAuthTokenClient::~OAuthTokenClient()
{
    cancel();
}

void OAuthTokenClient::cancel()
{
    // Raising the generation voids any failLater() still queued for the job being cancelled.
    ++m_generation;
    m_pollTimer.stop();
    m_step = Step::None;
    if (m_reply) {
        // Cleared and disconnected before abort(), because abort emits finished and onReply() must
        // not read it as an answer.
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void OAuthTokenClient::exchangeCode(const OAuthProvider &provider, const QString &code,
                                    const QString &redirectUri, const QByteArray &codeVerifier)
{
    cancel();
    m_provider = provider;
    // Remembered so that scrubbed() removes the code and verifier from any failure text of this
    // exchange.
    m_secrets = {code, QString::fromLatin1(codeVerifier)};
    post(Step::Code, provider.tokenUrl,
         {{QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
          {QStringLiteral("code"), code},
          {QStringLiteral("redirect_uri"), redirectUri},
          {QStringLiteral("code_verifier"), QString::fromLatin1(codeVerifier)}});
}

void OAuthTokenClient::refresh(const OAuthProvider &provider, const QString &refreshToken)
{
    cancel();
    m_provider = provider;
    // Handed back by onTokens() when the provider issues no new refresh token.
    m_usedRefreshToken = refreshToken;
    m_secrets = {refreshToken};
    // Only what the grant needs: a scope here makes some providers refuse.
    post(Step::Refresh, provider.tokenUrl,
         {{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
          {QStringLiteral("refresh_token"), refreshToken}});
}

void OAuthTokenClient::startDeviceSignIn(const OAuthProvider &provider)
{
    cancel();
    m_provider = provider;
    m_secrets.clear();
    // The whole device sign-in gets the m_deadline span from now; the code's own expiry may
    // shorten it later.
    m_deviceEnd = QDeadlineTimer(m_deadline);
    if (!provider.deviceGrantAllowed || !provider.deviceAuthorizationUrl.isValid() ||
        provider.deviceAuthorizationUrl.isEmpty()) {
        // m_step is set so the queued failure is reported: failLater() drops failures once no step
        // is outstanding.
        m_step = Step::DeviceCode;
        failLater(QStringLiteral("%1 does not offer sign-in with a code on another device for mail; open "
                                 "the address in a browser instead.")
                      .arg(provider.displayName));
        return;
    }
    post(Step::DeviceCode, provider.deviceAuthorizationUrl, {{QStringLiteral("scope"), provider.scope}});
}

void OAuthTokenClient::post(Step step, const QUrl &url, const QList<QPair<QString, QString>> &fields)
{
    // Set before the endpoint check, so a refused address still reaches fail() through
    // failLater().
    m_step = step;
    if (!OAuthProvider::isSafeEndpoint(url)) {
        failLater(QStringLiteral("The sign-in address %1 is not an https:// address.")
                      .arg(url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
        return;
    }
    QList<QPair<QString, QString>> all = fields;
    // The client id goes with every request; the client secret only when the provider has one.
    all.append({QStringLiteral("client_id"), m_provider.clientId});
    if (!m_provider.clientSecret.isEmpty())
        all.append({QStringLiteral("client_secret"), m_provider.clientSecret});
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("Accept", "application/json");
    request.setTransferTimeout(requestTimeoutMs);
    // A token request is never sent on to another address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The only outstanding request; cancel() aborts it and onReply() takes it over.
    m_reply = m_network->post(request, formBody(all));
    connect(m_reply, &QNetworkReply::finished, this, &OAuthTokenClient::onReply);
}

void OAuthTokenClient::onReply()
{
    // Cleared before handling, so a handler below may start the next request; a null m_reply means
    // nothing is outstanding.
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    // With no HTTP answer at all, such as a refused connection or a timeout, the status attribute
    // is absent and reads as 0.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    // A body that is not a JSON object gives an empty object, so its fields read as missing.
    const QJsonObject answer = QJsonDocument::fromJson(body).object();
    if (status == 0) {
        fail(QStringLiteral("Could not reach the sign-in server %1: %2")
                 .arg(reply->url().host(), reply->errorString()));
        return;
    }
    // An error member fails the answer even under a 2xx status.
    if (status < 200 || status > 299 || answer.contains(QLatin1String("error"))) {
        const QString error = field(answer, "error");
        // While polling, authorization_pending only means the user has not approved yet: the next
        // poll is scheduled.
        if (m_step == Step::DevicePoll && error == QLatin1String("authorization_pending")) {
            schedulePoll();
            return;
        }
        if (m_step == Step::DevicePoll && error == QLatin1String("slow_down")) {
            // slow_down raises the wait for every later poll: an interval of 5 becomes 10, then
            // 15.
            m_interval += 5;
            schedulePoll();
            return;
        }
        fail(providerReason(answer, status));
        return;
    }
    // A 2xx answer whose body is empty or not a JSON object ends here.
    if (answer.isEmpty()) {
        fail(QStringLiteral("The sign-in server's answer could not be read."));
        return;
    }
    // The code exchange, refresh and device polls all answer with tokens; only the device
    // authorization request answers with a device code.
    if (m_step == Step::DeviceCode)
        onDeviceCode(answer);
    else
        onTokens(answer);
}

void OAuthTokenClient::onTokens(const QJsonObject &answer)
{
    OAuthTokens tokens;
    tokens.accessToken = field(answer, "access_token");
    const QString type = field(answer, "token_type");
    if (tokens.accessToken.isEmpty()) {
        fail(QStringLiteral("The sign-in server's answer has no access token."));
        return;
    }
    // A missing token_type is accepted; any type other than bearer, in any case, is refused.
    if (!type.isEmpty() && type.compare(QLatin1String("bearer"), Qt::CaseInsensitive) != 0) {
        fail(QStringLiteral("The sign-in server gave a token of an unknown type (%1).").arg(oneLine(type)));
        return;
    }
    tokens.refreshToken = field(answer, "refresh_token");
    tokens.refreshTokenIssued = !tokens.refreshToken.isEmpty();
    // With no new refresh token in the answer, the one refresh() sent is handed back and
    // refreshTokenIssued stays false, so the caller can tell.
    if (!tokens.refreshTokenIssued)
        tokens.refreshToken = m_usedRefreshToken;
    const qint64 expiresIn = number(answer, "expires_in", -1);
    // Left unset when expires_in is missing, zero or negative; 3599 sets it 3599 seconds after
    // now, in UTC.
    if (expiresIn > 0)
        tokens.expiresAt = QDateTime::currentDateTimeUtc().addSecs(expiresIn);
    tokens.scope = field(answer, "scope");
    // Cleared before emitting, so a receiver may start the next job at once.
    m_step = Step::None;
    m_secrets.clear();
    m_usedRefreshToken.clear();
    emit finished(tokens);
}

void OAuthTokenClient::onDeviceCode(const QJsonObject &answer)
{
    m_deviceCode = field(answer, "device_code");
    const QString userCode = field(answer, "user_code");
    // Some providers name it verification_url.
    QString uri = field(answer, "verification_uri");
    if (uri.isEmpty())
        uri = field(answer, "verification_url");
    // These three are required; verification_uri_complete is optional and passed on as an empty
    // URL when missing.
    if (m_deviceCode.isEmpty() || userCode.isEmpty() || uri.isEmpty()) {
        fail(QStringLiteral("The sign-in server's answer has no device code."));
        return;
    }
    // From here on the device code is the secret to cut from failure texts.
    m_secrets = {m_deviceCode};
    // Clamped to 1..3600 with 5 as the default: "0" gives 1, 86400 gives 3600.
    m_interval = int(qBound(qint64(1), number(answer, "interval", 5), qint64(3600)));
    const qint64 expiresIn = number(answer, "expires_in", -1);
    if (expiresIn > 0) {
        // The code's expiry can only bring the deadline forward, never push it back.
        const QDeadlineTimer codeEnd(std::chrono::milliseconds(m_second * expiresIn));
        if (codeEnd < m_deviceEnd)
            m_deviceEnd = codeEnd;
    }
    emit deviceCodeReady(userCode, QUrl(uri), QUrl(field(answer, "verification_uri_complete")));
    if (m_step == Step::DeviceCode) // not cancelled by a receiver
        schedulePoll();
}

void OAuthTokenClient::schedulePoll()
{
    const auto wait = m_second * m_interval;
    // Fails instead of waiting when the next poll would fall after the deadline, so no poll is
    // sent past it.
    if (m_deviceEnd.remainingTimeAsDuration() < wait) {
        fail(QStringLiteral("The sign-in was not completed in time."));
        return;
    }
    m_step = Step::DevicePoll;
    m_pollTimer.start(wait);
}

void OAuthTokenClient::poll()
{
    // Each poll is a full post(): the token URL is checked again and the client id and secret are
    // added.
    post(Step::DevicePoll, m_provider.tokenUrl,
         {{QStringLiteral("grant_type"), deviceGrant}, {QStringLiteral("device_code"), m_deviceCode}});
}

void OAuthTokenClient::fail(const QString &reason)
{
    // Scrubbed while m_secrets still holds this job's secrets; they are cleared just below.
    const QString text = scrubbed(reason);
    m_step = Step::None;
    m_pollTimer.stop();
    m_secrets.clear();
    m_usedRefreshToken.clear();
    m_deviceCode.clear();
    emit failed(text);
}

void OAuthTokenClient::failLater(const QString &reason)
{
    // Reported from the event loop, as every other outcome is.
    QMetaObject::invokeMethod(
        this,
        [this, reason, generation = m_generation] {
            // A failure queued before a cancel() or a newer job, or after the job already ended,
            // is dropped.
            if (generation == m_generation && m_step != Step::None)
                fail(reason);
        },
        Qt::QueuedConnection);
}

QString OAuthTokenClient::providerReason(const QJsonObject &answer, int status) const
{
    const QString error = field(answer, "error");
    const QString description = oneLine(field(answer, "error_description"));
    // The provider's own description, made one line, is preferred over the fixed texts for known
    // codes.
    if (!description.isEmpty())
        return description;
    if (error == QLatin1String("access_denied"))
        return QStringLiteral("The sign-in was refused.");
    if (error == QLatin1String("expired_token"))
        return QStringLiteral("The code expired before the sign-in was completed.");
    if (error == QLatin1String("invalid_grant"))
        return QStringLiteral("The sign-in is no longer valid (invalid_grant).");
    if (error == QLatin1String("invalid_client") || error == QLatin1String("unauthorized_client"))
        return QStringLiteral("The sign-in server does not know this client id (%1).").arg(error);
    if (!error.isEmpty())
        return QStringLiteral("The sign-in server refused the request (%1).").arg(oneLine(error));
    // Without an error code, e.g. a 502 with an HTML body, only the status is left: "...HTTP
    // status 502."
    return QStringLiteral("The sign-in server answered with HTTP status %1.").arg(status);
}

QString OAuthTokenClient::scrubbed(QString text) const
{
    // Each non-empty secret is cut out wherever it appears, e.g. a provider echoing the code in
    // its error description.
    for (const QString &secret : m_secrets)
        if (!secret.isEmpty())
            text.replace(secret, QStringLiteral("…"));
    return text;
}
