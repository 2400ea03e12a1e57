#pragma once

#include <QIcon>
#include <QIdentityProxyModel>

// Shows each row's mark as the picture B0..B14 before its subject. Rows
// without a mark get a blank of the same size, so subjects stay aligned.
class MarkPictureModel : public QIdentityProxyModel
{
    Q_OBJECT
public:
    explicit MarkPictureModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The picture of a mark state, -1 to 14; -1 gives the blank.
    static QIcon picture(int mark);
};
