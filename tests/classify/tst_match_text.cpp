/*
 * Table-driven Qt tests pin down the text helpers in MatchText and CharacterCheck. Each `_data`
 * slot lists rows of inputs and expected results, and its partner slot fetches one row and
 * compares the helper's answer. The rows fix the exact operator labels the helpers accept, what
 * counts as a word boundary, and that case folding touches only ASCII. They also fix how the
 * sender text and short domain come from an address, and how the share of non-English characters
 * is judged for each sensitivity range.
 */
#include "classify/CharacterCheck.h"
#include "classify/MatchText.h"

#include <QTest>

using namespace MatchText;

// QtTest runs every private slot as a test, and runs a slot named X_data first to supply the rows
// that X then fetches one at a time.
class TestMatchText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void patternOperatorsFollowTheirDefinitions_data();
    void patternOperatorsFollowTheirDefinitions();
    void structuralOperatorsFollowTheirDefinitions_data();
    void structuralOperatorsFollowTheirDefinitions();
    void unknownLabelNeverMatches();
    void textHelpersCountAndStrip();
    void shortDomainDropsOneLabelButNeverLeavesAPublicSuffix_data();
    void shortDomainDropsOneLabelButNeverLeavesAPublicSuffix();
    void stripReplyPrefixesRepeatsUntilNoneIsLeft_data();
    void stripReplyPrefixesRepeatsUntilNoneIsLeft();
    void senderTextChoosesTheExaminedText_data();
    void senderTextChoosesTheExaminedText();
    void nonEnglishFollowsSensitivity_data();
    void nonEnglishFollowsSensitivity();
};

// Columns: operator label, text examined, pattern, case sensitivity, and whether a match is
// expected.
void TestMatchText::patternOperatorsFollowTheirDefinitions_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("expected");

    // The whole-word label comes from the library constant, so these rows follow its spelling. The
    // other labels are literal strings, so renaming one in MatchText fails its rows here.
    const QString word = QString(ContainsWord.toString());
    QTest::newRow("contains ignores case") << "Contains"
                                           << "FREE offer"
                                           << "free" << false << true;
    QTest::newRow("contains inside a word") << "Contains"
                                            << "carefree"
                                            << "free" << false << true;
    QTest::newRow("contains case-sensitive") << "Contains"
                                             << "FREE offer"
                                             << "free" << true << false;
    // An empty pattern never matches for Contains. For Starts with and Ends with, further down, an
    // empty pattern always matches.
    QTest::newRow("contains empty pattern") << "Contains"
                                            << "anything"
                                            << "" << false << false;
    QTest::newRow("word at start") << word << "FREE offer"
                                   << "free" << false << true;
    // A hyphen separates words, so "free" after "get-" is a whole word.
    QTest::newRow("word after hyphen") << word << "get-free"
                                       << "free" << false << true;
    QTest::newRow("word not inside a word") << word << "carefree"
                                            << "free" << false << false;
    // Underscore counts as a word character, so "free_stuff" has no word boundary after "free".
    QTest::newRow("underscore joins words") << word << "free_stuff"
                                            << "free" << false << false;
    // A pattern holding a space never matches as a whole word, even when the text contains it
    // exactly.
    QTest::newRow("pattern with a space never") << word << "make money"
                                                << "make money" << false << false;
    QTest::newRow("blank pattern never") << word << "a   b"
                                         << "   " << false << false;
    // A non-ASCII letter also counts as a word character, so the é right before "free" hides the
    // boundary.
    QTest::newRow("non-ASCII is a word character") << word << "caf\u00e9free"
                                                   << "free" << false << false;
    QTest::newRow("equals") << "Equals"
                            << "Hello"
                            << "hello" << false << true;
    QTest::newRow("equals case-sensitive") << "Equals"
                                           << "Hello"
                                           << "hello" << true << false;
    // Equals with an empty pattern matches only empty text, as the next row shows.
    QTest::newRow("equals empty only empty") << "Equals"
                                             << ""
                                             << "" << false << true;
    QTest::newRow("equals empty pattern") << "Equals"
                                          << "x"
                                          << "" << false << false;
    QTest::newRow("starts with") << "Starts with"
                                 << "Hello there"
                                 << "HELLO" << false << true;
    QTest::newRow("starts with empty pattern") << "Starts with"
                                               << "x"
                                               << "" << false << true;
    QTest::newRow("ends with") << "Ends with"
                               << "mail.example.xx"
                               << ".XX" << false << true;
    // An empty pattern matches even an empty text at its end.
    QTest::newRow("ends with empty pattern") << "Ends with"
                                             << ""
                                             << "" << false << true;
    // A pattern longer than the text cannot be its suffix.
    QTest::newRow("ends with longer pattern") << "Ends with"
                                              << "xx"
                                              << ".xx" << false << false;
    // Case-insensitive comparison folds only ASCII letters, so É and é stay different; this agrees
    // with fold() below.
    QTest::newRow("non-ASCII case differs") << "Equals"
                                            << "\u00c9t\u00e9"
                                            << "\u00e9t\u00e9" << false << false;
    // Labels must match exactly, including case, so lowercase "contains" names no operator and
    // never matches.
    QTest::newRow("label compared exactly") << "contains"
                                            << "free"
                                            << "free" << false << false;
}

void TestMatchText::patternOperatorsFollowTheirDefinitions()
{
    QFETCH(QString, label);
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, expected);
    QCOMPARE(matchText(label, text, pattern, caseSensitive), expected);
}

// Structural operators take no pattern; only the label and the text decide the result.
void TestMatchText::structuralOperatorsFollowTheirDefinitions_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");

    QTest::newRow("blank empty") << "Is blank"
                                 << "" << true;
    // Space, CR, LF and backspace count as blank, while a tab alone does not.
    QTest::newRow("blank CR LF backspace") << "Is blank"
                                           << " \r\n\b" << true;
    QTest::newRow("tab is not blank") << "Is blank"
                                      << "\t" << false;
    // Is UPPERCASE only looks for lowercase ASCII letters. Digits, symbols, punctuation and
    // non-ASCII lowercase letters all pass, but blank text does not.
    QTest::newRow("upper with symbols") << "Is UPPERCASE"
                                        << "FREE $$$ NOW 100%" << true;
    QTest::newRow("upper punctuation only") << "Is UPPERCASE"
                                            << "!!!" << true;
    QTest::newRow("upper non-ASCII lower letters") << "Is UPPERCASE"
                                                   << "\u00e9\u00e8" << true;
    QTest::newRow("upper blank") << "Is UPPERCASE"
                                 << "   " << false;
    QTest::newRow("upper mixed") << "Is UPPERCASE"
                                 << "FREE Stuff" << false;
    // Three spaces count only inside real text; a string made of nothing but spaces is rejected.
    QTest::newRow("three spaces inside") << "Contains >= 3 spaces"
                                         << "hi   there" << true;
    QTest::newRow("three spaces only") << "Contains >= 3 spaces"
                                       << "   " << false;
    QTest::newRow("two spaces") << "Contains >= 3 spaces"
                                << "hi  there" << false;
    // Underscore counts as numeric here, and empty text counts as all numeric.
    QTest::newRow("all numeric with underscore") << "All numeric"
                                                 << "1234_5" << true;
    QTest::newRow("all numeric empty") << "All numeric"
                                       << "" << true;
    QTest::newRow("all numeric letter") << "All numeric"
                                        << "12a" << false;
    // The half test: 2 digits of 4 and 2 of 5 pass, 1 of 5 fails, and a single letter with no
    // digit is still expected to pass.
    QTest::newRow("half numeric 2 of 4") << "50% numeric"
                                         << "ab12" << true;
    QTest::newRow("half numeric 2 of 5") << "50% numeric"
                                         << "abc12" << true;
    QTest::newRow("half numeric 1 of 5") << "50% numeric"
                                         << "abcd1" << false;
    QTest::newRow("half numeric one letter") << "50% numeric"
                                             << "a" << true;
    QTest::newRow("first char digit") << "First char numeric"
                                      << "9lives" << true;
    // Unlike All numeric, an underscore is not a digit for the first-character test, and empty
    // text fails.
    QTest::newRow("first char underscore") << "First char numeric"
                                           << "_9" << false;
    QTest::newRow("first char empty") << "First char numeric"
                                      << "" << false;
}

// The label goes through opFromLabel first, so these rows also check that each structural label
// maps to its operator.
void TestMatchText::structuralOperatorsFollowTheirDefinitions()
{
    QFETCH(QString, label);
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(matchStructural(opFromLabel(label), text), expected);
}

// Each helper accepts only its own kind of operator. An unknown label maps to Op::None, a
// structural label given to matchText fails, and a pattern operator given to matchStructural
// fails.
void TestMatchText::unknownLabelNeverMatches()
{
    QCOMPARE(opFromLabel(u"Matches"), Op::None);
    QVERIFY(!matchText(u"Is blank", u"", u"", false)); // not a pattern operator
    QVERIFY(!matchStructural(Op::Contains, u""));
}

void TestMatchText::textHelpersCountAndStrip()
{
    // countDigits counts the underscore with the two digits (3 in all), yet stripDigits removes
    // only the real digits and leaves "a_b".
    QCOMPARE(countDigits(u"a1_2b"), 3);
    QCOMPARE(stripDigits(u"a1_2b"), QStringLiteral("a_b"));
    // fold uppercases ASCII letters only; é is left as it is.
    QCOMPARE(fold(u"abz\u00e9"), QStringLiteral("ABZ\u00e9"));
    QVERIFY(isBlank(u""));
    QVERIFY(!isBlank(u" x "));
}

// shortDomain takes the text after the first '@' (the whole string if there is none). With three
// or more labels it drops only the leftmost one, unless the rest would be a public suffix such as
// co.uk. So mail.example.com gives example.com, a.b.example.org gives b.example.org, and
// offers.co.uk stays whole.
void TestMatchText::shortDomainDropsOneLabelButNeverLeavesAPublicSuffix_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no at") << "example.com"
                           << "example.com";
    QTest::newRow("two labels") << "joe@example.com"
                                << "example.com";
    QTest::newRow("three labels") << "joe@mail.example.com"
                                  << "example.com";
    QTest::newRow("four labels") << "joe@a.b.example.org"
                                 << "b.example.org";
    QTest::newRow("public suffix stays whole") << "joe@offers.co.uk"
                                               << "offers.co.uk";
    QTest::newRow("below a public suffix") << "joe@shop.offers.co.uk"
                                           << "offers.co.uk";
    QTest::newRow("first at only") << "a@b.c@example.net"
                                   << "c@example.net";
    QTest::newRow("empty domain") << "joe@"
                                  << "";
}

void TestMatchText::shortDomainDropsOneLabelButNeverLeavesAPublicSuffix()
{
    QFETCH(QString, address);
    QFETCH(QString, expected);
    QCOMPARE(shortDomain(address), expected);
}

// stripReplyPrefixes removes Re:/Fwd: prefixes in any case, again and again, but only at the very
// start. A leading space stops it. A space between two prefixes goes with them, while the space
// after the last prefix stays, as in " Cheap stuff".
void TestMatchText::stripReplyPrefixesRepeatsUntilNoneIsLeft_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("expected");
    QTest::newRow("mixed prefixes") << "Re: Fwd: RE:hello"
                                    << "hello";
    QTest::newRow("leading space stays") << " Re: hello"
                                         << " Re: hello";
    QTest::newRow("leaves a space after the last bare prefix") << "Re: RE:Fwd: Cheap stuff"
                                                               << " Cheap stuff";
    QTest::newRow("no prefix") << "Cheap stuff"
                               << "Cheap stuff";
    QTest::newRow("prefix only") << "FWD:"
                                 << "";
}

void TestMatchText::stripReplyPrefixesRepeatsUntilNoneIsLeft()
{
    QFETCH(QString, subject);
    QFETCH(QString, expected);
    QCOMPARE(stripReplyPrefixes(subject), expected);
}

// For each choice of sender field, `text` is what pattern operators see, `structText` is what
// structural operators see, and `label` is the name shown for it.
void TestMatchText::senderTextChoosesTheExaminedText_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("structText");
    QTest::addColumn<QString>("label");
    // For an address, pattern rules see the full address while structural rules see only the part
    // before '@'. With no '@', both see the whole string.
    QTest::newRow("address") << "E-mail address"
                             << "12345@mail.example.com"
                             << "12345@mail.example.com"
                             << "12345"
                             << "E-mail address";
    QTest::newRow("address without at") << "E-mail address"
                                        << "nobody"
                                        << "nobody"
                                        << "nobody"
                                        << "E-mail address";
    // For a domain, both texts are the shortened domain from shortDomain.
    QTest::newRow("domain") << "Domain name"
                            << "joe@mail.example.com"
                            << "example.com"
                            << "example.com"
                            << "Domain name";
    QTest::newRow("domain without at") << "Domain name"
                                       << "nobody"
                                       << "nobody"
                                       << "nobody"
                                       << "Domain name";
    QTest::newRow("real name") << "Real name"
                               << "joe@example.com"
                               << "Joe"
                               << "Joe"
                               << "Real name";
    // Any unrecognised field choice is treated as the e-mail address, label included.
    QTest::newRow("other what acts as address") << "Whatever"
                                                << "a@b.example"
                                                << "a@b.example"
                                                << "a"
                                                << "E-mail address";
}

void TestMatchText::senderTextChoosesTheExaminedText()
{
    QFETCH(QString, what);
    QFETCH(QString, address);
    const SenderText st = senderText(what, address, QStringLiteral("Joe"));
    QTEST(st.text, "text");
    QTEST(st.structText, "structText");
    QTEST(st.label, "label");
}

// The range column picks the share of non-English characters needed: 1 is a third, 2 a half, 3 two
// thirds, 0 at least one character, and any other value two thirds.
void TestMatchText::nonEnglishFollowsSensitivity_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("range");
    QTest::addColumn<bool>("expected");
    // Nine characters with three é reach a third; with two é they fall short.
    QTest::newRow("3 of 9 at a third") << "ab\u00e9cd\u00e9ef\u00e9" << 1 << true;
    QTest::newRow("2 of 9 at a third") << "ab\u00e9cd\u00e9efg" << 1 << false;
    QTest::newRow("2 of 3 at two thirds") << "\u00e9\u00e9a" << 3 << true;
    QTest::newRow("1 of 2 at a half") << "\u00e9a" << 2 << true;
    QTest::newRow("1 of 3 at a half") << "\u00e9ab" << 2 << false;
    // A tab counts as a non-English character, so at range 0 the one tab suffices.
    QTest::newRow("tab counts") << "a\tb" << 0 << true;
    QTest::newRow("empty never") << "" << 0 << false;
    QTest::newRow("plain ASCII") << "Hello" << 0 << false;
    QTest::newRow("other range is two thirds") << "\u00e9ab" << 7 << false;
    // The four UTF-8 bytes form one character stored as two UTF-16 units. It must count once,
    // giving 1 of 3 characters, which meets a third.
    QTest::newRow("surrogate pair is one character") << QString::fromUtf8("\xF0\x9F\x98\x80"
                                                                          "ab")
                                                     << 1 << true;
}

void TestMatchText::nonEnglishFollowsSensitivity()
{
    QFETCH(QString, text);
    QFETCH(int, range);
    QFETCH(bool, expected);
    QCOMPARE(CharacterCheck::isNonEnglish(text, range), expected);
    // The sensitivity text for range 1 is checked on every row, whatever the row's own range.
    QCOMPARE(CharacterCheck::sensitivityText(1), QStringLiteral("contains at least one third (%33)"));
}

QTEST_GUILESS_MAIN(TestMatchText)
#include "tst_match_text.moc"
