/*
 * The general settings dialog puts one GeneralPage per tab, and every page loads from and stores
 * into one GeneralValues snapshot of the options model. Any change in a line edit, check box,
 * radio button, spin box or combo box calls storeControls, which writes all pages back into the
 * options at once. A change reported by the options reloads the controls, unless this dialog's own
 * store caused it; m_loading and m_storing keep these two paths from feeding each other. A show by
 * the program prepares m_flow with today's date and refreshes the pages; OK checks, applies
 * autostart and hands over to the flow's ok step, and Cancel runs the flow's cancel and reloads.
 */
#include "TfrmGeneral.h"

#include "GeneralActivityLogPage.h"
#include "GeneralAutomaticPage.h"
#include "GeneralConnectionPage.h"
#include "GeneralMailProgramPage.h"
#include "GeneralMailboxesPage.h"
#include "GeneralPageParts.h"
#include "GeneralStartUpPage.h"
#include "HelpSystem.h"
#include "core/DataFolder.h"
#include "core/Messages.h"
#include "gui/rules/DialogParts.h"
#include "settings/GeneralOptions.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString HelpTopic = QStringLiteral("General_Settings");

} // namespace

// The window stays on top of other windows. m_today reads the current date unless setToday
// replaces it.
TfrmGeneral::TfrmGeneral(const Context &context, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      m_ctx(context),
      m_flow(context.options, context.accounts, context.store, context.messages, context.folder.path()),
      m_today([] { return QDate::currentDate(); })
{
    setObjectName(QStringLiteral("TfrmGeneral"));
    setWindowTitle(QStringLiteral("General settings"));
    // The same topic that btHelpClick opens.
    setProperty("helpTopic", HelpTopic);
    m_flow.setAddHeaderRule(m_ctx.addHeaderRule);
    m_flow.setPasswords(m_ctx.passwords);

    auto *layout = new QVBoxLayout(this);
    // SetFixedSize fixes the dialog at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto *heading = new QLabel(QStringLiteral("General Settings"));
    heading->setObjectName(QStringLiteral("lblHeading"));
    QFont headingFont = heading->font();
    // Half again the default size: for example, a 9 pt default gives a 13.5 pt bold heading.
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.5);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    layout->addWidget(heading);

    m_pages = GeneralParts::named(new QTabWidget, "PageControl1");
    // Tabs take indexes in the order they are added, so PageMailboxes (0) holds only while the
    // mailboxes page is added first.
    addPage(m_mailboxes = new GeneralMailboxesPage(m_ctx), QStringLiteral("Mailboxes"));
    addPage(new GeneralConnectionPage(m_ctx), QStringLiteral("Connection"));
    addPage(m_automatic = new GeneralAutomaticPage(m_ctx), QStringLiteral("Automatic"));
    addPage(m_startUp = new GeneralStartUpPage(m_ctx), QStringLiteral("Start Up"));
    addPage(m_activityLog = new GeneralActivityLogPage(m_ctx), QStringLiteral("Activity Log"));
    addPage(m_mailProgram = new GeneralMailProgramPage(m_ctx), QStringLiteral("Mail program"));
    layout->addWidget(m_pages);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = GeneralParts::button("btOK", QStringLiteral("OK"));
    ok->setDefault(true);
    ok->setAutoDefault(true);
    auto *cancel = GeneralParts::button("btCancel", QStringLiteral("Cancel"));
    auto *help = GeneralParts::button("btHelp", QStringLiteral("Help"));
    for (QPushButton *b : {ok, cancel, help})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TfrmGeneral::btOKClick);
    connect(cancel, &QPushButton::clicked, this, &TfrmGeneral::btCancelClick);
    connect(help, &QPushButton::clicked, this, &TfrmGeneral::btHelpClick);

    // A spin box holds its own QLineEdit, so that edit is skipped here and the spin box itself is
    // watched below. findChildren finds only controls that already exist, so every page must build
    // its controls in its constructor.
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        if (!qobject_cast<QAbstractSpinBox *>(edit->parentWidget()))
            watchFocus(edit);
    for (QAbstractSpinBox *spin : findChildren<QAbstractSpinBox *>())
        watchFocus(spin);

    // watchEdits runs after the first load, so filling the controls here stores nothing; later
    // loads are kept out by m_loading.
    m_pages->setCurrentIndex(PageMailboxes);
    loadControls();
    watchEdits();
    // A change that comes from storeControls is skipped, so a reload never overwrites the controls
    // while they are being stored.
    connect(&m_ctx.options, &GeneralOptions::changed, this, [this] {
        if (!m_storing)
            loadControls();
    });
}

TfrmGeneral::~TfrmGeneral() = default;

// m_pageList keeps the pages in tab order for load, store and refresh.
void TfrmGeneral::addPage(GeneralPage *page, const QString &title)
{
    m_pageList.push_back(page);
    m_pages->addTab(page, title);
}

void TfrmGeneral::watchFocus(QWidget *field)
{
    // Without a filled background, the Base colour that eventFilter sets would not be painted.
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
            // A field loses focus back to the application's colours, not to any palette it had
            // before.
            const QPalette normal = QGuiApplication::palette();
            const bool focused = event->type() == QEvent::FocusIn;
            palette.setColor(QPalette::Base, focused ? QColor(Qt::yellow) : normal.color(QPalette::Base));
            palette.setColor(QPalette::Text, focused ? QColor(Qt::black) : normal.color(QPalette::Text));
            field->setPalette(palette);
        }
    }
    // Always passed on, so the field still gets its focus event.
    return QDialog::eventFilter(watched, event);
}

// A single change stores every page, not only the control that changed.
void TfrmGeneral::watchEdits()
{
    // Every control of every page writes into the models as it changes.
    const auto store = [this] { storeControls(); };
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        if (!qobject_cast<QAbstractSpinBox *>(edit->parentWidget()))
            connect(edit, &QLineEdit::textChanged, this, store);
    for (QCheckBox *box : findChildren<QCheckBox *>())
        connect(box, &QCheckBox::toggled, this, store);
    for (QRadioButton *r : findChildren<QRadioButton *>())
        connect(r, &QRadioButton::toggled, this, store);
    for (QSpinBox *spin : findChildren<QSpinBox *>())
        connect(spin, &QSpinBox::valueChanged, this, store);
    for (QComboBox *combo : findChildren<QComboBox *>())
        connect(combo, &QComboBox::currentIndexChanged, this, store);
}

void TfrmGeneral::loadControls()
{
    // Setting the controls makes them emit change signals; the flag stops those signals from
    // storing half-loaded values back.
    m_loading = true;
    const GeneralValues &v = m_ctx.options.values();
    for (GeneralPage *page : m_pageList)
        page->load(v);
    m_loading = false;
}

void TfrmGeneral::storeControls()
{
    if (m_loading)
        return;
    m_storing = true;
    // The store starts from the current values, so any value that no page stores is kept.
    GeneralValues v = m_ctx.options.values();
    for (GeneralPage *page : m_pageList)
        page->store(v);
    m_ctx.options.setValues(v);
    m_storing = false;
}

void TfrmGeneral::showEvent(QShowEvent *event)
{
    // A spontaneous show comes from the window system, for example when the window is restored;
    // only a show by the program reruns the flow and recentres the dialog.
    if (!event->spontaneous()) {
        runGuarded(m_ctx.messages, [this] {
            // The flow is prepared before the controls are loaded, so the controls show what it
            // set up.
            m_flow.show(m_today());
            loadControls();
            for (GeneralPage *page : m_pageList)
                page->refresh();
        });
        DialogParts::centreOnScreen(this);
    }
    QDialog::showEvent(event);
}

void TfrmGeneral::hideEvent(QHideEvent *event)
{
    // Any test sound still playing on the Automatic page is stopped when the program hides the
    // dialog.
    if (!event->spontaneous())
        m_automatic->stopTestSound();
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
        // The models are brought up to date first, so the check sees exactly what the controls
        // show.
        storeControls();
        // Every field is checked before anything is written, the log-in
        // start entry included: a refused OK leaves everything as stored.
        if (const std::optional<AccountError> error = m_flow.check()) {
            showAccountError(*error);
            return;
        }
        // An autostart failure is reported but does not stop the save.
        if (const QString failed = m_startUp->applyAutostart(); !failed.isEmpty())
            m_ctx.messages.error(failed);
        const std::optional<AccountError> error = m_flow.ok();
        // The controls are reloaded whether or not ok failed, so they show what the flow left
        // behind; on error the dialog stays open.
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
    // Only numbers 1 to 12 are taken as accounts and shown on the mailboxes tab. Any other number
    // gets just the message.
    if (error.number < 1 || error.number > 12)
        return;
    m_pages->setCurrentIndex(PageMailboxes);
    m_mailboxes->showError(error);
}

void TfrmGeneral::btCancelClick()
{
    runGuarded(m_ctx.messages, [this] {
        m_flow.cancel();
        loadControls();
    });
    // reject is called after runGuarded returns, outside the guarded step.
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
