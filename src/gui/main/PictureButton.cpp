#include "PictureButton.h"

#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace {

constexpr int Margin = 2;
constexpr int Gap = 2;
constexpr int MinWidth = 72;

} // namespace

PictureButton::PictureButton(QWidget *parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
}

int PictureButton::captionFlags() const
{
    return Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic;
}

QSize PictureButton::sizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    // Two lines of caption at most: a longer caption widens the button.
    int width = MinWidth;
    for (; width < 4 * MinWidth; width += 4) {
        const QRect bounds = fm.boundingRect(QRect(0, 0, width - 2 * Margin, 1000), captionFlags(), text());
        if (bounds.height() <= 2 * fm.height() && bounds.width() <= width - 2 * Margin)
            break;
    }
    const int height = Margin + iconSize().height() + Gap + 2 * fm.height() + Margin;
    return {width, height};
}

QSize PictureButton::minimumSizeHint() const
{
    return sizeHint();
}

QRect PictureButton::captionRect() const
{
    const int top = Margin + iconSize().height() + Gap;
    return {Margin, top, width() - 2 * Margin, height() - top - Margin};
}

void PictureButton::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The style draws the panel (raised while pointed at, sunken while
    // pressed); the picture and the caption are drawn here.
    option.text.clear();
    option.icon = QIcon();
    p.drawComplexControl(QStyle::CC_ToolButton, option);

    const bool enabled = isEnabled();
    const bool pointed = enabled && underMouse();
    const QIcon::Mode mode = !enabled ? QIcon::Disabled : (pointed ? QIcon::Active : QIcon::Normal);
    const QPixmap pixmap = icon().pixmap(iconSize(), devicePixelRatio(), mode);
    const QPoint at((width() - iconSize().width()) / 2, Margin + (isDown() ? 1 : 0));
    p.drawPixmap(QRect(at, iconSize()), pixmap);

    p.setPen(palette().color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawText(captionRect(), captionFlags(), text());
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(1, 1, -1, -1);
        p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}
