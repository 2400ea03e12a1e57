#include "MarkPictureModel.h"

#include "gui/rules/RulePictures.h"
#include "mail/MessageList.h"

#include <QPixmap>

MarkPictureModel::MarkPictureModel(QObject *parent) : QIdentityProxyModel(parent) {}

QIcon MarkPictureModel::picture(int mark)
{
    static const QIcon blank = [] {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        return QIcon(pixmap);
    }();
    return (mark >= 0 && mark <= 14) ? RulePictures::icon(mark) : blank;
}

QVariant MarkPictureModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::DecorationRole && index.column() == MessageList::SubjectColumn)
        return picture(QIdentityProxyModel::data(index, MessageList::MarkRole).toInt());
    return QIdentityProxyModel::data(index, role);
}
