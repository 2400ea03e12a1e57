/*
 * Table-driven Qt tests for four MailText functions. fromBytes turns raw header bytes into text,
 * decodeWords expands encoded words, splitAddresses and splitAddress read address lists, and
 * parseDate reads date headers. Each _data slot fills a table and its partner fetches one row at a
 * time, so each row is a separate case named in the test output. The rows cover well-formed input,
 * the loose forms that mail programs send, and broken input. Broken input must either come back
 * unchanged or be rejected, never guessed at.
 */
#include "mail/MailText.h"

#include <QTest>

using MailText::Address;
using AddressList = QList<Address>;

namespace QTest {
// QTest prints mismatched Address values through this specialization as {address | realName}.
// qstrdup gives QTest the heap copy it expects, which QTest frees with delete[].
template <> char *toString(const Address &a)
{
    return qstrdup(QStringLiteral("{%1 | %2}").arg(a.address, a.realName).toUtf8().constData());
}
} // namespace QTest

class TestMailText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Bytes that form valid UTF-8 are read as UTF-8. Anything else is read byte for byte as
    // windows-1252.
    void fromBytesReadsUtf8ElseWindows1252_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QByteArray("Subject: hello") << u"Subject: hello"_qs;
        QTest::newRow("utf-8") << QByteArray("Caf\xc3\xa9 \xe2\x82\xac") << u"Café €"_qs;
        QTest::newRow("latin byte") << QByteArray("Caf\xe9") << u"Café"_qs;
        QTest::newRow("cp1252 punctuation") << QByteArray("\x93quoted\x94 \x80 \x85") << u"“quoted” € …"_qs;
        // The five byte values that windows-1252 leaves undefined become the control code point of
        // the same number. Each byte still yields exactly one character.
        QTest::newRow("undefined cp1252 bytes stay one character each")
            << QByteArray("a\x81\x8d\x8f\x90\x9dz") << u"a\u0081\u008d\u008f\u0090\u009dz"_qs;
        // A UTF-8 lead byte with no continuation makes the whole value fall back to windows-1252,
        // so the lone byte becomes one character.
        QTest::newRow("truncated utf-8 sequence") << QByteArray("ab\xc3") << u"abÃ"_qs;
        // An overlong form is not accepted as UTF-8, so each of its two bytes is read as its own
        // windows-1252 character.
        QTest::newRow("overlong utf-8 is not utf-8") << QByteArray("\xc0\xaf") << u"À¯"_qs;
    }
    void fromBytesReadsUtf8ElseWindows1252()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(MailText::fromBytes(bytes), text);
    }

    void decodeWordsHandlesCharsetsAndBrokenWords_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("decoded");
        // Equals signs and question marks outside a complete encoded word are plain text.
        QTest::newRow("plain text") << u"Hello = world ?="_qs << u"Hello = world ?="_qs;
        QTest::newRow("utf-8 base64")
            << u"=?utf-8?B?R3LDvMOfZSBhdXMgTcO8bmNoZW4=?="_qs << u"Grüße aus München"_qs;
        QTest::newRow("latin-1 q with underscore")
            << u"=?iso-8859-1?q?caf=E9_cr=E8me?="_qs << u"café crème"_qs;
        // Blanks between an encoded word and ordinary text are kept.
        QTest::newRow("text around words keeps its blanks")
            << u"Re: =?utf-8?Q?caf=C3=A9?= and =?utf-8?Q?th=C3=A9?= !"_qs << u"Re: café and thé !"_qs;
        // Blanks, tabs included, between two encoded words are dropped. The charset name and the
        // encoding letter match in any case.
        QTest::newRow("adjacent words join") << u"=?utf-8?Q?a?=  \t =?UTF-8?q?b?="_qs << u"ab"_qs;
        // Adjacent words in one charset are joined as bytes before decoding. A UTF-8 character
        // whose bytes straddle two words therefore still comes out whole.
        QTest::newRow("character split across words")
            << u"=?utf-8?Q?=C3?= =?utf-8?Q?=A9t=C3=A9?="_qs << u"été"_qs;
        // Adjacent words in different charsets are each decoded on their own, then joined.
        QTest::newRow("adjacent words in two charsets")
            << u"=?iso-8859-1?Q?=E9?= =?utf-8?Q?=C3=A9?="_qs << u"éé"_qs;
        // A word glued to text on either side is still decoded, and that text stays as it is.
        QTest::newRow("glued to text") << u"Re:=?utf-8?Q?x?=y"_qs << u"Re:xy"_qs;
        // Base64 without its trailing padding is accepted.
        QTest::newRow("missing padding") << u"=?utf-8?B?Wm/Dqw?="_qs << u"Zoë"_qs;
        // A language tag after an asterisk in the charset is ignored.
        QTest::newRow("language suffix") << u"=?utf-8*en?Q?hi?="_qs << u"hi"_qs;
        QTest::newRow("iso-2022-jp") << u"=?iso-2022-jp?B?GyRCRnxLXDhsJE43b0w+GyhC?="_qs
                                     << u"日本語の件名"_qs;
        QTest::newRow("koi8-r") << u"=?koi8-r?B?6dfBziDwxdTSz9c=?="_qs << u"Иван Петров"_qs;
        QTest::newRow("gb2312") << u"=?gb2312?B?1tDOxNPKvP4=?="_qs << u"中文邮件"_qs;
        // The gb2312 label must be read as GBK, its superset, because this word holds a character
        // that only GBK has.
        QTest::newRow("gbk text labelled gb2312") << u"=?gb2312?B?6UY=?="_qs << u"镕"_qs;
        QTest::newRow("big5") << u"=?big5?B?pKSk5bZspfM=?="_qs << u"中文郵件"_qs;
        QTest::newRow("windows-1251") << u"=?windows-1251?B?z/Do4uXy?="_qs << u"Привет"_qs;
        QTest::newRow("iso-8859-7") << u"=?iso-8859-7?B?xevr5+3p6tw=?="_qs << u"Ελληνικά"_qs;
        // A word with an unknown charset is left exactly as written, and the text after it carries
        // on unchanged.
        QTest::newRow("unknown charset stays")
            << u"=?x-no-such?Q?abc?= ok"_qs << u"=?x-no-such?Q?abc?= ok"_qs;
        // Bad base64, a bad Q escape, bytes that are invalid in the charset and an unknown
        // encoding letter all leave the word verbatim.
        QTest::newRow("bad base64 stays") << u"=?utf-8?B?@@@@?="_qs << u"=?utf-8?B?@@@@?="_qs;
        QTest::newRow("bad q escape stays") << u"=?utf-8?Q?a=ZZ?="_qs << u"=?utf-8?Q?a=ZZ?="_qs;
        QTest::newRow("invalid utf-8 stays") << u"=?utf-8?Q?=FF?="_qs << u"=?utf-8?Q?=FF?="_qs;
        // The bad word stays as written, yet the blank between it and the good word is still
        // dropped, as between any two encoded words.
        QTest::newRow("bad word beside good one")
            << u"=?utf-8?Q?ok?= =?x-no-such?Q?abc?="_qs << u"ok=?x-no-such?Q?abc?="_qs;
        QTest::newRow("unknown encoding stays") << u"=?utf-8?X?abc?="_qs << u"=?utf-8?X?abc?="_qs;
        // Without the closing ?= there is no word. A blank inside, an empty charset or a lone
        // opener also keep the text literal.
        QTest::newRow("unterminated") << u"Hi =?utf-8?Q?abc"_qs << u"Hi =?utf-8?Q?abc"_qs;
        QTest::newRow("blank inside is no word") << u"=?utf-8?Q?a b?="_qs << u"=?utf-8?Q?a b?="_qs;
        QTest::newRow("empty charset") << u"=??Q?abc?="_qs << u"=??Q?abc?="_qs;
        QTest::newRow("lone opener") << u"=?"_qs << u"=?"_qs;
    }
    void decodeWordsHandlesCharsetsAndBrokenWords()
    {
        QFETCH(QString, raw);
        QFETCH(QString, decoded);
        QCOMPARE(MailText::decodeWords(raw), decoded);
    }

    void splitAddressesReadsNamesAndLists_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<AddressList>("addresses");
        QTest::newRow("bare") << u"john@example.com"_qs << AddressList{{u"john@example.com"_qs, {}}};
        QTest::newRow("angle only") << u"<john@example.com>"_qs << AddressList{{u"john@example.com"_qs, {}}};
        QTest::newRow("atom name") << u"John Smith <john@example.com>"_qs
                                   << AddressList{{u"john@example.com"_qs, u"John Smith"_qs}};
        // Inside quotes, a backslash escapes the next character and a comma does not end the
        // address.
        QTest::newRow("quoted name with escapes and comma")
            << u"\"Smith, John \\\"JJ\\\"\" <john@example.com>"_qs
            << AddressList{{u"john@example.com"_qs, u"Smith, John \"JJ\""_qs}};
        // With no display name, a comment after the address gives the real name, and nested
        // parentheses stay in it.
        QTest::newRow("comment is the real name")
            << u"john@example.com (John Smith)"_qs << AddressList{{u"john@example.com"_qs, u"John Smith"_qs}};
        QTest::newRow("nested comment") << u"john@example.com (John (the boss) Smith)"_qs
                                        << AddressList{{u"john@example.com"_qs, u"John (the boss) Smith"_qs}};
        // A display name takes precedence, so the comment after the address is dropped.
        QTest::newRow("name wins over comment")
            << u"John <john@example.com> (work)"_qs << AddressList{{u"john@example.com"_qs, u"John"_qs}};
        QTest::newRow("encoded name") << u"=?koi8-r?B?6dfBziDwxdTSz9c=?= <ivan@example.ru>"_qs
                                      << AddressList{{u"ivan@example.ru"_qs, u"Иван Петров"_qs}};
        QTest::newRow("encoded name in quotes") << u"\"=?utf-8?Q?Zo=C3=AB?=\" <zoe@example.com>"_qs
                                                << AddressList{{u"zoe@example.com"_qs, u"Zoë"_qs}};
        // Encoded words are decoded only after the value is split. Commas, quotes and angle
        // brackets inside them are therefore name text, not syntax.
        QTest::newRow("encoded comma does not split")
            << u"=?utf-8?Q?Smith=2C_John?= <john@example.com>"_qs
            << AddressList{{u"john@example.com"_qs, u"Smith, John"_qs}};
        QTest::newRow("encoded quote and bracket stay text")
            << u"=?utf-8?Q?=22Boss=22_=3Cceo=3E?= <boss@example.com>"_qs
            << AddressList{{u"boss@example.com"_qs, u"\"Boss\" <ceo>"_qs}};
        // The row expects one address: an unquoted comma in a name does not split the list when an
        // angle address follows.
        QTest::newRow("unquoted comma in name") << u"Smith, John <john@example.com>"_qs
                                                << AddressList{{u"john@example.com"_qs, u"Smith, John"_qs}};
        // Commas between entries split the list with or without a following blank, and each entry
        // keeps its own name or comment.
        QTest::newRow("list") << u"a@example.com, \"B, b\" <b@example.com>,c@example.com (C)"_qs
                              << AddressList{{u"a@example.com"_qs, {}},
                                             {u"b@example.com"_qs, u"B, b"_qs},
                                             {u"c@example.com"_qs, u"C"_qs}};
        // A group with no members gives nothing. Members of a named group are ordinary addresses,
        // and the semicolon ends the group.
        QTest::newRow("empty group") << u"undisclosed-recipients:;"_qs << AddressList{};
        QTest::newRow("group with members then mailbox")
            << u"Friends: a@example.com, B <b@example.com>; c@example.com"_qs
            << AddressList{
                   {u"a@example.com"_qs, {}}, {u"b@example.com"_qs, u"B"_qs}, {u"c@example.com"_qs, {}}};
        // The source route up to the colon inside the brackets is dropped.
        QTest::newRow("source route")
            << u"<@relay.example:john@example.com>"_qs << AddressList{{u"john@example.com"_qs, {}}};
        // Blanks around the at sign are removed from the address.
        QTest::newRow("blanks inside address")
            << u"john @ example.com"_qs << AddressList{{u"john@example.com"_qs, {}}};
        // A quoted local part keeps its quotes and its inner blank.
        QTest::newRow("quoted local part")
            << u"\"john smith\"@example.com"_qs << AddressList{{u"\"john smith\"@example.com"_qs, {}}};
        // Without brackets, the word with the at sign must be the address and the words before it
        // the name.
        QTest::newRow("name and address without brackets")
            << u"John Smith john@example.com"_qs << AddressList{{u"john@example.com"_qs, u"John Smith"_qs}};
        // An angle that never closes still gives its address, with the text before it as the name.
        QTest::newRow("unclosed angle")
            << u"John <john@example.com"_qs << AddressList{{u"john@example.com"_qs, u"John"_qs}};
        QTest::newRow("empty") << u"  "_qs << AddressList{};
        // Blank input and input of nothing but separators both give an empty list.
        QTest::newRow("only separators") << u",,;:<>"_qs << AddressList{};
    }
    void splitAddressesReadsNamesAndLists()
    {
        QFETCH(QString, value);
        QFETCH(AddressList, addresses);
        QCOMPARE(MailText::splitAddresses(value), addresses);
        // splitAddress must agree with the first entry of splitAddresses, and must give a default
        // Address when the list is empty.
        const Address first = addresses.isEmpty() ? Address{} : addresses.first();
        QCOMPARE(MailText::splitAddress(value), first);
    }

    void splitAddressesReadsGarbageAsItStands_data()
    {
        // A value no grammar allows still gives what it holds, with nothing
        // invented: what never closes runs to the end of the value, and a
        // comment is the real name as anywhere else.
        QTest::addColumn<QString>("value");
        QTest::addColumn<AddressList>("addresses");
        // The open quote runs to the end. The backslash has nothing after it to escape, so it is
        // kept.
        QTest::newRow("open quote, lone backslash") << u"\"\\"_qs << AddressList{{u"\\"_qs, {}}};
        // The first parenthesis opens a comment and the other three are its text. The result has
        // no address and a real name one character shorter than the input.
        QTest::newRow("open comments") << u"(((("_qs << AddressList{{{}, u"((("_qs}};
        // The first angle opens the address and the rest are its text, so three remain.
        QTest::newRow("open angles") << u"<<<<"_qs << AddressList{{u"<<<"_qs, {}}};
        QTest::newRow("lone backslash") << u"\\"_qs << AddressList{{u"\\"_qs, {}}};
        QTest::newRow("comment cut by a backslash") << u"a@b (c\\"_qs << AddressList{{u"a@b"_qs, u"c\\"_qs}};
        // A lone at sign is kept as the address, not dropped for having no local part or domain.
        QTest::newRow("lone at sign") << u"@"_qs << AddressList{{u"@"_qs, {}}};
        QTest::newRow("quote never closed")
            << u"\"John <john@example.com>"_qs << AddressList{{u"John <john@example.com>"_qs, {}}};
        // Long runs must follow the same rule as the short rows: one opener is used and all the
        // rest are text. The 5000 quotes, though, all stay in the address.
        QTest::newRow("5000 angles") << QString(5000, u'<') << AddressList{{QString(4999, u'<'), {}}};
        QTest::newRow("5000 parentheses") << QString(5000, u'(') << AddressList{{{}, QString(4999, u'(')}};
        QTest::newRow("5000 quotes") << QString(5000, u'"') << AddressList{{QString(5000, u'"'), {}}};
    }
    void splitAddressesReadsGarbageAsItStands()
    {
        QFETCH(QString, value);
        QFETCH(AddressList, addresses);
        QCOMPARE(MailText::splitAddresses(value), addresses);
    }

    void parseDateReadsRealWorldForms_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QDateTime>("utc");
        QTest::addColumn<int>("offset");
        auto utc = [](int y, int mo, int d, int h, int mi, int s = 0) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
        };
        // The offset is subtracted to reach UTC: 14:30:15 at +0100 is 13:30:15 UTC. offsetFromUtc
        // keeps the sender's 3600 seconds.
        QTest::newRow("rfc 5322") << u"Tue, 5 Mar 2024 14:30:15 +0100"_qs << utc(2024, 3, 5, 13, 30, 15)
                                  << 3600;
        // -0330 is -12600 seconds, so 14:30:15 plus three and a half hours is 18:00:15 UTC.
        QTest::newRow("negative half-hour zone")
            << u"Tue, 05 Mar 2024 14:30:15 -0330"_qs << utc(2024, 3, 5, 18, 0, 15) << -12600;
        QTest::newRow("no weekday, no seconds")
            << u"5 Mar 2024 14:30 +0000"_qs << utc(2024, 3, 5, 14, 30) << 0;
        // Two-digit years up to 49 land in the 2000s and from 50 in the 1900s, so 49 gives 2049
        // and 50 gives 1950.
        QTest::newRow("two-digit year 2000s")
            << u"Tue, 5 Mar 49 14:30:00 GMT"_qs << utc(2049, 3, 5, 14, 30) << 0;
        QTest::newRow("two-digit year 1900s")
            << u"Sat, 5 Mar 50 14:30:00 GMT"_qs << utc(1950, 3, 5, 14, 30) << 0;
        // A three-digit year has 1900 added, so 104 gives 2004.
        QTest::newRow("three-digit year") << u"5 Mar 104 14:30:00 GMT"_qs << utc(2004, 3, 5, 14, 30) << 0;
        QTest::newRow("UT") << u"5 Mar 2024 14:30:00 UT"_qs << utc(2024, 3, 5, 14, 30) << 0;
        // North American zone names map to fixed offsets, in any case. EST is -0500, so 14:30
        // becomes 19:30 UTC and the offset is -18000 seconds.
        QTest::newRow("EST") << u"5 Mar 2024 14:30:00 EST"_qs << utc(2024, 3, 5, 19, 30) << -18000;
        QTest::newRow("EDT") << u"5 Mar 2024 14:30:00 edt"_qs << utc(2024, 3, 5, 18, 30) << -14400;
        QTest::newRow("CST") << u"5 Mar 2024 14:30:00 CST"_qs << utc(2024, 3, 5, 20, 30) << -21600;
        QTest::newRow("CDT") << u"5 Mar 2024 14:30:00 CDT"_qs << utc(2024, 3, 5, 19, 30) << -18000;
        QTest::newRow("MST") << u"5 Mar 2024 14:30:00 MST"_qs << utc(2024, 3, 5, 21, 30) << -25200;
        QTest::newRow("MDT") << u"5 Mar 2024 14:30:00 MDT"_qs << utc(2024, 3, 5, 20, 30) << -21600;
        QTest::newRow("PST") << u"5 Mar 2024 14:30:00 PST"_qs << utc(2024, 3, 5, 22, 30) << -28800;
        QTest::newRow("PDT") << u"5 Mar 2024 14:30:00 PDT"_qs << utc(2024, 3, 5, 21, 30) << -25200;
        // The military letter here is read as offset zero.
        QTest::newRow("military letter") << u"5 Mar 2024 14:30:00 A"_qs << utc(2024, 3, 5, 14, 30) << 0;
        // Four digits with no sign are read as a positive offset.
        QTest::newRow("unsigned zone")
            << u"Tue, 5 Mar 2024 14:30:00 0100"_qs << utc(2024, 3, 5, 13, 30) << 3600;
        // Comments are skipped wherever they appear, nested ones included.
        QTest::newRow("zone comment")
            << u"Tue, 5 Mar 2024 14:30:00 +0100 (CET)"_qs << utc(2024, 3, 5, 13, 30) << 3600;
        QTest::newRow("comments everywhere")
            << u"(sent) Tue,(x) 5 Mar 2024 (y) 14:30:00 +0100 (CET (Paris))"_qs << utc(2024, 3, 5, 13, 30)
            << 3600;
        // A zone name after a numeric offset is ignored; the offset alone sets the result.
        QTest::newRow("zone name after offset")
            << u"Tue, 5 Mar 2024 14:30:00 +0100 CET"_qs << utc(2024, 3, 5, 13, 30) << 3600;
        // An offset glued to GMT is applied as if it stood alone.
        QTest::newRow("offset after GMT")
            << u"Tue, 5 Mar 2024 14:30:00 GMT+0100"_qs << utc(2024, 3, 5, 13, 30) << 3600;
        // With no zone at all, the time is taken as UTC.
        QTest::newRow("missing zone") << u"Tue, 5 Mar 2024 14:30:00"_qs << utc(2024, 3, 5, 14, 30) << 0;
        // The asctime and date command orders put the year last. In the second, the zone name sits
        // before the year and is still applied.
        QTest::newRow("asctime order") << u"Tue Mar  5 14:30:00 2024"_qs << utc(2024, 3, 5, 14, 30) << 0;
        QTest::newRow("date command order")
            << u"Tue Mar 5 14:30:00 EST 2024"_qs << utc(2024, 3, 5, 19, 30) << -18000;
        QTest::newRow("full names and extra blanks")
            << u"  Tuesday,  5  March  2024  14:30:00  +0100 "_qs << utc(2024, 3, 5, 13, 30) << 3600;
        // Dashes may stand in for blanks between day, month and year.
        QTest::newRow("dashes") << u"5-Mar-2024 14:30:00 +0100"_qs << utc(2024, 3, 5, 13, 30) << 3600;
        // A leap second of 60 is read as 59, since QTime accepts no 60.
        QTest::newRow("leap second") << u"31 Dec 2016 23:59:60 +0000"_qs << utc(2016, 12, 31, 23, 59, 59)
                                     << 0;
        // Going to UTC may move the date back a day: 00:30 at +0200 is 22:30 UTC the day before.
        QTest::newRow("crosses the day")
            << u"1 Jan 2024 00:30:00 +0200"_qs << utc(2023, 12, 31, 22, 30) << 7200;
    }
    void parseDateReadsRealWorldForms()
    {
        QFETCH(QString, value);
        QFETCH(QDateTime, utc);
        QFETCH(int, offset);
        const QDateTime parsed = MailText::parseDate(value);
        // The input is printed whenever it fails to parse.
        QVERIFY2(parsed.isValid(), qPrintable(value));
        QCOMPARE(parsed.toUTC(), utc);
        QCOMPARE(parsed.offsetFromUtc(), offset);
    }

    void parseDateRejectsWhatItCannotRead_data()
    {
        QTest::addColumn<QString>("value");
        // Each row here must give an invalid QDateTime rather than a guess.
        QTest::newRow("empty") << QString();
        QTest::newRow("words") << u"yesterday at noon"_qs;
        QTest::newRow("no time") << u"Tue, 5 Mar 2024"_qs;
        QTest::newRow("no month") << u"5 2024 14:30:00 +0000"_qs;
        QTest::newRow("no year") << u"5 Mar 14:30:00 +0000"_qs;
        // A day or hour that is out of range for its field is rejected, not rolled over into the
        // next month or day.
        QTest::newRow("day 31 in a 30-day month") << u"31 Apr 2024 10:00:00 +0000"_qs;
        QTest::newRow("february 29 outside a leap year") << u"29 Feb 2023 10:00:00 +0000"_qs;
        QTest::newRow("hour 24") << u"5 Mar 2024 24:00:00 +0000"_qs;
        QTest::newRow("minute 60") << u"5 Mar 2024 10:60:00 +0000"_qs;
        // +01 is too short, and +0175 has 75 minutes.
        QTest::newRow("bad zone") << u"5 Mar 2024 10:00:00 +01"_qs;
        QTest::newRow("zone minutes") << u"5 Mar 2024 10:00:00 +0175"_qs;
        // Unread text after the zone, or an unknown word before the day, rejects the whole value.
        QTest::newRow("garbage after") << u"5 Mar 2024 10:00:00 +0000 trailing 12"_qs;
        QTest::newRow("unknown word before") << u"Foo, 5 Mar 2024 10:00:00 +0000"_qs;
        // A day number too large for any integer field must be rejected without overflowing.
        QTest::newRow("huge numbers") << u"99999999999 Mar 2024 10:00:00"_qs;
    }
    void parseDateRejectsWhatItCannotRead()
    {
        QFETCH(QString, value);
        QVERIFY(!MailText::parseDate(value).isValid());
    }
};

QTEST_GUILESS_MAIN(TestMailText)
#include "tst_mail_text.moc"
