#include "Text.h"

namespace Text {

bool isBlank(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u != u' ' && u != u'\r' && u != u'\n' && u != u'\b')
            return false;
    }
    return true;
}

} // namespace Text
