#pragma once

#include <QStringList>

// The countries the picker offers: each entry is the two-letter code, a tab
// and the English name, in the picker's order. Some codes are older than the
// current standard and the Vatican appears under two names; users' rules
// name these suffixes, so the list keeps them.
namespace CountryList {

const QStringList &entries();

} // namespace CountryList
