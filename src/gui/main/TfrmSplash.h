#pragma once

#include <QWidget>

class QLabel;
class QStackedLayout;

// Shown while the program starts: the product name over a picture, which
// changes once the main window has loaded.
class TfrmSplash : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget *parent = nullptr);

    // Shows the splash and paints it at once, before the event loop runs.
    void showNow();
    // The second picture: the main window has loaded.
    void showLoaded();
    bool isLoaded() const;

private:
    QStackedLayout *m_pictures;
    QWidget *m_panel1;
    QWidget *m_panel2;
    QLabel *m_bottom;
};
