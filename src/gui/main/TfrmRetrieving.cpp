/*
 * A non-modal progress window for one mail retrieval. start fills in the server, mailbox and
 * title, centres the window on its first showing and starts a 300 ms timer that steps a ten-frame
 * drawing. setTitle, setMessage, setBar and hideBar update the window while the work runs. The
 * cancel button, Escape and the close box only emit cancelRequested; the owner hides the window,
 * and hiding stops the animation.
 */
#include "TfrmRetrieving.h"

#include <QFormLayout>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

TfrmRetrieving::TfrmRetrieving(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmRetrieving"));
    setWindowTitle(QStringLiteral("Retrieving ..."));
    setModal(false);
    resize(461, 209);

    auto *info = new QFrame(this);
    info->setFrameShape(QFrame::StyledPanel);
    auto *form = new QFormLayout(info);
    lblServer = new QLabel(info);
    lblServer->setObjectName(QStringLiteral("lblServer"));
    lblMailbox = new QLabel(info);
    lblMailbox->setObjectName(QStringLiteral("lblMailbox"));
    form->addRow(QStringLiteral("Server:"), lblServer);
    form->addRow(QStringLiteral("Mailbox:"), lblMailbox);

    anMail = new QLabel(this);
    anMail->setObjectName(QStringLiteral("anMail"));
    anMail->setFixedSize(48, 48);

    lblTitle = new QLabel(QStringLiteral("Retrieving messages ... standby"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);

    lblMsg = new QLabel(this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setAlignment(Qt::AlignCenter);

    progbar = new QProgressBar(this);
    progbar->setObjectName(QStringLiteral("progbar"));
    // Hidden until setBar first gives a count.
    progbar->hide();

    btCancel = new QPushButton(QStringLiteral("Click to cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(btCancel, &QPushButton::clicked, this, &TfrmRetrieving::cancelRequested);

    auto *top = new QHBoxLayout;
    top->addWidget(anMail);
    top->addWidget(info, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lblTitle);
    layout->addWidget(lblMsg);
    layout->addWidget(progbar);
    layout->addStretch();
    layout->addWidget(btCancel, 0, Qt::AlignHCenter);

    m_animation = new QTimer(this);
    m_animation->setInterval(300);
    // Ten frames at 300 ms each: the letter takes three seconds to fall, then starts again at
    // frame 0.
    connect(m_animation, &QTimer::timeout, this, [this] {
        m_frame = (m_frame + 1) % 10;
        drawFrame();
    });
    // Paints frame 0 so the picture is there before the timer first fires.
    drawFrame();
}

void TfrmRetrieving::start(const QString &title, const QString &server, const QString &user)
{
    lblMsg->clear();
    lblServer->setText(server);
    lblMailbox->setText(user);
    lblTitle->setText(title);
    progbar->hide();
    m_frame = 0;
    drawFrame();
    m_animation->start();
    // Centred only when it is not yet visible, so a window the user moved keeps its place on later
    // calls; raise brings it forward either way.
    if (!isVisible()) {
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
        show();
    }
    raise();
}

void TfrmRetrieving::setTitle(const QString &title)
{
    lblTitle->setText(title);
}
void TfrmRetrieving::setMessage(const QString &text)
{
    lblMsg->setText(text);
}

void TfrmRetrieving::setBar(int maximum, int position)
{
    // The maximum is at least 1 and the position never exceeds it: setBar(0, 3) gives maximum 1
    // and value 1, a full bar.
    progbar->setMaximum(std::max(maximum, 1));
    progbar->setValue(std::min(position, progbar->maximum()));
    progbar->show();
}

void TfrmRetrieving::hideBar()
{
    progbar->hide();
}

void TfrmRetrieving::hideEvent(QHideEvent *event)
{
    // The timer runs only while the window is visible; start begins it again.
    m_animation->stop();
    QDialog::hideEvent(event);
}

// Escape or the close box cancels, as the button does.
void TfrmRetrieving::reject()
{
    // QDialog::reject is not called, so the window stays open until the owner hides it.
    Q_EMIT cancelRequested();
}

// A letter flying into an open tray: ten frames.
void TfrmRetrieving::drawFrame()
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x33, 0x55, 0x88), 2));
    p.setBrush(QColor(0xdd, 0xe6, 0xf2));
    p.drawRoundedRect(QRectF(4, 30, 40, 14), 3, 3);
    // t runs from 0 to 1 over frames 0 to 9, so the letter's top moves from y 2 to y 28; at frame
    // 9 it spans 28 to 46 and covers the tray drawn at 30 to 44.
    const double t = m_frame / 9.0;
    const QRectF letter(10, 2 + t * 26, 28, 18);
    p.setBrush(Qt::white);
    p.drawRect(letter);
    QPainterPath flap;
    flap.moveTo(letter.topLeft());
    // The flap is a V from the letter's top corners to a point 10 pixels below its top centre.
    flap.lineTo(letter.center().x(), letter.top() + 10);
    flap.lineTo(letter.topRight());
    p.drawPath(flap);
    p.end();
    anMail->setPixmap(pixmap);
}
