#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <optional>

// Where and how an account signs in: a preset's endpoints, scopes and server
// names, or those the user typed for "Other".
struct OAuthProvider
{
    enum class Kind { Microsoft, Google, Other };

    // The preset; its client id comes from the build and may be empty.
    static OAuthProvider preset(Kind kind);
    // "Other", as typed by the user.
    static OAuthProvider other(const QUrl &authorizationUrl, const QUrl &tokenUrl,
                               const QUrl &deviceAuthorizationUrl, const QString &clientId,
                               const QString &scope);
    // "microsoft", "google", "other" (as stored and as typed on the command
    // line, any case); nothing for another word.
    static std::optional<Kind> kindFromName(const QString &name);
    static QString name(Kind kind);

    bool hasClientId() const { return !clientId.isEmpty(); }
    // https, or plain http to this machine only: tokens and codes never
    // cross a network in the clear.
    static bool isSafeEndpoint(const QUrl &url);
    // Empty when the provider can be used; else why not, for the page.
    QString unusableText() const;

    Kind kind = Kind::Other;
    QString displayName;
    QUrl authorizationUrl;
    QUrl tokenUrl;
    QUrl deviceAuthorizationUrl;
    QString clientId;
    // Only for providers that give desktop clients one; not a secret there.
    QString clientSecret;
    QString scope;
    // Added to the authorization request (Google's offline access and
    // consent, without which no refresh token comes).
    QList<QPair<QString, QString>> authorizationParameters;
    // False where the provider refuses the mail scope through the device
    // grant.
    bool deviceGrantAllowed = true;
    QString imapServer;
    QString pop3Server;
};
