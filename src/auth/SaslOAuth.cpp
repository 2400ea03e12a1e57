/*
 * Builds the base64 SASL client answers for XOAUTH2 and OAUTHBEARER and reads a server's error
 * challenge. preferred picks the mechanism from the server's offered list, and the two answer
 * builders frame the user and the token with 0x01 separators. errorText and tokenRefused both read
 * the challenge through challengeObject, so a challenge that is not base64 or not a JSON object
 * counts as having no status.
 */
#include "SaslOAuth.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// RFC 5801's saslname: "," and "=" are written as =2C and =3D.
QByteArray saslName(const QString &user)
{
    // Works on UTF-8 bytes, so multi-byte characters pass through as they are and only the ASCII
    // bytes ',' and '=' are escaped: "a=b,c" gives "a=3Db=2Cc".
    QByteArray out;
    for (char c : user.toUtf8()) {
        if (c == ',')
            out += "=2C";
        else if (c == '=')
            out += "=3D";
        else
            out += c;
    }
    return out;
}

QJsonObject challengeObject(const QByteArray &challenge)
{
    // AbortOnBase64DecodingErrors gives no value at all for bad base64 rather than partly decoded
    // bytes; trimmed drops a trailing line end.
    const auto decoded =
        QByteArray::fromBase64Encoding(challenge.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    // Invalid JSON or a JSON array both give an empty object.
    return QJsonDocument::fromJson(*decoded).object();
}

QString printable(const QString &text)
{
    QString out;
    for (QChar c : text)
        out += c.isPrint() ? c : QLatin1Char(' ');
    // Control characters become spaces, whitespace runs collapse and the text stops at 200
    // characters, so a server's text stays one short line.
    return out.simplified().left(200);
}

} // namespace

QByteArray SaslOAuth::mechanismName(Mechanism mechanism)
{
    return mechanism == Mechanism::OAuthBearer ? QByteArrayLiteral("OAUTHBEARER")
                                               : QByteArrayLiteral("XOAUTH2");
}

std::optional<SaslOAuth::Mechanism> SaslOAuth::preferred(const QStringList &offered)
{
    // The list's order is the preference; names compare without regard to case.
    for (Mechanism m : {Mechanism::OAuthBearer, Mechanism::XOAuth2})
        if (offered.contains(QString::fromLatin1(mechanismName(m)), Qt::CaseInsensitive))
            return m;
    return std::nullopt;
}

QByteArray SaslOAuth::xoauth2(const QString &user, const QString &accessToken)
{
    const QByteArray message =
        "user=" + user.toUtf8() + "\x01" + "auth=Bearer " + accessToken.toUtf8() + "\x01\x01";
    return message.toBase64();
}

QByteArray SaslOAuth::oauthBearer(const QString &user, const QString &accessToken, const QString &host,
                                  quint16 port)
{
    // "n," is the GS2 header without channel binding and "a=" names the user, followed by the
    // empty third field.
    QByteArray message = "n,a=" + saslName(user) + ",\x01";
    if (!host.isEmpty())
        message += "host=" + host.toUtf8() + "\x01";
    // An empty host or a zero port means unknown, and that key is left out.
    if (port != 0)
        message += "port=" + QByteArray::number(port) + "\x01";
    message += "auth=Bearer " + accessToken.toUtf8() + "\x01\x01";
    return message.toBase64();
}

QByteArray SaslOAuth::errorAcknowledgement(Mechanism mechanism)
{
    return mechanism == Mechanism::OAuthBearer ? QByteArray("\x01").toBase64() : QByteArray();
}

QString SaslOAuth::errorText(const QByteArray &challenge)
{
    const QJsonObject o = challengeObject(challenge);
    const QJsonValue statusValue = o.value(QLatin1String("status"));
    // A numeric status such as 401 arrives as a JSON number and is turned into text, so "401" and
    // 401 read alike.
    const QString status =
        printable(statusValue.isDouble() ? QString::number(statusValue.toInt()) : statusValue.toString());
    if (status.isEmpty())
        return QStringLiteral("The server refused the token.");
    const QString scope = printable(o.value(QLatin1String("scope")).toString());
    // For status "invalid_token" and scope "mail": "The server refused the token (invalid_token);
    // it asks for the scope mail."
    QString text = QStringLiteral("The server refused the token (%1)").arg(status);
    if (!scope.isEmpty())
        text += QStringLiteral("; it asks for the scope %1").arg(scope);
    return text + QLatin1Char('.');
}

bool SaslOAuth::tokenRefused(const QByteArray &challenge)
{
    const QJsonValue status = challengeObject(challenge).value(QLatin1String("status"));
    const QString s = status.isDouble() ? QString::number(status.toInt()) : status.toString();
    // Only these three statuses count as a refused token; any other status, or none, does not.
    return s == QLatin1String("invalid_token") || s == QLatin1String("401") || s == QLatin1String("400");
}
