/*
 * Checks the helpers behind the program's about information. SmashGame keeps a running score and a
 * separate opening score, turns typed text into points, and picks a closing message and sigh from
 * a gain. ProgramInfo builds a recommendation mailto link. Each test builds its own objects and
 * needs no GUI, so QTEST_GUILESS_MAIN runs them headless.
 */
#include "info/ProgramInfo.h"
#include "info/SmashGame.h"

#include <QtTest>

#include <limits>

class TestAbout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void hitsScoreTenWithSoundAndOneWithout();
    void scoreStopsAtTheTopInsteadOfWrapping();
    void pointsFromText_data();
    void pointsFromText();
    void closing_data();
    void closing();
    void recommendation_data();
    void recommendation();
};

// A hit with sound adds ten and one without adds one, so 500 becomes 510 and then 511. The opening
// score is held apart from the running score, so reset clears only the running one and
// pointsAtOpening still gives 500.
void TestAbout::hitsScoreTenWithSoundAndOneWithout()
{
    SmashGame game(500);
    QCOMPARE(game.hit(true), 510);
    QCOMPARE(game.hit(false), 511);
    QCOMPARE(game.pointsAtOpening(), 500);
    game.reset();
    QCOMPARE(game.points(), 0);
    QCOMPARE(game.pointsAtOpening(), 500);
}

// Starting three below INT_MAX, a ten-point hit would overflow. The score saturates at INT_MAX
// instead, and a further one-point hit leaves it there.
void TestAbout::scoreStopsAtTheTopInsteadOfWrapping()
{
    SmashGame game(std::numeric_limits<int>::max() - 3);
    QCOMPARE(game.hit(true), std::numeric_limits<int>::max());
    QCOMPARE(game.hit(false), std::numeric_limits<int>::max());
}

// Parsing trims surrounding blanks and accepts a sign. Empty text, words and a number too large
// for int all give 0 rather than an error.
void TestAbout::pointsFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("points");
    QTest::newRow("number") << "130" << 130;
    QTest::newRow("blanks around") << " 40 " << 40;
    QTest::newRow("negative") << "-5" << -5;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("words") << "lots" << 0;
    QTest::newRow("too large") << "99999999999" << 0;
}

void TestAbout::pointsFromText()
{
    QFETCH(QString, text);
    QFETCH(int, points);
    QCOMPARE(SmashGame::pointsFromText(text), points);
}

// The gain is qint64 so a difference beyond int range still classifies. The thresholds trace as
// follows: below 10, including negative gains, gives no message; 10 to 29 gives the steam message
// with no sigh; 30 to 59 gives the sigh message with a short sigh; 60 and above gives the wow
// message with a long sigh.
void TestAbout::closing_data()
{
    QTest::addColumn<qint64>("gain");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("sigh");
    const QString wow = QStringLiteral("Wow! Take it easy partner! You might break your mouse!!");
    const QString sigh =
        QStringLiteral("Sigh! Now don't you feel better now that you got that off your chest?");
    const QString steam = QStringLiteral("Sure feels good to let off some steam.");
    // The sigh values are kept as int so the data column needs no registered metatype for the
    // enum.
    const int none = int(SmashGame::Sigh::None), shortSigh = int(SmashGame::Sigh::Short),
              longSigh = int(SmashGame::Sigh::Long);
    QTest::newRow("loss after a reset") << qint64(-500) << QString() << none;
    QTest::newRow("nothing") << qint64(0) << QString() << none;
    QTest::newRow("9") << qint64(9) << QString() << none;
    QTest::newRow("10") << qint64(10) << steam << none;
    QTest::newRow("29") << qint64(29) << steam << none;
    QTest::newRow("30") << qint64(30) << sigh << shortSigh;
    QTest::newRow("59") << qint64(59) << sigh << shortSigh;
    QTest::newRow("60") << qint64(60) << wow << longSigh;
    QTest::newRow("beyond int") << qint64(std::numeric_limits<int>::max()) * 2 << wow << longSigh;
}

void TestAbout::closing()
{
    QFETCH(qint64, gain);
    QFETCH(QString, message);
    QFETCH(int, sigh);
    const SmashGame::Closing c = SmashGame::closing(gain);
    QCOMPARE(c.message, message);
    QCOMPARE(int(c.sigh), sigh);
}

// The address is inserted exactly as typed, including the placeholder text, leading blanks and
// angle brackets.
void TestAbout::recommendation_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("default text") << QStringLiteral("<friend's e-mail>");
    QTest::newRow("typed address") << QStringLiteral("pat.doe@example.org");
    QTest::newRow("typed as is, blanks and all") << QStringLiteral(" Pat <pat@example.org>");
}

void TestAbout::recommendation()
{
    QFETCH(QString, address);
    // The body uses %0D%0A for line breaks inside the mailto URL. The web address is taken from
    // ProgramInfo::makerWebSite, so the expected string follows it rather than a fixed value.
    QCOMPARE(
        ProgramInfo::recommendationMail(address),
        QStringLiteral("mailto:") + address +
            QStringLiteral("?subject=Software recommendation&body=Dear [name of friend],%0D%0A%0D%0A"
                           "Here is a great software product called Vexilo that I want to share with you. "
                           "%0D%0A%0D%0AClick here: ") +
            ProgramInfo::makerWebSite() + QStringLiteral(" to access the website.%0D%0A"));
}

QTEST_GUILESS_MAIN(TestAbout)
#include "tst_about.moc"
