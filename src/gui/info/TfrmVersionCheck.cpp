/*
 * Runs one version check at a time through the owned VersionCheck client and shows its outcome.
 * The constructor wires the client's signals to the status bar, the failure boxes and checked().
 * btCheckClick() sets a wait cursor and starts the client. Every end path (success, failure,
 * closing, destruction) calls restoreCursor(), which undoes that cursor once. A successful check
 * fills the notes, changes the title when the copy is out of date, and swaps the Check button for
 * the Update button. Both the notes' links and the Update button go through openUrl(), which
 * prefers the context's hook.
 */
#include "TfrmVersionCheck.h"

#include "TfrmAbout.h"
#include "core/Messages.h"
#include "info/UpdateSite.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

const QString TfrmVersionCheck::NoConnectionText =
    QStringLiteral("Could not establish connection to internet.");
const QString TfrmVersionCheck::UpdatePageErrorText =
    QStringLiteral("Couldn't open web browser for home page");

// The client is parented to the dialog, so it is deleted with it; done() still cancels it first.
TfrmVersionCheck::TfrmVersionCheck(const Context &context, QWidget *parent)
    : QDialog(parent), m_ctx(context), m_agHTTP1(new VersionCheck(this))
{
    setObjectName(QStringLiteral("frmVersionCheck"));
    setWindowTitle(QStringLiteral("Version Check"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    m_agHTTP1->setObjectName(QStringLiteral("agHTTP1"));
    connect(m_agHTTP1, &VersionCheck::connectionOpened, this, &TfrmVersionCheck::agHTTP1Open);
    connect(m_agHTTP1, &VersionCheck::transferring, this, &TfrmVersionCheck::agHTTP1Progress);
    connect(m_agHTTP1, &VersionCheck::fetchError, this, &TfrmVersionCheck::agHTTP1Error);
    connect(m_agHTTP1, &VersionCheck::failed, this, &TfrmVersionCheck::checkFailed);
    connect(m_agHTTP1, &VersionCheck::finished, this, &TfrmVersionCheck::checked);

    m_lblTitle = new QLabel(QStringLiteral("Version Check for Vexilo"));
    m_lblTitle->setObjectName(QStringLiteral("lblTitle"));
    m_lblTitle->setAlignment(Qt::AlignCenter);
    m_lblTitle->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_lblTitle->setMargin(6);
    QFont title = m_lblTitle->font();
    title.setPointSize(title.pointSize() + 5);
    title.setBold(true);
    m_lblTitle->setFont(title);

    m_richEd = new QTextBrowser;
    m_richEd->setObjectName(QStringLiteral("richEd"));
    m_richEd->setReadOnly(true);
    // Links are not followed inside the viewer itself; anchorClicked still fires, and
    // richEdLinkClicked() decides what may open.
    m_richEd->setOpenLinks(false);
    m_richEd->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(m_richEd, &QTextBrowser::anchorClicked, this, &TfrmVersionCheck::richEdLinkClicked);

    m_panel1 =
        new QLabel(QStringLiteral("Check to see if you have the latest version and also check for news "
                                  "about Vexilo.  For this to work properly you need to have a live "
                                  "connection to the Internet."));
    m_panel1->setObjectName(QStringLiteral("Panel1"));
    m_panel1->setWordWrap(true);
    m_panel1->setAlignment(Qt::AlignCenter);
    m_panel1->setMargin(24);
    m_panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // The background is filled so that the notes sharing the same grid cell do not show through
    // the explanation.
    m_panel1->setAutoFillBackground(true);

    // The explanation lies over the notes until the first check.
    auto *notes = new QGridLayout;
    notes->addWidget(m_richEd, 0, 0);
    notes->addWidget(m_panel1, 0, 0, Qt::AlignCenter);

    // Parented to the dialog but kept out of the layout and hidden: it only holds the fetched
    // version and date as text.
    m_memVer = new QPlainTextEdit(this);
    m_memVer->setObjectName(QStringLiteral("memVer"));
    m_memVer->setReadOnly(true);
    m_memVer->hide();

    m_btCheck = new QPushButton(QStringLiteral("Check version now"));
    m_btCheck->setObjectName(QStringLiteral("btCheck"));
    m_btCheck->setDefault(true);
    connect(m_btCheck, &QPushButton::clicked, this, &TfrmVersionCheck::btCheckClick);
    m_btUpdate = new QPushButton(QStringLiteral("Goto update page"));
    m_btUpdate->setObjectName(QStringLiteral("btUpdate"));
    // Stays off until a check has succeeded.
    m_btUpdate->setEnabled(false);
    // With auto-default off on the other two buttons, Enter presses the Check button.
    m_btUpdate->setAutoDefault(false);
    connect(m_btUpdate, &QPushButton::clicked, this, &TfrmVersionCheck::btUpdateClick);
    m_btClose = new QPushButton(QStringLiteral("Close"));
    m_btClose->setObjectName(QStringLiteral("btClose"));
    m_btClose->setAutoDefault(false);
    connect(m_btClose, &QPushButton::clicked, this, &TfrmVersionCheck::btCloseClick);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_btCheck);
    buttons->addWidget(m_btUpdate);
    buttons->addStretch();
    buttons->addWidget(m_btClose);

    m_statusBar1 = new QStatusBar;
    m_statusBar1->setObjectName(QStringLiteral("StatusBar1"));
    m_statusBar1->setSizeGripEnabled(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lblTitle);
    layout->addLayout(notes, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_statusBar1);
    // No bottom margin, so the status bar sits on the window's lower edge.
    layout->setContentsMargins(9, 9, 9, 0);
    setFixedSize(520, 420);
    // Narrower than the 520-pixel dialog, so the notes stay visible on both sides of the centred
    // explanation.
    m_panel1->setFixedWidth(420);
}

TfrmVersionCheck::~TfrmVersionCheck()
{
    // A dialog deleted without passing through done() would otherwise leave the application-wide
    // wait cursor set.
    restoreCursor();
}

void TfrmVersionCheck::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only shows the program asks for are handled: a spontaneous show, which comes from the window
    // system, leaves the panel as it is.
    if (!event->spontaneous())
        FormShow();
}

void TfrmVersionCheck::FormShow()
{
    // Puts the explanation back on top at each such show, also over notes from an earlier check,
    // since both share one cell.
    m_panel1->show();
    m_panel1->raise();
}

void TfrmVersionCheck::btCheckClick()
{
    // The first check goes on; a second press starts nothing.
    if (isChecking())
        return;
    m_panel1->hide();
    // Qt stacks override cursors, and each set needs exactly one restore; the flag keeps this pair
    // balanced with restoreCursor().
    if (!m_waitCursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_waitCursor = true;
    }
    CheckTheVersion();
}

void TfrmVersionCheck::CheckTheVersion()
{
    m_agHTTP1->start();
}

void TfrmVersionCheck::agHTTP1Open()
{
    setStatus(QStringLiteral("Opening website"));
}

void TfrmVersionCheck::agHTTP1Progress()
{
    setStatus(QStringLiteral("Transferring version information"));
}

void TfrmVersionCheck::agHTTP1Error(const QString &message)
{
    setStatus(QStringLiteral("Error : ") + message);
}

void TfrmVersionCheck::checkFailed(VersionCheck::Failure failure, const QString &message)
{
    // The cursor is restored before any box appears, so the box is not shown under a wait cursor.
    // The Check button stays enabled, so the user can try again.
    restoreCursor();
    switch (failure) {
    // The client's message is dropped in this case in favour of the fixed connection text.
    case VersionCheck::Failure::VersionFile:
        m_ctx.messages.error(NoConnectionText);
        break;
    case VersionCheck::Failure::Unusable:
        setStatus(message);
        m_ctx.messages.error(message);
        break;
    case VersionCheck::Failure::ReleaseNotes:
        m_ctx.messages.error(message);
        break;
    }
}

void TfrmVersionCheck::checked(const VersionFile &file, const RtfDocument &notes)
{
    m_memVer->setPlainText(file.version + u'\n' + file.date);
    m_richEd->setHtml(notes.toHtml());
    restoreCursor();
    // The title changes only when the copy is out of date; a current copy keeps the original
    // title.
    if (file.isCurrent()) {
        m_ctx.messages.information(file.statusText());
    } else {
        m_ctx.messages.warning(file.outOfDateText());
        m_lblTitle->setText(QStringLiteral("Out of date!"));
    }
    setStatus(file.statusText());
    // The buttons change only on success. Check is disabled, so one dialog completes at most one
    // check. Update is enabled whether or not the copy is current.
    m_btUpdate->setEnabled(true);
    m_btCheck->setEnabled(false);
}

bool TfrmVersionCheck::openUrl(const QUrl &url)
{
    // An empty hook falls back to the platform's own handler for the address.
    return m_ctx.openUrl ? m_ctx.openUrl(url) : QDesktopServices::openUrl(url);
}

void TfrmVersionCheck::btUpdateClick()
{
    // False from the opener, meaning no program took the address, becomes an error box.
    if (!openUrl(UpdateSite::updatePage()))
        m_ctx.messages.error(UpdatePageErrorText);
}

void TfrmVersionCheck::richEdLinkClicked(const QUrl &url)
{
    // The notes come from the network: only web and mail addresses leave.
    if (!RtfDocument::isOpenableLink(url.toString()))
        return;
    if (!openUrl(url))
        m_ctx.messages.error(TfrmAbout::WebErrorText);
}

void TfrmVersionCheck::btCloseClick()
{
    close();
}

void TfrmVersionCheck::done(int result)
{
    // Every way of closing arrives here. The Close button's close() reaches reject() and then
    // done() through QDialog's close event, and Escape does the same. So a running check is
    // cancelled before the dialog hides.
    m_agHTTP1->cancel();
    restoreCursor();
    QDialog::done(result);
}

void TfrmVersionCheck::setStatus(const QString &text)
{
    m_statusBar1->showMessage(text);
}

void TfrmVersionCheck::restoreCursor()
{
    // Does nothing when no wait cursor is set, so each of the end paths may call it, even more
    // than once.
    if (!m_waitCursor)
        return;
    m_waitCursor = false;
    QApplication::restoreOverrideCursor();
}
