#include "TfrmGeneral.h"

#include "AlarmPlayer.h"
#include "AutostartCheckBox.h"
#include "HelpSystem.h"
#include "core/DataFolder.h"
#include "core/Messages.h"
#include "gui/rules/DialogParts.h"
#include "settings/GeneralOptions.h"
#include "settings/MailboxAccounts.h"
#include "settings/SettingsStore.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString HelpTopic = QStringLiteral("General_Settings");
const QString TestCaption = QStringLiteral("Test");
const QString StopCaption = QStringLiteral("Stop");

// Column widths of the account rows, shared by their headings.
constexpr int RadioWidth = 96;
constexpr int CheckWidth = 48;
constexpr int ServerWidth = 190;
constexpr int UserWidth = 190;
constexpr int PasswordWidth = 130;

QString numbered(const char *name, int n)
{
    return QString::fromLatin1(name) + QString::number(n);
}

QLabel *label(const QString &text, bool wrap = false)
{
    auto *l = new QLabel(text);
    l->setWordWrap(wrap);
    return l;
}

template <typename W> W *named(W *widget, const char *name, int helpContext = 0)
{
    widget->setObjectName(QString::fromLatin1(name));
    if (helpContext)
        widget->setProperty("helpContext", helpContext);
    return widget;
}

QCheckBox *checkBox(const char *name, const QString &caption, int helpContext = 0)
{
    return named(new QCheckBox(caption), name, helpContext);
}

QRadioButton *radio(const char *name, const QString &caption, int helpContext = 0)
{
    return named(new QRadioButton(caption), name, helpContext);
}

QPushButton *button(const char *name, const QString &caption, int helpContext = 0)
{
    auto *b = named(new QPushButton(caption), name, helpContext);
    // Room around the caption, as the window's own buttons have.
    b->setMinimumWidth(std::max(100, b->sizeHint().width() + 16));
    return b;
}

QToolButton *browseButton(const char *name, const QString &hint)
{
    auto *b = named(new QToolButton, name);
    b->setText(QStringLiteral("..."));
    b->setToolTip(hint);
    return b;
}

QWidget *page(const char *name)
{
    return named(new QWidget, name);
}

} // namespace

TfrmGeneral::TfrmGeneral(const Context &context, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      m_ctx(context),
      m_flow(context.options, context.accounts, context.store, context.messages, context.folder.path()),
      m_player(new AlarmPlayer(this)), m_today([] { return QDate::currentDate(); })
{
    setObjectName(QStringLiteral("TfrmGeneral"));
    setWindowTitle(QStringLiteral("General settings"));
    setProperty("helpTopic", HelpTopic);
    m_flow.setAddHeaderRule(m_ctx.addHeaderRule);

    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto *heading = new QLabel(QStringLiteral("General Settings"));
    heading->setObjectName(QStringLiteral("lblHeading"));
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.5);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    layout->addWidget(heading);

    m_pages = named(new QTabWidget, "PageControl1");
    m_pages->addTab(buildMailboxesPage(), QStringLiteral("Mailboxes"));
    m_pages->addTab(buildConnectionPage(), QStringLiteral("Connection"));
    m_pages->addTab(buildAutomaticPage(), QStringLiteral("Automatic"));
    m_pages->addTab(buildStartUpPage(), QStringLiteral("Start Up"));
    m_pages->addTab(buildActivityLogPage(), QStringLiteral("Activity Log"));
    m_pages->addTab(buildMailProgramPage(), QStringLiteral("Mail program"));
    layout->addWidget(m_pages);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = button("btOK", QStringLiteral("OK"));
    ok->setDefault(true);
    ok->setAutoDefault(true);
    auto *cancel = button("btCancel", QStringLiteral("Cancel"));
    auto *help = button("btHelp", QStringLiteral("Help"));
    for (QPushButton *b : {ok, cancel, help})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TfrmGeneral::btOKClick);
    connect(cancel, &QPushButton::clicked, this, &TfrmGeneral::btCancelClick);
    connect(help, &QPushButton::clicked, this, &TfrmGeneral::btHelpClick);

    for (QLineEdit *edit : findChildren<QLineEdit *>())
        if (!qobject_cast<QSpinBox *>(edit->parentWidget()))
            watchFocus(edit);
    watchFocus(nMinutes);

    // Only the preferred-mailbox default; the rest comes from the models.
    m_rb[0]->setChecked(true);
    m_pages->setCurrentIndex(PageMailboxes);
    loadControls();
    watchEdits();
    connect(&m_ctx.options, &GeneralOptions::changed, this, [this] {
        if (!m_storing)
            loadControls();
    });
}

TfrmGeneral::~TfrmGeneral() = default;

QWidget *TfrmGeneral::buildMailboxesPage()
{
    QWidget *p = page("TabSheet6");
    auto *layout = new QVBoxLayout(p);

    auto *headings = new QHBoxLayout;
    headings->setContentsMargins(4, 0, 4, 0);
    const std::array<std::pair<const char *, int>, 5> columns{{{"Preferred", RadioWidth},
                                                               {"Check?", CheckWidth},
                                                               {"POP Server", ServerWidth},
                                                               {"User Name/Mailbox", UserWidth},
                                                               {"Password", PasswordWidth}}};
    for (const auto &[text, width] : columns) {
        auto *l = label(QString::fromLatin1(text));
        l->setFixedWidth(width);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        headings->addWidget(l);
    }
    headings->addStretch();
    layout->addLayout(headings);

    auto *rows = new QWidget;
    rows->setObjectName(QStringLiteral("ScrollBox1Rows"));
    auto *grid = new QGridLayout(rows);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setVerticalSpacing(4);
    auto *group = new QButtonGroup(this);
    group->setObjectName(QStringLiteral("rbGroup"));
    for (int n = 1; n <= 12; ++n) {
        const int i = n - 1;
        m_rb[i] = new QRadioButton(QStringLiteral("Mailbox ") + QString::number(n));
        m_rb[i]->setObjectName(numbered("rb", n));
        m_rb[i]->setFixedWidth(RadioWidth);
        group->addButton(m_rb[i], n);
        m_cb[i] = new QCheckBox(QStringLiteral("?"));
        m_cb[i]->setObjectName(numbered("cb", n));
        m_cb[i]->setFixedWidth(CheckWidth);
        m_edServe[i] = new QLineEdit;
        m_edServe[i]->setObjectName(numbered("edServe", n));
        m_edServe[i]->setFixedWidth(ServerWidth);
        m_edName[i] = new QLineEdit;
        m_edName[i]->setObjectName(numbered("edName", n));
        m_edName[i]->setFixedWidth(UserWidth);
        m_edPass[i] = new QLineEdit;
        m_edPass[i]->setObjectName(numbered("edPass", n));
        m_edPass[i]->setFixedWidth(PasswordWidth);
        m_edPass[i]->setEchoMode(QLineEdit::Password);
        m_edPass[i]->setStyleSheet(QStringLiteral("lineedit-password-character: 42")); // "*"

        grid->addWidget(m_rb[i], i, 0);
        grid->addWidget(m_cb[i], i, 1);
        grid->addWidget(m_edServe[i], i, 2);
        grid->addWidget(m_edName[i], i, 3);
        grid->addWidget(m_edPass[i], i, 4);
    }
    grid->setColumnStretch(5, 1);

    m_mailboxScroll = named(new QScrollArea, "ScrollBox1");
    m_mailboxScroll->setWidget(rows);
    m_mailboxScroll->setWidgetResizable(true);
    m_mailboxScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_mailboxScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Eight rows at a time; the scroll bar reaches the rest.
    const int rowHeight = m_edServe[0]->sizeHint().height() + grid->verticalSpacing();
    m_mailboxScroll->setFixedHeight(8 * rowHeight + grid->contentsMargins().top() +
                                    2 * m_mailboxScroll->frameWidth());
    m_mailboxScroll->setMinimumWidth(rows->sizeHint().width() +
                                     m_mailboxScroll->verticalScrollBar()->sizeHint().width() + 4);
    layout->addWidget(m_mailboxScroll);

    layout->addWidget(named(
        label(
            QStringLiteral("In order for Vexilo to work properly you need to specify the name of your POP "
                           "server (i.e. ") +
                QStringLiteral("pop.example.net") +
                QStringLiteral("), your user name on that server and the password you use to get your "
                               "mail.  Your internet service provider (ISP) can give you this information."),
            true),
        "lblMailboxes"));
    layout->addWidget(
        label(QStringLiteral("Mailboxes without a check mark will not be checked for e-mail.")));
    layout->addStretch();
    return p;
}

QWidget *TfrmGeneral::buildConnectionPage()
{
    QWidget *p = page("TabSheet4");
    auto *layout = new QVBoxLayout(p);
    layout->addWidget(label(QStringLiteral("Specify a default connection to the internet:")));
    RASComboBox = named(new QComboBox, "RASComboBox", 2350);
    // There is no dial-up on this platform: "None" is the only entry.
    RASComboBox->addItem(QStringLiteral("None"));
    RASComboBox->setMinimumWidth(260);
    auto *row = new QHBoxLayout;
    row->addWidget(RASComboBox);
    row->addStretch();
    layout->addLayout(row);
    layout->addSpacing(12);
    layout->addWidget(
        label(QStringLiteral("Select 'none' if you do not want Vexilo to dial in to the internet "
                             "or are using a cable modem or high speed connection."),
              true));
    layout->addWidget(label(QStringLiteral("None - is the preferred setting.  Connect to the internet first "
                                           "before running Vexilo."),
                            true));
    layout->addStretch();
    return p;
}

QWidget *TfrmGeneral::buildAutomaticPage()
{
    QWidget *p = page("TabSheet3");
    auto *layout = new QVBoxLayout(p);
    layout->addWidget(
        label(QStringLiteral("Vexilo can run unattended and may delete e-mail without confirmation."), true));
    rbManual = radio("rbManual", QStringLiteral("Check e-mail manually (preferred setting)"), 2050);
    rbAuto = radio("rbAuto", QStringLiteral("Check e-mail unattended or automatically"), 2042);
    rbManual->setChecked(true);
    layout->addWidget(rbManual);
    layout->addWidget(rbAuto);

    pnlManual = named(new QWidget, "pnlManual");
    auto *manual = new QVBoxLayout(pnlManual);
    manual->addWidget(
        label(QStringLiteral("These options only apply if checking e-mail manually.  They do not "
                             "apply when e-mail is checked automatically."),
              true));
    cbConfirmation = checkBox(
        "cbConfirmation", QStringLiteral("When deleting messages interactively, ask for confirmation"), 2060);
    cbLaunch = checkBox(
        "cbLaunch", QStringLiteral("After deleting spam, launch e-mail program if there is e-mail to read"),
        2070);
    cbExit =
        checkBox("cbExit", QStringLiteral("If no mail is on the server, exit after checking e-mail"), 2080);
    manual->addWidget(cbConfirmation);
    manual->addWidget(cbLaunch);
    manual->addWidget(cbExit);
    manual->addStretch();

    pnlAuto = named(new QWidget, "pnlAuto");
    auto *automatic = new QVBoxLayout(pnlAuto);
    auto *every = new QHBoxLayout;
    every->addWidget(label(QStringLiteral("Check for mail every ")));
    nMinutes = named(new QSpinBox, "nMinutes", 2040);
    nMinutes->setRange(2, 600);
    nMinutes->setSingleStep(1);
    nMinutes->setWrapping(true);
    nMinutes->setAccelerated(false);
    nMinutes->setMinimumWidth(70);
    every->addWidget(nMinutes);
    every->addWidget(label(QStringLiteral("minutes")));
    every->addStretch();
    automatic->addLayout(every);
    cbKill =
        checkBox("cbKill", QStringLiteral("Delete spam automatically from all mailboxes - no confirmation?"));
    automatic->addWidget(cbKill);

    pnlSound = named(new QWidget, "pnlSound");
    auto *sound = new QGridLayout(pnlSound);
    sound->setContentsMargins(0, 6, 0, 0);
    cbAlarm =
        checkBox("cbAlarm", QStringLiteral("&Play this sound file if there is e-mail on the server"), 2301);
    cbRepeat = checkBox("cbRepeat", QStringLiteral("Repeat the alarm until keypress or mouse click?"), 2302);
    edAlarm = named(new QLineEdit, "edAlarm", 2303);
    auto *browse = browseButton("sbAlarmBrowse", QStringLiteral("Browse for sound file"));
    sbTest = button("sbTest", TestCaption);
    sound->addWidget(cbAlarm, 0, 0, 1, 3);
    sound->addWidget(cbRepeat, 1, 0, 1, 3);
    sound->addWidget(edAlarm, 2, 0);
    sound->addWidget(browse, 2, 1);
    sound->addWidget(sbTest, 2, 2);
    sound->setColumnStretch(0, 1);
    automatic->addWidget(pnlSound);
    automatic->addStretch();

    // The two panels share one place; only one is visible.
    auto *panels = new QGridLayout;
    panels->setContentsMargins(16, 4, 0, 0);
    panels->addWidget(pnlManual, 0, 0);
    panels->addWidget(pnlAuto, 0, 0);
    layout->addLayout(panels);
    layout->addStretch();

    connect(rbManual, &QRadioButton::toggled, this, &TfrmGeneral::rbManualClick);
    connect(cbKill, &QCheckBox::toggled, this, &TfrmGeneral::cbKillClick);
    connect(browse, &QToolButton::clicked, this, &TfrmGeneral::sbAlarmBrowseClick);
    connect(sbTest, &QPushButton::clicked, this, &TfrmGeneral::sbTestClick);
    return p;
}

QWidget *TfrmGeneral::buildStartUpPage()
{
    QWidget *p = page("TabSheet5");
    auto *layout = new QVBoxLayout(p);
    cbSysTray = checkBox("cbSysTray", QStringLiteral("Start Vexilo up in the system tray?"));
    layout->addWidget(cbSysTray);
    layout->addSpacing(8);
    layout->addWidget(
        label(QStringLiteral("If this option is checked, the next time you start up Vexilo, it will "
                             "not display the main screen.  It instead will start up on the system "
                             "tray located on the status bar."),
              true));
    layout->addWidget(
        label(QStringLiteral(
                  "To start from the system tray, right click on the small hammer icon representing Vexilo."),
              true));
    layout->addWidget(
        label(QStringLiteral("Use this option if you are automatically checking new e-mail in the "
                             "background.  Changes will not take effect until the next time you "
                             "launch Vexilo."),
              true));
    layout->addSpacing(8);
    layout->addWidget(cbAutostart = new AutostartCheckBox(p));
    layout->addStretch();
    return p;
}

QWidget *TfrmGeneral::buildActivityLogPage()
{
    QWidget *p = page("TabSheet1");
    auto *layout = new QVBoxLayout(p);
    layout->addWidget(label(QStringLiteral("Store results in activity log file:")));
    auto *path = new QHBoxLayout;
    Edit1 = named(new QLineEdit, "Edit1", 2020);
    auto *browse = browseButton("sbLogBrowse", QStringLiteral("Browse for log file"));
    path->addWidget(Edit1);
    path->addWidget(browse);
    layout->addLayout(path);

    rbAsIs = radio("rbAsIs", QStringLiteral("&Use the name of the log file AS IS (no changes)?"));
    rbMonth =
        radio("rbMonth",
              QStringLiteral("Automatically pick a new name every &month? (i.e. Jan98.txt, Feb98.txt, ...)"));
    rbQuarter =
        radio("rbQuarter",
              QStringLiteral("Automatically pick a new name every &quarter? (Q1_98.txt, Q2_98.txt, ...)"));
    rbAsIs->setChecked(true);
    for (QRadioButton *r : {rbAsIs, rbMonth, rbQuarter})
        layout->addWidget(r);
    layout->addSpacing(8);

    auto *actions = new QHBoxLayout;
    auto *view = button("btView", QStringLiteral("&View log file"), 2021);
    auto *clear = button("btClear", QStringLiteral("&Clear log file"), 2021);
    auto *stats = button("btStats", QStringLiteral("View &Statistics"), 2021);
    for (QPushButton *b : {view, clear, stats})
        actions->addWidget(b);
    actions->addStretch();
    layout->addLayout(actions);
    layout->addSpacing(8);

    auto *counter = new QHBoxLayout;
    edCount = named(new QLabel(QStringLiteral("0")), "edCount");
    edCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edCount->setMinimumWidth(edCount->fontMetrics().horizontalAdvance(QStringLiteral("000000")));
    counter->addWidget(edCount);
    counter->addWidget(label(QStringLiteral("Spams have been deleted up till now")));
    auto *reset = button("btReset", QStringLiteral("&Reset counter"), 2023);
    counter->addSpacing(12);
    counter->addWidget(reset);
    counter->addStretch();
    layout->addLayout(counter);
    layout->addStretch();

    connect(browse, &QToolButton::clicked, this, &TfrmGeneral::sbLogBrowseClick);
    connect(view, &QPushButton::clicked, this, &TfrmGeneral::btViewClick);
    connect(clear, &QPushButton::clicked, this, &TfrmGeneral::btClearClick);
    connect(stats, &QPushButton::clicked, this, &TfrmGeneral::btStatsClick);
    connect(reset, &QPushButton::clicked, this, &TfrmGeneral::btResetClick);
    return p;
}

QWidget *TfrmGeneral::buildMailProgramPage()
{
    QWidget *p = page("TabSheet2");
    auto *layout = new QVBoxLayout(p);
    layout->addWidget(label(QStringLiteral("Mail program path/name:")));
    auto *path = new QHBoxLayout;
    edMail = named(new QLineEdit, "edMail", 2030);
    auto *search = browseButton("sbMailSearch", QStringLiteral("Find mail program"));
    path->addWidget(edMail);
    path->addWidget(search);
    layout->addLayout(path);
    layout->addSpacing(8);

    auto *actions = new QHBoxLayout;
    auto *launch = button("btLaunch", QStringLiteral("Launch mail program"), 2022);
    auto *clear = button("btClearMail", QStringLiteral("Clear mail path"), 2022);
    actions->addWidget(launch);
    actions->addWidget(clear);
    actions->addStretch();
    layout->addLayout(actions);
    layout->addSpacing(8);
    layout->addWidget(label(QStringLiteral("Vexilo does not support AOL, MSN  or Compuserve mail.  Sorry.")));
    layout->addStretch();

    connect(search, &QToolButton::clicked, this, &TfrmGeneral::sbMailSearchClick);
    connect(launch, &QPushButton::clicked, this, &TfrmGeneral::btLaunchClick);
    connect(clear, &QPushButton::clicked, this, &TfrmGeneral::btClearMailClick);
    return p;
}

void TfrmGeneral::watchFocus(QWidget *field)
{
    field->setAutoFillBackground(true);
    field->installEventFilter(this);
}

bool TfrmGeneral::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        if (auto *field = qobject_cast<QWidget *>(watched)) {
            // Yellow shows where typing goes; dark text keeps it readable
            // under any colour scheme.
            QPalette palette = field->palette();
            const QPalette normal = QGuiApplication::palette();
            const bool focused = event->type() == QEvent::FocusIn;
            palette.setColor(QPalette::Base, focused ? QColor(Qt::yellow) : normal.color(QPalette::Base));
            palette.setColor(QPalette::Text, focused ? QColor(Qt::black) : normal.color(QPalette::Text));
            field->setPalette(palette);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmGeneral::watchEdits()
{
    const auto store = [this] { storeControls(); };
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        if (!qobject_cast<QSpinBox *>(edit->parentWidget()))
            connect(edit, &QLineEdit::textChanged, this, store);
    for (QCheckBox *box : findChildren<QCheckBox *>())
        connect(box, &QCheckBox::toggled, this, store);
    for (QRadioButton *r : findChildren<QRadioButton *>())
        connect(r, &QRadioButton::toggled, this, store);
    connect(nMinutes, &QSpinBox::valueChanged, this, store);
    connect(RASComboBox, &QComboBox::currentIndexChanged, this, store);
}

void TfrmGeneral::loadControls()
{
    m_loading = true;
    const GeneralValues &v = m_ctx.options.values();
    Edit1->setText(v.logfile);
    edAlarm->setText(v.alarmFile);
    rbAuto->setChecked(v.automatic);
    rbManual->setChecked(!v.automatic);
    cbConfirmation->setChecked(v.ask);
    cbKill->setChecked(v.kill);
    nMinutes->setValue(v.minutes);
    edMail->setText(v.mailer);
    cbLaunch->setChecked(v.launch);
    cbExit->setChecked(v.exitWhenEmpty);
    cbAlarm->setChecked(v.alarm);
    cbRepeat->setChecked(v.repeat);
    if (v.ras >= 0 && v.ras < RASComboBox->count())
        RASComboBox->setCurrentIndex(v.ras);
    edCount->setText(v.count);
    cbSysTray->setChecked(v.sysTray);
    cbAutostart->load();
    rbAsIs->setChecked(v.logNaming == LogNaming::AsIs);
    rbMonth->setChecked(v.logNaming == LogNaming::Month);
    rbQuarter->setChecked(v.logNaming == LogNaming::Quarter);

    // A stored preferred mailbox outside 1 to 12 leaves the buttons as they are.
    const int which = m_ctx.accounts.which();
    if (which >= 1 && which <= 12)
        m_rb[which - 1]->setChecked(true);
    for (int n = 1; n <= 12; ++n) {
        const MailboxAccount &a = m_ctx.accounts.account(n);
        m_edServe[n - 1]->setText(a.server);
        m_edName[n - 1]->setText(a.user);
        m_edPass[n - 1]->setText(a.password);
        m_cb[n - 1]->setChecked(a.check);
    }
    m_loading = false;
    updatePanels();
}

void TfrmGeneral::storeControls()
{
    if (m_loading)
        return;
    m_storing = true;
    GeneralValues v = m_ctx.options.values();
    v.logfile = Edit1->text();
    v.alarmFile = edAlarm->text();
    v.automatic = rbAuto->isChecked();
    v.ask = cbConfirmation->isChecked();
    v.kill = cbKill->isChecked();
    v.minutes = nMinutes->value();
    v.mailer = edMail->text();
    v.launch = cbLaunch->isChecked();
    v.exitWhenEmpty = cbExit->isChecked();
    v.alarm = cbAlarm->isChecked();
    v.repeat = cbRepeat->isChecked();
    v.ras = RASComboBox->currentIndex();
    v.sysTray = cbSysTray->isChecked();
    v.logNaming = rbMonth->isChecked()     ? LogNaming::Month
                  : rbQuarter->isChecked() ? LogNaming::Quarter
                                           : LogNaming::AsIs;
    m_ctx.options.setValues(v);

    int which = 0;
    for (int n = 1; n <= 12; ++n) {
        if (m_rb[n - 1]->isChecked())
            which = n;
        MailboxAccount a = m_ctx.accounts.account(n);
        a.number = n;
        a.server = m_edServe[n - 1]->text();
        a.user = m_edName[n - 1]->text();
        a.password = m_edPass[n - 1]->text();
        a.check = m_cb[n - 1]->isChecked();
        m_ctx.accounts.setAccount(a);
    }
    m_ctx.accounts.setWhich(which);
    m_storing = false;
}

void TfrmGeneral::updatePanels()
{
    pnlManual->setVisible(rbManual->isChecked());
    pnlAuto->setVisible(!rbManual->isChecked());
    pnlSound->setVisible(!cbKill->isChecked());
}

void TfrmGeneral::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        runGuarded(m_ctx.messages, [this] {
            m_flow.show(m_today());
            loadControls();
        });
        DialogParts::centreOnScreen(this);
    }
    QDialog::showEvent(event);
}

void TfrmGeneral::hideEvent(QHideEvent *event)
{
    if (!event->spontaneous())
        stopTestSound();
    QDialog::hideEvent(event);
}

void TfrmGeneral::keyPressEvent(QKeyEvent *event)
{
    // Escape is the Cancel button; the close box (reject) is not.
    if (event->matches(QKeySequence::Cancel)) {
        btCancelClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmGeneral::btOKClick()
{
    runGuarded(m_ctx.messages, [this] {
        storeControls();
        if (const QString failed = cbAutostart->apply(); !failed.isEmpty())
            m_ctx.messages.error(failed);
        const std::optional<AccountError> error = m_flow.ok();
        loadControls();
        if (error) {
            showAccountError(*error);
            return;
        }
        accept();
    });
}

void TfrmGeneral::showAccountError(const AccountError &error)
{
    m_ctx.messages.error(error.message);
    const int i = error.number - 1;
    if (i < 0 || i >= 12)
        return;
    m_pages->setCurrentIndex(PageMailboxes);
    QLineEdit *field = error.field == AccountError::User       ? m_edName[i]
                       : error.field == AccountError::Password ? m_edPass[i]
                                                               : m_edServe[i];
    m_mailboxScroll->ensureWidgetVisible(field);
    field->setFocus(Qt::OtherFocusReason);
}

void TfrmGeneral::btCancelClick()
{
    runGuarded(m_ctx.messages, [this] {
        m_flow.cancel();
        loadControls();
    });
    QDialog::reject();
}

void TfrmGeneral::reject()
{
    // The edits are already in the models; they stay there until the next save.
    QDialog::reject();
}

void TfrmGeneral::btHelpClick()
{
    runGuarded(m_ctx.messages, [this] { m_ctx.help.showTopic(HelpTopic); });
}

void TfrmGeneral::rbManualClick()
{
    updatePanels();
}

void TfrmGeneral::cbKillClick()
{
    updatePanels();
}

void TfrmGeneral::sbLogBrowseClick()
{
    runGuarded(m_ctx.messages, [this] {
        QString chosen =
            m_ctx.messages.chooseFile({QStringLiteral("Activity log file"), Edit1->text(),
                                       QStringLiteral("Text files (*.txt);;All files (*.*)"), true});
        if (chosen.isEmpty())
            return;
        if (QFileInfo(chosen).suffix().isEmpty())
            chosen += QStringLiteral(".txt");
        Edit1->setText(chosen);
    });
}

void TfrmGeneral::sbAlarmBrowseClick()
{
    runGuarded(m_ctx.messages, [this] {
        const QString chosen =
            m_ctx.messages.chooseFile({QStringLiteral("Sound file"), edAlarm->text(),
                                       QStringLiteral("Sound files (*.wav);;All files (*.*)"), false});
        if (!chosen.isEmpty())
            edAlarm->setText(chosen);
    });
}

void TfrmGeneral::sbTestClick()
{
    runGuarded(m_ctx.messages, [this] {
        if (sbTest->text() == TestCaption) {
            // Without a file to play there is nothing to stop: a beep, and
            // the caption stays.
            if (!m_player->play(edAlarm->text(), cbRepeat->isChecked()))
                QApplication::beep();
            else if (cbRepeat->isChecked())
                sbTest->setText(StopCaption);
        } else {
            stopTestSound();
        }
    });
}

void TfrmGeneral::stopTestSound()
{
    sbTest->setText(TestCaption);
    m_player->stop();
}

void TfrmGeneral::btViewClick()
{
    runGuarded(m_ctx.messages, [this] {
        // A missing file would leave the system's handler to fail out of
        // sight, so it is reported here.
        const QString path = Edit1->text();
        if (!QFileInfo(path).isFile() || !QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            m_ctx.messages.error(QStringLiteral("Unable to open log file. "));
    });
}

void TfrmGeneral::btClearClick()
{
    runGuarded(m_ctx.messages, [this] {
        if (!m_ctx.messages.confirm(
                QStringLiteral("If you answer Yes, you will lose any statistics related to "
                               "this log file. Really clear out log file?")))
            return;
        const QString path = Edit1->text();
        if (!path.isEmpty() && QFileInfo::exists(path))
            QFile::remove(path);
    });
}

void TfrmGeneral::btStatsClick()
{
    if (m_ctx.showStatistics)
        runGuarded(m_ctx.messages, m_ctx.showStatistics);
}

void TfrmGeneral::btResetClick()
{
    runGuarded(m_ctx.messages, [this] {
        if (!m_ctx.messages.confirm(QStringLiteral("Really reset spam counter?")))
            return;
        GeneralValues v = m_ctx.options.values();
        v.count = QStringLiteral("0");
        m_ctx.options.setValues(v);
    });
}

void TfrmGeneral::sbMailSearchClick()
{
    // The search for installed mail programs comes with the mail program
    // detection.
}

void TfrmGeneral::btLaunchClick()
{
    if (m_ctx.launchMailer)
        runGuarded(m_ctx.messages, m_ctx.launchMailer);
}

void TfrmGeneral::btClearMailClick()
{
    // "<blank>" marks that there is no mail program, so no path is looked
    // up again when the dialog is shown.
    edMail->setText(QStringLiteral("<blank>"));
}
