/*
 * Keeps the about box game's score, starting from the stored points and remembering that start.
 * Each hit adds a fixed amount. Static helpers read a shown score back from text and choose the
 * closing message and sigh from the session's gain.
 */
#include "SmashGame.h"

#include <limits>

SmashGame::SmashGame(int storedPoints) : m_points(storedPoints), m_opening(storedPoints) {}

int SmashGame::hit(bool soundOn)
{
    const int add = soundOn ? LoudHit : QuietHit;
    // A stored count near the top of the range stays there instead of
    // wrapping round to a negative score.
    if (m_points > std::numeric_limits<int>::max() - add)
        m_points = std::numeric_limits<int>::max();
    else
        m_points += add;
    return m_points;
}

int SmashGame::pointsFromText(const QString &text)
{
    bool ok = false;
    // Blanks around the number are ignored; any other non-number text gives 0.
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

SmashGame::Closing SmashGame::closing(qint64 gain)
{
    // The thresholds are checked from the top: a gain of 75 gets the long sigh, 30 the short one,
    // and below 10 an empty Closing means no box.
    if (gain >= 60)
        return {QStringLiteral("Wow! Take it easy partner! You might break your mouse!!"), Sigh::Long};
    if (gain >= 30)
        return {QStringLiteral("Sigh! Now don't you feel better now that you got that off your chest?"),
                Sigh::Short};
    if (gain >= 10)
        return {QStringLiteral("Sure feels good to let off some steam."), Sigh::None};
    return {};
}
