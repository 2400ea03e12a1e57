/*
 * Builds provider records and judges whether one can be used. preset() fills endpoints, scope and
 * mail servers for a known kind, with client ids from build-time macros; other() starts from the
 * Other preset and sets what the user typed. name() and kindFromName() map kinds to lowercase
 * words and back. unusableText() checks a record in a fixed order and returns the first problem it
 * finds, with isSafeEndpoint() deciding the address rule.
 */
#include "OAuthProvider.h"

OAuthProvider OAuthProvider::preset(Kind kind)
{
    OAuthProvider p;
    p.kind = kind;
    switch (kind) {
    case Kind::Microsoft:
        // "common" serves personal accounts (Outlook.com, Hotmail) and work
        // or school accounts (Microsoft 365) alike.
        p.displayName = QStringLiteral("Microsoft");
        p.authorizationUrl =
            QUrl(QStringLiteral("https://login.microsoftonline.com/common/oauth2/v2.0/authorize"));
        p.tokenUrl = QUrl(QStringLiteral("https://login.microsoftonline.com/common/oauth2/v2.0/token"));
        p.deviceAuthorizationUrl =
            QUrl(QStringLiteral("https://login.microsoftonline.com/common/oauth2/v2.0/devicecode"));
        // The id comes from a build-time macro and may be empty; unusableText() then tells the
        // user to switch to Other.
        p.clientId = QStringLiteral(VEXILO_MICROSOFT_CLIENT_ID);
        p.scope = QStringLiteral("https://outlook.office.com/IMAP.AccessAsUser.All "
                                 "https://outlook.office.com/POP.AccessAsUser.All offline_access");
        p.imapServer = QStringLiteral("outlook.office365.com:993");
        p.pop3Server = QStringLiteral("outlook.office365.com:995");
        break;
    case Kind::Google:
        p.displayName = QStringLiteral("Google");
        p.authorizationUrl = QUrl(QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth"));
        p.tokenUrl = QUrl(QStringLiteral("https://oauth2.googleapis.com/token"));
        p.deviceAuthorizationUrl = QUrl(QStringLiteral("https://oauth2.googleapis.com/device/code"));
        p.clientId = QStringLiteral(VEXILO_GOOGLE_CLIENT_ID);
        // Only this preset sets a client secret; the token client adds it to each request when it
        // is non-empty.
        p.clientSecret = QStringLiteral(VEXILO_GOOGLE_CLIENT_SECRET);
        p.scope = QStringLiteral("https://mail.google.com/");
        // The browser sign-in adds these to the authorization request through its parameter hook.
        p.authorizationParameters = {{QStringLiteral("access_type"), QStringLiteral("offline")},
                                     {QStringLiteral("prompt"), QStringLiteral("consent")}};
        // The token client's device sign-in checks this flag and fails early for this preset.
        p.deviceGrantAllowed = false;
        p.imapServer = QStringLiteral("imap.gmail.com:993");
        p.pop3Server = QStringLiteral("pop.gmail.com:995");
        break;
    case Kind::Other:
        // No endpoints and no id: Other is usable only after other() or the user fills these in.
        p.displayName = QStringLiteral("Other");
        break;
    }
    return p;
}

OAuthProvider OAuthProvider::other(const QUrl &authorizationUrl, const QUrl &tokenUrl,
                                   const QUrl &deviceAuthorizationUrl, const QString &clientId,
                                   const QString &scope)
{
    // Starting from the Other preset keeps its defaults: device grant allowed, no client secret,
    // no extra parameters and no server names.
    OAuthProvider p = preset(Kind::Other);
    p.authorizationUrl = authorizationUrl;
    p.tokenUrl = tokenUrl;
    p.deviceAuthorizationUrl = deviceAuthorizationUrl;
    p.clientId = clientId;
    p.scope = scope;
    return p;
}

std::optional<OAuthProvider::Kind> OAuthProvider::kindFromName(const QString &name)
{
    // Compared case-insensitively with name(), so "Google" or "GOOGLE" gives Kind::Google; any
    // other word, including an empty one, gives nullopt.
    for (Kind k : {Kind::Microsoft, Kind::Google, Kind::Other})
        if (name.compare(OAuthProvider::name(k), Qt::CaseInsensitive) == 0)
            return k;
    return std::nullopt;
}

QString OAuthProvider::name(Kind kind)
{
    switch (kind) {
    case Kind::Microsoft:
        return QStringLiteral("microsoft");
    case Kind::Google:
        return QStringLiteral("google");
    case Kind::Other:
        break;
    }
    // Placed outside the switch, so a value outside the enum also gets "other".
    return QStringLiteral("other");
}

bool OAuthProvider::isSafeEndpoint(const QUrl &url)
{
    // Relative URLs and URLs without a host fail before the scheme is looked at.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    const QString host = url.host().toLower();
    return scheme == QLatin1String("http") &&
           (host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") ||
            host == QLatin1String("localhost"));
}

QString OAuthProvider::unusableText() const
{
    // The order decides which message the user sees: a preset without a built-in id is sent to
    // Other before any field is checked.
    if (kind != Kind::Other && !hasClientId())
        return QStringLiteral("This build of Vexilo has no client id for %1: choose Other and enter "
                              "the endpoints and a client id of your own.")
            .arg(displayName);
    if (!hasClientId())
        return QStringLiteral("Enter the client id.");
    // A URL counts as entered only when valid and with a scheme, so "example.org/token" typed
    // without a scheme parses as a relative path and is asked for again.
    if (!tokenUrl.isValid() || tokenUrl.scheme().isEmpty())
        return QStringLiteral("Enter the token URL.");
    // One of the two routes is enough; a device-only provider passes with an empty authorization
    // URL, which the browser sign-in then refuses itself.
    if ((!authorizationUrl.isValid() || authorizationUrl.scheme().isEmpty()) &&
        (!deviceAuthorizationUrl.isValid() || deviceAuthorizationUrl.scheme().isEmpty()))
        return QStringLiteral("Enter the authorization URL or the device authorization URL.");
    // Empty URLs are skipped here, since the checks above already decided which may be empty.
    for (const QUrl &url : {authorizationUrl, tokenUrl, deviceAuthorizationUrl})
        if (!url.isEmpty() && !isSafeEndpoint(url))
            return QStringLiteral("The address %1 must begin with https://.").arg(url.toDisplayString());
    return {};
}
