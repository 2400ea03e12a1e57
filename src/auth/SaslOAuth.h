#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The SASL answers that log in with an OAuth 2.0 access token, and the
// reading of a server's error challenge. Answers are base64, ready to send.
class SaslOAuth
{
public:
    enum class Mechanism { OAuthBearer, XOAuth2 };

    static QByteArray mechanismName(Mechanism mechanism);
    // OAUTHBEARER when offered, else XOAUTH2; nothing when neither is.
    static std::optional<Mechanism> preferred(const QStringList &offered);

    // XOAUTH2: "user=U^Aauth=Bearer T^A^A".
    static QByteArray xoauth2(const QString &user, const QString &accessToken);
    // OAUTHBEARER (RFC 7628): the GS2 header naming the user, then host and
    // port when known, then "auth=Bearer T".
    static QByteArray oauthBearer(const QString &user, const QString &accessToken, const QString &host = {},
                                  quint16 port = 0);
    // What the client sends after an error challenge so the server ends the
    // exchange with its failure: an empty line for XOAUTH2, base64 of 0x01
    // for OAUTHBEARER.
    static QByteArray errorAcknowledgement(Mechanism mechanism);

    // A server's error challenge (base64 JSON such as
    // {"status":"invalid_token","scope":"..."}) as a text for the message.
    static QString errorText(const QByteArray &challenge);
    // True when the challenge says the token itself was refused (expired or
    // revoked), so a fresh one is worth one more try.
    static bool tokenRefused(const QByteArray &challenge);
};
