/*
 * Runs OAuthTokenClient against a local OAuthServer that is started afresh for every test and
 * every data row. The tests cover the authorization-code exchange with PKCE, refresh-token
 * rotation, device-grant polling, cancellation, and requests the client refuses up front. Each
 * test attaches QSignalSpy objects to the client's finished, failed and, for device sign-in,
 * deviceCodeReady signals, then waits until the finished and failed counts add up to one. Server
 * and client share a protocol second of secondMs milliseconds, so device-grant intervals and
 * deadlines pass in a fraction of real time. Failure texts are checked for the expected reason and
 * for the absence of the code and the tokens.
 */
#include "OAuthServer.h"
#include "auth/OAuthPkce.h"
#include "auth/OAuthTokenClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using namespace std::chrono_literals;

namespace {

// One protocol second of the device grant, for provider and client alike.
constexpr int secondMs = 50;

} // namespace

class TestOAuthTokenClient : public QObject
{
    Q_OBJECT
private:
    // Reads the running server's authorization, token and device URLs and its client id each time
    // it is called, with scope "mail", so it is valid only between init and cleanup.
    OAuthProvider provider() const
    {
        return OAuthProvider::other(QUrl(m_server->authorizationUrl()), QUrl(m_server->tokenUrl()),
                                    QUrl(m_server->deviceUrl()), m_server->clientId(),
                                    QStringLiteral("mail"));
    }

    // What a browser does with the authorization URL: follows it to the
    // loopback redirect, whose query is returned.
    QUrlQuery authorize(const QByteArray &challenge, const QString &redirectUri)
    {
        // Builds the authorization request as a browser would send it, with the PKCE S256
        // challenge and the fixed state "s1" that codeExchange checks in the redirect.
        QUrl url(m_server->authorizationUrl());
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
        q.addQueryItem(QStringLiteral("client_id"), m_server->clientId());
        q.addQueryItem(QStringLiteral("redirect_uri"), redirectUri);
        q.addQueryItem(QStringLiteral("state"), QStringLiteral("s1"));
        q.addQueryItem(QStringLiteral("code_challenge"), QString::fromLatin1(challenge));
        q.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
        url.setQuery(q);
        QNetworkRequest request(url);
        // With manual redirects the reply finishes on the redirect response itself, so its
        // Location header still holds code and state instead of being followed to the redirect
        // URI.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        // The reply is owned here and deleted on return, whether or not it finished.
        std::unique_ptr<QNetworkReply> reply(m_network.get(request));
        QSignalSpy done(reply.get(), &QNetworkReply::finished);
        // On timeout an empty query comes back, and the caller's state comparison then fails.
        if (!done.wait(5000))
            return {};
        return QUrlQuery(reply->header(QNetworkRequest::LocationHeader).toUrl());
    }

    // Shared by authorize() and every client a test creates, and it outlives each server.
    QNetworkAccessManager m_network;
    // Replaced in init and destroyed in cleanup, so codes, minted tokens, revocations and poll
    // statistics never carry over from one row to the next.
    std::unique_ptr<OAuthServer> m_server;

private slots:
    void init()
    {
        m_server = std::make_unique<OAuthServer>();
        // Shortens the server's second before it starts; the device tests give the client the same
        // length with setSecondLength.
        m_server->setSecondLength(secondMs);
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    }
    void cleanup() { m_server.reset(); }

    // An empty error means the exchange must succeed; otherwise it is a substring expected in the
    // failure text.
    void codeExchange_data()
    {
        QTest::addColumn<bool>("rightVerifier");
        QTest::addColumn<bool>("codeUsedBefore");
        QTest::addColumn<QString>("error");
        QTest::newRow("verifier matches") << true << false << "";
        QTest::newRow("another verifier") << false << false << "code_verifier does not match";
        QTest::newRow("code used twice") << true << true << "unknown or was used already";
    }
    void codeExchange()
    {
        QFETCH(bool, rightVerifier);
        QFETCH(bool, codeUsedBefore);
        QFETCH(QString, error);
        const QByteArray verifier = OAuthPkce::makeVerifier();
        const QString redirect = QStringLiteral("http://127.0.0.1:1/");
        const QUrlQuery answer = authorize(OAuthPkce::challenge(verifier), redirect);
        QCOMPARE(answer.queryItemValue(QStringLiteral("state")), QStringLiteral("s1"));
        const QString code = answer.queryItemValue(QStringLiteral("code"));
        QVERIFY(!code.isEmpty());

        OAuthTokenClient client(&m_network);
        QSignalSpy finished(&client, &OAuthTokenClient::finished);
        QSignalSpy failed(&client, &OAuthTokenClient::failed);
        // In the replay row the first exchange uses up the code and must succeed, and clearing the
        // spy leaves only the second exchange's outcome to count.
        if (codeUsedBefore) {
            client.exchangeCode(provider(), code, redirect, verifier);
            QTRY_COMPARE(finished.size(), 1);
            finished.clear();
        }
        // Taken just before the exchange, so the check below can require expiresAt to fall between
        // one hour and one hour plus a minute from here.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        client.exchangeCode(provider(), code, redirect, rightVerifier ? verifier : OAuthPkce::makeVerifier());
        QTRY_COMPARE(finished.size() + failed.size(), 1);
        if (!error.isEmpty()) {
            QVERIFY2(failed.at(0).at(0).toString().contains(error),
                     qPrintable(failed.at(0).at(0).toString()));
            // The failure text must not repeat the authorization code.
            QVERIFY(!failed.at(0).at(0).toString().contains(code));
            return;
        }
        const auto tokens = finished.at(0).at(0).value<OAuthTokens>();
        // Requires an access token of more than 2000 characters, so a token cut short fails here.
        QVERIFY(tokens.accessToken.size() > 2000);
        QVERIFY(tokens.refreshTokenIssued);
        QVERIFY(!tokens.refreshToken.isEmpty());
        QVERIFY(tokens.expiresAt >= before.addSecs(3600) && tokens.expiresAt <= before.addSecs(3660));
        QVERIFY(!client.isRunning());
    }

    // An empty refusal means the refresh must rotate both tokens; otherwise it is the exact
    // failure text.
    void refresh_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::newRow("rotates") << "";
        QTest::newRow("revoked by the provider") << "The refresh token was revoked.";
        QTest::newRow("unknown") << "The refresh token is unknown.";
    }
    void refresh()
    {
        QFETCH(QString, refusal);
        // Has the server issue a token pair directly, without any sign-in flow.
        const OAuthServer::Tokens minted = m_server->mint();
        QVERIFY(!minted.refreshToken.isEmpty());
        QString used = minted.refreshToken;
        // The row is chosen by its tag: one row revokes every refresh token on the server first,
        // the other sends a token the server never issued.
        if (QByteArray(QTest::currentDataTag()) == "revoked by the provider")
            QVERIFY(m_server->revokeRefreshTokens());
        else if (QByteArray(QTest::currentDataTag()) == "unknown")
            used = QStringLiteral("rt.never-issued");

        OAuthTokenClient client(&m_network);
        QSignalSpy finished(&client, &OAuthTokenClient::finished);
        QSignalSpy failed(&client, &OAuthTokenClient::failed);
        client.refresh(provider(), used);
        QTRY_COMPARE(finished.size() + failed.size(), 1);
        if (!refusal.isEmpty()) {
            QCOMPARE(failed.at(0).at(0).toString(), refusal);
            return;
        }
        const auto tokens = finished.at(0).at(0).value<OAuthTokens>();
        QVERIFY(tokens.refreshTokenIssued);
        // Rotation means both the refresh token and the access token differ from the minted pair.
        QVERIFY(tokens.refreshToken != minted.refreshToken);
        QVERIFY(tokens.accessToken != minted.accessToken);
        QVERIFY(tokens.expiresAt.isValid());

        // The rotated-out token is spent; the new one works.
        client.refresh(provider(), minted.refreshToken);
        // The same client then sends two more requests one after the other: the rotated-out token
        // must be refused as revoked, and the new one must succeed, which brings finished to two.
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("The refresh token was revoked."));
        client.refresh(provider(), tokens.refreshToken);
        QTRY_COMPARE(finished.size(), 2);
    }

    // pendingPolls is how many authorization_pending answers the server gives before the outcome.
    // slowDown makes the first poll answer slow_down, and deadlineMs bounds the client's whole
    // sign-in.
    void deviceSignIn_data()
    {
        QTest::addColumn<OAuthServer::DeviceOutcome>("outcome");
        QTest::addColumn<int>("pendingPolls");
        QTest::addColumn<bool>("slowDown");
        QTest::addColumn<int>("deadlineMs");
        QTest::addColumn<QString>("error");
        using O = OAuthServer::DeviceOutcome;
        QTest::newRow("approved after pending") << O::Approve << 2 << false << 600000 << "";
        // Polled again at the old pace, the provider would answer slow_down
        // a second time and count it.
        QTest::newRow("slowed down") << O::Approve << 1 << true << 600000 << "";
        QTest::newRow("refused") << O::Deny << 1 << false << 600000 << "The user declined the sign-in.";
        QTest::newRow("expired") << O::Expire << 0 << false << 600000 << "The device code has expired.";
        // With 1000 pending answers approval never comes, and the deadline of 8 * 50 = 400 ms ends
        // the sign-in first.
        QTest::newRow("deadline") << O::Approve << 1000 << false << 8 * secondMs
                                  << "The sign-in was not completed in time.";
    }
    void deviceSignIn()
    {
        QFETCH(OAuthServer::DeviceOutcome, outcome);
        QFETCH(int, pendingPolls);
        QFETCH(bool, slowDown);
        QFETCH(int, deadlineMs);
        QFETCH(QString, error);
        QVERIFY(m_server->setDeviceOutcome(outcome, pendingPolls));
        if (slowDown)
            QVERIFY(m_server->slowDownFirstPoll());

        OAuthTokenClient client(&m_network);
        client.setSecondLength(std::chrono::milliseconds(secondMs));
        client.setDeviceDeadline(std::chrono::milliseconds(deadlineMs));
        QSignalSpy ready(&client, &OAuthTokenClient::deviceCodeReady);
        QSignalSpy finished(&client, &OAuthTokenClient::finished);
        QSignalSpy failed(&client, &OAuthTokenClient::failed);
        client.startDeviceSignIn(provider());
        QTRY_COMPARE(ready.size(), 1);
        // Expects the exact user code the test server hands out, and the verification address at
        // /activate on the server.
        QCOMPARE(ready.at(0).at(0).toString(), QStringLiteral("WDJB-MJHT"));
        QCOMPARE(ready.at(0).at(1).toUrl(), QUrl(m_server->url() + QStringLiteral("/activate")));
        // The wait is longer than the default because the sign-in takes several polling intervals.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size() + failed.size(), 1, 10000);
        const QJsonObject stats = m_server->stats();
        // Exactly one slow_down when it was requested: the client must widen its interval after
        // the first one, or the server counts a second. Zero otherwise.
        QCOMPARE(stats.value(QLatin1String("slow_down")).toInt(), slowDown ? 1 : 0);
        if (!error.isEmpty()) {
            QCOMPARE(failed.at(0).at(0).toString(), error);
            return;
        }
        // The server counted exactly pendingPolls pending answers, so the client neither skipped
        // polls nor kept polling after approval.
        QCOMPARE(stats.value(QLatin1String("pending")).toInt(), pendingPolls);
        QVERIFY(finished.at(0).at(0).value<OAuthTokens>().accessToken.size() > 2000);
        QVERIFY(!client.isRunning());
    }

    // Approval after 1000 pending answers keeps polling going until the client is cancelled.
    // Cancelling only after at least two polls makes sure the poll timer was actually running.
    void cancelStopsPolling()
    {
        QVERIFY(m_server->setDeviceOutcome(OAuthServer::DeviceOutcome::Approve, 1000));
        OAuthTokenClient client(&m_network);
        client.setSecondLength(std::chrono::milliseconds(secondMs));
        QSignalSpy ready(&client, &OAuthTokenClient::deviceCodeReady);
        QSignalSpy failed(&client, &OAuthTokenClient::failed);
        QSignalSpy finished(&client, &OAuthTokenClient::finished);
        client.startDeviceSignIn(provider());
        QVERIFY(ready.wait(5000));
        QTRY_VERIFY(m_server->stats().value(QLatin1String("pending")).toInt() >= 2);
        client.cancel();
        QVERIFY(!client.isRunning());
        const int polled = m_server->stats().value(QLatin1String("pending")).toInt();
        // Ten intervals later: no poll went out and nothing was reported.
        QVERIFY(!failed.wait(10 * secondMs));
        // One more counted poll is allowed because a request may already have been under way when
        // cancel() was called.
        QVERIFY(m_server->stats().value(QLatin1String("pending")).toInt() <= polled + 1);
        QVERIFY(finished.isEmpty());
    }

    // The Google preset does not allow the device grant, so startDeviceSignIn must fail within a
    // second with text that points the user to the browser.
    void deviceGrantRefusedByPreset()
    {
        OAuthProvider google = OAuthProvider::preset(OAuthProvider::Kind::Google);
        OAuthTokenClient client(&m_network);
        QSignalSpy failed(&client, &OAuthTokenClient::failed);
        client.startDeviceSignIn(google);
        QVERIFY(failed.wait(1000));
        QVERIFY(failed.at(0).at(0).toString().contains(QLatin1String("open the address in a browser")));
    }

    void noTokenOverPlainHttpElsewhere()
    {
        OAuthProvider p = provider();
        // An http token URL on a host other than loopback must be refused before the token is
        // sent, with a message naming the address.
        p.tokenUrl = QUrl(QStringLiteral("http://mail.example.com/token"));
        OAuthTokenClient client(&m_network);
        QSignalSpy failed(&client, &OAuthTokenClient::failed);
        client.refresh(p, m_server->mint().refreshToken);
        QVERIFY(failed.wait(1000));
        QCOMPARE(
            failed.at(0).at(0).toString(),
            QStringLiteral("The sign-in address http://mail.example.com/token is not an https:// address."));
    }

    // A provider that repeats the refused token, or a server that is gone:
    // the message names neither token.
    void tokensInNoErrorText_data()
    {
        QTest::addColumn<bool>("leaky");
        QTest::addColumn<QString>("reason");
        QTest::newRow("provider repeats the token") << true << "was revoked";
        // The unreachable row expects the server's host in the text, but never a token.
        QTest::newRow("provider unreachable") << false << "Could not reach the sign-in server 127.0.0.1";
    }
    void tokensInNoErrorText()
    {
        QFETCH(bool, leaky);
        QFETCH(QString, reason);
        const OAuthServer::Tokens minted = m_server->mint();
        // Built while the server is still running, because the unreachable row stops it next.
        OAuthProvider p = provider();
        if (leaky) {
            // Makes the server repeat the refused token in its error answers; the revocation then
            // makes the refresh fail.
            QVERIFY(m_server->makeErrorsLeaky());
            QVERIFY(m_server->revokeRefreshTokens());
        } else {
            m_server->stop();
        }
        OAuthTokenClient client(&m_network);
        QSignalSpy failed(&client, &OAuthTokenClient::failed);
        client.refresh(p, minted.refreshToken);
        QVERIFY(failed.wait(5000));
        const QString text = failed.at(0).at(0).toString();
        QVERIFY2(text.contains(reason), qPrintable(text));
        QVERIFY(!text.contains(minted.refreshToken));
        QVERIFY(!text.contains(minted.accessToken));
    }
};

// Runs with a core application only; the event loop the spies and the network replies need comes
// from QTest's waits.
QTEST_GUILESS_MAIN(TestOAuthTokenClient)
#include "tst_oauth_token_client.moc"
