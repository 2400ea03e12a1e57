#pragma once

#include <QStringView>

namespace Text {

// Blank: empty, or only spaces, carriage returns, line feeds and backspace
// characters. A blank server, user name, log path or pattern counts as none.
bool isBlank(QStringView text);

} // namespace Text
