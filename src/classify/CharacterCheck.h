#pragma once

#include <QString>

// The non-English test: how large a share of a text lies outside printable
// ASCII (code points below 32 or from 128 up).
namespace CharacterCheck {

// range 0: one such character; 1: a third; 2: a half; 3 or any other: two thirds.
bool isNonEnglish(QStringView text, int range);
// The condition a detection reports for the sensitivity.
QString sensitivityText(int range);

} // namespace CharacterCheck
