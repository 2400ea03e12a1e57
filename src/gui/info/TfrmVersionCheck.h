#pragma once

#include "info/VersionCheck.h"

#include <QDialog>

#include <functional>

class Messages;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTextBrowser;
class QUrl;

// "Version Check": asks the maker's web server for the latest version, says
// whether this copy is current, shows the release notes and offers the
// update page. The window stays live while it fetches; a running check is
// never started twice, and closing the dialog cancels it.
class TfrmVersionCheck : public QDialog
{
    Q_OBJECT
public:
    struct Context
    {
        Messages &messages;
        // The desktop's "open" of a web address. Empty:
        // QDesktopServices::openUrl.
        std::function<bool(const QUrl &)> openUrl = {};
    };

    explicit TfrmVersionCheck(const Context &context, QWidget *parent = nullptr);
    ~TfrmVersionCheck() override;

    VersionCheck *client() const { return m_agHTTP1; }
    bool isChecking() const { return m_agHTTP1->isRunning(); }

    static const QString NoConnectionText;
    static const QString UpdatePageErrorText;

public Q_SLOTS:
    void btCheckClick();
    void btUpdateClick();
    void btCloseClick();
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void CheckTheVersion();
    void agHTTP1Open();
    void agHTTP1Progress();
    void agHTTP1Error(const QString &message);
    void checkFailed(VersionCheck::Failure failure, const QString &message);
    void checked(const VersionFile &file, const RtfDocument &notes);
    void richEdLinkClicked(const QUrl &url);
    bool openUrl(const QUrl &url);
    void setStatus(const QString &text);
    void restoreCursor();

    Context m_ctx;
    VersionCheck *m_agHTTP1;
    bool m_waitCursor = false;
    QLabel *m_lblTitle = nullptr;
    QLabel *m_panel1 = nullptr;
    QTextBrowser *m_richEd = nullptr;
    QPlainTextEdit *m_memVer = nullptr;
    QPushButton *m_btCheck = nullptr;
    QPushButton *m_btUpdate = nullptr;
    QPushButton *m_btClose = nullptr;
    QStatusBar *m_statusBar1 = nullptr;
};
