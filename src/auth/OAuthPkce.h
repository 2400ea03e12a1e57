#pragma once

#include <QByteArray>

// Proof Key for Code Exchange with the S256 method: a random verifier kept by
// the client and the challenge sent with the authorization request.
class OAuthPkce
{
public:
    // 43 characters of base64url from 32 random bytes.
    static QByteArray makeVerifier();
    // base64url(SHA-256(verifier)), without padding.
    static QByteArray challenge(const QByteArray &verifier);
    static QByteArray method() { return QByteArrayLiteral("S256"); }
};
