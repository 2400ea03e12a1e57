#include "MarkPictureModel.h"

#include "gui/rules/RulePictures.h"
#include "mail/MessageList.h"

#include <QList>
#include <QPainter>
#include <QPixmap>

namespace {

// The style tints a picture on a selected row with the highlight colour,
// which drowns a red check on a blue row. On a selected row the picture is
// drawn as it is, on a light backing.
QIcon readableWhenSelected(const QIcon &source)
{
    QIcon icon;
    for (const int size : {16, 32}) {
        const QPixmap normal = source.pixmap(size, size);
        icon.addPixmap(normal, QIcon::Normal);
        QPixmap selected(normal.size());
        selected.fill(Qt::transparent);
        QPainter p(&selected);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 235));
        p.drawRoundedRect(QRectF(selected.rect()), size / 4.0, size / 4.0);
        p.drawPixmap(0, 0, normal);
        p.end();
        icon.addPixmap(selected, QIcon::Selected);
    }
    return icon;
}

} // namespace

MarkPictureModel::MarkPictureModel(QObject *parent) : QIdentityProxyModel(parent) {}

QIcon MarkPictureModel::picture(int mark)
{
    static const QIcon blank = [] {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        return QIcon(pixmap);
    }();
    static const QList<QIcon> pictures = [] {
        QList<QIcon> list;
        for (int i = 0; i <= 14; ++i)
            list.append(readableWhenSelected(RulePictures::icon(i)));
        return list;
    }();
    return (mark >= 0 && mark <= 14) ? pictures.at(mark) : blank;
}

QVariant MarkPictureModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::DecorationRole && index.column() == MessageList::SubjectColumn)
        return picture(QIdentityProxyModel::data(index, MessageList::MarkRole).toInt());
    return QIdentityProxyModel::data(index, role);
}
