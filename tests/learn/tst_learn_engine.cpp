/*
 * Tests the learning engine at three levels. HeaderTokens turns a HeaderBlock into tokens prefixed
 * by their source and into a message key. LearnStore keeps message and token counts in an SQLite
 * file. Learner combines the two to train and score, and gives a score only once each kind has
 * Learner::minimumTrained messages. Some tests open two Learners, or an extra SQLite connection,
 * on one file to check that one sees the other's changes and that a lock or a damaged file comes
 * back as an error.
 */
#include "LearnFixtures.h"

#include "learn/HeaderTokens.h"
#include "learn/LearnStore.h"
#include "learn/Learner.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace LearnFixtures;

class TestLearnEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row names a token that spam(7)'s tokens must or must not contain. The prefix says which
    // header it came from, as subject:free comes from the subject word FREE.
    void tokensSayWhereTheyCameFrom_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("present");
        QTest::newRow("subject word") << "subject:free" << true;
        QTest::newRow("subject punctuation run") << "subject:!!!" << true;
        QTest::newRow("sender domain") << "from-domain:bulk-offers.example" << true;
        QTest::newRow("sender name") << "from-name:deals" << true;
        QTest::newRow("capital name") << "from:name-caps" << true;
        QTest::newRow("undisclosed recipients") << "to:undisclosed" << true;
        QTest::newRow("received host's domain") << "received-first-host:bulk-offers.example" << true;
        QTest::newRow("received network") << "received-first-net:203.0.113" << true;
        QTest::newRow("message-id domain") << "message-id-domain:bulk-offers.example" << true;
        QTest::newRow("mailer") << "mailer:massmailer" << true;
        QTest::newRow("content type") << "content-type:text/html" << true;
        QTest::newRow("date without weekday") << "date:no-weekday" << true;
        QTest::newRow("standard header name") << "header:message-id" << true;
        // One program's X- headers come together: only standard names count.
        QTest::newRow("no x- header name") << "header:x-mailer" << false;
        QTest::newRow("no top-level domain alone") << "from-domain:example" << false;
    }
    void tokensSayWhereTheyCameFrom()
    {
        QFETCH(QString, token);
        QFETCH(bool, present);
        const QStringList tokens = HeaderTokens::tokens(spam(7));
        QCOMPARE(tokens.contains(token), present);
        // The list and its set must have the same size, so no token appears twice.
        QCOMPARE(QSet<QString>(tokens.begin(), tokens.end()).size(), tokens.size());
    }

    void emptyOrOddHeadersGiveTokensWithoutFailing()
    {
        // An empty HeaderBlock still yields subject:missing. The odd block has a From without a
        // colon, a lone colon, a continuation line with nothing before it, an unreadable Date and
        // an empty Subject, and must still give tokens.
        QVERIFY(HeaderTokens::tokens(HeaderBlock()).contains(QStringLiteral("subject:missing")));
        const HeaderBlock odd({QStringLiteral("From "), QStringLiteral(":"), QStringLiteral("\tstray"),
                               QStringLiteral("Date: yesterday"), QStringLiteral("Subject:")});
        const QStringList tokens = HeaderTokens::tokens(odd);
        QVERIFY(tokens.contains(QStringLiteral("date:unreadable")));
        QVERIFY(tokens.contains(QStringLiteral("subject:empty")));
    }

    void messageKeyIsTheMessageIdElseAHash()
    {
        // With a Message-ID, the key is "id:" followed by that id, brackets included.
        QCOMPARE(HeaderTokens::messageKey(spam(1)), QStringLiteral("id:<1.offer@bulk-offers.example>"));
        const HeaderBlock a({QStringLiteral("Subject: one")}), b({QStringLiteral("Subject: two")});
        // Without one, the key starts with "hash:", differs between these two subjects, and is the
        // same for equal headers.
        QVERIFY(HeaderTokens::messageKey(a).startsWith(u"hash:"));
        QVERIFY(HeaderTokens::messageKey(a) != HeaderTokens::messageKey(b));
        QCOMPARE(HeaderTokens::messageKey(a),
                 HeaderTokens::messageKey(HeaderBlock({QStringLiteral("Subject: one")})));
    }

    void noScoreBeforeFiftyOfEachKind()
    {
        QTemporaryDir dir;
        Learner learner(dir.path());
        // 49 spam with 50 wanted still give no score. spam(49) is a new number, so it brings spam
        // to 50 and scoring starts; too little training sets no store error.
        QVERIFY(!learner.score(spam(900)));
        QVERIFY(learner.train(spams(0, 49), true).isEmpty());
        QVERIFY(learner.train(hams(0, 50), false).isEmpty());
        QVERIFY(!learner.score(spam(900)));
        QVERIFY(learner.store().error().isEmpty()); // too little is no failure
        QVERIFY(learner.train({spam(49)}, true).isEmpty());
        QVERIFY(learner.score(spam(900)));
    }

    void scoresFollowTheTraining()
    {
        QTemporaryDir dir;
        Learner learner(dir.path());
        QVERIFY(trainMinimum(learner));
        const auto s = learner.score(spam(900));
        const auto h = learner.score(ham(900));
        QVERIFY(s && h);
        // After 50 of each kind, the unseen spam(900) must score above 0.95 and ham(900) below
        // 0.05.
        QVERIFY2(s->value > 0.95, qPrintable(QString::number(s->value)));
        QVERIFY2(h->value < 0.05, qPrintable(QString::number(h->value)));
        // strongest holds 1 to 5 tokens.
        QVERIFY(!s->strongest.isEmpty() && s->strongest.size() <= 5);
        QVERIFY(!h->strongest.contains(QStringLiteral("header:in-reply-to")));

        // A wanted-looking sender that turns out to send spam moves up.
        HeaderBlock turned = ham(901);
        const double before = learner.score(turned)->value;
        QList<HeaderBlock> more;
        for (int i = 0; i < 30; ++i)
            more << ham(1000 + 2 * i + 1); // the colleague's messages, as spam
        QVERIFY(learner.train(more, true).isEmpty());
        QVERIFY(learner.score(turned)->value > before);
    }

    void aMessageIsTrainedOnceAndTheOppositeDecisionMovesIt()
    {
        QTemporaryDir dir;
        LearnStore store(dir.path());
        const LearnStore::Message m{QStringLiteral("id:<1@x>"), {QStringLiteral("a"), QStringLiteral("b")}};
        auto r = store.train({m}, true);
        QVERIFY(r);
        QCOMPARE(r->added, 1);
        // A key trained before counts as unchanged, even twice within one call, so spam stays at
        // 1.
        r = store.train({m, m}, true);
        QVERIFY(r);
        QCOMPARE(r->unchanged, 2);
        QCOMPARE(store.counts()->spam, 1);

        // The opposite decision counts as moved, and the message's tokens shift from the spam
        // count to the ham count.
        r = store.train({m}, false);
        QVERIFY(r);
        QCOMPARE(r->moved, 1);
        QCOMPARE(store.counts()->spam, 0);
        QCOMPARE(store.counts()->ham, 1);
        QList<LearnStore::TokenCounts> counts;
        LearnStore::Counts totals;
        // lookup fills counts in the order the tokens were asked, with zeros for an unknown token,
        // and fills totals as well.
        QVERIFY(store.lookup({QStringLiteral("a"), QStringLiteral("zzz")}, counts, totals));
        QCOMPARE(counts.at(0).spam, 0);
        QCOMPARE(counts.at(0).ham, 1);
        QCOMPARE(counts.at(1).ham, 0);
        QCOMPARE(totals.ham, 1);

        // untrain removes the message, and with it the last tokens, so the token count falls to 0.
        QVERIFY(store.untrain(m));
        QCOMPARE(store.counts()->ham, 0);
        QCOMPARE(store.counts()->tokens, 0);
    }

    void anotherProgramsTrainingIsSeen()
    {
        QTemporaryDir dir;
        // Both Learners share one folder. Training or forgetting through commandLine changes what
        // window scores without window being reopened.
        Learner window(dir.path()), commandLine(dir.path());
        QVERIFY(!window.score(spam(900)));
        QVERIFY(trainMinimum(commandLine));
        QVERIFY(window.score(spam(900)));
        QVERIFY(commandLine.store().forget());
        QVERIFY(!window.score(spam(900)));
    }

    void forgetEmptiesTheStore()
    {
        QTemporaryDir dir;
        Learner learner(dir.path());
        QVERIFY(trainMinimum(learner));
        QVERIFY(learner.store().forget());
        const auto c = learner.store().counts();
        QVERIFY(c);
        QCOMPARE(c->spam + c->ham, 0);
        QCOMPARE(c->tokens, 0);
        QVERIFY(!learner.score(spam(1)));
    }

    void theDatabaseIsPrivate()
    {
        QTemporaryDir dir;
        Learner learner(dir.path());
        QVERIFY(learner.train({spam(1)}, true).isEmpty());
        // After the first training, the store file may be read and written by its owner only, with
        // no group or other access.
        const QFileDevice::Permissions p = QFile::permissions(learner.store().path());
        QVERIFY((p & QFileDevice::ReadOwner) && (p & QFileDevice::WriteOwner));
        QVERIFY(!(p & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                       QFileDevice::WriteOther)));
    }

    void aDamagedDatabaseIsReportedAndForgetStartsAfresh()
    {
        QTemporaryDir dir;
        // 4096 'x' bytes are not a readable store. Scoring gives nothing with a "cannot be read"
        // error, training fails and counts is empty. forget then replaces the file, so training
        // and scoring work again.
        QFile junk(dir.filePath(LearnStore::fileName()));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, 'x'));
        junk.close();
        Learner learner(dir.path());
        QVERIFY(!learner.score(spam(1)));
        QVERIFY2(learner.store().error().contains(u"cannot be read"), qPrintable(learner.store().error()));
        QVERIFY(!learner.train({spam(1)}, true).isEmpty());
        QVERIFY(!learner.store().counts());
        QVERIFY(learner.store().forget());
        QVERIFY(trainMinimum(learner));
        QVERIFY(learner.score(spam(900)));
    }

    void aLockedDatabaseIsReported()
    {
        QTemporaryDir dir;
        Learner learner(dir.path());
        QVERIFY(trainMinimum(learner));
        {
            // The connection named "other" holds an exclusive transaction on the same file, and
            // train must return an error that mentions "locked".
            QSqlDatabase other =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(learner.store().path());
            QVERIFY(other.open());
            QSqlQuery q(other);
            QVERIFY(q.exec(QStringLiteral("BEGIN EXCLUSIVE")));
            const QString error = learner.train({spam(500)}, true);
            QVERIFY2(error.contains(u"locked"), qPrintable(error));
            QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
            other.close();
        }
        // removeDatabase comes after the block, once the QSqlDatabase and QSqlQuery objects using
        // the connection are gone.
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        QVERIFY(learner.train({spam(500)}, true).isEmpty());
        // With the lock gone, spam(500) trains, which brings spam to minimumTrained + 1.
        QCOMPARE(learner.store().counts()->spam, Learner::minimumTrained + 1);
    }

    // formatScore cuts to the given decimals instead of rounding. 0.979 gives 0.97 and not 0.98,
    // 0.99996 gives 0.999 and not 1.000, and 0.8999 stays below 0.9 as 0.899.
    void scoresAreCutNotRounded_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("two") << 0.979 << 2 << "0.97";
        QTest::newRow("just below a threshold") << 0.8999 << 3 << "0.899";
        QTest::newRow("exact") << 0.9 << 2 << "0.90";
        QTest::newRow("nearly one") << 0.99996 << 3 << "0.999";
        QTest::newRow("one") << 1.0 << 3 << "1.000";
        QTest::newRow("zero") << 0.0 << 3 << "0.000";
    }
    void scoresAreCutNotRounded()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(Learner::formatScore(value, decimals), text);
    }
};

QTEST_GUILESS_MAIN(TestLearnEngine)
#include "tst_learn_engine.moc"
