/*
 * A frameless, always-on-top splash with the product name, a stacked pair of pictures and a line
 * of text. showNow centres it and paints it before the event loop runs. showLoaded switches to the
 * second picture and new text, and isLoaded reports that switch by checking which picture is on
 * top. Closing the window deletes it.
 */
#include "TfrmSplash.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

QLabel *picture(const QString &file, int size)
{
    // Made without a parent; the layouts it is added to give it the splash as parent.
    auto *label = new QLabel;
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(QIcon(file).pixmap(size, size));
    return label;
}

} // namespace

TfrmSplash::TfrmSplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    // Closing deletes the splash, so a pointer kept to it must clear itself, as the main window's
    // QPointer does.
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xf4, 0xf7, 0xfc));
    pal.setColor(QPalette::WindowText, QColor(0x1f, 0x3a, 0x93));
    setPalette(pal);
    setStyleSheet(QStringLiteral("TfrmSplash { border: 1px solid #1f3a93; }"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 14);
    auto *name = new QLabel(QStringLiteral("Vexilo"));
    QFont big = font();
    big.setFamily(QStringLiteral("serif"));
    big.setPointSize(26);
    big.setBold(true);
    name->setFont(big);
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);

    auto *pictures = new QStackedLayout;
    m_pictures = pictures;
    // The first picture shows at start because a stacked layout shows the first widget added.
    m_panel1 = picture(QStringLiteral(":/pictures/imDown.svg"), 96);
    m_panel1->setObjectName(QStringLiteral("Panel1"));
    m_panel2 = picture(QStringLiteral(":/pictures/vexilo.svg"), 96);
    m_panel2->setObjectName(QStringLiteral("Panel2"));
    pictures->addWidget(m_panel1);
    pictures->addWidget(m_panel2);
    layout->addLayout(pictures);

    m_bottom = new QLabel(QStringLiteral("Loading your settings..."));
    m_bottom->setObjectName(QStringLiteral("lblBottom"));
    m_bottom->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_bottom);
    setFixedSize(320, 220);
}

void TfrmSplash::showNow()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
    show();
    // repaint paints at once instead of waiting for the event loop, which may not be running yet.
    repaint();
}

void TfrmSplash::showLoaded()
{
    // After this, isLoaded returns true, since it compares the top picture with this panel.
    m_pictures->setCurrentWidget(m_panel2);
    m_bottom->setText(QStringLiteral("Eliminate junk e-mail before it reaches you"));
    repaint();
}

bool TfrmSplash::isLoaded() const
{
    return m_pictures->currentWidget() == m_panel2;
}
