/*
 * Makes a PKCE verifier from the system random source and derives its S256 challenge, both as
 * base64url without padding.
 */
#include "OAuthPkce.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <array>

namespace {

constexpr auto base64url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

} // namespace

QByteArray OAuthPkce::makeVerifier()
{
    std::array<quint32, 8> random;
    QRandomGenerator::system()->fillRange(random.data(), random.size());
    // 8 × 4 = 32 bytes, which unpadded base64url encodes as 43 characters.
    return QByteArray(reinterpret_cast<const char *>(random.data()), sizeof random).toBase64(base64url);
}

QByteArray OAuthPkce::challenge(const QByteArray &verifier)
{
    return QCryptographicHash::hash(verifier, QCryptographicHash::Sha256).toBase64(base64url);
}
