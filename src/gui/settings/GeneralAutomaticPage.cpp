/*
 * Builds the tab that chooses manual or unattended checking and moves its settings to and from
 * GeneralValues through load and store. Two panels share one grid cell and updatePanels shows the
 * one matching the radio choice, hiding the sound options while unattended deletion is on. refresh
 * reports the space taken by kept deleted mail, and an AlarmPlayer owned by the page plays the
 * alarm file for the Test button, whose caption records whether a repeating test is running.
 */
#include "GeneralAutomaticPage.h"

#include "AlarmPlayer.h"
#include "GeneralPageParts.h"
#include "core/DataFolder.h"
#include "core/Messages.h"
#include "mailbox/KeptMail.h"
#include "settings/GeneralOptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

using namespace GeneralParts;

namespace {

// The button's caption is also its state: sbTestClick compares against these to choose between
// playing and stopping.
const QString TestCaption = QStringLiteral("Test");
const QString StopCaption = QStringLiteral("Stop");

} // namespace

GeneralAutomaticPage::GeneralAutomaticPage(const GeneralDialogContext &context, QWidget *parent)
    : GeneralPage(context, "TabSheet3", parent), m_player(new AlarmPlayer(this))
{
    auto *layout = new QVBoxLayout(this);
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
    // Two to 600 minutes; wrapping takes a step up from 600 back to 2 and a step down from 2 to
    // 600.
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
    cbNotify = checkBox("cbNotify", QStringLiteral("Show a notification after unattended checks"));
    automatic->addWidget(cbNotify);
    automatic->addStretch();

    // The two panels share one place; only one is visible.
    auto *panels = new QGridLayout;
    panels->setContentsMargins(16, 4, 0, 0);
    panels->addWidget(pnlManual, 0, 0);
    panels->addWidget(pnlAuto, 0, 0);
    layout->addLayout(panels);
    layout->addStretch();

    // Every deletion, manual or unattended, keeps its messages this long.
    auto *keep = new QHBoxLayout;
    keep->addWidget(label(QStringLiteral("Keep deleted e-mail for")));
    nKeepDays = named(new QSpinBox, "nKeepDays");
    // The top is GeneralOptions::MaxKeepDeletedDays; 0 turns keeping off, as the tooltip says.
    nKeepDays->setRange(0, GeneralOptions::MaxKeepDeletedDays);
    nKeepDays->setMinimumWidth(70);
    nKeepDays->setToolTip(QStringLiteral("0: deleted e-mail is not kept"));
    keep->addWidget(nKeepDays);
    keep->addWidget(label(QStringLiteral("days")));
    lblKeptSpace = named(new QLabel, "lblKeptSpace");
    keep->addSpacing(12);
    keep->addWidget(lblKeptSpace);
    keep->addStretch();
    layout->addLayout(keep);

    connect(rbManual, &QRadioButton::toggled, this, &GeneralAutomaticPage::rbManualClick);
    connect(cbKill, &QCheckBox::toggled, this, &GeneralAutomaticPage::cbKillClick);
    connect(browse, &QToolButton::clicked, this, &GeneralAutomaticPage::sbAlarmBrowseClick);
    connect(sbTest, &QPushButton::clicked, this, &GeneralAutomaticPage::sbTestClick);
}

void GeneralAutomaticPage::load(const GeneralValues &v)
{
    edAlarm->setText(v.alarmFile);
    rbAuto->setChecked(v.automatic);
    rbManual->setChecked(!v.automatic);
    cbConfirmation->setChecked(v.ask);
    cbKill->setChecked(v.kill);
    nMinutes->setValue(v.minutes);
    cbLaunch->setChecked(v.launch);
    cbExit->setChecked(v.exitWhenEmpty);
    cbAlarm->setChecked(v.alarm);
    cbRepeat->setChecked(v.repeat);
    cbNotify->setChecked(v.notify);
    nKeepDays->setValue(v.keepDeletedDays);
    // Needed because setting a control to the state it already has emits no toggled signal, so the
    // panels would otherwise keep the previous layout.
    updatePanels();
}

void GeneralAutomaticPage::refresh()
{
    // Measures the kept mail under the context's data folder at each call, so the text is current
    // whenever refresh runs.
    lblKeptSpace->setText(QStringLiteral("(0: do not keep; kept now: %1)")
                              .arg(KeptMail::sizeText(KeptMail(m_ctx.folder.path()).totalBytes())));
}

void GeneralAutomaticPage::store(GeneralValues &v) const
{
    v.alarmFile = edAlarm->text();
    v.automatic = rbAuto->isChecked();
    v.ask = cbConfirmation->isChecked();
    v.kill = cbKill->isChecked();
    // store reads every control whether or not its panel is visible, so the options of the hidden
    // mode keep what the user last set.
    v.minutes = nMinutes->value();
    v.launch = cbLaunch->isChecked();
    v.exitWhenEmpty = cbExit->isChecked();
    v.alarm = cbAlarm->isChecked();
    v.repeat = cbRepeat->isChecked();
    v.notify = cbNotify->isChecked();
    v.keepDeletedDays = nKeepDays->value();
}

void GeneralAutomaticPage::updatePanels()
{
    pnlManual->setVisible(rbManual->isChecked());
    pnlAuto->setVisible(!rbManual->isChecked());
    // The sound panel ignores the manual/auto choice: it is hidden whenever cbKill is checked,
    // even while its enclosing panel is hidden too.
    pnlSound->setVisible(!cbKill->isChecked());
}

void GeneralAutomaticPage::rbManualClick()
{
    updatePanels();
}

void GeneralAutomaticPage::cbKillClick()
{
    updatePanels();
}

void GeneralAutomaticPage::sbAlarmBrowseClick()
{
    runGuarded(m_ctx.messages, [this] {
        const QString chosen =
            m_ctx.messages.chooseFile({QStringLiteral("Sound file"), edAlarm->text(),
                                       QStringLiteral("Sound files (*.wav);;All files (*.*)"), false});
        // An empty answer leaves the sound path unchanged.
        if (!chosen.isEmpty())
            edAlarm->setText(chosen);
    });
}

void GeneralAutomaticPage::sbTestClick()
{
    runGuarded(m_ctx.messages, [this] {
        // The Stop caption means a repeating test is playing, so any press while it shows stops
        // it; only a repeating play switches the caption, and a single play leaves Test showing.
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

void GeneralAutomaticPage::stopTestSound()
{
    // Puts the caption back to Test so the next press starts a new test.
    sbTest->setText(TestCaption);
    m_player->stop();
}
