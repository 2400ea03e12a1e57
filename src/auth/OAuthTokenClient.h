#pragma once

#include "OAuthProvider.h"
#include "OAuthTokens.h"

#include <QDeadlineTimer>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <chrono>

class QNetworkAccessManager;

// The token endpoint's grants as plain form POSTs: the authorization code
// with its PKCE verifier, the refresh grant and the device authorization
// grant (RFC 8628). One request at a time; each ends in exactly one of
// finished() or failed(). Error texts carry the provider's reason and never
// a token or code.
class OAuthTokenClient : public QObject
{
    Q_OBJECT
public:
    explicit OAuthTokenClient(QNetworkAccessManager *network, QObject *parent = nullptr);
    ~OAuthTokenClient() override;

    void exchangeCode(const OAuthProvider &provider, const QString &code, const QString &redirectUri,
                      const QByteArray &codeVerifier);
    // Uses the refresh token given; storing a rotated one is the caller's.
    void refresh(const OAuthProvider &provider, const QString &refreshToken);
    // Asks for a device code (deviceCodeReady()), then polls at the interval
    // the provider asks until the user approves, refuses or the code expires,
    // or the deadline passes.
    void startDeviceSignIn(const OAuthProvider &provider);
    // Ends what runs without a signal.
    void cancel();
    bool isRunning() const { return m_step != Step::None; }

    // How long a device sign-in waits at most (10 minutes unless set).
    void setDeviceDeadline(std::chrono::milliseconds deadline) { m_deadline = deadline; }
    // How long one of the device grant's seconds lasts: tests poll quickly.
    void setSecondLength(std::chrono::milliseconds second) { m_second = second; }

signals:
    void deviceCodeReady(const QString &userCode, const QUrl &verificationUri,
                         const QUrl &verificationUriComplete);
    void finished(const OAuthTokens &tokens);
    void failed(const QString &reason);

private:
    enum class Step { None, Code, Refresh, DeviceCode, DevicePoll };
    void post(Step step, const QUrl &url, const QList<QPair<QString, QString>> &fields);
    void onReply();
    void onTokens(const QJsonObject &answer);
    void onDeviceCode(const QJsonObject &answer);
    void schedulePoll();
    void poll();
    void fail(const QString &reason);
    // fail(), from the event loop, unless the request was cancelled or
    // replaced by then.
    void failLater(const QString &reason);
    QString providerReason(const QJsonObject &answer, int status) const;
    QString scrubbed(QString text) const;

    QNetworkAccessManager *m_network;
    QPointer<QNetworkReply> m_reply;
    Step m_step = Step::None;
    // Counts cancellations, so a late failure of an old request is dropped.
    quint64 m_generation = 0;
    OAuthProvider m_provider;
    QString m_usedRefreshToken;
    // Tokens, codes and verifiers of the request: never in an error text.
    QStringList m_secrets;
    QString m_deviceCode;
    int m_interval = 5;
    QDeadlineTimer m_deviceEnd;
    QTimer m_pollTimer;
    std::chrono::milliseconds m_deadline = std::chrono::minutes(10);
    std::chrono::milliseconds m_second = std::chrono::seconds(1);
};
