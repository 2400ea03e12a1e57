#include "MarkPictureModel.h"

#include "mail/MessageList.h"

#include <QPixmap>

MarkPictureModel::MarkPictureModel(QObject *parent) : QIdentityProxyModel(parent) {}

const QList<QIcon> &MarkPictureModel::pictures()
{
    static const QList<QIcon> list = [] {
        QList<QIcon> l;
        QPixmap blank(16, 16);
        blank.fill(Qt::transparent);
        l.append(QIcon(blank));
        for (int i = 0; i <= 14; ++i)
            l.append(QIcon(QStringLiteral(":/pictures/B%1.svg").arg(i)));
        return l;
    }();
    return list;
}

QIcon MarkPictureModel::picture(int mark)
{
    const QList<QIcon> &list = pictures();
    return (mark >= 0 && mark <= 14) ? list.at(mark + 1) : list.at(0);
}

QVariant MarkPictureModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::DecorationRole && index.column() == MessageList::SubjectColumn)
        return picture(QIdentityProxyModel::data(index, MessageList::MarkRole).toInt());
    return QIdentityProxyModel::data(index, role);
}
