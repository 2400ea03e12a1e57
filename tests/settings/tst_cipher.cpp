/*
 * Tests TTextCipher, which turns text into upper-case hex under a key and back again. The output
 * starts with a seed byte written as two hex digits, and one hex pair follows for each UTF-8 byte
 * of the text. Fixed vectors pin the byte-level output for chosen seeds. Other slots check the
 * Input/Output/Action/Execute interface, the replaceable seed source, the full byte range and how
 * malformed stored text is treated.
 */
#include "settings/TTextCipher.h"

#include <QRegularExpression>
#include <QTest>

class TestCipher : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fixedVectors_data()
    {
        QTest::addColumn<QByteArray>("clear");
        QTest::addColumn<int>("seed");
        QTest::addColumn<QByteArray>("hex");
        // Worked by hand from the algorithm with the key "rovt".
        QTest::newRow("two letters") << QByteArray("ab") << 0x10 << QByteArray("10030A");
        // The key has four letters, so the fifth byte uses the key's first letter again.
        QTest::newRow("key repeats at the fifth") << QByteArray("abcde") << 0x00
                                                  << QByteArray("00131A0B1BF2");
        // With seed 0xFF the row checks that the arithmetic wraps at 255, not 256.
        QTest::newRow("modulus 255, not 256") << QByteArray("a") << 0xFF << QByteArray("FF13");
    }
    void fixedVectors()
    {
        QFETCH(QByteArray, clear);
        QFETCH(int, seed);
        QFETCH(QByteArray, hex);
        // Deciphering takes the seed from the hex itself and needs only the key. Lower-case hex is
        // accepted as well.
        QCOMPARE(TTextCipher::encipherBytes(clear, "rovt", quint8(seed)), hex);
        QCOMPARE(TTextCipher::decipherBytes(QString::fromLatin1(hex), "rovt"), clear);
        QCOMPARE(TTextCipher::decipherBytes(QString::fromLatin1(hex).toLower(), "rovt"), clear);
    }

    // Empty input gives empty output in both directions and overwrites the stale value, so no
    // seed-only text is produced. The first run uses the default action, and the second sets
    // decryption.
    void emptyTextStaysEmpty()
    {
        TTextCipher c;
        c.Input.clear();
        c.Output = QStringLiteral("stale");
        c.Execute();
        QVERIFY(c.Output.isEmpty());
        c.Action = TTextCipher::atDecryption;
        c.Output = QStringLiteral("stale");
        c.Execute();
        QVERIFY(c.Output.isEmpty());
    }

    void twoEncipheringsDifferAndBothDecipher()
    {
        int next = 7;
        // A counting source gives seeds 7 and then 8, so the two outputs differ. It is cleared
        // before any check, so a failed check does not leave it in place.
        TTextCipher::setSeedSource([&next] { return quint8(next++); });
        const QString a = TTextCipher::encipher(QStringLiteral("secret"), QStringLiteral("rovt"));
        const QString b = TTextCipher::encipher(QStringLiteral("secret"), QStringLiteral("rovt"));
        TTextCipher::setSeedSource({});
        QVERIFY(a != b);
        QCOMPARE(TTextCipher::decipher(a, QStringLiteral("rovt")), QStringLiteral("secret"));
        QCOMPARE(TTextCipher::decipher(b, QStringLiteral("rovt")), QStringLiteral("secret"));
    }

    void lengthIsTwoNPlusTwoUpperCaseDigits()
    {
        TTextCipher c;
        c.Input = QStringLiteral("pässword"); // ä is two UTF-8 bytes
        c.Execute();
        // Eight characters but nine UTF-8 bytes: two hex digits for each of the 9 bytes, plus two
        // for the seed, gives 20.
        QCOMPARE(c.Output.size(), 2 * 9 + 2);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]+$")).match(c.Output).hasMatch());
        c.Input = c.Output;
        c.Action = TTextCipher::atDecryption;
        c.Execute();
        QCOMPARE(c.Output, QStringLiteral("pässword"));
    }

    // Every byte from 1 to 254 round-trips under all 256 seeds. Byte 0 is left out, and byte 255
    // is covered by the next slot.
    void everyByteOneTo254RoundTrips()
    {
        QByteArray all;
        for (int code = 1; code <= 254; ++code)
            all.append(char(code));
        for (int seed = 0; seed < 256; ++seed)
            QCOMPARE(TTextCipher::decipherBytes(QString::fromLatin1(TTextCipher::encipherBytes(
                                                    all, "rovt", quint8(seed))),
                                                "rovt"),
                     all);
    }

    // With seed 0xFF, byte 255 deciphers as byte 0, so that pair does not come back as it went in.
    void byte255AfterFFComesBackAsZero()
    {
        const QByteArray hex = TTextCipher::encipherBytes(QByteArray(1, char(255)), "rovt", 0xFF);
        QCOMPARE(TTextCipher::decipherBytes(QString::fromLatin1(hex), "rovt"), QByteArray(1, '\0'));
    }

    // A seed with no bytes, non-hex digits and a single digit each decipher to empty text.
    void malformedStoredTextGivesNothing_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("seed only") << QStringLiteral("A1");
        QTest::newRow("not hex") << QStringLiteral("10ZZ");
        QTest::newRow("one digit") << QStringLiteral("1");
    }
    void malformedStoredTextGivesNothing()
    {
        QFETCH(QString, stored);
        QVERIFY(TTextCipher::decipher(stored, QStringLiteral("rovt")).isEmpty());
    }

    // A trailing odd digit is dropped and causes no error: "10030A" followed by "F" still gives
    // "ab".
    void trailingOddDigitIsIgnored()
    {
        QCOMPARE(TTextCipher::decipherBytes(QStringLiteral("10030AF"), "rovt"), QByteArray("ab"));
    }
};

QTEST_GUILESS_MAIN(TestCipher)
#include "tst_cipher.moc"
