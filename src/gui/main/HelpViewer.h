#pragma once

#include <QWidget>

class QTextBrowser;

// The built-in help window: a browser over the installed HTML pages. It is
// not modal, so the user can read while working; Escape closes it.
class HelpViewer : public QWidget
{
    Q_OBJECT
public:
    explicit HelpViewer(QWidget *parent = nullptr);

    // Shows the page; false when the file does not exist.
    bool showPage(const QString &file, const QString &anchor = {});
    QString currentPage() const;

private:
    // Fits the window into the available screen near the window that asked
    // for help: a window taller than the screen, or opened beside a window
    // near an edge, would otherwise reach past the screen's edge.
    void placeOnScreen();

    QTextBrowser *m_browser;
    bool m_placed = false;
};
