/*
 * Each login row mints fresh tokens from the local provider, optionally revokes them at its
 * revocation address or expires them, and then talks to the local Dovecot over a plain socket.
 * Dovecot is pointed at the provider's introspection address before it starts, so it checks every
 * token against the provider; it starts with one message. SaslOAuth builds the answer, and the
 * test follows the exchange either to success or through the error challenge, its acknowledgement
 * and the final refusal.
 */
#include "DovecotServer.h"
#include "OAuthServer.h"
#include "auth/SaslOAuth.h"

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

namespace {

// A line from the server, or an empty one after five seconds of silence.
QByteArray readLine(QTcpSocket &socket)
{
    // One five-second deadline covers all the waits; qMax keeps each wait at least 1 ms once
    // little or no time is left.
    const QDeadlineTimer deadline(5000);
    while (!socket.canReadLine() && !deadline.hasExpired())
        socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    // trimmed removes the CR LF, so an empty result means silence.
    return socket.readLine().trimmed();
}

} // namespace

// Dovecot's XOAUTH2 and OAUTHBEARER against the local provider, spoken raw:
// the provider's 2 KB tokens log in, a revoked or expired one does not, and
// the error challenge comes back as the mechanism says.
class TestOAuthDovecot : public QObject
{
    Q_OBJECT
private:
    OAuthServer m_provider;
    DovecotServer m_dovecot;
    QNetworkAccessManager m_network;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_provider.start(), qPrintable(m_provider.errorString()));
        m_dovecot.setOAuthIntrospection(m_provider.introspectionUrl());
        QVERIFY2(m_dovecot.start({"Subject: hello\n\nbody\n"}), qPrintable(m_dovecot.errorString()));
    }

    void login_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<SaslOAuth::Mechanism>("mechanism");
        QTest::addColumn<QString>("tokenState");
        using M = SaslOAuth::Mechanism;
        // 2 protocols × 2 mechanisms × 3 token states give 12 rows, each named from its three
        // parts.
        for (const QString &protocol : {QStringLiteral("imap"), QStringLiteral("pop3")}) {
            for (M m : {M::XOAuth2, M::OAuthBearer}) {
                for (const QString &state :
                     {QStringLiteral("valid"), QStringLiteral("revoked"), QStringLiteral("expired")}) {
                    const QByteArray tag =
                        protocol.toLatin1() + ' ' + SaslOAuth::mechanismName(m) + ' ' + state.toLatin1();
                    QTest::newRow(tag.constData()) << protocol << m << state;
                }
            }
        }
    }
    void login()
    {
        QFETCH(QString, protocol);
        QFETCH(SaslOAuth::Mechanism, mechanism);
        QFETCH(QString, tokenState);
        const OAuthServer::Tokens tokens = m_provider.mint();
        QVERIFY(tokens.accessToken.size() > 2000);
        if (tokenState == QLatin1String("revoked")) {
            // Revocation is a form POST of the token and client id, and it must answer 200 before
            // the login is tried.
            QNetworkRequest request{QUrl(m_provider.revocationUrl())};
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
            std::unique_ptr<QNetworkReply> reply(m_network.post(
                request, "token=" + QUrl::toPercentEncoding(tokens.accessToken) + "&client_id=vexilo-test"));
            QSignalSpy done(reply.get(), &QNetworkReply::finished);
            QVERIFY(done.wait(5000));
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        } else if (tokenState == QLatin1String("expired")) {
            QVERIFY(m_provider.expireAccessTokens());
        }
        const bool imap = protocol == QLatin1String("imap");
        const QByteArray answer =
            mechanism == SaslOAuth::Mechanism::XOAuth2
                ? SaslOAuth::xoauth2(m_dovecot.user(), tokens.accessToken)
                : SaslOAuth::oauthBearer(m_dovecot.user(), tokens.accessToken, QStringLiteral("127.0.0.1"),
                                         m_dovecot.imapPort());

        QTcpSocket socket;
        // IMAP uses imapPort, while POP3 uses port.
        socket.connectToHost(QHostAddress::LocalHost, imap ? m_dovecot.imapPort() : m_dovecot.port());
        QVERIFY(socket.waitForConnected(5000));
        QVERIFY(!readLine(socket).isEmpty()); // greeting
        const QByteArray name = SaslOAuth::mechanismName(mechanism);
        if (imap) {
            // SASL-IR: the token rides on the command line itself.
            socket.write("A1 AUTHENTICATE " + name + ' ' + answer + "\r\n");
        } else {
            // POP3's AUTH line allows 255 octets: a real token goes in the
            // continuation.
            socket.write("AUTH " + name + "\r\n");
            // POP3 answers the bare AUTH with an empty "+" continuation before taking the answer.
            QCOMPARE(readLine(socket), QByteArray("+"));
            socket.write(answer + "\r\n");
        }
        QByteArray reply = readLine(socket);
        if (tokenState == QLatin1String("valid")) {
            QVERIFY2(reply.startsWith(imap ? "A1 OK" : "+OK"),
                     qPrintable(QString::fromLatin1(reply) + m_dovecot.logText().right(3000)));
            return;
        }
        // The refusal comes as an error challenge first.
        QVERIFY2(reply.startsWith("+ "), reply.constData());
        // What follows "+ " is the base64 challenge; the failure message decodes it.
        const QByteArray challenge = reply.mid(2);
        QVERIFY2(SaslOAuth::tokenRefused(challenge), QByteArray::fromBase64(challenge).constData());
        QVERIFY(SaslOAuth::errorText(challenge).startsWith(QLatin1String("The server refused the token (")));
        // The server gives its final refusal only after the client answers the error challenge.
        socket.write(SaslOAuth::errorAcknowledgement(mechanism) + "\r\n");
        reply = readLine(socket);
        QVERIFY2(reply.startsWith(imap ? "A1 NO" : "-ERR"), reply.constData());
        // The token must not appear in Dovecot's log.
        QVERIFY(!m_dovecot.logText().contains(tokens.accessToken));
    }
};

QTEST_GUILESS_MAIN(TestOAuthDovecot)
#include "tst_oauth_dovecot.moc"
