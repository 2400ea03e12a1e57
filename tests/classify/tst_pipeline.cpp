/*
 * Integration tests drive Classifier end to end over a MessageList, using the SpamSettings rule
 * tables, the KnownSpammerList, the RuleMaker helpers and, for domain checks, a DomainCheck fed by
 * a scripted resolver. Each test starts from fresh objects in a temporary directory, adds rules,
 * loads messages and marks them, then reads the resulting marks and the Hits column of each table.
 * From the expectations, a white-listed message gets its except index (3 by default), a delete
 * rule gives 0, a question 1, a known spammer 2 and no match -1. Domain lookups are asynchronous,
 * so those tests wait for the idle signal or answer pending queries by hand.
 */
#include "classify/Classifier.h"
#include "classify/DomainCheck.h"
#include "classify/KnownSpammerList.h"
#include "classify/RuleMaker.h"
#include "classify/SpamSettings.h"
#include "mail/MessageList.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Answers MX queries from a table after a turn of the event loop; a domain
// missing from the table waits until answerPending() is called.
class FakeResolver : public DomainResolver
{
public:
    // Keyed by lowercase domain; queryMx looks the domain up in lowercase.
    QHash<QString, Answer> answers;
    // Every domain queried, in call order and in the case it was passed. Tests read this to see
    // which lookups the cache spared.
    QStringList asked;
    // Queries with no table entry, held with their callbacks until answerPending or cancelAll.
    QList<QPair<QString, Callback>> pending;

    void queryMx(const QString &domain, Callback done) override
    {
        asked << domain;
        if (!answers.contains(domain.toLower())) {
            pending.append({domain, done});
            return;
        }
        const Answer answer = answers.value(domain.toLower());
        // The answer is delivered through a zero-delay timer, so the callback never runs inside
        // queryMx and the classifier always sees an asynchronous reply. The callback and answer
        // are captured by value because queryMx has returned by then.
        QTimer::singleShot(0, this, [done, answer] { done(answer); });
    }
    // Drops waiting callbacks without calling them; clearingTheListDropsWaitingWork relies on this
    // to see that the queries were cancelled.
    void cancelAll() override { pending.clear(); }
    void answerPending(Answer answer)
    {
        // The list is copied and cleared before the callbacks run. A callback that queries the
        // next message's domain then lands in a fresh list instead of being answered by the same
        // call, which is why exactly one query is pending after each answer in
        // messagesWaitForTheDomainAnswerInListOrder.
        const auto all = pending;
        pending.clear();
        for (const auto &p : all)
            p.second(answer);
    }
};

// Builds a message row from '\n'-separated header text. Line ends become CRLF and a blank line
// plus body is appended, so the header block has a proper end. The size is what the size rules
// see.
MessageRow message(const QString &headers, qint64 size = 1000)
{
    QByteArray bytes = headers.toUtf8();
    bytes.replace("\n", "\r\n");
    return MessageRow::fromHeader(HeaderBlock::fromMessage(bytes + "\r\n\r\nbody"), size);
}

// Hit counts are stored as text, so tests compare them with strings such as "1".
QString hits(const TRuleTable &table, int row)
{
    return table.cell(row, table.hitsColumn());
}

} // namespace

class TestPipeline : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void whiteListWinsAndCountsNothingElse();
    void whiteListRowAddedAfterAMarkAcceptsTheListedMessage();
    void whiteListRowKinds_data();
    void whiteListRowKinds();
    void whiteOnlyMarksEveryOtherMessage();
    void sizeSetsTheMarkOutright();
    void questionNeverReplacesCheckAndQuestionRowsBeforeDeleteCount();
    void secondPassOverCheckedMessageCountsNothing();
    void knownSpammerTurnsQuestionIntoTwoButKeepsCheck();
    void emptyWhatEndsTheScans_data();
    void emptyWhatEndsTheScans();
    void headerRulesScanEveryLineAndSpecialRows();
    void toDoesNotContainAppliesOnlyToItsMailbox_data();
    void toDoesNotContainAppliesOnlyToItsMailbox();
    void explanationReportsEveryReasonAndChangesNoHitOrMark();
    void explanationOfUnmatchedAndHandMarkedMessages();
    void nonEnglishChecksSubjectThenNameCutAtParenthesis();
    void remarkAllReportsNoneMatched();
    void unknownDomainIsCountedOnceAndCached();
    void domainWithoutVerdictIsNotMarkedNorCached();
    void replyDomainIsTestedInsteadOfSenderDomain();
    void messagesWaitForTheDomainAnswerInListOrder();
    void clearingTheListDropsWaitingWork();
    void rulesFromMessagesAreTestedAtOnce();
    void importCleansLinesAndSkipsEmptyOnes();
    void deletionRowsPutRulesFirst();

private:
    int markOf(const QString &headers, qint64 size = 1000);
    // The members are destroyed in reverse order. The classifier goes first, then the list,
    // spammer list and settings it holds references to, and last the directory holding the
    // settings files.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SpamSettings> m_settings;
    std::unique_ptr<KnownSpammerList> m_known;
    std::unique_ptr<MessageList> m_list;
    std::unique_ptr<Classifier> m_classifier;
};

// Runs before every test, so rules, hit counts and options never carry over between tests.
void TestPipeline::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_settings = std::make_unique<SpamSettings>(m_dir->path());
    TSpamOptions o;
    // Known-spammer and non-English checks are off by default, so only the rules a test adds can
    // set a mark; tests that need these checks turn them on.
    o.knownMonitor = false;
    o.asciiMonitor = false;
    m_settings->setOptions(o);
    m_known = std::make_unique<KnownSpammerList>();
    m_list = std::make_unique<MessageList>();
    m_classifier = std::make_unique<Classifier>(*m_settings, *m_known, *m_list);
}

// The classifier is reset before the list it refers to; the other members are replaced by the next
// init.
void TestPipeline::cleanup()
{
    m_classifier.reset();
    m_list.reset();
}

// Clears the list so the message is always row 0, then marks just that row; -1 instead marks every
// row. The mark is read at once, which only holds when no domain lookup is waiting.
int TestPipeline::markOf(const QString &headers, qint64 size)
{
    m_list->clear();
    m_list->append(message(headers, size));
    m_classifier->MarkForDeletion(0);
    return m_list->mark(0);
}

void TestPipeline::whiteListWinsAndCountsNothingElse()
{
    RuleMaker::AddtoExceptions(m_settings->gridExcept(), {"friend@example.com"});
    // The white-list mark is the row's except index: 7 here gives mark 7. An index of 0 falls back
    // to 3, as the end of this test shows.
    m_settings->gridExcept().setCell(1, TRuleTable::ExceptIndexColumn, "7");
    m_settings->gridSubject().appendRule({{}, "Contains", "cheap", "No", "Yes", "0"});
    QCOMPARE(markOf("From: friend@example.com\nSubject: cheap pills"), 7);
    // The white list is tested first and ends the scan, so the subject delete rule is never tried
    // and keeps 0 hits.
    QCOMPARE(hits(m_settings->gridExcept(), 1), QStringLiteral("1"));
    QCOMPARE(hits(m_settings->gridSubject(), 1), QStringLiteral("0"));
    // An index that is no white-list picture must not delete the protected mail.
    m_settings->gridExcept().setCell(1, TRuleTable::ExceptIndexColumn, "0");
    QCOMPARE(markOf("From: friend@example.com\nSubject: cheap pills"), 3);
}

void TestPipeline::whiteListRowAddedAfterAMarkAcceptsTheListedMessage()
{
    m_settings->gridSubject().appendRule({{}, "Contains", "cheap", "No", "Yes", "0"});
    QCOMPARE(markOf("From: friend@example.com\nSubject: cheap pills"), 0);
    // The user accepts the sender of the listed message and marks again.
    RuleMaker::AddtoExceptions(m_settings->gridExcept(), {"friend@example.com"});
    // Marks row 0 again directly instead of through markOf, so the listed message keeps its
    // earlier mark 0 and the new white-list row replaces it with 3.
    m_classifier->MarkForDeletion(0);
    QCOMPARE(m_list->mark(0), 3);
}

void TestPipeline::whiteListRowKinds_data()
{
    // Except rows are what, operator, pattern, case, hits. Each row is appended to an empty white
    // list and the fixed message below is marked; acceptance shows as mark 3.
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<bool>("accepted");
    const QString headers;
    QTest::newRow("domain suffix, another domain")
        << QStringList{"Domain name", "", "ple.com", "", "0"} << true;
    QTest::newRow("domain suffix no") << QStringList{"Domain name", "", "example.org", "", "0"} << false;
    QTest::newRow("address prefix") << QStringList{"E-mail address", "Contains", "JOE@", "", "0"} << true;
    QTest::newRow("empty address row accepts all")
        << QStringList{"E-mail address", "Equals", "", "", "0"} << true;
    QTest::newRow("subject contains") << QStringList{"Subject", "Contains", "minutes", "No", "0"} << true;
    QTest::newRow("subject case-sensitive")
        << QStringList{"Subject", "Contains", "minutes", "Yes", "0"} << false;
    QTest::newRow("any header") << QStringList{"Any Header", "Starts with", "X-Club:", "Yes", "0"} << true;
    // A named header matches its line whatever the case of the name (Cc vs CC). The name is
    // compared whole, so "To:" does not pick up the "Topic:" line.
    QTest::newRow("header by name") << QStringList{"CC:", "Contains", "team@", "No", "0"} << true;
    QTest::newRow("header name is whole") << QStringList{"To:", "Contains", "topic", "No", "0"} << false;
    QTest::newRow("empty what skipped") << QStringList{"", "Contains", "", "No", "0"} << false;
}

void TestPipeline::whiteListRowKinds()
{
    QFETCH(QStringList, row);
    QFETCH(bool, accepted);
    m_settings->gridExcept().appendRule(row);
    const int mark = markOf("From: joe@example.com\nTo: me@example.net\nTopic: topic\nCc: team@example.net\n"
                            "Subject: MINUTES of the meeting\nX-Club: members");
    QCOMPARE(mark == 3, accepted);
}

// In white-only mode every message not on the white list gets 0 without any rule being scanned, so
// the subject rule keeps 0 hits.
void TestPipeline::whiteOnlyMarksEveryOtherMessage()
{
    TSpamOptions o = m_settings->options();
    o.whiteOnly = true;
    m_settings->setOptions(o);
    m_settings->gridSubject().appendRule({{}, "Contains", "hello", "No", "No", "0"});
    RuleMaker::AddtoExceptions(m_settings->gridExcept(), {"friend@example.com"});
    QCOMPARE(markOf("From: friend@example.com\nSubject: hello"), 3);
    QCOMPARE(markOf("From: other@example.com\nSubject: hello"), 0);
    QCOMPARE(hits(m_settings->gridSubject(), 1), QStringLiteral("0"));
}

// Size rules set the mark before any rule is scanned. Size 99 is deleted while 100 passes, so the
// smaller limit lies between them. Size 20001 gets a question because largerCheck is off.
void TestPipeline::sizeSetsTheMarkOutright()
{
    TSpamOptions o = m_settings->options();
    o.smallerOn = true;
    o.largerOn = true;
    o.largerCheck = false;
    m_settings->setOptions(o);
    m_settings->gridSubject().appendRule({{}, "Contains", "x", "No", "No", "0"});
    QCOMPARE(markOf("From: a@example.com\nSubject: x", 99), 0);
    QCOMPARE(hits(m_settings->gridSubject(), 1), QStringLiteral("0"));
    QCOMPARE(markOf("From: a@example.com\nSubject: y", 100), -1);
    QCOMPARE(markOf("From: a@example.com\nSubject: y", 20001), 1);
    // Size replaces an earlier check mark with its own question mark.
    m_list->setMark(0, 0);
    m_classifier->MarkForDeletion(0);
    QCOMPARE(m_list->mark(0), 1);
}

// Question rows before the first delete row are all counted. The first matching delete row stops
// the subject scan, so row 4 is never tested, and the check mark also skips the From table.
void TestPipeline::questionNeverReplacesCheckAndQuestionRowsBeforeDeleteCount()
{
    TRuleTable &subject = m_settings->gridSubject();
    subject.appendRule({{}, "Contains", "deal", "No", "No", "0"});
    subject.appendRule({{}, "Is UPPERCASE", "", "", "No", "0"});
    subject.appendRule({{}, "Contains (whole word)", "free", "No", "Yes", "0"});
    subject.appendRule({{}, "Contains", "deal", "No", "No", "0"});
    m_settings->gridFrom().appendRule({{}, "Domain name", "Ends with", ".xx", "Yes", "0"});
    QCOMPARE(markOf("From: a@shop.example.xx\nSubject: DEAL FREE"), 0);
    QCOMPARE(hits(subject, 1), QStringLiteral("1"));
    QCOMPARE(hits(subject, 2), QStringLiteral("1"));
    QCOMPARE(hits(subject, 3), QStringLiteral("1"));
    QCOMPARE(hits(subject, 4), QStringLiteral("0"));                // after the first delete row
    QCOMPARE(hits(m_settings->gridFrom(), 1), QStringLiteral("0")); // check mark ends the tests
    QCOMPARE(markOf("From: a@example.com\nSubject: a deal"), 1);
    // A question does not block later tables: the From delete rule still turns the question into a
    // check mark.
    QCOMPARE(markOf("From: a@example.xx\nSubject: a deal"), 0); // question, then a sender delete rule
}

// Marking every row again leaves an already checked message alone, so the rule is not counted a
// second time.
void TestPipeline::secondPassOverCheckedMessageCountsNothing()
{
    m_settings->gridSubject().appendRule({{}, "Contains", "cheap", "No", "Yes", "0"});
    QCOMPARE(markOf("From: a@example.com\nSubject: cheap"), 0);
    m_classifier->MarkForDeletion(-1);
    QCOMPARE(m_list->mark(0), 0);
    QCOMPARE(hits(m_settings->gridSubject(), 1), QStringLiteral("1"));
}

// With the monitor on, a sender domain on the known list gets 2 on its own and also turns a
// question into 2, but a delete rule's 0 stays. The list entry is compared with the full domain,
// so mail.spam.example is not on it.
void TestPipeline::knownSpammerTurnsQuestionIntoTwoButKeepsCheck()
{
    TSpamOptions o = m_settings->options();
    o.knownMonitor = true;
    m_settings->setOptions(o);
    m_known->setEntries({"spam.example"});
    m_settings->gridSubject().appendRule({{}, "Contains", "maybe", "No", "No", "0"});
    m_settings->gridSubject().appendRule({{}, "Contains", "surely", "No", "Yes", "0"});
    QCOMPARE(markOf("From: x@spam.example\nSubject: hello"), 2);
    QCOMPARE(markOf("From: x@spam.example\nSubject: maybe"), 2);
    QCOMPARE(markOf("From: x@spam.example\nSubject: surely"), 0);
    QCOMPARE(markOf("From: x@mail.spam.example\nSubject: hello"), -1);
}

// Row 2 gets no What (operator) cell, only optionally text in Matches. The subject scan stops at
// it, so the delete rule in row 3 is never tested and the message stays unmarked.
void TestPipeline::emptyWhatEndsTheScans_data()
{
    QTest::addColumn<QString>("secondRowMatches"); // row 2 has no "What"
    QTest::addColumn<int>("rowsAfterSave");
    QTest::newRow("empty row") << QString() << 4;
    QTest::newRow("row filled only in Matches") << "typed only" << 5;
}

void TestPipeline::emptyWhatEndsTheScans()
{
    QFETCH(QString, secondRowMatches);
    TRuleTable &subject = m_settings->gridSubject();
    // Six columns and four rows: row 0 holds the headings and rows 1 to 3 the rules.
    subject.setSize(6, 4);
    subject.setCell(1, 1, "Contains");
    subject.setCell(1, 2, "nothing here");
    subject.setCell(2, 2, secondRowMatches);
    subject.setCell(3, 1, "Contains");
    subject.setCell(3, 2, "cheap");
    subject.setCell(3, 4, "Yes");
    QCOMPARE(markOf("From: a@example.com\nSubject: cheap"), -1);
    QVERIFY(subject.isTested(1));
    QVERIFY(!subject.isTested(2) && !subject.isTested(3));
    // Tooltips on the pattern column explain the stop: none on the first, the end marker on the
    // next, and a pointer to the row above on the one after.
    QCOMPARE(subject.data(subject.index(0, 2), Qt::ToolTipRole), QVariant());
    QVERIFY(subject.data(subject.index(1, 2), Qt::ToolTipRole).toString().contains("the rules end here"));
    QVERIFY(subject.data(subject.index(2, 2), Qt::ToolTipRole).toString().contains("the row above"));
    // An added rule goes where it is tested: into the empty row, or above
    // the half-filled one.
    RuleMaker::importSubjects(subject, {"pills"});
    QCOMPARE(subject.cell(2, 2), QStringLiteral("pills"));
    QCOMPARE(markOf("From: a@example.com\nSubject: pills"), 0);
    // Only when import filled the empty row does the scan reach the cheap rule again. A
    // half-filled row still stops it, so that message stays at -1.
    QCOMPARE(markOf("From: a@example.com\nSubject: cheap"), secondRowMatches.isEmpty() ? 0 : -1);
    // A save drops only rows with no text at all.
    QCOMPARE(m_settings->Savesettings(), QString());
    QTEST(subject.rows(), "rowsAfterSave");
}

// Header rules test each stored header line separately, so Contains counts one hit per matching
// line. The two special Sender rows compare addresses across headers instead.
void TestPipeline::headerRulesScanEveryLineAndSpecialRows()
{
    TRuleTable &header = m_settings->gridHeader();
    header.appendRule({{}, "Contains", "X-Mailer: Floodgate", "No", "No", "0"});
    header.appendRule({{}, "Sender", "does not match Reply-to", "No", "No", "0"});
    header.appendRule({{}, "Sender", "equals To field", "No", "Yes", "0"});
    header.appendRule({{}, "Starts with", "X-Last:", "Yes", "No", "0"});
    QCOMPARE(markOf("From: a@example.com\nReply-To: b@example.org\nX-Mailer: Floodgate 1\n"
                    "X-Mailer: floodgate 2\nX-Last: yes"),
             1);
    QCOMPARE(hits(header, 1), QStringLiteral("2")); // both lines
    QCOMPARE(hits(header, 2), QStringLiteral("1"));
    // The last header line has no line end of its own and is still tested.
    QCOMPARE(hits(header, 4), QStringLiteral("1")); // the last stored line is tested too
    QCOMPARE(markOf("From: me@example.com\nTo: me@example.com\nReply-To: me@example.com"), 0);
    QCOMPARE(hits(header, 3), QStringLiteral("1"));
    // From and Reply-To differ only in case, so they count as matching and the To check finds
    // different addresses; nothing is marked.
    QCOMPARE(markOf("From: me@example.com\nReply-To: ME@example.com\nTo: you@example.com"), -1);
}

// The pattern names an address and a mailbox number after " - MailBox #". The rule applies only
// while the classifier is set to that mailbox, and a pattern with no number never applies.
void TestPipeline::toDoesNotContainAppliesOnlyToItsMailbox_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("mailbox");
    QTest::addColumn<int>("expected");
    QTest::newRow("own mailbox") << "me@example.com - MailBox #2" << 2 << 0;
    QTest::newRow("other mailbox") << "me@example.com - MailBox #2" << 3 << -1;
    QTest::newRow("no mailbox number") << "me@example.com" << 0 << -1;
    QTest::newRow("address in a long To") << "me@example.net - MailBox #2" << 2 << -1;
}

void TestPipeline::toDoesNotContainAppliesOnlyToItsMailbox()
{
    QFETCH(QString, pattern);
    QFETCH(int, mailbox);
    m_settings->gridHeader().appendRule({{}, "To does not contain", pattern, "No", "Yes", "0"});
    m_classifier->setMailboxNumber(mailbox);
    QString to;
    // Forty addresses put the tested one on a folded continuation line, so the rule must search
    // the whole unfolded To header.
    for (int i = 0; i < 40; ++i)
        to += QStringLiteral("person%1@example.org, ").arg(i);
    QTEST(markOf("From: a@example.org\nTo: " + to + "\n me@example.net"), "expected");
}

// Why1Click reports, without counting hits or changing the mark, every reason a message would get.
// The lines are the sender, the subject, a blank line, then size, subject, From, header and
// known-spammer reasons in that order.
void TestPipeline::explanationReportsEveryReasonAndChangesNoHitOrMark()
{
    TSpamOptions o = m_settings->options();
    o.knownMonitor = true;
    o.largerOn = true;
    o.largerCheck = false;
    m_settings->setOptions(o);
    m_known->setEntries({"bad@spam.example"});
    m_settings->gridSubject().appendRule({{}, "Contains", "deal", "Yes", "No", "0"});
    m_settings->gridFrom().appendRule({{}, "E-mail address", "All numeric", "", "Yes", "0"});
    m_settings->gridFrom().appendRule({{}, "Domain name", "Equals", "spam.example", "Yes", "0"});
    m_settings->gridHeader().appendRule({{}, "Contains", "X-Spam: yes", "No", "Yes", "0"});
    m_list->append(message("From: bad@spam.example\nSubject: deal\nX-Spam: yes", 30000));
    m_list->setMark(0, 0);
    QStringList lines;
    m_classifier->Why1Click(0, [&](const QStringList &l) { lines = l; });
    QCOMPARE(lines, QStringList({
                        "Message from bad@spam.example",
                        "Subject of   deal",
                        "",
                        "Question :  Size larger than \"20000\" ",
                        "Question :  Subject Contains \"deal\"  (Case Sensitive)",
                        "Delete   :  Domain name Equals \"spam.example\" ",
                        "Delete   :  Header Contains \"X-Spam: yes\" ",
                        "Delete   :  E-mail \"bad@spam.example\" is on the KNOWN SPAMMER BLACKLIST (you may "
                        "edit if this is in error)",
                    }));
    QCOMPARE(m_list->mark(0), 0);
    QCOMPARE(hits(m_settings->gridSubject(), 1), QStringLiteral("0"));
    QCOMPARE(hits(m_settings->gridFrom(), 2), QStringLiteral("0"));

    // Once the message is white-listed, only the white-list reasons are given, followed by a note
    // that the stored mark differs because it was set by hand.
    RuleMaker::AddtoExceptions(m_settings->gridExcept(), {"bad@"});
    m_classifier->Why1Click(0, [&](const QStringList &l) { lines = l; });
    QCOMPARE(lines.mid(3),
             QStringList({"White List :  E-mail address Equals \"bad@\" ", "** You marked this message **"}));
    m_settings->gridExcept().clearRules();
    m_settings->gridExcept().appendRule({"Any Header", "Contains", "a", "No", "0"});
    m_classifier->Why1Click(0, [&](const QStringList &l) { lines = l; });
    // An Any Header row gives one line for each header line it matches, quoting that line.
    QCOMPARE(lines.mid(3), QStringList({"White List :  Any Header From: bad@spam.example Contains \"a\" ",
                                        "White List :  Any Header Subject: deal Contains \"a\" ",
                                        "White List :  Any Header X-Spam: yes Contains \"a\" ",
                                        "** You marked this message **"}));
}

// With no matching rule the explanation says so. After a delete rule is added, the stored -1
// differs from what the rules give, so the message is reported as un-marked by hand and its mark
// stays -1.
void TestPipeline::explanationOfUnmatchedAndHandMarkedMessages()
{
    m_list->append(message("From: a@example.com\nSubject: hi"));
    QStringList lines;
    m_classifier->Why1Click(0, [&](const QStringList &l) { lines = l; });
    QCOMPARE(lines,
             QStringList({"Message from a@example.com", "Subject of   hi", "",
                          "Message was neither on the White List nor on the list of matching criteria"}));
    m_settings->gridSubject().appendRule({{}, "Equals", "hi", "No", "Yes", "0"});
    m_classifier->Why1Click(0, [&](const QStringList &l) { lines = l; });
    QCOMPARE(lines.last(), QStringLiteral("** You un-marked this message **"));
    QCOMPARE(m_list->mark(0), -1);
}

// Range 0 flags any non-English character, and with asciiQuestion off a hit deletes. Each
// detection adds to asciiCount, explanations included.
void TestPipeline::nonEnglishChecksSubjectThenNameCutAtParenthesis()
{
    TSpamOptions o = m_settings->options();
    o.asciiMonitor = true;
    o.asciiQuestion = false;
    o.asciiRange = 0;
    m_settings->setOptions(o);
    QCOMPARE(markOf("From: a@example.com\nSubject: caf\u00e9"), 0);
    QCOMPARE(m_settings->options().asciiCount, QStringLiteral("1"));
    QStringList lines;
    m_classifier->Why1Click(0, [&](const QStringList &l) { lines = l; });
    QCOMPARE(lines.at(3), QStringLiteral("Delete   :  Subject (caf\u00e9)  contains one or more "
                                         "\"Non-English (garbled) characters\" "));
    QCOMPARE(m_settings->options().asciiCount, QStringLiteral("2")); // counted in explanations too
    // The real name is cut at '(' before testing, so only the ASCII "Joe " is examined. A quoted
    // non-ASCII name is tested whole and deleted.
    QCOMPARE(markOf("From: Joe (\u4e2d\u6587) <joe@example.com>\nSubject: hello"), -1);
    QCOMPARE(markOf("From: \"\u4e2d\u6587\" <joe@example.com>\nSubject: hello"), 0);
    // A listed message marked again is tested at the range set meanwhile.
    o.asciiRange = 1;
    m_settings->setOptions(o);
    // At range 1, one é in four characters is below a third.
    QCOMPARE(markOf("From: a@example.com\nSubject: caf\u00e9"), -1);
    o.asciiRange = 0;
    m_settings->setOptions(o);
    // Re-marking the listed message uses the options set since, so it is deleted again at range 0.
    m_classifier->MarkForDeletion(0);
    QCOMPARE(m_list->mark(0), 0);
}

void TestPipeline::remarkAllReportsNoneMatched()
{
    m_list->append(message("From: a@example.com\nSubject: one"));
    m_list->append(message("From: b@example.com\nSubject: two"));
    m_list->setMark(1, 0);
    int marked = -1;
    // The callback receives how many messages were marked. Re-marking also clears the hand-set 0
    // on row 1 back to -1.
    m_classifier->remarkAll([&](int n) { marked = n; });
    QCOMPARE(marked, 0);
    QCOMPARE(m_list->mark(1), -1);
    QCOMPARE(Classifier::noneMatchedText(),
             QStringLiteral("None of the messages matched any of the spam criteria."));
}

// With unknownCheck off, a domain that does not exist gets a question. A domain with no MX record
// counts as valid.
void TestPipeline::unknownDomainIsCountedOnceAndCached()
{
    FakeResolver resolver;
    resolver.answers = {{"nowhere.test", DomainResolver::Answer::NoSuchDomain},
                        {"example.com", DomainResolver::Answer::NoMx}};
    DomainCheck domains;
    domains.setResolver(&resolver);
    m_classifier->setDomainCheck(&domains);
    TSpamOptions o = m_settings->options();
    o.validDomains = true;
    m_settings->setOptions(o);

    m_list->append(message("From: a@nowhere.test"));
    // The shortened domain NOWHERE.test is found in the cache whatever its case, so it is not
    // queried again and the unknown count rises only once.
    m_list->append(message("From: b@mail.NOWHERE.test"));
    m_list->append(message("From: c@example.com"));
    QSignalSpy idle(m_classifier.get(), &Classifier::idle);
    m_classifier->MarkForDeletion(-1);
    QVERIFY(idle.wait(5000));
    QCOMPARE(m_list->mark(0), 1);
    QCOMPARE(m_list->mark(1), 1);
    QCOMPARE(m_list->mark(2), -1);
    QCOMPARE(resolver.asked, QStringList({"nowhere.test", "example.com"}));
    QCOMPARE(m_settings->options().unknownCount, QStringLiteral("1"));
    QVERIFY(domains.lbBadDomains().contains("nowhere.test"));
    QVERIFY(domains.lbOkDomains().contains("example.com"));

    QStringList lines;
    m_classifier->Why1Click(1, [&](const QStringList &l) { lines = l; });
    // The explanation may wait for the domain check, so the test polls until the callback has run;
    // the line quotes the domain as written in the message.
    QTRY_VERIFY(!lines.isEmpty());
    QCOMPARE(lines.at(3),
             QStringLiteral("Question :  Reply to or From (NOWHERE.test)  is an \"Unknown domain\" "));
}

// An answer with no verdict leaves the message unmarked and is not cached, so the second message
// queries the same domain again and nothing is counted.
void TestPipeline::domainWithoutVerdictIsNotMarkedNorCached()
{
    FakeResolver resolver;
    resolver.answers = {{"flaky.test", DomainResolver::Answer::NoVerdict}};
    DomainCheck domains;
    domains.setResolver(&resolver);
    m_classifier->setDomainCheck(&domains);
    TSpamOptions o = m_settings->options();
    o.validDomains = true;
    o.unknownCheck = true;
    m_settings->setOptions(o);
    m_list->append(message("From: a@flaky.test"));
    m_list->append(message("From: b@flaky.test"));
    QSignalSpy idle(m_classifier.get(), &Classifier::idle);
    m_classifier->MarkForDeletion(-1);
    QVERIFY(idle.wait(5000));
    QCOMPARE(m_list->mark(0), -1);
    QCOMPARE(m_list->mark(1), -1);
    QCOMPARE(resolver.asked.size(), 2); // asked again
    QCOMPARE(m_settings->options().unknownCount, QStringLiteral("0"));
    QVERIFY(domains.lbBadDomains().isEmpty());
}

// When Reply-To is present, its domain is checked instead of the sender's, so the sender domain,
// which does not exist, is never queried.
void TestPipeline::replyDomainIsTestedInsteadOfSenderDomain()
{
    FakeResolver resolver;
    resolver.answers = {{"reply.example", DomainResolver::Answer::HasMx},
                        {"from.test", DomainResolver::Answer::NoSuchDomain}};
    DomainCheck domains;
    domains.setResolver(&resolver);
    m_classifier->setDomainCheck(&domains);
    TSpamOptions o = m_settings->options();
    o.validDomains = true;
    m_settings->setOptions(o);
    m_list->append(message("From: a@from.test\nReply-To: r@reply.example"));
    QSignalSpy idle(m_classifier.get(), &Classifier::idle);
    m_classifier->MarkForDeletion(0);
    QVERIFY(idle.wait(5000));
    QCOMPARE(resolver.asked, QStringList({"reply.example"}));
    QCOMPARE(m_list->mark(0), -1);
}

// No answers are scripted, so every query waits. Messages are finished strictly in list order, and
// the second one waits unmarked behind the first even after its own marking was requested.
void TestPipeline::messagesWaitForTheDomainAnswerInListOrder()
{
    FakeResolver resolver;
    DomainCheck domains;
    domains.setResolver(&resolver);
    m_classifier->setDomainCheck(&domains);
    TSpamOptions o = m_settings->options();
    o.validDomains = true;
    o.unknownCheck = true;
    m_settings->setOptions(o);
    m_settings->gridSubject().appendRule({{}, "Contains", "second", "No", "No", "0"});
    m_list->append(message("From: a@slow.test\nSubject: first"));
    m_list->append(message("From: b@example.com\nSubject: second"));
    QList<int> order;
    connect(m_classifier.get(), &Classifier::messageMarked, this, [&](int i) { order << i; });
    m_classifier->MarkForDeletion(0);
    m_classifier->MarkForDeletion(1);
    QVERIFY(m_classifier->isBusy());
    QCOMPARE(m_list->mark(1), -1); // waits behind the first message
    QCOMPARE(resolver.pending.size(), 1);
    resolver.answerPending(DomainResolver::Answer::NoSuchDomain);
    // With unknownCheck on, a domain that does not exist deletes instead of asking.
    QCOMPARE(m_list->mark(0), 0);
    QCOMPARE(resolver.pending.size(), 1); // now the second message's domain
    resolver.answerPending(DomainResolver::Answer::HasMx);
    // The second message's subject question stands once its domain is found valid.
    QCOMPARE(m_list->mark(1), 1);
    QCOMPARE(order, QList<int>({0, 1}));
    QVERIFY(!m_classifier->isBusy());
}

void TestPipeline::clearingTheListDropsWaitingWork()
{
    FakeResolver resolver;
    DomainCheck domains;
    domains.setResolver(&resolver);
    m_classifier->setDomainCheck(&domains);
    TSpamOptions o = m_settings->options();
    o.validDomains = true;
    m_settings->setOptions(o);
    m_list->append(message("From: a@slow.test"));
    m_list->append(message("From: b@slow2.test"));
    m_classifier->MarkForDeletion(-1);
    QVERIFY(m_classifier->isBusy());
    // Clearing the list cancels the waiting lookups: the classifier is no longer busy and the
    // resolver's waiting callbacks were dropped.
    m_list->clear();
    QVERIFY(!m_classifier->isBusy());
    QVERIFY(resolver.pending.isEmpty());
}

void TestPipeline::rulesFromMessagesAreTestedAtOnce()
{
    TRuleTable &from = m_settings->gridFrom();
    // Empty addresses are skipped. The rule built from mail.example.com matches another host in
    // example.com, as the mark below shows.
    QCOMPARE(RuleMaker::addDomainRules(from, {"", "a@mail.example.com"}), 1);
    // Country rules match the last domain label with Ends with; of the three addresses only two
    // yield a rule. The label keeps its case, yet matching ignores it.
    QCOMPARE(RuleMaker::addCountryRules(from, {"x@example.com", "y@shop.example.xx", "z@example.X"}), 2);
    QCOMPARE(from.rowCells(2), QStringList({"", "Domain name", "Ends with", ".xx", "Yes", "0"}));
    QCOMPARE(from.cell(3, 3), QStringLiteral(".X"));
    QCOMPARE(from.picture(1), 0);
    QCOMPARE(markOf("From: q@other.example.com"), 0);
    QCOMPARE(markOf("From: q@elsewhere.EXAMPLE.XX"), 0);
    // The three inputs give two new rows; rowCells(1) shows the white-list layout with default
    // index 3.
    QCOMPARE(RuleMaker::AddtoExceptions(m_settings->gridExcept(), {"a@b.example", "a@b.example", " "}), 2);
    QCOMPARE(m_settings->gridExcept().rows(), 3);
    QCOMPARE(m_settings->gridExcept().rowCells(1),
             QStringList({"E-mail address", "Equals", "a@b.example", "No", "0", "", "3"}));
}

void TestPipeline::importCleansLinesAndSkipsEmptyOnes()
{
    // Only adjacent exact repeats are dropped, so "Free" and the later "free" stay and a run of
    // empty lines becomes one.
    const QStringList cleaned = RuleMaker::cleanImportLines({"free", "free", "Free", "", "", "cash", "free"});
    QCOMPARE(cleaned, QStringList({"free", "Free", "", "cash", "free"}));
    TRuleTable &subject = m_settings->gridSubject();
    // The rules match without regard to case: "Free" repeats "free".
    QCOMPARE(RuleMaker::importSubjects(subject, {"free", "Free", "", "  bulk  ", "\t\t", "cash"}), 3);
    QCOMPARE(subject.rows(), 4);
    QCOMPARE(subject.rowCells(1), QStringList({"", "Contains (whole word)", "free", "No", "Yes", "0"}));
    QCOMPARE(subject.cell(2, 2), QStringLiteral("bulk"));
    QCOMPARE(subject.picture(3), 0);
    QCOMPARE(RuleMaker::importSubjects(subject, {"CASH", "loans"}), 1); // only what the table lacks
    TRuleTable &except = m_settings->gridExcept();
    // The address is trimmed and its case-variant repeat skipped, so one row is added with
    // white-list index 3.
    QCOMPARE(RuleMaker::importExceptions(except, {" friend@example.com ", "\t", "Friend@Example.com"}), 1);
    QCOMPARE(except.rowCells(1),
             QStringList({"E-mail address", "Equals", "friend@example.com", "No", "0", "", "3"}));
    QCOMPARE(except.picture(1), 3);
}

void TestPipeline::deletionRowsPutRulesFirst()
{
    QList<RuleMaker::DeletionRow> selected;
    for (int i = 0; i < 300; ++i)
        selected << RuleMaker::DeletionRow{"Re: Fwd: Cheap stuff", "s@example.com", "Sam"};
    selected[1].subject = "Re: RE:Fwd: Cheap\r\nstuff";
    // Reply prefixes are stripped from each subject, and 300 selections yield 249 rows.
    QList<RuleMaker::DeletionRow> rows = RuleMaker::deletionRows(selected);
    QCOMPARE(rows.size(), 249);
    QCOMPARE(rows.at(0).subject, QStringLiteral("Cheap stuff"));
    QCOMPARE(rows.at(1).subject, QStringLiteral(" Cheap\r\nstuff"));
    rows = rows.mid(0, 3);
    // A row with no subject is skipped whole, its sender included.
    rows[2].subject.clear(); // the whole row is skipped
    rows[2].sender = "kept@example.com";
    TRuleTable &subject = m_settings->gridSubject();
    TRuleTable &from = m_settings->gridFrom();
    from.appendRule({{}, "E-mail address", "Equals", "older@example.com", "Yes", "0"});
    // New rules go above existing ones and start with one hit. In the subject the CR and LF become
    // two spaces, and the older From rule moves down to row 5 below the new name and address rows.
    RuleMaker::addDeletionRows(subject, from, rows, {});
    QCOMPARE(subject.rows(), 3);
    QCOMPARE(subject.rowCells(1), QStringList({"", "Contains", " Cheap  stuff", "Yes", "Yes", "1"}));
    QCOMPARE(subject.picture(1), 0);
    QCOMPARE(from.rows(), 6);
    QCOMPARE(from.rowCells(1), QStringList({"", "Real name", "Equals", "Sam", "Yes", "1"}));
    QCOMPARE(from.cell(2, 3), QStringLiteral("s@example.com"));
    QCOMPARE(from.cell(5, 3), QStringLiteral("older@example.com"));
}

QTEST_GUILESS_MAIN(TestPipeline)
#include "tst_pipeline.moc"
