#pragma once

#include <QWidget>

class QTextBrowser;

// The built-in help window: a browser over the installed HTML pages. It is
// not modal, so the user can read while working.
class HelpViewer : public QWidget
{
    Q_OBJECT
public:
    explicit HelpViewer(QWidget *parent = nullptr);

    // Shows the page; false when the file does not exist.
    bool showPage(const QString &file, const QString &anchor = {});
    QString currentPage() const;

private:
    QTextBrowser *m_browser;
};
