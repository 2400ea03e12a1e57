/*
 * Qt tests for the three MessageBody readers. text pulls readable body text out of a whole
 * message, summaryHeaders picks four headers for display, and htmlToText flattens HTML.
 * bodyOfRealMessages reads complete messages from fixture files under VEXILO_FIXTURES. The other
 * tests build short messages inline to cover empty, malformed and cut-off input.
 */
#include "mail/MessageBody.h"

#include <QFile>
#include <QTest>

class TestMessageBody : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void bodyOfRealMessages_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("text");
        // Given a plain and an HTML alternative, the plain part is the one returned.
        QTest::newRow("multipart/alternative prefers the plain part")
            << "multipart-alternative.eml" << u"Plain version.\nPrices fall this week.\n"_qs;
        // Soft line breaks are removed so the long line joins up, and escapes are decoded into
        // their characters, a literal equals sign among them.
        QTest::newRow("quoted-printable with soft breaks")
            << "quoted-printable.eml"
            << u"Café at five? This line is long enough that the sender's mail program broke it with a soft "
               "line break.\nPrice: 3 €, equals sign: =\n"_qs;
        QTest::newRow("base64") << "base64.eml" << u"Grüße aus Köln.\nZweite Zeile.\n"_qs;
        QTest::newRow("ISO-8859-1 8bit") << "iso-8859-1.eml" << u"La réunion est déplacée à jeudi.\n"_qs;
        QTest::newRow("GB2312 base64 beside an attachment")
            << "gb2312.eml" << u"\u4f60\u597d\uff0c\u4e16\u754c\n\u7279\u4ef7\u4fc3\u9500\n"_qs;
        // Script, style and title content is dropped and entities are decoded. The row names
        // windows-1252 bytes as decoded too. Block breaks become blank lines, and an unknown
        // entity stays as written.
        QTest::newRow("HTML only: no script, style or title; entities and windows-1252 decoded")
            << "html-only.eml"
            << u"You have won!\n\nClaim your “prize” & more:\nclick here\n\nFish & chips €5 &bogus;"_qs;
    }
    void bodyOfRealMessages()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, text);
        QFile file(QStringLiteral(VEXILO_FIXTURES "/mail/bodies/") + fixture);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(MessageBody::text(file.readAll()), text);
    }

    void oddInputGivesTextOrNothing_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QByteArray() << QString();
        // With no Content-Type, the body is plain text, and bare LF line ends are accepted.
        QTest::newRow("no content type is plain text, bare LF")
            << QByteArray("Subject: x\n\nhello\n") << u"hello\n"_qs;
        // An unknown charset falls back to the same rule as header bytes: UTF-8 if valid, else
        // windows-1252.
        QTest::newRow("unknown charset falls back to UTF-8 or windows-1252")
            << QByteArray("Content-Type: text/plain; charset=x-nonsense\n\ncaf\xe9\n") << u"café\n"_qs;
        // A message whose only part is an attachment gives no text.
        QTest::newRow("only an attachment")
            << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: image/png\n"
                          "Content-Disposition: attachment\n\nxx\n--b--\n")
            << QString();
        // A multipart with no closing boundary still returns the part that arrived.
        QTest::newRow("unclosed multipart keeps what arrived")
            << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\ncut")
            << u"cut"_qs;
    }
    void oddInputGivesTextOrNothing()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, text);
        QCOMPARE(MessageBody::text(message), text);
    }

    void summaryHeadersAreDecodedInReadingOrder_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QStringList>("lines");
        // Only From, To, Date and Subject are kept, always in that order whatever order they
        // arrive in. Each is unfolded and decoded.
        QTest::newRow("all four, folded and encoded, other headers left out")
            << QByteArray("Subject: =?utf-8?q?Caf=C3=A9?= at\r\n five\r\nReceived: by x\r\nDate: Mon, 1 Jun "
                          "2026 10:00:00 +0000\r\nTo: bob@example.org\r\nFrom: =?iso-8859-1?q?Ren=E9?= "
                          "<rene@example.org>\r\n\r\nBody\r\n")
            << QStringList{u"From: René <rene@example.org>"_qs, u"To: bob@example.org"_qs,
                           u"Date: Mon, 1 Jun 2026 10:00:00 +0000"_qs, u"Subject: Café at five"_qs};
        // An absent header is left out, while a present empty one gives its name and nothing
        // after. A From line in the body is not read.
        QTest::newRow("a missing one is left out, an empty one kept")
            << QByteArray("From: ann@example.org\nSubject:\n\nFrom: not a header\n")
            << QStringList{u"From: ann@example.org"_qs, u"Subject: "_qs};
        QTest::newRow("no header") << QByteArray("\nText only\n") << QStringList();
    }
    void summaryHeadersAreDecodedInReadingOrder()
    {
        QFETCH(QByteArray, message);
        QFETCH(QStringList, lines);
        QCOMPARE(MessageBody::summaryHeaders(message), lines);
    }

    void htmlToTextKeepsPreformattedText()
    {
        // Inside pre, blanks and line breaks are kept. Elsewhere a line break collapses to one
        // space, and the paragraph is set off by a blank line.
        QCOMPARE(MessageBody::htmlToText(u"<PRE>a  b\n  c</PRE><p>x\n y</p>"_qs), u"a  b\n  c\n\nx y"_qs);
        // References to code point zero or beyond the Unicode range stay as written, named ones
        // decode, and the unclosed tag is dropped.
        QCOMPARE(MessageBody::htmlToText(u"a &#0; &#x110000; &lt;b&gt; <unfinished"_qs),
                 u"a &#0; &#x110000; <b>"_qs);
    }
};

QTEST_GUILESS_MAIN(TestMessageBody)
#include "tst_message_body.moc"
