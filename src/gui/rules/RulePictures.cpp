/*
 * Loads the mark icons B0 to B14 from the resources once, on the first call, and returns them by
 * index.
 */
#include "RulePictures.h"

#include <QList>

namespace RulePictures {

QIcon icon(int index)
{
    static const QList<QIcon> list = [] {
        QList<QIcon> l;
        for (int i = 0; i <= 14; ++i)
            l.append(QIcon(QStringLiteral(":/pictures/B%1.svg").arg(i)));
        return l;
    }();
    return (index >= 0 && index < list.size()) ? list.at(index) : QIcon();
}

} // namespace RulePictures
