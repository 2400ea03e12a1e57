/*
 * Builds the activity-log tab of the general settings dialog and moves its values to and from
 * GeneralValues: load fills the log path, the naming choice and the deleted-spam count, while
 * store writes back the path and naming only. The buttons act at once rather than on OK: browsing
 * fills the path field, viewing and clearing work on the path as typed, statistics go to the
 * context's callback, and resetting writes a zero count straight into the options.
 */
#include "GeneralActivityLogPage.h"

#include "GeneralPageParts.h"
#include "core/Messages.h"
#include "settings/DesktopHandler.h"
#include "settings/GeneralOptions.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace GeneralParts;

GeneralActivityLogPage::GeneralActivityLogPage(const GeneralDialogContext &context, QWidget *parent)
    : GeneralPage(context, "TabSheet1", parent)
{
    auto *layout = new QVBoxLayout(this);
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
    // As Is is the starting choice, so one naming is checked even before load runs.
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
    // Reserves the width of six digits so the row does not shift as the count grows to that size.
    edCount->setMinimumWidth(edCount->fontMetrics().horizontalAdvance(QStringLiteral("000000")));
    counter->addWidget(edCount);
    counter->addWidget(label(QStringLiteral("Spams have been deleted up till now")));
    auto *reset = button("btReset", QStringLiteral("&Reset counter"), 2023);
    counter->addSpacing(12);
    counter->addWidget(reset);
    counter->addStretch();
    layout->addLayout(counter);
    layout->addStretch();

    connect(browse, &QToolButton::clicked, this, &GeneralActivityLogPage::sbLogBrowseClick);
    connect(view, &QPushButton::clicked, this, &GeneralActivityLogPage::btViewClick);
    connect(clear, &QPushButton::clicked, this, &GeneralActivityLogPage::btClearClick);
    connect(stats, &QPushButton::clicked, this, &GeneralActivityLogPage::btStatsClick);
    connect(reset, &QPushButton::clicked, this, &GeneralActivityLogPage::btResetClick);
}

void GeneralActivityLogPage::load(const GeneralValues &v)
{
    Edit1->setText(v.logfile);
    edCount->setText(v.count);
    rbAsIs->setChecked(v.logNaming == LogNaming::AsIs);
    rbMonth->setChecked(v.logNaming == LogNaming::Month);
    rbQuarter->setChecked(v.logNaming == LogNaming::Quarter);
}

void GeneralActivityLogPage::store(GeneralValues &v) const
{
    v.logfile = Edit1->text();
    // Month and Quarter are tested in turn and As Is is the fallback, so a state with no button
    // checked stores AsIs.
    v.logNaming = rbMonth->isChecked()     ? LogNaming::Month
                  : rbQuarter->isChecked() ? LogNaming::Quarter
                                           : LogNaming::AsIs;
}

void GeneralActivityLogPage::sbLogBrowseClick()
{
    runGuarded(m_ctx.messages, [this] {
        QString chosen =
            m_ctx.messages.chooseFile({QStringLiteral("Activity log file"), Edit1->text(),
                                       QStringLiteral("Text files (*.txt);;All files (*.*)"), true});
        // An empty answer leaves the field as it was.
        if (chosen.isEmpty())
            return;
        // A name without an extension gets .txt, e.g. /home/u/spamlog becomes /home/u/spamlog.txt;
        // a name with any suffix, such as log.csv, is kept.
        if (QFileInfo(chosen).suffix().isEmpty())
            chosen += QStringLiteral(".txt");
        Edit1->setText(chosen);
    });
}

void GeneralActivityLogPage::btViewClick()
{
    runGuarded(m_ctx.messages, [this] {
        // A missing file or a desktop without a program for it would leave
        // the desktop's opener to fail out of sight, so both are reported
        // here with what the user can do.
        const QString path = Edit1->text();
        // Uses the path in the field, so an unsaved edit is what gets checked and opened.
        if (!QFileInfo(path).isFile()) {
            m_ctx.messages.error(QStringLiteral("Unable to open log file. There is no activity log at \"%1\" "
                                                "yet: it is written from the next mail check on while "
                                                "logging is switched on.")
                                     .arg(path));
            return;
        }
        const QUrl url = QUrl::fromLocalFile(path);
        // A context openUrl hook replaces the desktop route entirely; otherwise
        // DesktopHandler::canOpen is checked first and QDesktopServices::openUrl runs only when it
        // passes, so a refusal and a failed start end in the same message.
        const bool opened = m_ctx.openUrl
                                ? m_ctx.openUrl(url)
                                : DesktopHandler::canOpen(url, DesktopHandler::Desktop::fromSystem()) &&
                                      QDesktopServices::openUrl(url);
        if (!opened)
            m_ctx.messages.error(
                QStringLiteral(
                    "Unable to open log file. This desktop has no program set to open text files, or "
                    "it could not be started. Choose a default text editor in the desktop's "
                    "settings (or with \"xdg-mime default PROGRAM.desktop text/plain\"), or open "
                    "\"%1\" in a text editor.")
                    .arg(path));
    });
}

void GeneralActivityLogPage::btClearClick()
{
    runGuarded(m_ctx.messages, [this] {
        if (!m_ctx.messages.confirm(
                QStringLiteral("If you answer Yes, you will lose any statistics related to "
                               "this log file. Really clear out log file?")))
            return;
        const QString path = Edit1->text();
        // An empty field or a missing file is passed over without a message, since there is
        // nothing to clear.
        if (!path.isEmpty() && QFileInfo::exists(path))
            QFile::remove(path);
    });
}

void GeneralActivityLogPage::btStatsClick()
{
    // With no statistics callback in the context the button does nothing; the callback is handed
    // the page's top-level window.
    if (m_ctx.showStatistics)
        runGuarded(m_ctx.messages, [this] { m_ctx.showStatistics(window()); });
}

void GeneralActivityLogPage::btResetClick()
{
    runGuarded(m_ctx.messages, [this] {
        if (!m_ctx.messages.confirm(QStringLiteral("Really reset spam counter?")))
            return;
        // The count is changed in the options themselves because store never writes it; all other
        // values are copied back unchanged.
        GeneralValues v = m_ctx.options.values();
        v.count = QStringLiteral("0");
        m_ctx.options.setValues(v);
    });
}
