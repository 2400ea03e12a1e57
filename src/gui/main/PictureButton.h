#pragma once

#include <QToolButton>

// A large button with its picture above a caption that wraps onto two lines,
// so the whole button bar fits the window's default width without cutting
// captions short. text() stays the caption with its mnemonic.
class PictureButton : public QToolButton
{
    Q_OBJECT
public:
    explicit PictureButton(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The caption as drawn in `width` pixels: broken at spaces only, never
    // inside a word such as "e-mail", one word per line at the narrowest.
    static QStringList captionLines(const QString &caption, const QFontMetrics &fm, int width);
    QStringList captionLines() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect captionRect() const;
};
