/*
 * Qt Test cases for the RuleForms functions that move one rule between a TRuleTable row and the
 * editor structs for subject, sender, header and exception rules, and for the validate functions
 * that return an error text or an empty string. Each operator list pairs a label shown in the
 * editor with the word stored in the table, and a rule's op field is an index into that list. Read
 * tests load a row added with appendRule. Write tests compare rowCells with the exact stored
 * strings and also check the picture that the write sets.
 */
#include "classify/RuleForms.h"

#include <QTest>

using namespace RuleForms;

class TestRuleForms : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void operatorsShowOneTextAndStoreAnother();
    void subjectWithoutTextOperatorStoresEmptyCells();
    void subjectRoundTripKeepsHits();
    void subjectValidation_data();
    void subjectValidation();
    void senderNumericOperatorDropsText();
    void senderReadsRealNameAndTrims();
    void headerSpecialKinds_data();
    void headerSpecialKinds();
    void headerToRuleCutsTypedMailbox();
    void headerSwitchedToMessageHeaderKeepsAnOperator();
    void exceptRoundTrip_data();
    void exceptRoundTrip();
    void exceptValidation_data();
    void exceptValidation();
};

// The lists hold 8, 10 and 5 operators. At index 2, "Equals (exact match)" is shown while "Equals"
// is stored. operatorIndex returns its fallback, 4 here, when the stored text is not in the list.
void TestRuleForms::operatorsShowOneTextAndStoreAnother()
{
    QCOMPARE(subjectOperators().size(), 8);
    QCOMPARE(senderOperators().size(), 10);
    QCOMPARE(headerOperators().size(), 5);
    QCOMPARE(subjectOperators().at(2).shown, QStringLiteral("Equals (exact match)"));
    QCOMPARE(subjectOperators().at(2).stored, QStringLiteral("Equals"));
    QCOMPARE(subjectOperators().at(7).stored, QStringLiteral("Contains >= 3 spaces"));
    QCOMPARE(senderOperators().at(7).stored, QStringLiteral("All numeric"));
    QCOMPARE(senderOperators().at(9).shown, QStringLiteral("Starts with a number"));
    QCOMPARE(operatorIndex(senderOperators(), QStringLiteral("no such"), 4), 4);
    QCOMPARE(subjectSuggestions().size(), 44);
    QCOMPARE(senderSuggestions().size(), 54);
    QCOMPARE(senderSuggestions().last(), QStringLiteral("xxx"));
}

void TestRuleForms::subjectWithoutTextOperatorStoresEmptyCells()
{
    TRuleTable table(TRuleTable::Subject);
    // The fields are operator index, text, case-sensitive and delete. Operator 6 is stored as "Is
    // UPPERCASE", which takes no text, so the text and case cells are written empty even though
    // both were set. Delete writes "Yes", hits start at "0" and the picture is 0.
    SubjectRule rule{6, QStringLiteral("typed before"), true, true};
    writeSubject(table, 1, rule);
    QCOMPARE(table.rowCells(1), (QStringList{"", "Is UPPERCASE", "", "", "Yes", "0"}));
    QCOMPARE(table.picture(1), 0);
}

void TestRuleForms::subjectRoundTripKeepsHits()
{
    TRuleTable table(TRuleTable::Subject);
    table.appendRule({{}, "Starts with", "Win", "Yes", "No", "17"});
    SubjectRule rule;
    // "Starts with" reads back as operator 3. Column 3 "Yes" sets caseSensitive and column 4 "No"
    // clears check.
    readSubject(table, 1, rule);
    QCOMPARE(rule.op, 3);
    QCOMPARE(rule.text, QStringLiteral("Win"));
    QVERIFY(rule.caseSensitive);
    QVERIFY(!rule.check);
    rule.text = QStringLiteral("  Winner  ");
    rule.check = true;
    // Writing trims the text and leaves the hit count "17" untouched.
    writeSubject(table, 1, rule);
    QCOMPARE(table.rowCells(1), (QStringList{"", "Starts with", "Winner", "Yes", "Yes", "17"}));
}

void TestRuleForms::subjectValidation_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    // With operator 0, text of blanks only is refused. CR, LF and backspace are refused as well,
    // but a tab counts as text. Operator 5 accepts empty text.
    QTest::newRow("blanks with Contains") << 0 << "   " << false;
    QTest::newRow("CR LF backspace") << 4 << "\r\n\b" << false;
    QTest::newRow("tab is text") << 0 << "\t" << true;
    QTest::newRow("blank is fine for Is blank") << 5 << "" << true;
    QTest::newRow("word") << 1 << "free" << true;
}

void TestRuleForms::subjectValidation()
{
    QFETCH(int, op);
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QCOMPARE(validateSubject({op, text, false, true}).isEmpty(), ok);
    if (op < 5) // the sender editor checks its text box the same way
        QCOMPARE(validateSender({1, op, text, true}).isEmpty(), ok);
}

void TestRuleForms::senderNumericOperatorDropsText()
{
    TRuleTable table(TRuleTable::From);
    // The fields are what, operator index, text and delete. What 0 is stored as "E-mail address".
    // Operator 7, "All numeric", drops the text, and the picture becomes 1.
    writeSender(table, 1, {0, 7, QStringLiteral("12345"), false});
    QCOMPARE(table.rowCells(1), (QStringList{"", "E-mail address", "All numeric", "", "No", "0"}));
    QCOMPARE(table.picture(1), 1);
}

void TestRuleForms::senderReadsRealNameAndTrims()
{
    TRuleTable table(TRuleTable::From);
    table.appendRule({{}, "Real name", "Contains", "cash", "Yes", "3"});
    SenderRule rule;
    // "Real name" reads as what 2 and "Contains" as operator 0. Writing operator 4 stores "Ends
    // with", trims the text to ".uk" and keeps hits "3".
    readSender(table, 1, rule);
    QCOMPARE(rule.what, 2);
    QCOMPARE(rule.op, 0);
    QCOMPARE(rule.text, QStringLiteral("cash"));
    rule.text = QStringLiteral(" .uk ");
    rule.op = 4;
    writeSender(table, 1, rule);
    QCOMPARE(table.rowCells(1), (QStringList{"", "Real name", "Ends with", ".uk", "Yes", "3"}));
}

void TestRuleForms::headerSpecialKinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("cells");
    // The kind is taken from the cells. "Sender" with "does not match Reply-to" or with "equals To
    // field" gives the two sender kinds. "To does not contain" gives the To kind. An operator in
    // column 1 marks a message header rule.
    QTest::newRow("reply-to") << int(HeaderRule::ReplyTo)
                              << QStringList{"", "Sender", "does not match Reply-to", "No", "Yes", "0"};
    QTest::newRow("equals To") << int(HeaderRule::FromEqualsTo)
                               << QStringList{"", "Sender", "equals To field", "No", "No", "0"};
    QTest::newRow("To does not contain")
        << int(HeaderRule::To)
        << QStringList{"", "To does not contain", "me@x.org - MailBox #3", "No", "Yes", "0"};
    QTest::newRow("message header") << int(HeaderRule::Header)
                                    << QStringList{"", "Ends with", "X-Mailer: Floodgate", "Yes", "Yes", "0"};
}

void TestRuleForms::headerSpecialKinds()
{
    QFETCH(int, kind);
    QFETCH(QStringList, cells);
    TRuleTable table(TRuleTable::Header);
    table.appendRule(cells);
    HeaderRule rule;
    readHeader(table, 1, rule);
    QCOMPARE(int(rule.kind), kind);
    if (rule.kind == HeaderRule::To) {
        QCOMPARE(rule.to, QStringLiteral("me@x.org"));
        QCOMPARE(rule.mailbox, 3);
    }
    // Writing into a fresh table must reproduce the same cells, so reading and writing are exact
    // inverses for these kinds.
    TRuleTable copy(TRuleTable::Header);
    writeHeader(copy, 1, rule);
    QCOMPARE(copy.rowCells(1), cells);
}

void TestRuleForms::headerToRuleCutsTypedMailbox()
{
    TRuleTable table(TRuleTable::Header);
    HeaderRule rule;
    rule.kind = HeaderRule::To;
    rule.to = QStringLiteral("joe - MailBox #7");
    rule.mailbox = 2;
    // Writing cuts the typed " - MailBox #7" from rule.to itself and then appends the suffix for
    // the rule's mailbox field, 2.
    writeHeader(table, 1, rule);
    QCOMPARE(table.cell(1, 2), QStringLiteral("joe - MailBox #2"));
    QCOMPARE(rule.to, QStringLiteral("joe"));
    QCOMPARE(validateHeader(rule), QString());
    rule.to.clear();
    QCOMPARE(validateHeader(rule), QStringLiteral("The TO field cannot be blank"));
}

void TestRuleForms::headerSwitchedToMessageHeaderKeepsAnOperator()
{
    TRuleTable table(TRuleTable::Header);
    table.appendRule({{}, "Sender", "equals To field", "No", "Yes", "4"});
    HeaderRule rule;
    // The row reads as the equals-To kind, which carries no header text, so after switching to a
    // header rule the validation complains.
    readHeader(table, 1, rule);
    rule.kind = HeaderRule::Header;
    QCOMPARE(validateHeader(rule), QStringLiteral("The header text cannot be blank"));
    rule.header = QStringLiteral("X-1");
    // The rule has no operator left from the sender kind, so "Contains" is stored. Columns 3 to 5
    // keep "No", "Yes" and "4".
    writeHeader(table, 1, rule);
    QCOMPARE(table.rowCells(1), (QStringList{"", "Contains", "X-1", "No", "Yes", "4"}));
}

void TestRuleForms::exceptRoundTrip_data()
{
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("written");
    // Except rows have 7 cells: what, condition, matches, case, hits, an empty cell and the
    // picture index. A missing index is written as "3". "Subject" gains its colon, "reply-to:"
    // becomes "Reply-To:", and a name the editor does not offer, such as "Real name", is kept as
    // it stands.
    QTest::newRow("address") << QStringList{"E-mail address", "Equals", "a@b.c", "No", "5", "", "7"}
                             << int(ExceptRule::Email) << "Subject:"
                             << QStringList{"E-mail address", "Equals", "a@b.c", "No", "5", "", "7"};
    QTest::newRow("domain without index gets 3")
        << QStringList{"Domain name", "Equals", "b.c", "No", "0", "", ""} << int(ExceptRule::Domain)
        << "Subject:" << QStringList{"Domain name", "Equals", "b.c", "No", "0", "", "3"};
    QTest::newRow("Subject without colon")
        << QStringList{"Subject", "Starts with", "[list]", "Yes", "1", "", "9"} << int(ExceptRule::Line)
        << "Subject:" << QStringList{"Subject:", "Starts with", "[list]", "Yes", "1", "", "9"};
    QTest::newRow("header name in other case")
        << QStringList{"reply-to:", "Contains", "x", "No", "1", "", "4"} << int(ExceptRule::Line)
        << "Reply-To:" << QStringList{"Reply-To:", "Contains", "x", "No", "1", "", "4"};
    QTest::newRow("name the editor does not offer stays")
        << QStringList{"Real name", "Equals", "Ann", "No", "2", "", "3"} << int(ExceptRule::Line)
        << "Real name" << QStringList{"Real name", "Equals", "Ann", "No", "2", "", "3"};
}

void TestRuleForms::exceptRoundTrip()
{
    QFETCH(QStringList, cells);
    QFETCH(int, kind);
    QFETCH(QString, line);
    QFETCH(QStringList, written);
    TRuleTable table(TRuleTable::Except);
    table.appendRule(cells);
    ExceptRule rule;
    readExcept(table, 1, rule);
    QCOMPARE(int(rule.kind), kind);
    QCOMPARE(rule.line, line);
    writeExcept(table, 1, rule);
    QCOMPARE(table.rowCells(1), written);
    // After the write, the picture always equals the index in the last cell.
    QCOMPARE(table.picture(1), written.at(6).toInt());
}

void TestRuleForms::exceptValidation_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // An empty address, domain or line text each gets its own message, and the line kind speaks of
    // the subject line. A domain of three blanks passes, because only empty text is refused for
    // domains.
    QTest::newRow("empty address") << int(ExceptRule::Email) << ""
                                   << "The email line cannot be blank";
    QTest::newRow("empty domain") << int(ExceptRule::Domain) << ""
                                  << "The domain line cannot be blank";
    QTest::newRow("blank domain passes") << int(ExceptRule::Domain) << "   "
                                         << "";
    QTest::newRow("empty line text") << int(ExceptRule::Line) << ""
                                     << "The subject line cannot be blank";
}

void TestRuleForms::exceptValidation()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QString, message);
    ExceptRule rule;
    rule.kind = ExceptRule::Kind(kind);
    // All three text fields get the same value, so whichever field the kind checks sees the test
    // text.
    rule.email = rule.domain = rule.text = text;
    QCOMPARE(validateExcept(rule), message);
}

QTEST_GUILESS_MAIN(TestRuleForms)
#include "tst_rule_forms.moc"
