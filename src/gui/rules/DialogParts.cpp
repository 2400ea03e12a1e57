#include "DialogParts.h"

#include "RulePictures.h"

#include <QComboBox>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QRadioButton>

namespace DialogParts {

QLabel *titleLabel(const QString &text, const QString &name)
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    QFont font = label->font();
    font.setPointSize(font.pointSize() + 6);
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: #1a3fb0;"));
    auto *shadow = new QGraphicsDropShadowEffect(label);
    shadow->setOffset(2, 2);
    shadow->setBlurRadius(2);
    shadow->setColor(QColor(0, 0, 0, 90));
    label->setGraphicsEffect(shadow);
    return label;
}

QLabel *note(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

QRadioButton *markButton(const QString &name, const QString &caption, int picture)
{
    auto *button = new QRadioButton(caption);
    button->setObjectName(name);
    button->setIcon(RulePictures::icon(picture));
    button->setIconSize(QSize(16, 16));
    return button;
}

QComboBox *comboList(const QString &name, const QStringList &items)
{
    auto *box = new QComboBox;
    box->setObjectName(name);
    box->addItems(items);
    return box;
}

} // namespace DialogParts
