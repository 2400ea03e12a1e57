#pragma once

#include "info/SmashGame.h"

#include <QDialog>
#include <QTimer>

#include <functional>

class Messages;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QUrl;
class SettingsStore;

// The about box "How to contact us": the version and the maker, the maker's
// web site, a recommendation mail to a friend, the version check, and the
// game, whose points are kept in the settings store from one run to the
// next.
class TfrmAbout : public QDialog
{
    Q_OBJECT
public:
    enum class Page { About, Game, Version };

    struct Context
    {
        SettingsStore &store;
        Messages &messages;
        // The desktop's "open" of a web or mailto address: false when no
        // program took it. Empty: the desktop's own, asked first whether
        // it has a program for the address.
        std::function<bool(const QUrl &)> openUrl = {};
        // Plays one of the game's sounds, "SP1" to "SP3", without waiting.
        // Empty: silence.
        std::function<void(const QString &)> playSound = {};
    };

    explicit TfrmAbout(const Context &context, QWidget *parent = nullptr);
    ~TfrmAbout() override;

    void setPage(Page page);
    Page page() const;
    // Points as shown.
    int points() const { return m_game.points(); }

    static const QString WebErrorText;
    // %1: the home page's address.
    static const QString RecommendErrorText;

public Q_SLOTS:
    void im1Click();
    void Timer1Timer();
    void RzLabel2DblClick();
    void btWebClick();
    void btRecommendClick();
    void btVersClick();
    void PlayGongSound();
    void PlaySighSound(int level); // 1: SP2, 2: SP3
    // Closing however the box is closed: the points are stored and a good
    // session gets its message.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildAboutPage();
    QWidget *buildGamePage();
    QWidget *buildVersionPage();
    void FormShow();
    void FormClose();
    bool openUrl(const QUrl &url);
    bool soundOn() const;

    Context m_ctx;
    SmashGame m_game;
    bool m_closed = false;
    QTimer m_timer1;
    QTabWidget *m_pages = nullptr;
    QLabel *m_lblVersion = nullptr;
    QLabel *m_lblVers = nullptr;
    QFrame *m_pnl1 = nullptr;
    QFrame *m_pnl2 = nullptr;
    QLabel *m_im1 = nullptr;
    QLabel *m_rzLabel2 = nullptr;
    QLabel *m_rzLabel3 = nullptr;
    QLineEdit *m_edPoints = nullptr;
    QCheckBox *m_cbSound = nullptr;
};
