/*
 * Builds the about box with three tabs, an about page, a small game and a version page, plus
 * buttons that open the maker's site and a recommendation mail. The game's score is loaded from
 * the settings store when the box is shown and written back when it closes. FormShow runs at each
 * non-spontaneous show, and FormClose runs once through done, guarded by m_closed. Clicking the
 * picture scores through SmashGame, may play a sound through the context, and swaps to the smashed
 * picture for half a second. Links open through the context's opener when it has one, else through
 * the desktop after checking that a handler exists.
 */
#include "TfrmAbout.h"

#include "TfrmVersionCheck.h"
#include "core/Messages.h"
#include "info/ProgramInfo.h"
#include "settings/DesktopHandler.h"
#include "settings/SettingsStore.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

// Shown when the maker's web site cannot be opened.
const QString TfrmAbout::WebErrorText =
    QStringLiteral("Unable to start web browser. Make sure you have it properly set-up on your system.");

// %1 is filled with the maker's web site, so the user can send the address by hand.
const QString TfrmAbout::RecommendErrorText = QStringLiteral(
    "Unable to start your e-mail program for the recommendation. Make sure an e-mail program is set as the "
    "desktop's default for e-mail (\"mailto:\") links, or write to your friend from your e-mail program "
    "with the address of Vexilo's home page: %1");

namespace {

// The game's pictures fill a panel of this size.
constexpr QSize GamePicture(327, 241);

QLabel *label(const QString &text, const char *name = nullptr)
{
    auto *l = new QLabel(text);
    // Only named labels get an object name; the others keep none.
    if (name)
        l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Letters that stand out of the page: a light edge below and right.
void emboss(QWidget *widget)
{
    // A shadow with no blur is a sharp copy of the widget, drawn behind it 1.5 pixels right and
    // down in near-opaque white; the widget owns the effect.
    auto *effect = new QGraphicsDropShadowEffect(widget);
    effect->setOffset(1.5, 1.5);
    effect->setBlurRadius(0);
    effect->setColor(QColor(255, 255, 255, 230));
    widget->setGraphicsEffect(effect);
}

QLabel *picture(const QString &file, QSize size, const char *name = nullptr)
{
    QLabel *l = label(QString(), name);
    // The pixmap is taken from the icon at the requested size, which the icon does not exceed.
    l->setPixmap(QIcon(file).pixmap(size));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QFrame *picturePanel(const char *panelName, QLabel *picture)
{
    auto *panel = new QFrame;
    panel->setObjectName(QString::fromLatin1(panelName));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(picture);
    // Fixed to the picture plus the frame on both sides: with a 2-pixel frame the panel is 331 by
    // 245, so the two panels sharing one cell are the same size.
    panel->setFixedSize(GamePicture + QSize(2, 2) * panel->frameWidth());
    return panel;
}

} // namespace

// m_game starts at 0 points until FormShow loads the stored score.
TfrmAbout::TfrmAbout(const Context &context, QWidget *parent) : QDialog(parent), m_ctx(context), m_game(0)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("How to contact us"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    m_timer1.setParent(this);
    m_timer1.setObjectName(QStringLiteral("Timer1"));
    // Half a second for the smashed picture; Timer1Timer stops the timer after one timeout.
    m_timer1.setInterval(500);
    connect(&m_timer1, &QTimer::timeout, this, &TfrmAbout::Timer1Timer);

    m_pages = new QTabWidget;
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    // The Page value is used directly as the tab index, so this order must match the enum.
    m_pages->addTab(buildAboutPage(), QStringLiteral("About"));
    m_pages->addTab(buildGamePage(), QStringLiteral("Smash a Spam"));
    m_pages->addTab(buildVersionPage(), QStringLiteral("Version Check"));

    auto *okButton = new QPushButton(QStringLiteral("Close"));
    okButton->setObjectName(QStringLiteral("OKButton"));
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    auto *btWeb = new QPushButton(QStringLiteral("Kestova Home Page"));
    btWeb->setObjectName(QStringLiteral("btWeb"));
    btWeb->setToolTip(QStringLiteral("Launch your browser to Kestova Home Page"));
    // Only Close takes Enter: the other buttons are not auto-default, so having focus does not
    // make them the default.
    btWeb->setAutoDefault(false);
    connect(btWeb, &QPushButton::clicked, this, &TfrmAbout::btWebClick);
    auto *btRecommend = new QPushButton(QStringLiteral("Recommend to a friend"));
    btRecommend->setObjectName(QStringLiteral("btRecommend"));
    btRecommend->setAutoDefault(false);
    connect(btRecommend, &QPushButton::clicked, this, &TfrmAbout::btRecommendClick);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(okButton);
    buttons->addStretch();
    buttons->addWidget(btWeb);
    buttons->addWidget(btRecommend);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);
    // The dialog keeps the size its contents ask for and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

TfrmAbout::~TfrmAbout() = default;

QWidget *TfrmAbout::buildAboutPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsAbout"));
    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("pnlAbout"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);

    QLabel *product = label(QStringLiteral("Vexilo"), "lblProduct");
    QFont big = product->font();
    big.setFamily(QStringLiteral("serif"));
    big.setPointSize(30);
    big.setBold(true);
    product->setFont(big);
    product->setStyleSheet(QStringLiteral("color: #1f3a93;"));
    emboss(product);

    m_lblVersion = label(QString(), "lblVersion");
    QFont bold = m_lblVersion->font();
    bold.setBold(true);
    m_lblVersion->setFont(bold);
    m_lblVersion->setStyleSheet(QStringLiteral("color: red;"));

    QLabel *maker = label(ProgramInfo::maker(), "lblMaker");
    maker->setFont(bold);

    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    for (QLabel *l : {product, m_lblVersion, maker})
        text->addWidget(l);
    text->addSpacing(6);
    for (const QString &line : ProgramInfo::makerLines()) {
        QLabel *l = label(line);
        // The maker's lines can be selected and copied with the mouse.
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->addWidget(l);
    }
    // Spacing items have no widget, so the cast yields null and they are skipped; every label in
    // the column, the maker lines included, is centred.
    for (int i = 0; i < text->count(); ++i)
        if (auto *l = qobject_cast<QLabel *>(text->itemAt(i)->widget()))
            l->setAlignment(Qt::AlignCenter);

    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(16, 16, 16, 16);
    row->addWidget(picture(QStringLiteral(":/pictures/vexilo.svg"), QSize(64, 64), "imProgram"), 0,
                   Qt::AlignTop);
    row->addLayout(text, 1);
    row->addWidget(picture(QStringLiteral(":/info/kestova.svg"), QSize(64, 64), "imMaker"), 0, Qt::AlignTop);

    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    layout->addWidget(panel);
    layout->addStretch();
    return page;
}

QWidget *TfrmAbout::buildGamePage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsGame"));

    m_im1 = picture(QStringLiteral(":/info/spam.svg"), GamePicture, "im1");
    m_im1->setCursor(Qt::PointingHandCursor);
    // The filter turns a press on this picture into a hit.
    m_im1->installEventFilter(this);
    m_pnl1 = picturePanel("pnl1", m_im1);
    // Clicks on the smashed spam score nothing.
    m_pnl2 = picturePanel("pnl2", picture(QStringLiteral(":/info/smashed.svg"), GamePicture, "im2"));
    m_pnl2->hide();
    auto *pictures = new QGridLayout;
    pictures->addWidget(m_pnl1, 0, 0, Qt::AlignCenter);
    // Both panels share one grid cell; one is visible at a time, swapped by im1Click and
    // Timer1Timer.
    pictures->addWidget(m_pnl2, 0, 0, Qt::AlignCenter);

    m_rzLabel2 = label(QStringLiteral("Points:"), "RzLabel2");
    QFont big = m_rzLabel2->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    m_rzLabel2->setFont(big);
    m_rzLabel2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    emboss(m_rzLabel2);
    // Double-clicks on this label or on the points field reset the score through eventFilter.
    m_rzLabel2->installEventFilter(this);

    m_edPoints = new QLineEdit(QStringLiteral("0"));
    m_edPoints->setObjectName(QStringLiteral("edPoints"));
    // Read-only and unfocusable, the field only shows the score; FormClose reads the score back
    // from its text.
    m_edPoints->setReadOnly(true);
    m_edPoints->setFont(big);
    m_edPoints->setAlignment(Qt::AlignRight);
    m_edPoints->setFixedWidth(120);
    m_edPoints->setFocusPolicy(Qt::NoFocus);
    m_edPoints->installEventFilter(this);
    m_edPoints->setToolTip(QStringLiteral("Double-click to start again from 0"));
    m_rzLabel2->setToolTip(m_edPoints->toolTip());

    m_rzLabel3 = label(QStringLiteral("Sound?"), "RzLabel3");
    // Clicking the label toggles the sound box through eventFilter.
    m_rzLabel3->installEventFilter(this);
    m_cbSound = new QCheckBox;
    m_cbSound->setObjectName(QStringLiteral("cbSound"));
    m_cbSound->setChecked(true);
    m_rzLabel3->setBuddy(m_cbSound);

    auto *score = new QHBoxLayout;
    score->addStretch();
    score->addWidget(m_rzLabel2);
    score->addWidget(m_edPoints);
    score->addSpacing(24);
    score->addWidget(m_rzLabel3);
    score->addWidget(m_cbSound);
    score->addStretch();

    QLabel *invitation = label(QStringLiteral("Had it with junk mail? Click the character pictured above to "
                                              "smash a spam and relieve some tension."),
                               "lblInvitation");
    invitation->setWordWrap(true);
    invitation->setAlignment(Qt::AlignCenter);

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(pictures);
    layout->addLayout(score);
    layout->addWidget(invitation);
    return page;
}

QWidget *TfrmAbout::buildVersionPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsVersion"));
    QLabel *current = label(QStringLiteral("You currently have version:"));
    current->setAlignment(Qt::AlignCenter);
    m_lblVers = label(QString(), "lblVers");
    m_lblVers->setAlignment(Qt::AlignCenter);
    QFont bold = m_lblVers->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    m_lblVers->setFont(bold);
    auto *btVers = new QPushButton(QStringLiteral("Click to check your version"));
    btVers->setObjectName(QStringLiteral("btVers"));
    btVers->setAutoDefault(false);
    connect(btVers, &QPushButton::clicked, this, &TfrmAbout::btVersClick);

    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    layout->addWidget(current);
    layout->addWidget(m_lblVers);
    layout->addSpacing(12);
    layout->addWidget(btVers, 0, Qt::AlignCenter);
    layout->addStretch();
    return page;
}

void TfrmAbout::setPage(Page page)
{
    // The enum value is used as the tab index, so it follows the tab order set in the constructor.
    m_pages->setCurrentIndex(int(page));
}

TfrmAbout::Page TfrmAbout::page() const
{
    return Page(m_pages->currentIndex());
}

void TfrmAbout::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window; they
    // neither move the box nor reload the score.
    if (event->spontaneous())
        return;
    // Centred on the screen, also when the main window waits in the tray.
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    FormShow();
}

void TfrmAbout::FormShow()
{
    // The stored score starts a fresh game, and its opening points are what FormClose compares
    // against.
    m_game = SmashGame(m_ctx.store.integer(Keys::Points));
    m_edPoints->setText(QString::number(m_game.points()));
    m_lblVersion->setText(ProgramInfo::versionLabel());
    m_lblVers->setText(m_lblVersion->text());
    // Arms done, so the next close runs FormClose once.
    m_closed = false;
}

bool TfrmAbout::eventFilter(QObject *watched, QEvent *event)
{
    // Each handled event returns true, so the watched widget does not also handle it; anything
    // else goes to the default filter.
    if (watched == m_im1 && event->type() == QEvent::MouseButtonPress) {
        im1Click();
        return true;
    }
    if ((watched == m_rzLabel2 || watched == m_edPoints) && event->type() == QEvent::MouseButtonDblClick) {
        RzLabel2DblClick();
        return true;
    }
    // Toggles on release rather than press, as a click on the check box itself does.
    if (watched == m_rzLabel3 && event->type() == QEvent::MouseButtonRelease) {
        m_cbSound->toggle();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool TfrmAbout::soundOn() const
{
    return m_cbSound->isChecked();
}

void TfrmAbout::im1Click()
{
    // hit is told whether sound is on and returns the new score, which the field shows. The spam
    // picture's panel is hidden while the smashed one shows, so no second hit lands until the
    // timer swaps them back.
    m_edPoints->setText(QString::number(m_game.hit(soundOn())));
    if (soundOn())
        PlayGongSound();
    m_pnl1->hide();
    m_pnl2->show();
    // start restarts the timer if it is already running.
    m_timer1.start();
}

void TfrmAbout::Timer1Timer()
{
    m_pnl2->hide();
    m_pnl1->show();
    // Stopping here makes the timer fire once per hit.
    m_timer1.stop();
}

void TfrmAbout::RzLabel2DblClick()
{
    // Resets the game and the shown score together, since FormClose saves from the field.
    m_game.reset();
    m_edPoints->setText(QStringLiteral("0"));
}

void TfrmAbout::PlayGongSound()
{
    if (m_ctx.playSound)
        m_ctx.playSound(QStringLiteral("SP1"));
}

void TfrmAbout::PlaySighSound(int level)
{
    // Level 1 plays SP2 and level 2 plays SP3; any other level plays nothing, as does a context
    // without a player.
    if (m_ctx.playSound && (level == 1 || level == 2))
        m_ctx.playSound(level == 1 ? QStringLiteral("SP2") : QStringLiteral("SP3"));
}

bool TfrmAbout::openUrl(const QUrl &url)
{
    // The desktop's opener says nothing when it finds no program, so the
    // desktop is asked first.
    if (m_ctx.openUrl)
        return m_ctx.openUrl(url);
    // Without an opener in the context, a URL is opened only when DesktopHandler finds a handler
    // for it on this desktop.
    return DesktopHandler::canOpen(url, DesktopHandler::Desktop::fromSystem()) &&
           QDesktopServices::openUrl(url);
}

void TfrmAbout::btWebClick()
{
    // A failed open, including one with no handler found, shows WebErrorText.
    if (!openUrl(QUrl(ProgramInfo::makerWebSite())))
        m_ctx.messages.error(WebErrorText);
}

void TfrmAbout::btRecommendClick()
{
    const std::optional<QString> address =
        m_ctx.messages.askText({QStringLiteral("Enter friend's e-mail address"),
                                QStringLiteral("E-mail address"), QStringLiteral("<friend's e-mail>")});
    // No value means the question was cancelled, and nothing opens then; otherwise the mail link
    // is built in tolerant mode from the typed address.
    if (!address)
        return;
    // Nothing is sent from here: the mail program shows the mail to send,
    // and its own trouble; only a mail program that is not there is told.
    if (!openUrl(QUrl(ProgramInfo::recommendationMail(*address), QUrl::TolerantMode)))
        m_ctx.messages.error(RecommendErrorText.arg(ProgramInfo::makerWebSite()));
}

void TfrmAbout::btVersClick()
{
    // The version check runs modally over this box and gets the same messages and opener.
    TfrmVersionCheck check({m_ctx.messages, m_ctx.openUrl}, this);
    check.exec();
}

void TfrmAbout::done(int result)
{
    // accept, reject and the title bar's close all end here, and m_closed lets FormClose run once
    // per showing even if done is reached again.
    if (!m_closed) {
        m_closed = true;
        runGuarded(m_ctx.messages, [this] { FormClose(); });
    }
    QDialog::done(result);
}

void TfrmAbout::FormClose()
{
    m_timer1.stop();
    // The score is read back from the field's text, so a reset by double-click is saved as 0.
    const int points = SmashGame::pointsFromText(m_edPoints->text());
    m_ctx.store.setInteger(Keys::Points, points);
    // The difference is taken in 64 bits so two large ints cannot overflow it: opening at 40 and
    // closing at 55 passes 15 to SmashGame::closing, which picks the sigh and the message.
    const SmashGame::Closing closing = SmashGame::closing(qint64(points) - m_game.pointsAtOpening());
    // The sigh needs the sound box checked, while the message shows either way whenever closing
    // gives one.
    if (soundOn() && closing.sigh != SmashGame::Sigh::None)
        PlaySighSound(closing.sigh == SmashGame::Sigh::Short ? 1 : 2);
    if (!closing.message.isEmpty())
        m_ctx.messages.information(closing.message);
}
