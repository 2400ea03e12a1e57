/*
 * Runs the Classifier with a Learner attached and checks how the learned score marks a message
 * once the rules have had their say. markOf classifies a one-row MessageList and returns that
 * row's mark, and explain also collects the Why1Click lines. init builds fresh settings, list,
 * learner and classifier in a new temporary folder before each test, with the known-spammer and
 * ascii monitors off, so only the rules a test adds and the score can mark. The marks read are -1
 * for none, 1 for question, 0 for delete and 3 for white list.
 */
#include "LearnFixtures.h"

#include "classify/Classifier.h"
#include "classify/KnownSpammerList.h"
#include "classify/RuleMaker.h"
#include "classify/SpamSettings.h"
#include "learn/LearnStore.h"
#include "mail/MessageList.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace LearnFixtures;

// The learned score as the pipeline's last step, on a store trained with the
// fixture mail.
class TestLearnPipeline : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SpamSettings> m_settings;
    KnownSpammerList m_known;
    std::unique_ptr<MessageList> m_list;
    std::unique_ptr<Learner> m_learner;
    std::unique_ptr<Classifier> m_classifier;

    // The default thresholds, 0.90 and 0.995, match the TSpamOptions defaults checked below.
    void setLearnOptions(bool on, bool deleteOn, double question = 0.90, double remove = 0.995)
    {
        TSpamOptions o = m_settings->options();
        o.learnOn = on;
        o.learnDeleteOn = deleteOn;
        o.learnQuestion = question;
        o.learnDelete = remove;
        m_settings->setOptions(o);
    }

    int markOf(const QByteArray &bytes)
    {
        // The list is cleared first, so the message is always row 0.
        m_list->clear();
        m_list->append(MessageRow::fromHeader(HeaderBlock::fromMessage(bytes), 1000));
        m_classifier->MarkForDeletion(0);
        return m_list->mark(0);
    }

    QStringList explain(const QByteArray &bytes)
    {
        markOf(bytes);
        QStringList lines;
        // The lambda copies the list it receives into lines, which explain returns.
        m_classifier->Why1Click(0, [&lines](const QStringList &l) { lines = l; });
        return lines;
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_settings = std::make_unique<SpamSettings>(m_dir->path());
        TSpamOptions o;
        o.knownMonitor = false;
        o.asciiMonitor = false;
        m_settings->setOptions(o);
        m_list = std::make_unique<MessageList>();
        m_learner = std::make_unique<Learner>(m_dir->path());
        m_classifier = std::make_unique<Classifier>(*m_settings, m_known, *m_list);
        m_classifier->setLearner(m_learner.get());
    }
    void cleanup()
    {
        // The classifier goes first, before the list and learner it was given.
        m_classifier.reset();
        m_list.reset();
        m_learner.reset();
    }

    void theDefaultsQuestionAndNeverDelete()
    {
        const TSpamOptions o;
        QVERIFY(o.learnOn);
        QCOMPARE(o.learnQuestion, 0.90);
        QVERIFY(!o.learnDeleteOn);
        QCOMPARE(o.learnDelete, 0.995);
    }

    void noScoreBelowTheTrainingMinimum()
    {
        QVERIFY(m_learner->train(spams(0, 49), true).isEmpty());
        QVERIFY(m_learner->train(hams(0, 200), false).isEmpty());
        // 49 spam stays below the minimum however many wanted messages there are, so there is no
        // mark and the row's score stays -1.0.
        QCOMPARE(markOf(spamBytes(900)), -1);
        QCOMPARE(m_list->row(0).score, -1.0);
    }

    void aHighScoreQuestionsWhatNothingElseMarked()
    {
        QVERIFY(trainMinimum(*m_learner));
        // With learning on by default, a score of at least 0.90 gives the question mark 1. The
        // wanted message stays unmarked, with a score in [0, 0.1).
        QCOMPARE(markOf(spamBytes(900)), 1);
        QVERIFY(m_list->row(0).score >= 0.9);
        QCOMPARE(markOf(hamBytes(900)), -1);
        QVERIFY(m_list->row(0).score >= 0 && m_list->row(0).score < 0.1);
        // Off: no mark and no score.
        setLearnOptions(false, false);
        QCOMPARE(markOf(spamBytes(900)), -1);
        QCOMPARE(m_list->row(0).score, -1.0);
    }

    void deletesOnlyWhenTicked_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<int>("mark");
        // Delete (0) happens only when learning is on and deletion is ticked. On but unticked
        // stays at question, and learning off gives no mark even when ticked.
        QTest::newRow("not ticked") << true << false << 1;
        QTest::newRow("ticked") << true << true << 0;
        QTest::newRow("ticked, learning off") << false << true << -1;
    }
    void deletesOnlyWhenTicked()
    {
        QFETCH(bool, on);
        QFETCH(bool, ticked);
        QFETCH(int, mark);
        QVERIFY(trainMinimum(*m_learner));
        setLearnOptions(on, ticked, 0.90, 0.995);
        QVERIFY(m_learner->score(spam(900))->value >= 0.995);
        QCOMPARE(markOf(spamBytes(900)), mark);
    }

    void theRulesMarkComesFirst_data()
    {
        QTest::addColumn<int>("mark");
        QTest::newRow("subject question rule") << 1;
        QTest::newRow("subject delete rule") << 0;
        QTest::newRow("white list") << 3;
    }
    void theRulesMarkComesFirst()
    {
        QFETCH(int, mark);
        QVERIFY(trainMinimum(*m_learner));
        // At thresholds of 0.5, the score alone would delete, so any other mark must come from the
        // rule or the white list. The fifth rule field is "Yes" only in the delete row.
        setLearnOptions(true, true, 0.5, 0.5); // the score alone would delete
        if (mark == 3)
            RuleMaker::AddtoExceptions(m_settings->gridExcept(), {"deals900@bulk-offers.example"});
        else
            m_settings->gridSubject().appendRule(
                {{}, "Contains", "offer", "No", mark == 0 ? "Yes" : "No", "0"});
        QCOMPARE(markOf(spamBytes(900)), mark);
        // A wanted message the rules question is not cleared by its low score.
        if (mark == 1) {
            // hamBytes(901)'s subject contains budget, so the rule questions it, and its low score
            // does not clear that mark.
            m_settings->gridSubject().appendRule({{}, "Contains", "budget", "No", "No", "0"});
            QCOMPARE(markOf(hamBytes(901)), 1);
        }
    }

    void theExplanationNamesTheScoreAndTheTokens()
    {
        QVERIFY(trainMinimum(*m_learner));
        QStringList lines = explain(spamBytes(900));
        static const QRegularExpression question(
            QStringLiteral(R"(^Question :  Learned score (0\.9\d|1\.00) \(tokens: ([^,()]+)(, [^,()]+){4}\)$)"));
        QVERIFY2(lines.size() == 4 && question.match(lines.at(3)).hasMatch(), qPrintable(lines.join(u'|')));
        QCOMPARE(m_list->mark(0), 1); // the explanation leaves the mark

        // With deletion on at 0.5, the same spam's fourth line becomes a Delete line.
        setLearnOptions(true, true, 0.90, 0.5);
        lines = explain(spamBytes(900));
        QVERIFY2(lines.size() == 4 && lines.at(3).startsWith(u"Delete   :  Learned score "),
                 qPrintable(lines.join(u'|')));

        // A wanted message: no line, so the usual "neither" line.
        lines = explain(hamBytes(900));
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines.at(3).startsWith(u"Message was neither"));
    }

    void aDamagedStoreLeavesTheScoreOutAndMarkingGoesOn()
    {
        // The old learner goes first so the junk can replace its file. A new Learner over the
        // damaged file is then given to the classifier.
        m_learner.reset();
        QFile junk(m_dir->filePath(LearnStore::fileName()));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(8192, '\x7f'));
        junk.close();
        m_learner = std::make_unique<Learner>(m_dir->path());
        m_classifier->setLearner(m_learner.get());
        QSignalSpy failed(m_classifier.get(), &Classifier::learnerFailed);
        m_settings->gridSubject().appendRule({{}, "Contains", "cheap", "No", "Yes", "0"});
        m_list->clear();
        m_list->append(MessageRow::fromHeader(spam(1), 1000));
        m_list->append(MessageRow::fromHeader(ham(2), 1000));
        // -1 classifies both rows. The cheap rule deletes the spam and the wanted message stays
        // unmarked, while learnerFailed fires once for the whole pass.
        m_classifier->MarkForDeletion(-1);
        QCOMPARE(m_list->mark(0), 0);
        QCOMPARE(m_list->mark(1), -1);
        QCOMPARE(failed.count(), 1); // once, not once a message
        QVERIFY(!m_classifier->learnerError().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLearnPipeline)
#include "tst_learn_pipeline.moc"
