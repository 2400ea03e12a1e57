/*
 * Checks the OAuth value helpers without any network. These are the PKCE verifier and challenge,
 * the provider presets, and the validation of user-entered "other" providers through unusableText.
 * The SASL XOAUTH2 and OAUTHBEARER answers are compared after base64 decoding, alongside the
 * choice of mechanism from a server's list and the turning of a server's error challenge into user
 * text and a refused-token flag. Most checks are data-driven, one table row per case.
 */
#include "auth/OAuthPkce.h"
#include "auth/OAuthProvider.h"
#include "auth/SaslOAuth.h"

#include <QTest>

class TestOAuthValues : public QObject
{
    Q_OBJECT
private slots:
    void pkce()
    {
        // The worked example of RFC 7636, appendix B.
        QCOMPARE(OAuthPkce::challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
                 QByteArray("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
        // Fresh verifiers must be 43 characters long, use only letters, digits, '-' and '_', and
        // differ between two calls.
        const QByteArray a = OAuthPkce::makeVerifier();
        const QByteArray b = OAuthPkce::makeVerifier();
        QCOMPARE(a.size(), 43);
        QVERIFY(a != b);
        for (char c : a)
            QVERIFY2(std::isalnum(uchar(c)) || c == '-' || c == '_', a.constData());
    }

    // The names are spelled in mixed case to show the lookup ignores case, while name() must give
    // them back in lower case. extraParameters is the preset's extra authorization parameters
    // joined as k=v with '&' in their stored order.
    void presets_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("scopePart");
        QTest::addColumn<QString>("imapServer");
        QTest::addColumn<bool>("deviceGrant");
        QTest::addColumn<QString>("extraParameters");
        QTest::newRow("microsoft") << "Microsoft"
                                   << "offline_access"
                                   << "outlook.office365.com:993" << true << "";
        QTest::newRow("google") << "GOOGLE"
                                << "https://mail.google.com/"
                                << "imap.gmail.com:993" << false << "access_type=offline&prompt=consent";
    }
    void presets()
    {
        QFETCH(QString, name);
        QFETCH(QString, scopePart);
        QFETCH(QString, imapServer);
        QFETCH(bool, deviceGrant);
        QFETCH(QString, extraParameters);
        const auto kind = OAuthProvider::kindFromName(name);
        // kindFromName gives an empty result for unknown names, so it is checked before it is
        // dereferenced.
        QVERIFY(kind);
        const OAuthProvider p = OAuthProvider::preset(*kind);
        QCOMPARE(OAuthProvider::name(p.kind), name.toLower());
        QVERIFY(p.scope.split(QLatin1Char(' ')).contains(scopePart));
        QCOMPARE(p.imapServer, imapServer);
        QCOMPARE(p.deviceGrantAllowed, deviceGrant);
        QStringList params;
        for (const auto &[k, v] : p.authorizationParameters)
            params << k + QLatin1Char('=') + v;
        QCOMPARE(params.join(QLatin1Char('&')), extraParameters);
        // Every preset URL, the device URL included, must use https.
        for (const QUrl &url : {p.authorizationUrl, p.tokenUrl, p.deviceAuthorizationUrl})
            QCOMPARE(url.scheme(), QStringLiteral("https"));
        // The client ids come from the build; a test build has none and says so.
        if (!p.hasClientId())
            QVERIFY(p.unusableText().contains(QLatin1String("no client id")));
    }

    void unknownProviderName()
    {
        // Both unknown and empty names give no kind, while "Other" in any case maps to
        // Kind::Other.
        QVERIFY(!OAuthProvider::kindFromName(QStringLiteral("yahoo")));
        QVERIFY(!OAuthProvider::kindFromName(QString()));
        QCOMPARE(OAuthProvider::kindFromName(QStringLiteral("Other")), OAuthProvider::Kind::Other);
    }

    void otherNeedsWhatTheUserTypes_data()
    {
        QTest::addColumn<QString>("authUrl");
        QTest::addColumn<QString>("tokenUrl");
        QTest::addColumn<QString>("deviceUrl");
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<QString>("complaint");
        QTest::newRow("complete") << "https://a/auth"
                                  << "https://a/token"
                                  << ""
                                  << "id"
                                  << "";
        QTest::newRow("device only") << ""
                                     << "https://a/token"
                                     << "https://a/device"
                                     << "id"
                                     << "";
        QTest::newRow("no client id") << "https://a/auth"
                                      << "https://a/token"
                                      << ""
                                      << ""
                                      << "client id";
        QTest::newRow("no token url") << "https://a/auth"
                                      << ""
                                      << ""
                                      << "id"
                                      << "token URL";
        QTest::newRow("plain http elsewhere") << "https://a/auth"
                                              << "http://a/token"
                                              << ""
                                              << "id"
                                              << "must begin with https://";
        QTest::newRow("plain http to loopback") << "http://127.0.0.1:8080/auth"
                                                << "http://localhost:8080/token"
                                                << ""
                                                << "id"
                                                << "";
        // Neither an authorization nor a device URL leaves no way to sign in, and the complaint
        // names the authorization URL.
        QTest::newRow("no way to sign in") << ""
                                           << "https://a/token"
                                           << ""
                                           << "id"
                                           << "authorization URL";
    }
    void otherNeedsWhatTheUserTypes()
    {
        QFETCH(QString, authUrl);
        QFETCH(QString, tokenUrl);
        QFETCH(QString, deviceUrl);
        QFETCH(QString, clientId);
        QFETCH(QString, complaint);
        const OAuthProvider p = OAuthProvider::other(QUrl(authUrl), QUrl(tokenUrl), QUrl(deviceUrl), clientId,
                                                     QStringLiteral("mail"));
        if (complaint.isEmpty())
            QCOMPARE(p.unusableText(), QString());
        else
            QVERIFY2(p.unusableText().contains(complaint), qPrintable(p.unusableText()));
    }

    // Each row pairs an encoded answer with its expected decoded bytes, fields separated by \x01
    // and closed by two \x01.
    void saslAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("decoded");
        QTest::newRow("xoauth2") << SaslOAuth::xoauth2(QStringLiteral("bob@example.com"),
                                                       QStringLiteral("tok"))
                                 << QByteArray("user=bob@example.com\x01"
                                               "auth=Bearer tok\x01\x01");
        QTest::newRow("oauthbearer") << SaslOAuth::oauthBearer(QStringLiteral("bob@example.com"),
                                                               QStringLiteral("tok"))
                                     << QByteArray("n,a=bob@example.com,\x01"
                                                   "auth=Bearer tok\x01\x01");
        QTest::newRow("oauthbearer host and port")
            << SaslOAuth::oauthBearer(QStringLiteral("bob"), QStringLiteral("tok"),
                                      QStringLiteral("imap.example.com"), 993)
            << QByteArray("n,a=bob,\x01host=imap.example.com\x01port=993\x01"
                          "auth=Bearer tok\x01\x01");
        // A comma or an equals sign in the name would end the GS2 header early.
        QTest::newRow("oauthbearer escaped name")
            << SaslOAuth::oauthBearer(QStringLiteral("a,b=c"), QStringLiteral("tok"))
            << QByteArray("n,a=a=2Cb=3Dc,\x01"
                          "auth=Bearer tok\x01\x01");
        // 2048 characters, so a long token must come out as a single unbroken base64 line.
        const QString longToken(2048, QLatin1Char('x'));
        QTest::newRow("xoauth2 2 KB token") << SaslOAuth::xoauth2(QStringLiteral("bob"), longToken)
                                            << "user=bob\x01"
                                               "auth=Bearer " +
                                                   longToken.toLatin1() + "\x01\x01";
        // After an error challenge, OAUTHBEARER answers with a single \x01 and XOAUTH2 with an
        // empty answer.
        QTest::newRow("oauthbearer error acknowledgement")
            << SaslOAuth::errorAcknowledgement(SaslOAuth::Mechanism::OAuthBearer) << QByteArray("\x01");
        QTest::newRow("xoauth2 error acknowledgement")
            << SaslOAuth::errorAcknowledgement(SaslOAuth::Mechanism::XOAuth2) << QByteArray();
    }
    void saslAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, decoded);
        // The base64 answer must contain no line break, even for the long token.
        QVERIFY(!answer.contains('\n'));
        QCOMPARE(QByteArray::fromBase64(answer), decoded);
    }

    void preferredMechanism()
    {
        using M = SaslOAuth::Mechanism;
        // With both offered, OAUTHBEARER wins over XOAUTH2; names match regardless of case, and a
        // list without an OAuth mechanism gives no choice.
        QCOMPARE(SaslOAuth::preferred(
                     {QStringLiteral("PLAIN"), QStringLiteral("XOAUTH2"), QStringLiteral("OAUTHBEARER")}),
                 M::OAuthBearer);
        QCOMPARE(SaslOAuth::preferred({QStringLiteral("xoauth2")}), M::XOAuth2);
        QVERIFY(!SaslOAuth::preferred({QStringLiteral("PLAIN"), QStringLiteral("LOGIN")}));
    }

    // The challenge is base64 of a JSON object. The text quotes its status, and its scope when
    // there is one, and tokenRefused is true only for invalid_token and 401.
    void errorChallenge_data()
    {
        QTest::addColumn<QByteArray>("challenge");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("tokenRefused");
        QTest::newRow("invalid token with scope")
            << QByteArray(R"({"status":"invalid_token","schemes":"bearer","scope":"mail"})").toBase64()
            << "The server refused the token (invalid_token); it asks for the scope mail." << true;
        QTest::newRow("numeric status") << QByteArray(R"({"status":"401","schemes":"Bearer"})").toBase64()
                                        << "The server refused the token (401)." << true;
        QTest::newRow("insufficient scope") << QByteArray(R"({"status":"insufficient_scope"})").toBase64()
                                            << "The server refused the token (insufficient_scope)." << false;
        // The CR LF in the status turns into a single space, so the server's status cannot start a
        // new line in the user's text.
        QTest::newRow("control characters") << QByteArray("{\"status\":\"bad\\r\\nA1 OK faked\"}").toBase64()
                                            << "The server refused the token (bad A1 OK faked)." << false;
        // Input that is not base64, not JSON or empty falls back to the plain sentence and does
        // not count as a refused token.
        QTest::newRow("not base64") << QByteArray("%%%") << "The server refused the token." << false;
        QTest::newRow("not json") << QByteArray("no json").toBase64() << "The server refused the token."
                                  << false;
        QTest::newRow("empty") << QByteArray() << "The server refused the token." << false;
    }
    void errorChallenge()
    {
        QFETCH(QByteArray, challenge);
        QFETCH(QString, text);
        QFETCH(bool, tokenRefused);
        QCOMPARE(SaslOAuth::errorText(challenge), text);
        QCOMPARE(SaslOAuth::tokenRefused(challenge), tokenRefused);
    }
};

QTEST_GUILESS_MAIN(TestOAuthValues)
#include "tst_oauth_values.moc"
