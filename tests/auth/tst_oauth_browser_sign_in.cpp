/*
 * Each test starts an OAuthBrowserSignIn against the local OAuthServer, started once in
 * initTestCase, and waits until exactly one of finished or failed has fired. startSignIn installs
 * the URL opener before calling start, because the opener carries the flow onward: it records the
 * address and, unless the browser is idle, fetches it with a second network manager. The flags,
 * reset in init, choose how that browser misbehaves. The server's stats show how many code
 * exchanges and refusals it saw.
 */
#include "OAuthServer.h"
#include "auth/OAuthBrowserSignIn.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

// The browser sign-in with the browser played by an HTTP client: it opens
// the address the seam is handed, follows the provider's redirect to the
// loopback listener, and the sign-in exchanges the code.
class TestOAuthBrowserSignIn : public QObject
{
    Q_OBJECT
private:
    // Used by the sign-in itself, apart from m_browser, which plays the user's browser.
    QNetworkAccessManager m_network;
    QNetworkAccessManager m_browser;
    OAuthServer m_server;
    // Every address handed to the opener, in order.
    QList<QUrl> m_opened;
    // Body of the page the listener last sent back to the browser.
    QByteArray m_pageShown;
    // The browser brings an answer made for another sign-in instead.
    bool m_forgeAnswer = false;
    // The user never finishes in the browser.
    bool m_browserIdle = false;

    void startSignIn(OAuthBrowserSignIn &signIn, const OAuthProvider &provider)
    {
        signIn.setUrlOpener([this](const QUrl &url) {
            m_opened << url;
            if (m_browserIdle)
                return;
            QUrl target = url;
            // The forged answer goes straight to the listener named in redirect_uri, skipping the
            // provider, with a code and state this sign-in never issued.
            if (m_forgeAnswer) {
                target =
                    QUrl(QUrlQuery(url).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
                target.setQuery(QStringLiteral("code=stolen&state=other"));
            }
            QNetworkReply *reply = m_browser.get(QNetworkRequest(target));
            connect(reply, &QNetworkReply::finished, this, [this, reply] {
                m_pageShown = reply->readAll();
                reply->deleteLater();
            });
        });
        signIn.start(provider);
    }

    // The token path is a parameter so a test can point the exchange at an endpoint the server
    // does not have.
    OAuthProvider provider(const QString &clientId, const QString &tokenPath) const
    {
        return OAuthProvider::other(QUrl(m_server.authorizationUrl()), QUrl(m_server.url() + tokenPath),
                                    QUrl(), clientId, QStringLiteral("mail"));
    }

private slots:
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.errorString())); }
    void init()
    {
        m_opened.clear();
        m_pageShown.clear();
        m_forgeAnswer = false;
        m_browserIdle = false;
    }

    void signsIn()
    {
        OAuthBrowserSignIn signIn(&m_network);
        QSignalSpy finished(&signIn, &OAuthBrowserSignIn::finished);
        QSignalSpy failed(&signIn, &OAuthBrowserSignIn::failed);
        QSignalSpy urlReady(&signIn, &OAuthBrowserSignIn::authorizationUrlReady);
        OAuthProvider p = provider(m_server.clientId(), QStringLiteral("/token"));
        p.authorizationParameters = {{QStringLiteral("prompt"), QStringLiteral("consent")}};
        startSignIn(signIn, p);
        // Waiting on the sum makes a failure end the wait at once, and the check below then prints
        // its reason.
        QTRY_COMPARE(finished.size() + failed.size(), 1);
        QVERIFY2(failed.isEmpty(), failed.isEmpty() ? "" : qPrintable(failed.at(0).at(0).toString()));

        // The listener is on loopback and the address carries the challenge,
        // never the verifier; the provider checked the verifier at the
        // exchange.
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(urlReady.at(0).at(0).toUrl(), m_opened.at(0));
        const QUrlQuery q(m_opened.at(0));
        QCOMPARE(QUrl(q.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded)).host(),
                 QStringLiteral("127.0.0.1"));
        // Extra authorization parameters set on the provider must appear in the address next to
        // the S256 challenge method.
        QCOMPARE(q.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
        QCOMPARE(q.queryItemValue(QStringLiteral("prompt")), QStringLiteral("consent"));
        QVERIFY(!q.hasQueryItem(QStringLiteral("code_verifier")));
        // One exchange, with the right verifier, and no second one.
        QCOMPARE(m_server.stats().value(QLatin1String("exchanges")).toInt(), 1);
        QCOMPARE(m_server.stats().value(QLatin1String("code_refusals")).toInt(), 0);

        const auto tokens = finished.at(0).at(0).value<OAuthTokens>();
        // The local provider issues access tokens longer than 2000 characters.
        QVERIFY(tokens.accessToken.size() > 2000);
        QVERIFY(tokens.refreshTokenIssued);
        QVERIFY(tokens.expiresAt > QDateTime::currentDateTimeUtc().addSecs(3000));
        // The page arrives after finished has fired, so it is polled for.
        QTRY_VERIFY(m_pageShown.contains("close this page"));
    }

    // Each row gives the client id, the token path, whether the browser forges its answer, and
    // text the failure reason must contain.
    void refused_data()
    {
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<QString>("tokenPath");
        QTest::addColumn<bool>("forgeAnswer");
        QTest::addColumn<QString>("reason");
        QTest::newRow("provider refuses the client") << "someone-else"
                                                     << "/token" << false << "Unknown client.";
        QTest::newRow("no token endpoint there") << "vexilo-test"
                                                 << "/missing" << false << "(not_found)";
        QTest::newRow("answer of another sign-in") << "vexilo-test"
                                                   << "/token" << true << "does not belong to this sign-in";
    }
    void refused()
    {
        QFETCH(QString, clientId);
        QFETCH(QString, tokenPath);
        QFETCH(bool, forgeAnswer);
        QFETCH(QString, reason);
        m_forgeAnswer = forgeAnswer;
        OAuthBrowserSignIn signIn(&m_network);
        QSignalSpy finished(&signIn, &OAuthBrowserSignIn::finished);
        QSignalSpy failed(&signIn, &OAuthBrowserSignIn::failed);
        startSignIn(signIn, provider(clientId, tokenPath));
        // Allows 10 seconds instead of the default 5 for the refusal to come back.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size() + failed.size(), 1, 10000);
        QCOMPARE(finished.size(), 0);
        QVERIFY2(failed.at(0).at(0).toString().contains(reason), qPrintable(failed.at(0).at(0).toString()));
    }

    void givesUp()
    {
        m_browserIdle = true;
        OAuthBrowserSignIn signIn(&m_network);
        // With the browser idle, only this 300 ms deadline can end the attempt.
        signIn.setDeadline(std::chrono::milliseconds(300));
        QSignalSpy failed(&signIn, &OAuthBrowserSignIn::failed);
        startSignIn(signIn, provider(m_server.clientId(), QStringLiteral("/token")));
        QVERIFY(failed.wait(5000));
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("The sign-in was not completed in time."));
        // The listener is gone with the attempt.
        QCOMPARE(signIn.redirectUri(), QUrl());
    }
};

QTEST_GUILESS_MAIN(TestOAuthBrowserSignIn)
#include "tst_oauth_browser_sign_in.moc"
