/*
 * Feeds RTF bytes to RtfReader::read and checks the resulting RtfDocument in one of three ways: as
 * plain text, as formatted runs, or as HTML. A document is a list of paragraphs, each holding runs
 * of text with an RtfFormat and a link. plainText joins the paragraphs with newlines, and toHtml
 * renders the same runs. The data-driven cases cover text decoding: code pages, Unicode escapes
 * with fallback counts, named characters, skipped destinations and binary blocks. The remaining
 * tests cover formats, colour and size tables, alignment, link fields, bare web addresses, and
 * broken input, which must still yield the text read before the break.
 */
#include "info/RtfReader.h"

#include <QtTest>

namespace {

// Wraps a body in a header that declares code page 1252 and a one-font table, so each case spells
// out only its own content. The appended brace closes the outer group.
QByteArray rtf(const char *body)
{
    return QByteArray(R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fswiss\fcharset0 Arial;}})") + body + '}';
}

// The runs of all paragraphs, for comparing formats.
QList<RtfRun> runs(const RtfDocument &document)
{
    // Concatenates in paragraph order; a document with no paragraphs gives an empty list.
    QList<RtfRun> out;
    for (const RtfParagraph &p : document.paragraphs)
        out += p.runs;
    return out;
}

} // namespace

class TestRtfReader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void text_data();
    void text();
    void formatsBecomeRuns();
    void colorsAndSizesComeFromTheirTables();
    void paragraphAlignment();
    void hyperlinkFieldsLinkOnlyToWebAndMail();
    void webAddressesInTextBecomeLinks_data();
    void webAddressesInTextBecomeLinks();
    void htmlKeepsFormatsAndEscapesText();
    void wordPadDocument();
    void hostileInputEndsWithWhatCouldBeRead_data();
    void hostileInputEndsWithWhatCouldBeRead();
};

void TestRtfReader::text_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("paragraphs") << rtf(R"(One\par Two\par)") << QStringLiteral("One\nTwo");
    QTest::newRow("empty paragraph kept") << rtf(R"(One\par\par Three)") << QStringLiteral("One\n\nThree");
    // CR and LF in the source are not text, so "One", "word" and "more" join without breaks.
    QTest::newRow("line ends in the source are not text") << rtf("One\r\nword\nmore")
                                                          << QStringLiteral("Oneword"
                                                                            "more");
    QTest::newRow("line break and tab") << rtf(R"(a\line b\tab c)") << QStringLiteral("a\nb\tc");
    QTest::newRow("escaped braces and backslash") << rtf(R"(\{x\} \\ y)") << QStringLiteral("{x} \\ y");
    // The single space after a control word only ends that word. "\b0" is followed by two spaces,
    // so one survives as text and the result is "bold plain".
    QTest::newRow("delimiting space belongs to the word")
        << rtf(R"(\b bold\b0  plain)") << QStringLiteral("bold plain");
    QTest::newRow("code page bytes") << rtf(R"(caf\'e9 \'80 \'93q\'94)") << QString::fromUtf8("café € “q”");
    // Font f1 declares charset 238, so its hex bytes decode with that charset's code page. Font
    // f0, with charset 0, uses the document's code page. The group's closing brace restores f0 for
    // the last byte.
    QTest::newRow("font character set picks the code page")
        << QByteArray(R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0\fcharset0 Arial;}{\f1\fcharset238 Arial CE;}})"
                      R"({\f1 \'9a\'e8}\f0 \'e9})")
        << QString::fromUtf8("ščé");
    // In code page 932 a lead byte written as an escape may be followed by a trail byte written as
    // a plain character. The reader must pair "\'83" with "A" to produce one character.
    QTest::newRow("double-byte code page with a plain trail byte")
        << QByteArray(R"({\rtf1\ansi\ansicpg932 \'82\'a0\'83A})") << QString::fromUtf8("あア");
    QTest::newRow("unicode with fallback skipped")
        << rtf(R"(\u8364?\u-3971?x)") << QString::fromUtf8("€\uF07Dx");
    QTest::newRow("unicode fallback of two") << rtf(R"(\uc2\u26085\'93\'fa!)") << QString::fromUtf8("日!");
    QTest::newRow("unicode without fallback") << rtf(R"(\uc0\u1087\u1088 )") << QString::fromUtf8("пр");
    // Negative values wrap the same way: -10179 gives 55357 (0xD83D) and -8704 gives 56832
    // (0xDE00). These form a high and low surrogate, and the reader combines them into one
    // character.
    QTest::newRow("surrogate pair") << rtf(R"(\u-10179?\u-8704?)") << QString::fromUtf8("😀");
    // A fallback count of three is still pending when the group closes. The closing brace cancels
    // it, so "ab" after the group is kept.
    QTest::newRow("fallback ends with the group") << rtf(R"({\uc3\u1087}ab)") << QString::fromUtf8("пab");
    QTest::newRow("named characters") << rtf(R"(\emdash\endash\bullet\lquote\rquote\ldblquote\rdblquote\~x)")
                                      << QString::fromUtf8("—–•‘’“”\u00A0x");
    // Destinations such as the stylesheet, info, header, theme data and pictures, and any starred
    // group, are dropped with all their content.
    QTest::newRow("skipped destinations")
        << rtf(R"({\stylesheet{\s0 Normal;}}{\info{\title T}{\author A}}{\*\generator Riched20;})"
               R"({\header head}{\*\themedata 0102}{\pict\pngblip 89504e47}Body)")
        << QStringLiteral("Body");
    // After \bin the given number of raw bytes is taken, here "}}{x", so the braces among them do
    // not change nesting. The next brace closes the starred group, leaving " shown".
    QTest::newRow("binary data may hold braces")
        << rtf(R"({\*\pictdata \bin4 }}{x} shown)") << QStringLiteral(" shown");
    // Outside any destination the three binary bytes are still not text, so only "a" and "b"
    // remain.
    QTest::newRow("binary data in the body") << rtf(R"(a\bin3 }}{b)") << QStringLiteral("ab");
    // \cell becomes a tab and \row a newline, so the last cell of a row keeps its tab before the
    // line break.
    QTest::newRow("table cells and rows")
        << rtf(R"(\trowd a\cell b\cell\row c)") << QStringLiteral("a\tb\t\nc");
    // A field whose instruction is not a hyperlink shows only its result text.
    QTest::newRow("field result of a field that is no link")
        << rtf(R"({\field{\*\fldinst PAGE}{\fldrslt 7}})") << QStringLiteral("7");
    // Input without an RTF header is read as plain text. CRLF becomes a newline and the trailing
    // line end is dropped.
    QTest::newRow("not RTF is read as plain text")
        << QByteArray("Notes\r\nsecond line\n") << QStringLiteral("Notes\nsecond line");
    QTest::newRow("plain text in windows-1252") << QByteArray("caf\xe9") << QString::fromUtf8("café");
    // A byte order mark and white space before the header are skipped before the header is looked
    // for.
    QTest::newRow("white space and BOM before the header")
        << QByteArray("\xEF\xBB\xBF\r\n ") + rtf("x") << QStringLiteral("x");
}

void TestRtfReader::text()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, expected);
    QCOMPARE(RtfReader::read(input).plainText(), expected);
}

void TestRtfReader::formatsBecomeRuns()
{
    const RtfDocument doc = RtfReader::read(
        rtf(R"(a\b b\i c\b0\i0\ul d\ul0 e\uldb f\ulnone g\strike h\strike0{\b\i i}j\b k\plain l)"));
    // Only the four flags are set; colour, size and link stay at their defaults, so the comparison
    // also checks those.
    const auto f = [](bool b, bool i, bool u, bool s) {
        RtfFormat format;
        format.bold = b;
        format.italic = i;
        format.underline = u;
        format.strike = s;
        return format;
    };
    const QList<RtfRun> expected{
        {"a", f(0, 0, 0, 0), {}}, {"b", f(1, 0, 0, 0), {}}, {"c", f(1, 1, 0, 0), {}},
        {"d", f(0, 0, 1, 0), {}}, {"e", f(0, 0, 0, 0), {}}, {"f", f(0, 0, 1, 0), {}},
        {"g", f(0, 0, 0, 0), {}}, {"h", f(0, 0, 0, 1), {}}, {"i", f(1, 1, 0, 0), {}},
        {"j", f(0, 0, 0, 0), {}}, {"k", f(1, 0, 0, 0), {}}, {"l", f(0, 0, 0, 0), {}},
    };
    QCOMPARE(runs(doc), expected);
}

void TestRtfReader::colorsAndSizesComeFromTheirTables()
{
    const RtfDocument doc = RtfReader::read(rtf(
        R"({\colortbl ;\red255\green0\blue0;\red0\green128\blue255;}\fs32\cf1 a\cf2\fs20 b\cf0 c\cf9 d\ulc1 e)"));
    const QList<RtfRun> r = runs(doc);
    // Three runs, not five: c, d and e end with the same format and merge into one run.
    QCOMPARE(r.size(), 3);
    QCOMPARE(r.at(0).text, QStringLiteral("a"));
    QCOMPARE(r.at(0).format.color, QStringLiteral("#ff0000"));
    QCOMPARE(r.at(0).format.halfPoints, 32);
    QCOMPARE(r.at(1).format.color, QStringLiteral("#0080ff"));
    QCOMPARE(r.at(1).format.halfPoints, 20);
    // Colour 0 is the automatic colour; an index past the table is too, and
    // an underline colour underlines nothing.
    QCOMPARE(r.at(2).text, QStringLiteral("cde"));
    QCOMPARE(r.at(2).format.color, QString());
    QVERIFY(!r.at(2).format.underline);
}

void TestRtfReader::paragraphAlignment()
{
    // \pard resets the paragraph properties, so "left" is left-aligned. The final paragraph has no
    // \par after it yet still counts as a paragraph.
    const RtfDocument doc = RtfReader::read(rtf(R"(\qc Title\par\pard left\par\qr right\par\qj just)"));
    QCOMPARE(doc.paragraphs.size(), 4);
    QCOMPARE(doc.paragraphs.at(0).align, RtfParagraph::Align::Center);
    QCOMPARE(doc.paragraphs.at(1).align, RtfParagraph::Align::Left);
    QCOMPARE(doc.paragraphs.at(2).align, RtfParagraph::Align::Right);
    QCOMPARE(doc.paragraphs.at(3).align, RtfParagraph::Align::Justify);
}

void TestRtfReader::hyperlinkFieldsLinkOnlyToWebAndMail()
{
    // Only web and mail targets become links. The quoted target is unquoted and the \\o tooltip
    // switch is dropped. An unquoted mailto target with a trailing blank still works. The file
    // URL's result stays plain text, and all three results still appear in the text.
    const RtfDocument doc = RtfReader::read(rtf(
        R"(See {\field{\*\fldinst{HYPERLINK "https://www.kestova.com/news" \\o "tip"}}{\fldrslt{\ul\cf1 the news}}})"
        R"( or {\field{\*\fldinst HYPERLINK mailto:help@kestova.com }{\fldrslt write}})"
        R"( but {\field{\*\fldinst{HYPERLINK "file:///etc/passwd"}}{\fldrslt{not this}}}.)"));
    QCOMPARE(doc.plainText(), QStringLiteral("See the news or write but not this."));
    const QList<RtfRun> r = runs(doc);
    QStringList linked;
    for (const RtfRun &run : r)
        if (!run.link.isEmpty())
            linked << run.text + QStringLiteral(" -> ") + run.link;
    QCOMPARE(linked,
             (QStringList{"the news -> https://www.kestova.com/news", "write -> mailto:help@kestova.com"}));
}

void TestRtfReader::webAddressesInTextBecomeLinks_data()
{
    // findWebAddresses scans plain text. Trailing sentence punctuation is excluded, and a bare www
    // address gets https. A closing parenthesis stays in the address only when it balances one
    // inside it. A scheme with no host yields nothing, and schemes other than web and mail are
    // ignored.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("targets");
    QTest::newRow("http at the end of a sentence")
        << "Get it at http://www.kestova.com/get." << QStringList{"http://www.kestova.com/get"};
    QTest::newRow("www gets https") << "Visit www.kestova.com, today"
                                    << QStringList{"https://www.kestova.com"};
    QTest::newRow("query and bracket")
        << "(see https://x.org/a?b=1&c=(2))" << QStringList{"https://x.org/a?b=1&c=(2)"};
    QTest::newRow("mail") << "Write to mailto:help@kestova.com!" << QStringList{"mailto:help@kestova.com"};
    QTest::newRow("two") << "http://a.org and https://b.org" << QStringList{"http://a.org", "https://b.org"};
    QTest::newRow("no host") << "http:// nothing" << QStringList{};
    QTest::newRow("other schemes stay text") << "file:///etc/passwd javascript:alert(1)" << QStringList{};
}

void TestRtfReader::webAddressesInTextBecomeLinks()
{
    QFETCH(QString, text);
    QFETCH(QStringList, targets);
    QStringList found;
    for (const RtfDocument::Address &a : RtfDocument::findWebAddresses(text))
        found << a.target;
    QCOMPARE(found, targets);
}

void TestRtfReader::htmlKeepsFormatsAndEscapesText()
{
    // The HTML carries alignment, bold, size and colour as inline style, with 28 half points shown
    // as 14pt. It also escapes <, > and & in the text, and wraps the bare www address in an https
    // link.
    const QString html =
        RtfReader::read(rtf(R"({\colortbl;\red255\green0\blue0;}\qc\b\fs28\cf1 New <1.9.8> & more\b0\par)"
                            R"(\pard\plain See www.kestova.com\par)"))
            .toHtml();
    QVERIFY2(html.contains(QStringLiteral("text-align:center")), qPrintable(html));
    QVERIFY2(html.contains(QStringLiteral(
                 "font-weight:bold;font-size:14pt;color:#ff0000\">New &lt;1.9.8&gt; &amp; more")),
             qPrintable(html));
    QVERIFY2(html.contains(QStringLiteral("<a href=\"https://www.kestova.com\">www.kestova.com</a>")),
             qPrintable(html));
}

// As WordPad writes it, with a Unicode character that has its own fallback.
void TestRtfReader::wordPadDocument()
{
    // The \pntext group's "1." and tab are kept as text, while the starred \pn group, the
    // generator and the paragraph spacing words leave nothing.
    const QByteArray doc =
        R"({\rtf1\ansi\ansicpg1252\deff0\nouicompat\deflang1033{\fonttbl{\f0\fnil\fcharset0 Calibri;}}
{\colortbl ;\red0\green77\blue187;}
{\*\generator Riched20 10.0.19041}\viewkind4\uc1 
\pard\sa200\sl276\slmult1\b\f0\fs28\lang9 Vexilo 1.9.8\b0\fs22\par
Fixes:\par
{\pntext\f0 1.\tab}{\*\pn\pnlvlbody\pnf0\pnindent0\pnstart1\pndec{\pntxta.}}
\fi-360\li720 Faster \i checks\i0  \endash  and \cf1\ul caf\'e9 \u8364?5\cf0\ulnone\par
}
)";
    const RtfDocument d = RtfReader::read(doc);
    QCOMPARE(d.plainText(), QString::fromUtf8("Vexilo 1.9.8\nFixes:\n1.\tFaster checks – and café €5"));
    QVERIFY(d.paragraphs.at(0).runs.at(0).format.bold);
    QCOMPARE(d.paragraphs.at(0).runs.at(0).format.halfPoints, 28);
    const RtfRun &cafe = d.paragraphs.at(2).runs.last();
    QCOMPARE(cafe.text, QString::fromUtf8("café €5"));
    QVERIFY(cafe.format.underline);
    QCOMPARE(cafe.format.color, QStringLiteral("#004dbb"));
}

void TestRtfReader::hostileInputEndsWithWhatCouldBeRead_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("expected");
    // When the data ends early, open groups are closed and the text read so far is kept.
    QTest::newRow("cut off") << QByteArray(R"({\rtf1 Start\par {\b half)") << QStringLiteral("Start\nhalf");
    QTest::newRow("cut off in an escape") << QByteArray(R"({\rtf1 a\')") << QStringLiteral("a");
    // A hex escape with non-hex digits is dropped, and its digits stay as ordinary text.
    QTest::newRow("bad hex escape") << QByteArray(R"({\rtf1 a\'zzb})") << QStringLiteral("azzb");
    // Extra closing braces do not stop reading, so "b" after them still counts.
    QTest::newRow("too many closing braces") << QByteArray(R"({\rtf1 a}}}b})") << QStringLiteral("ab");
    QTest::newRow("huge parameters") << QByteArray(
                                            R"({\rtf1\fs99999999999999\cf-99999999999 \u99999999999?x})")
                                     << QStringLiteral("x");
    // A \bin length past the end of the data consumes the rest, so " b}" never shows.
    QTest::newRow("binary past the end") << QByteArray(R"({\rtf1 a\bin999999 b})") << QStringLiteral("a");
    // A hundred thousand nested groups must not stop the reader. The text inside them is dropped,
    // while "b" after them is kept.
    QTest::newRow("deep nesting") << QByteArray(R"({\rtf1 a)") + QByteArray(100000, '{') + "lost" +
                                         QByteArray(100000, '}') + "b}"
                                  << QStringLiteral("ab");
}

void TestRtfReader::hostileInputEndsWithWhatCouldBeRead()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, expected);
    QCOMPARE(RtfReader::read(input).plainText(), expected);
}

QTEST_GUILESS_MAIN(TestRtfReader)
#include "tst_rtf_reader.moc"
