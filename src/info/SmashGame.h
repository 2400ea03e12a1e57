#pragma once

#include <QString>
#include <QtGlobal>

// The about box's game: points for each smashed spam, a reset, and what the
// box says and sighs when it closes after a good session.
class SmashGame
{
public:
    // Ten points a hit with the sound on, one without.
    static constexpr int LoudHit = 10;
    static constexpr int QuietHit = 1;

    // The sigh played on closing: none, the short one or the long one.
    enum class Sigh { None, Short, Long };
    struct Closing
    {
        QString message; // empty: no box
        Sigh sigh = Sigh::None;
    };

    explicit SmashGame(int storedPoints = 0);

    int points() const { return m_points; }
    int pointsAtOpening() const { return m_opening; }

    // Adds a hit's points and returns the new total.
    int hit(bool soundOn);
    void reset() { m_points = 0; }

    // The points shown as text, read back when the box closes; a text that
    // is not a number counts as 0.
    static int pointsFromText(const QString &text);

    // What closing says for a gain (points now minus points at opening).
    static Closing closing(qint64 gain);

private:
    int m_points;
    int m_opening;
};
