/*
 * Lays out and paints a tool button with its picture centred at the top and a word-wrapped caption
 * below. sizeHint tries widths upward from the minimum in steps of four until the caption wraps
 * into at most two lines. paintEvent lets the style draw only the panel, then draws the picture
 * and each line from captionLines itself. Caption widths are measured with mnemonic ampersands
 * removed, so the size hint and the painting break the text at the same places.
 */
#include "PictureButton.h"

#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

#include <algorithm>

namespace {

// Margin is the space around the content on every side, Gap the space between picture and caption,
// and MinWidth the narrowest width the size hint gives.
constexpr int Margin = 2;
constexpr int Gap = 2;
constexpr int MinWidth = 72;

// The width of a caption as shown: "&&" is one ampersand, a single "&"
// marks the mnemonic and takes no room.
int shownWidth(const QFontMetrics &fm, QString text)
{
    // A double ampersand is parked as a control character so that removing the single ones spares
    // it; for example "Save && &Quit" is measured as "Save & Quit".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return fm.horizontalAdvance(text);
}

} // namespace

PictureButton::PictureButton(QWidget *parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
}

QStringList PictureButton::captionLines(const QString &caption, const QFontMetrics &fm, int width)
{
    QStringList lines;
    QString line;
    const QStringList words = caption.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &word : words) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // A line is broken only when it already holds a word, so a word too wide for the width
        // still gets a line of its own and is never split.
        if (!line.isEmpty() && shownWidth(fm, longer) > width) {
            lines.append(line);
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

QStringList PictureButton::captionLines() const
{
    return captionLines(text(), fontMetrics(), captionRect().width());
}

QSize PictureButton::sizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    // Two lines of caption at most: a longer caption widens the button.
    int width = MinWidth;
    // Widths run from 72 to 284 in steps of 4; if no width fits, the loop stops at 288 and that
    // width is used.
    for (; width < 4 * MinWidth; width += 4) {
        const QStringList lines = captionLines(text(), fm, width - 2 * Margin);
        const bool fits = std::all_of(lines.begin(), lines.end(), [&](const QString &l) {
            return shownWidth(fm, l) <= width - 2 * Margin;
        });
        if (lines.size() <= 2 && fits)
            break;
    }
    // The height always leaves room for two caption lines, so a button with a one-line caption is
    // as tall as the others.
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
    // Active mode while the mouse is over an enabled button gives the picture its highlighted
    // look; a disabled button uses the Disabled mode.
    const QIcon::Mode mode = !enabled ? QIcon::Disabled : (pointed ? QIcon::Active : QIcon::Normal);
    const QPixmap pixmap = icon().pixmap(iconSize(), devicePixelRatio(), mode);
    // The picture drops one pixel while the button is down, following the sunken panel.
    const QPoint at((width() - iconSize().width()) / 2, Margin + (isDown() ? 1 : 0));
    p.drawPixmap(QRect(at, iconSize()), pixmap);

    p.setPen(palette().color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    QRect line = captionRect();
    line.setHeight(fontMetrics().height());
    // The lines are wrapped to the button's actual width, which the layout may have made wider
    // than the size hint.
    for (const QString &text : captionLines()) {
        p.drawText(line, Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic, text);
        line.translate(0, line.height());
    }
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(1, 1, -1, -1);
        p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}
