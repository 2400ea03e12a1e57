/*
 * Qt Test cases that pin down how HeaderBlock finds, unfolds, decodes and splits message headers,
 * both from a fixed list of lines and from whole messages read from fixture files. Each
 * data-driven slot has a _data partner that fills the table, and QFETCH then reads that table one
 * row at a time. Each test builds a fresh HeaderBlock, either straight from lines or through
 * fromMessage. It then checks value, rawValue, has and lines. The last two tests pass the results
 * on to MailText to read addresses, recipient lists and dates.
 */
#include "mail/HeaderBlock.h"
#include "mail/MailText.h"

#include <QFile>
#include <QTest>

namespace {

// Reads a fixture from the mail directory under the VEXILO_FIXTURES path. A file that cannot be
// opened stops the whole run through qFatal, so no test ever runs on empty bytes.
QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(VEXILO_FIXTURES "/mail/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// Lines built to trip up lookup: a To that appears only inside the fold of Received, and names
// that start with To. There is a folded To whose tab-only and padded continuations must join with
// single spaces, and a second, lowercase to that must lose to the first. A Subject has a blank
// before its colon and encoded words split across a fold. The rest are an empty value, a padded
// value and a line with no colon.
const QStringList kLines = {
    u"Received: from relay.example by mx.example"_qs,
    u"\tTo: folded@example.com; Tue, 5 Mar 2024 10:00:00 +0000"_qs,
    u"Topic: not the recipient"_qs,
    u"To-Do: neither"_qs,
    u"To: first@example.org,"_qs,
    u"   second@example.org"_qs,
    u"\t"_qs,
    u"  third@example.org  "_qs,
    u"to: duplicate@example.org"_qs,
    u"Subject : =?utf-8?Q?caf=C3=A9?="_qs,
    u" =?utf-8?Q?_cr=C3=A8me?= "_qs,
    u"X-Empty:"_qs,
    u"X-Spaced:    padded value   "_qs,
    u"No colon on this line"_qs,
};

} // namespace

class TestHeaderBlock : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void valueFindsTheFirstHeaderOfTheWholeName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("present");
        // The three To pieces, each trimmed and joined with one space. The tab-only line adds
        // nothing, which is why second and third are one space apart and not two.
        const QString to = u"first@example.org, second@example.org third@example.org"_qs;
        QTest::newRow("folded lines joined by one space") << u"To"_qs << to << true;
        QTest::newRow("name with colon") << u"To:"_qs << to << true;
        QTest::newRow("any case") << u"tO"_qs << to << true;
        // Top must not match Topic, so a name has to equal the whole text before the colon.
        QTest::newRow("prefix of a name is no match") << u"Top"_qs << QString() << false;
        QTest::newRow("blank before colon, decoded across fold") << u"subject"_qs << u"café crème"_qs << true;
        // An empty value compares equal to QString(), yet has still reports true; only has tells
        // empty from absent.
        QTest::newRow("empty value") << u"X-Empty"_qs << QString() << true;
        QTest::newRow("blanks trimmed") << u"x-spaced:"_qs << u"padded value"_qs << true;
        QTest::newRow("absent") << u"Reply-To"_qs << QString() << false;
        QTest::newRow("empty name") << QString() << QString() << false;
        // The whole line is tried as a name, but with no colon it is no header at all.
        QTest::newRow("line without colon is no header") << u"No colon on this line"_qs << QString() << false;
    }
    void valueFindsTheFirstHeaderOfTheWholeName()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(bool, present);
        // Both checks run on the same block, so a row passes only if value and has agree on which
        // line the name picks.
        const HeaderBlock block(kLines);
        QCOMPARE(block.value(name), value);
        QCOMPARE(block.has(name), present);
    }

    void rawValueKeepsEncodedWords()
    {
        const HeaderBlock block(kLines);
        // The fold is joined with one space as in value, and the continuation's outer blanks are
        // trimmed, but the encoded words stay undecoded.
        QCOMPARE(block.rawValue(u"Subject"), u"=?utf-8?Q?caf=C3=A9?= =?utf-8?Q?_cr=C3=A8me?="_qs);
    }

    void longValueIsNeverCut()
    {
        QStringList lines{u"To: a@example.com,"_qs};
        // Forty continuation lines push the joined value past 255 characters. The check on the
        // last address then shows that no length limit cut the value short.
        for (int i = 0; i < 40; ++i)
            lines << u"  recipient%1@example.com,"_qs.arg(i);
        lines << u"  user@example.org"_qs;
        const QString to = HeaderBlock(lines).value(u"To");
        QVERIFY(to.size() > 255);
        QVERIFY(to.endsWith(u"user@example.org"));
    }

    void fromMessageSplitsTheHeaderPart_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QStringList>("lines");
        // The header part ends at the first empty line. The C line after it looks like a header,
        // but it sits in the body and is never read.
        QTest::newRow("crlf") << QByteArray("A: 1\r\nB: 2\r\n\r\nbody\r\nC: 3\r\n")
                              << QStringList{u"A: 1"_qs, u"B: 2"_qs};
        QTest::newRow("bare lf") << QByteArray("A: 1\n b\n\nbody") << QStringList{u"A: 1"_qs, u" b"_qs};
        QTest::newRow("header only, no final line end")
            << QByteArray("A: 1\r\nB: 2") << QStringList{u"A: 1"_qs, u"B: 2"_qs};
        QTest::newRow("empty") << QByteArray() << QStringList{};
        // A message that starts with the empty line has no header lines at all.
        QTest::newRow("starts with the empty line") << QByteArray("\r\nA: 1\r\n") << QStringList{};
        // Only CRLF or LF end a line; a lone CR stays inside the text.
        QTest::newRow("lone cr stays in its line") << QByteArray("A: 1\r2\r\n") << QStringList{u"A: 1\r2"_qs};
        // The first line is valid UTF-8 and the second holds a single Latin byte. Both must give
        // the same text, so the decoding is chosen per line and not for the whole message.
        QTest::newRow("each line decoded on its own")
            << QByteArray("A: caf\xc3\xa9\r\nB: caf\xe9\r\n") << QStringList{u"A: café"_qs, u"B: café"_qs};
    }
    void fromMessageSplitsTheHeaderPart()
    {
        QFETCH(QByteArray, message);
        QFETCH(QStringList, lines);
        QCOMPARE(HeaderBlock::fromMessage(message).lines(), lines);
    }

    // Fifty thousand header lines must be capped somewhere between one thousand and ten thousand.
    // A single line of over eight megabytes must stay one line of at most one megabyte.
    void fromMessageIsBoundedOnEndlessHeaders()
    {
        QByteArray manyLines;
        for (int i = 0; i < 50000; ++i)
            manyLines += "X-Junk: 0123456789\r\n";
        const HeaderBlock many = HeaderBlock::fromMessage(manyLines);
        QVERIFY(many.lines().size() > 1000);
        QVERIFY(many.lines().size() <= 10000);

        const QByteArray oneLine = "Subject: " + QByteArray(8 * 1024 * 1024, 'x');
        const HeaderBlock huge = HeaderBlock::fromMessage(oneLine);
        QCOMPARE(huge.lines().size(), 1);
        QVERIFY(huge.lines().first().size() <= 1024 * 1024);
    }

    void realMessagesDecode_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("realName");
        QTest::addColumn<QDateTime>("date");
        // Each fixture pairs a subject charset or byte form with a From and a Date form. The row
        // holds what the decoded headers must give.
        QTest::newRow("iso-2022-jp subject over two folded words")
            << u"iso2022jp-subject.eml"_qs << u"日本語の件名です"_qs << u"tanaka@example.jp"_qs
            << u"田中太郎"_qs << QDateTime(QDate(2024, 3, 5), QTime(13, 30, 15), Qt::UTC);
        QTest::newRow("koi8-r from, bare lf, obsolete date")
            << u"koi8r-from.eml"_qs << u"Скидки"_qs << u"ivan@example.ru"_qs << u"Иван Петров"_qs
            << QDateTime(QDate(2024, 3, 5), QTime(19, 30), Qt::UTC);
        QTest::newRow("raw windows-1252 bytes")
            << u"cp1252-8bit.eml"_qs << u"Café “spécial” € 10"_qs << u"francois@example.fr"_qs
            << u"François Müller"_qs << QDateTime(QDate(2024, 3, 5), QTime(13, 30), Qt::UTC);
        QTest::newRow("long folded to after a topic header")
            << u"long-folded-to.eml"_qs << u"Weekly news"_qs << u"news@example.com"_qs << u"News"_qs
            << QDateTime(QDate(2024, 3, 5), QTime(14, 30), Qt::UTC);
    }
    void realMessagesDecode()
    {
        QFETCH(QString, file);
        QFETCH(QString, subject);
        QFETCH(QString, address);
        QFETCH(QString, realName);
        QFETCH(QDateTime, date);
        const HeaderBlock block = HeaderBlock::fromMessage(fixture(file));
        QCOMPARE(block.value(u"Subject"), subject);
        // The address is split from the raw From, so splitAddress has to decode any encoded name
        // itself. The next check requires that splitting the already decoded value gives the same
        // Address.
        const MailText::Address from = MailText::splitAddress(block.rawValue(u"From"));
        QCOMPARE(from.address, address);
        QCOMPARE(from.realName, realName);
        QCOMPARE(MailText::splitAddress(block.value(u"From")), from);
        QCOMPARE(MailText::parseDate(block.value(u"Date")).toUTC(), date);
        // No stored line may be empty, so the blank line that ends the header part is never kept.
        for (const QString &line : block.lines())
            QVERIFY(!line.isEmpty());
    }

    void longFoldedToKeepsEveryRecipient()
    {
        const HeaderBlock block = HeaderBlock::fromMessage(fixture(u"long-folded-to.eml"_qs));
        // The name is given with its colon, which value accepts just as it accepts To.
        const QString to = block.value(u"To:");
        QVERIFY(to.size() > 255);
        QVERIFY(to.startsWith(u"\"Recipient 01\" <recipient01@example.com>, \"Recipient 02\""));
        const QList<MailText::Address> recipients = MailText::splitAddresses(to);
        // All sixteen recipients survive the long fold. Index 14 is the fifteenth, whose quoted
        // real name must come through without its quotes.
        QCOMPARE(recipients.size(), 16);
        QCOMPARE(recipients.last().address, u"user@example.org"_qs);
        QCOMPARE(recipients.at(14).realName, u"Recipient 15"_qs);
        // A missing Cc gives an empty value, which must split into no addresses.
        QVERIFY(MailText::splitAddresses(block.value(u"Cc")).isEmpty());
        // Topic is read as a header of its own, even though the fixture places it before a To and
        // its name starts with To.
        QCOMPARE(block.value(u"Topic"), u"weekly newsletter"_qs);
    }
};

QTEST_GUILESS_MAIN(TestHeaderBlock)
#include "tst_header_block.moc"
