/*
 * Builds the small widgets and button rows that the rule dialogs share, each returned without a
 * parent so the caller's layout adopts it. The radio buttons and the OK/Cancel row are named so
 * that other code can find them by object name. The OK button runs a caller-given function, while
 * Cancel always rejects the dialog. countryFooter composes note and okCancelRow, putting its
 * country button at the row's left.
 */
#include "DialogParts.h"

#include "RulePictures.h"

#include <QComboBox>
#include <QDialog>
#include <QGraphicsDropShadowEffect>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

namespace DialogParts {

void centreOnScreen(QWidget *window)
{
    const QWidget *opener = window->parentWidget();
    // The opener's screen wins so that a dialog follows the window that opened it; a window
    // without a parent falls back to its own screen, and with no screen at all nothing moves.
    const QScreen *screen = opener ? opener->screen() : window->screen();
    if (!screen)
        return;
    // The frame geometry includes the window manager's frame, so centring it centres the whole
    // window and not only its client area.
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

QLabel *titleLabel(const QString &text, const QString &name)
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    QFont font = label->font();
    font.setPointSize(font.pointSize() + 6);
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: #1a3fb0;"));
    // The effect is given the label as parent, so it is destroyed with the label.
    auto *shadow = new QGraphicsDropShadowEffect(label);
    shadow->setOffset(2, 2);
    shadow->setBlurRadius(2);
    shadow->setColor(QColor(0, 0, 0, 90));
    label->setGraphicsEffect(shadow);
    return label;
}

QLabel *countLabel(const QString &name)
{
    // Starts at "0" so the label has its size before the first count arrives.
    auto *label = new QLabel(QStringLiteral("0"));
    label->setObjectName(name);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 4);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

void keepPlaceWhenHidden(std::initializer_list<QWidget *> widgets)
{
    for (QWidget *widget : widgets) {
        QSizePolicy policy = widget->sizePolicy();
        // Without this a hidden widget gives up its space and the layout around it shifts.
        policy.setRetainSizeWhenHidden(true);
        widget->setSizePolicy(policy);
    }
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

QGroupBox *markBox(QRadioButton *&check, QRadioButton *&question, const QString &checkCaption)
{
    auto *box = new QGroupBox;
    auto *layout = new QHBoxLayout(box);
    layout->addWidget(new QLabel(QStringLiteral("Mark message with :")));
    check = markButton(QStringLiteral("rbCheck"), checkCaption, 0);
    question = markButton(QStringLiteral("rbQuestion"), QStringLiteral("&question mark"), 1);
    // Both buttons sit in the same group box, so Qt's auto-exclusivity makes choosing one clear
    // the other.
    check->setChecked(true);
    layout->addWidget(check);
    layout->addWidget(question);
    layout->addStretch();
    return box;
}

QHBoxLayout *okCancelRow(QDialog *dialog, const std::function<void()> &onOk, QWidget *leading,
                         bool okIsDefault)
{
    auto *row = new QHBoxLayout;
    if (leading)
        row->addWidget(leading);
    row->addStretch();
    auto *ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("btOK"));
    // With okIsDefault false, Enter does not press OK, for dialogs where Enter belongs to another
    // field.
    ok->setDefault(okIsDefault);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("btCancel"));
    row->addWidget(ok);
    row->addWidget(cancel);
    // The dialog is the connection's context, so the connection goes away with the dialog; onOk is
    // copied into the connection and may outlive the caller's function object.
    QObject::connect(ok, &QPushButton::clicked, dialog, onOk);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}

QPushButton *countryFooter(QDialog *dialog, QBoxLayout *layout, const std::function<void()> &onOk)
{
    layout->addWidget(note(QStringLiteral("Note: Only messages with a check mark will be deleted.")));
    auto *country = new QPushButton(QStringLiteral("Block out a country"));
    country->setObjectName(QStringLiteral("btCountry"));
    // The country button is passed as `leading`, so it stands at the far left, before the stretch.
    layout->addLayout(okCancelRow(dialog, onOk, country));
    return country;
}

} // namespace DialogParts
