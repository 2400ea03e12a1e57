#pragma once

#include <QDateTime>
#include <QString>

// What a token endpoint gave: the access token (kept in memory only), when it
// ends, and the refresh token to store.
struct OAuthTokens
{
    QString accessToken;
    // The refresh token to keep: the one the provider sent, or, when a
    // refresh came back without one, the one that was used.
    QString refreshToken;
    // True when the provider sent a new refresh token (a rotation, or the
    // first one of a sign-in): the caller stores it in place of the old one.
    bool refreshTokenIssued = false;
    // Invalid when the provider did not say.
    QDateTime expiresAt;
    QString scope;
};
