/*
 * Counts the characters of a text that lie outside printable ASCII and compares their share with
 * the threshold the sensitivity range picks.
 */
#include "CharacterCheck.h"

namespace CharacterCheck {

bool isNonEnglish(QStringView text, int range)
{
    qint64 count = 0;
    qint64 length = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A surrogate pair is one character.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++length;
        // Only the first unit of a surrogate pair is tested; a high surrogate is always 128 or
        // above, so the pair counts once.
        if (c.unicode() < 32 || c.unicode() >= 128)
            ++count;
    }
    if (count == 0)
        return false;
    if (range == 0)
        return true;
    // Integer division rounds down: 4 of 10 characters give 40, which meets range 1 (33) but not
    // range 2 (50); 1 of 3 gives 33, which meets range 1.
    const qint64 share = count * 100 / length;
    const int threshold = range == 1 ? 33 : (range == 2 ? 50 : 66);
    return share >= threshold;
}

QString sensitivityText(int range)
{
    switch (range) {
    case 0:
        return QStringLiteral("contains one or more");
    case 1:
        return QStringLiteral("contains at least one third (%33)");
    case 2:
        return QStringLiteral("contains at least one half (%50)");
    default:
        return QStringLiteral("contains at least two thirds (%66)");
    }
}

} // namespace CharacterCheck
