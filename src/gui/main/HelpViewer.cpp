#include "HelpViewer.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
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
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(contents, &QPushButton::clicked, this,
            [this] { m_browser->setSource(QUrl(QStringLiteral("index.html"))); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);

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
    if (!info.isFile() || !info.isReadable())
        return false;
    m_browser->setSearchPaths({info.absolutePath()});
    QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    m_browser->setSource(url);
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
