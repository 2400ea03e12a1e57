/*
 * Runs one sign-in through the browser at a time. start() checks the provider, opens a loopback
 * listener on a free port and has QOAuth2AuthorizationCodeFlow build the authorization address
 * with a PKCE challenge and the provider's extra parameters. The listener's callback is taken away
 * from the flow and sent to onRedirect(), which checks state and error and hands the code,
 * redirect address and verifier to OAuthTokenClient for the exchange. m_running gates every
 * outcome: fail() and the success handler both call cancel() first, so a later timeout, redirect
 * or token failure finds it false and is dropped.
 */
#include "OAuthBrowserSignIn.h"

#include "OAuthPkce.h"
#include "OAuthTokenClient.h"

#include <QHostAddress>
#include <QOAuth2AuthorizationCodeFlow>
#include <QOAuthHttpServerReplyHandler>

OAuthBrowserSignIn::OAuthBrowserSignIn(QNetworkAccessManager *network, QObject *parent)
    : QObject(parent), m_tokens(new OAuthTokenClient(network, this)), m_network(network)
{
    // Success runs cancel() before emitting, which clears m_running, so the deadline or a late
    // failure can no longer emit failed() after finished().
    connect(m_tokens, &OAuthTokenClient::finished, this, [this](const OAuthTokens &tokens) {
        cancel();
        emit finished(tokens);
    });
    connect(m_tokens, &OAuthTokenClient::failed, this, &OAuthBrowserSignIn::fail);
    // Started by start() and stopped only by cancel(), so it bounds both the wait for the browser
    // and the code exchange after it.
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(std::chrono::minutes(10));
    connect(&m_deadline, &QTimer::timeout, this,
            [this] { fail(QStringLiteral("The sign-in was not completed in time.")); });
}

OAuthBrowserSignIn::~OAuthBrowserSignIn()
{
    cancel();
}

QUrl OAuthBrowserSignIn::redirectUri() const
{
    // Empty before start() has opened a listener and again after cancel(), which nulls m_handler;
    // m_redirectUri keeps the text for the exchange.
    return m_handler ? QUrl(m_handler->callback()) : QUrl();
}

// Can be called any number of times: each step resets or checks its own state, so start(), fail(),
// success and the destructor all call it.
void OAuthBrowserSignIn::cancel()
{
    m_running = false;
    m_deadline.stop();
    m_tokens->cancel();
    if (m_flow) {
        // Disconnected first, so nothing the flow sends before it is deleted reaches this object;
        // deleteLater lets cancel() run inside the flow's own signal.
        m_flow->disconnect(this);
        m_flow->deleteLater();
        m_flow = nullptr;
    }
    if (m_handler) {
        m_handler->disconnect(this);
        // close() frees the port at once instead of waiting for the deferred deletion.
        m_handler->close();
        m_handler->deleteLater();
        m_handler = nullptr;
    }
}

void OAuthBrowserSignIn::start(const OAuthProvider &provider)
{
    // Drops any earlier attempt without a signal for it.
    cancel();
    m_running = true;
    m_provider = provider;
    QString unusable = provider.unusableText();
    // unusableText() accepts an empty authorization URL when a device authorization URL is given,
    // so the browser route checks its own endpoint again.
    if (unusable.isEmpty() && !OAuthProvider::isSafeEndpoint(provider.authorizationUrl))
        unusable = QStringLiteral("Enter the authorization URL.");
    if (!unusable.isEmpty()) {
        // Queued so failed() arrives from the event loop after start() returns, when the caller's
        // connections are in place; m_running is already true, so fail() emits.
        QMetaObject::invokeMethod(
            this, [this, unusable] { fail(unusable); }, Qt::QueuedConnection);
        return;
    }
    m_deadline.start();
    // Loopback only: the listener's default is every interface.
    m_handler = new QOAuthHttpServerReplyHandler(QHostAddress::LocalHost, 0, this);
    // Port 0 lets the system pick a free port; a bind failure is reported queued, like the one
    // above.
    if (!m_handler->isListening()) {
        QMetaObject::invokeMethod(
            this, [this] { fail(QStringLiteral("Could not listen on 127.0.0.1 for the browser's answer.")); },
            Qt::QueuedConnection);
        return;
    }
    m_handler->setCallbackText(QStringLiteral("Vexilo has the sign-in. You can close this page."));
    // The exchange must name the same redirect address as the authorization request, and
    // redirectUri() goes empty after cancel().
    m_redirectUri = m_handler->callback();
    m_flow = new QOAuth2AuthorizationCodeFlow(m_network, this);
    m_flow->setReplyHandler(m_handler);
    m_flow->setAuthorizationUrl(provider.authorizationUrl);
    m_flow->setAccessTokenUrl(provider.tokenUrl);
    m_flow->setClientIdentifier(provider.clientId);
    m_flow->setScope(provider.scope);
    // A fresh verifier for each attempt: only its hash goes out in the browser address, the
    // verifier itself only with the code exchange.
    m_verifier = OAuthPkce::makeVerifier();
    const QByteArray challenge = OAuthPkce::challenge(m_verifier);
    const auto extra = provider.authorizationParameters;
    m_flow->setModifyParametersFunction([challenge, extra](QAbstractOAuth::Stage stage,
                                                           QMultiMap<QString, QVariant> *parameters) {
        // Only the browser step gets PKCE and the extras; the flow's other stages are left
        // untouched.
        if (stage != QAbstractOAuth::Stage::RequestingAuthorization)
            return;
        parameters->insert(QStringLiteral("code_challenge"), QString::fromLatin1(challenge));
        parameters->insert(QStringLiteral("code_challenge_method"), QString::fromLatin1(OAuthPkce::method()));
        // QMultiMap::insert adds an extra with a name already present as a second value rather
        // than replacing it.
        for (const auto &[name, value] : extra)
            parameters->insert(name, value);
    });
    // The flow's full address, with the state it checks later, is announced and, when an opener is
    // set, also opened.
    connect(m_flow, &QAbstractOAuth::authorizeWithBrowser, this, [this](const QUrl &url) {
        emit authorizationUrlReady(url);
        if (m_opener)
            m_opener(url);
    });
    m_flow->grant();
    // The code is exchanged here, not by the flow: a refused exchange there
    // ends in a log line and no signal, and its request lacks what some
    // providers need. The flow keeps the browser step: the address with its
    // state, and the loopback listener.
    disconnect(m_handler, &QAbstractOAuthReplyHandler::callbackReceived, m_flow, nullptr);
    connect(m_handler, &QAbstractOAuthReplyHandler::callbackReceived, this, &OAuthBrowserSignIn::onRedirect);
}

void OAuthBrowserSignIn::onRedirect(const QVariantMap &values)
{
    // After cancel() or once an exchange is running, further requests to the listener are ignored,
    // so one answer leads to at most one exchange.
    if (!m_running || m_tokens->isRunning())
        return;
    // Whatever else reaches the listener (a browser's icon request) is not
    // the provider's answer.
    if (!values.contains(QStringLiteral("state")) && !values.contains(QStringLiteral("code")) &&
        !values.contains(QStringLiteral("error")))
        return;
    const QString error = values.value(QStringLiteral("error")).toString();
    // Providers write the redirect's query as a form does: "+" for a space.
    QByteArray describedAs = values.value(QStringLiteral("error_description")).toByteArray();
    describedAs.replace('+', ' ');
    // E.g. "access%20denied+now" becomes "access%20denied now" after the replace and "access
    // denied now" after decoding.
    const QString description = QUrl::fromPercentEncoding(describedAs).simplified();
    // An answer made for another sign-in is refused, not exchanged.
    if (values.value(QStringLiteral("state")).toString() != m_flow->state()) {
        // Checked before the error, so even a refusal must carry this flow's state to be shown; an
        // answer without state compares as an empty string.
        fail(QStringLiteral("The browser's answer does not belong to this sign-in."));
        return;
    }
    if (!error.isEmpty()) {
        // The provider's own description wins; without one the bare code is shown, e.g. "The
        // sign-in was refused (access_denied)."
        fail(description.isEmpty() ? QStringLiteral("The sign-in was refused (%1).").arg(error)
                                   : description);
        return;
    }
    const QString code = QUrl::fromPercentEncoding(values.value(QStringLiteral("code")).toByteArray());
    if (code.isEmpty()) {
        fail(QStringLiteral("The browser's answer has no authorization code."));
        return;
    }
    // The result comes back through m_tokens' finished or failed, connected in the constructor.
    m_tokens->exchangeCode(m_provider, code, m_redirectUri, m_verifier);
}

void OAuthBrowserSignIn::fail(const QString &reason)
{
    // Makes fail() a no-op once the sign-in has ended; cancel() runs before the signal, so a
    // receiver may call start() again.
    if (!m_running)
        return;
    cancel();
    emit failed(reason);
}
