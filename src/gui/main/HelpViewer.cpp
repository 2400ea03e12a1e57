/*
 * A top-level help window: a text browser over local HTML pages with Back, Contents and Close
 * buttons and an Escape shortcut. showPage loads a page file, optionally at an anchor, and brings
 * the window forward. Only while the window is hidden does it call placeOnScreen, which fits the
 * window to the screen and, the first time (tracked by m_placed), centers it over the window that
 * asked.
 */
#include "HelpViewer.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

HelpViewer::HelpViewer(QWidget *parent) : QWidget(parent, Qt::Window), m_browser(new QTextBrowser)
{
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(QStringLiteral("Vexilo Help"));
    setWindowIcon(QIcon(QStringLiteral(":/pictures/imHelp.svg")));
    m_browser->setObjectName(QStringLiteral("helpBrowser"));
    // Links to other pages stay in the viewer; web addresses go to the
    // user's browser.
    m_browser->setOpenLinks(true);
    m_browser->setOpenExternalLinks(true);

    auto *back = new QPushButton(QStringLiteral("&Back"));
    back->setObjectName(QStringLiteral("btBack"));
    back->setEnabled(false);
    auto *contents = new QPushButton(QStringLiteral("&Contents"));
    contents->setObjectName(QStringLiteral("btContents"));
    auto *close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("btClose"));
    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    // Back is enabled only while the browser has history to go back to.
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(contents, &QPushButton::clicked, this,
            [this] { m_browser->setSource(QUrl(QStringLiteral("index.html"))); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setObjectName(QStringLiteral("escapeShortcut"));
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addWidget(contents);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_browser);
    resize(620, 520);
}

bool HelpViewer::showPage(const QString &file, const QString &anchor)
{
    const QFileInfo info(file);
    // A missing or unreadable file returns false before anything changes, so the previous page
    // stays.
    if (!info.isFile() || !info.isReadable())
        return false;
    // Relative links, images and the Contents button resolve against the page's own folder.
    m_browser->setSearchPaths({info.absolutePath()});
    QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    m_browser->setSource(url);
    // Where the user put an open window, it stays.
    if (!isVisible())
        placeOnScreen();
    // show() would leave a minimized window minimized; showNormal restores it.
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
    return true;
}

QString HelpViewer::currentPage() const
{
    return m_browser->source().toLocalFile();
}

void HelpViewer::placeOnScreen()
{
    const QWidget *opener = parentWidget() ? parentWidget() : QApplication::activeWindow();
    // The viewer cannot be its own opener; its own screen is used then.
    if (opener == this)
        opener = nullptr;
    const QScreen *screen = opener ? opener->screen() : this->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // The frame the window manager adds; before the first show it is not
    // known yet, so room for a title bar is kept.
    const QRect inner = geometry();
    const QRect outerNow = frameGeometry();
    QMargins frame(inner.left() - outerNow.left(), inner.top() - outerNow.top(),
                   outerNow.right() - inner.right(), outerNow.bottom() - inner.bottom());
    if (frame.isNull())
        frame = QMargins(4, 32, 4, 4);
    const QSize room = available.size().shrunkBy(frame);
    // The size is capped to the room but kept at least the minimum size hint, itself capped; e.g.
    // 620x520 with room 1000x400 becomes 620x400 when the hint is smaller.
    resize(size().boundedTo(room).expandedTo(minimumSizeHint().boundedTo(room)));

    // The first time over the window that asked; later where the user left
    // it, as far as it fits.
    QRect outer(pos(), size().grownBy(frame));
    if (!m_placed)
        outer.moveCenter(opener && opener->isVisible() ? opener->frameGeometry().center()
                                                       : available.center());
    m_placed = true;
    // QRect's right edge is inclusive, hence the +1: on a screen spanning x 0 to 1919, an outer
    // width of 628 lets left run from 0 to 1292.
    outer.moveLeft(qBound(available.left(), outer.left(), available.right() + 1 - outer.width()));
    outer.moveTop(qBound(available.top(), outer.top(), available.bottom() + 1 - outer.height()));
    move(outer.topLeft());
}
