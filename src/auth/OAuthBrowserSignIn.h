#pragma once

#include "OAuthProvider.h"
#include "OAuthTokens.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <functional>

class OAuthTokenClient;
class QNetworkAccessManager;
class QOAuth2AuthorizationCodeFlow;
class QOAuthHttpServerReplyHandler;

// The sign-in through the system browser: an authorization code with PKCE
// (S256), redirected to a one-time listener on 127.0.0.1. Opening the
// address is the caller's (the window asks the desktop, the command line
// runs xdg-open; a test fetches it). Ends in exactly one of finished() or
// failed().
class OAuthBrowserSignIn : public QObject
{
    Q_OBJECT
public:
    using UrlOpener = std::function<void(const QUrl &)>;

    explicit OAuthBrowserSignIn(QNetworkAccessManager *network, QObject *parent = nullptr);
    ~OAuthBrowserSignIn() override;

    void setUrlOpener(UrlOpener opener) { m_opener = std::move(opener); }
    // How long the sign-in waits for the browser (10 minutes unless set).
    void setDeadline(std::chrono::milliseconds deadline) { m_deadline.setInterval(deadline); }
    void start(const OAuthProvider &provider);
    void cancel();
    // The loopback address the provider redirects to, once started.
    QUrl redirectUri() const;

signals:
    // The address to open, also for printing on a line of its own.
    void authorizationUrlReady(const QUrl &url);
    void finished(const OAuthTokens &tokens);
    void failed(const QString &reason);

private:
    void onRedirect(const QVariantMap &values);
    void fail(const QString &reason);

    OAuthTokenClient *m_tokens;
    QNetworkAccessManager *m_network;
    OAuthProvider m_provider;
    QString m_redirectUri;
    UrlOpener m_opener;
    QOAuth2AuthorizationCodeFlow *m_flow = nullptr;
    QOAuthHttpServerReplyHandler *m_handler = nullptr;
    QByteArray m_verifier;
    QTimer m_deadline;
    bool m_running = false;
};
