/*
 * Builds the main window's button row from picture buttons made by makeButton: check, settings and
 * exit are always present, five message buttons are created hidden, and a slogan label takes the
 * spare width. disableAll and enableAll swap the message buttons and the slogan according to
 * whether the list has rows. setExitFace and setCheckFace change faces and captions without
 * rebuilding anything.
 */
#include "MainButtonBar.h"

#include "PictureButton.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

// Normal face while the mouse is away, the other one while it points at the
// button.
QIcon twoFaces(const QString &normal, const QString &pointed)
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/pictures/") + normal + QStringLiteral(".svg"), {}, QIcon::Normal);
    icon.addFile(QStringLiteral(":/pictures/") + pointed + QStringLiteral(".svg"), {}, QIcon::Active);
    return icon;
}

} // namespace

QIcon MainButtonBar::picture(const QString &name)
{
    // The name maps to a resource, e.g. "imDown" to ":/pictures/imDown.svg".
    return QIcon(QStringLiteral(":/pictures/") + name + QStringLiteral(".svg"));
}

QToolButton *MainButtonBar::makeButton(const char *name, const QString &caption, const QString &pictureName)
{
    auto *b = new PictureButton;
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setIcon(picture(pictureName));
    b->setIconSize(QSize(28, 28));
    // Tab reaches the button, but a click does not take the focus from the widget that has it.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

MainButtonBar::MainButtonBar(QWidget *parent) : QWidget(parent)
{
    auto *bar = new QHBoxLayout(this);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    m_btList = makeButton("btList", QStringLiteral("&Check e-mail"), QStringLiteral("imDown"));
    // 3010 lies in HelpSystem's 3010 to 3010 range, so F1 here opens "Main_Window#check".
    m_btList->setProperty("helpContext", 3010);
    // "&&" shows a literal ampersand.
    m_btOptions = makeButton("btOptions", QStringLiteral("&Settings && Stats"), QStringLiteral("imSettings"));
    m_btExit = makeButton("btExit", QStringLiteral("E&xit"), QStringLiteral("imDoor"));
    bar->addWidget(m_btList);
    bar->addWidget(m_btOptions);
    bar->addWidget(m_btExit);

    // Each row is object name, caption and picture name; the order here is the order in the bar
    // and in messageButtons().
    const char *const messageButtons[][3] = {
        {"btMark", "&Mark msgs", "imMark"},
        {"btDelete", "&Delete marked msgs", "imDelete"},
        {"btRemark", "&Auto mark msgs", "imAutoMark"},
        {"btResetAll", "&Reset all marks", "imReset"},
        {"btLaunch", "&Launch e-mail program", "imLaunch"},
    };
    for (const auto &m : messageButtons) {
        QToolButton *b = makeButton(m[0], QString::fromLatin1(m[1]), QString::fromLatin1(m[2]));
        b->hide();
        bar->addWidget(b);
        m_messageButtons.append(b);
    }
    m_lblAd = new QLabel(QStringLiteral("Vexilo - eliminate junk e-mail!"));
    m_lblAd->setObjectName(QStringLiteral("lblAd"));
    m_lblAd->setAlignment(Qt::AlignCenter);
    QFont ad = m_lblAd->font();
    ad.setItalic(true);
    ad.setPointSize(ad.pointSize() + 2);
    m_lblAd->setFont(ad);
    m_lblAd->setStyleSheet(QStringLiteral("color: #1f3a93;"));
    // Stretch factor 1 lets the slogan fill the width the hidden message buttons leave.
    bar->addWidget(m_lblAd, 1);
    bar->addStretch(0);
}

void MainButtonBar::disableAll()
{
    m_btList->setEnabled(false);
    m_btOptions->setEnabled(false);
    for (QToolButton *b : std::as_const(m_messageButtons))
        b->hide();
    m_lblAd->show();
}

void MainButtonBar::enableAll(bool listHasRows)
{
    m_btList->setEnabled(true);
    m_btOptions->setEnabled(true);
    // With an empty list the message buttons stay hidden and the slogan stays shown, as they were
    // left.
    if (!listHasRows)
        return;
    for (QToolButton *b : std::as_const(m_messageButtons))
        b->show();
    m_lblAd->hide();
}

void MainButtonBar::setExitFace(bool busy, const QString &idleCaption)
{
    if (busy) {
        m_btExit->setText(QStringLiteral("Cancel"));
        // Both faces are the stop picture, so pointing at Cancel changes nothing.
        m_btExit->setIcon(twoFaces(QStringLiteral("imStop"), QStringLiteral("imStop")));
    } else {
        m_btExit->setText(idleCaption);
        m_btExit->setIcon(twoFaces(QStringLiteral("imDoor"), QStringLiteral("imBye")));
    }
}

void MainButtonBar::setCheckFace(bool listHasRows)
{
    m_btList->setIcon(picture(listHasRows ? QStringLiteral("imUP") : QStringLiteral("imDown")));
}
