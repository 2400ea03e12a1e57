/*
 * Searches folders for a program file by name, using a TFileIterator that walks them on a thread
 * of its own. btStartClick sets the root folders and a query callback that runs on that thread: it
 * records the current folder under a mutex and decides with ProgramPlaces::isProgram whether to
 * add each file. The iterator's signals then update the window on its own side, and a 100 ms timer
 * copies the shared folder name into the status bar. The search starts the first time the dialog
 * is shown. Closing during a walk waits for the terminate signal before finishing, and the result
 * is the chosen list entry.
 */
#include "TfrmFileSearch.h"

#include "core/Messages.h"
#include "settings/ProgramPlaces.h"

#include <QCheckBox>

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A local naming helper with no help context.
template <typename W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QPushButton *button(const char *name, const QString &caption)
{
    auto *b = named(new QPushButton(caption), name);
    // With autoDefault off, Enter triggers only btStart, which is the single default button.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TfrmFileSearch::TfrmFileSearch(Messages &messages, QWidget *parent)
    : QDialog(parent), m_messages(messages), FileIterator1(named(new TFileIterator(this), "FileIterator1")),
      m_folderTimer(new QTimer(this))
{
    setWindowTitle(QStringLiteral("File Search"));
    resize(560, 400);

    auto *heading = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("File Search:"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    title->setFont(titleFont);
    lblFileName = named(new QLabel, "lblFileName");
    QFont nameFont = titleFont;
    // The name is 1.4 times the title font, so 2.1 times the base size.
    nameFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    lblFileName->setFont(nameFont);
    QPalette red = lblFileName->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lblFileName->setPalette(red);
    lblFileName->setCursor(Qt::PointingHandCursor);
    lblFileName->setToolTip(QStringLiteral("Click to search for another file name"));
    // A QLabel has no click signal, so clicks reach lblFileNameClick through eventFilter.
    lblFileName->installEventFilter(this);
    Animate1 = named(new QProgressBar, "Animate1");
    Animate1->setTextVisible(false);
    // A range of 0 to 1 shows a still bar; FileIterator1Activate switches to 0 to 0, which
    // animates while the walk runs.
    Animate1->setRange(0, 1);
    Animate1->setMaximumWidth(120);
    heading->addWidget(title);
    heading->addWidget(lblFileName);
    heading->addStretch();
    heading->addWidget(Animate1);

    btStart = button("btStart", QStringLiteral("&Start search"));
    btStart->setDefault(true);
    btCancel = button("btCancel", QStringLiteral("Cancel"));
    btClose = button("btClose", QStringLiteral("&Close"));
    btSource = button("btSource", QString());
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btStart);
    buttons->addWidget(btCancel);
    buttons->addWidget(btClose);
    // A stretch factor of 1 lets the source button take the remaining width.
    buttons->addWidget(btSource, 1);
    // Walking every folder of the disk takes minutes: only on request.
    cbWholeDisk = named(new QCheckBox(QStringLiteral("Search the &whole disk (slow)")), "cbWholeDisk");
    lblPlace = named(new QLabel, "lblPlace");
    lblPlace->setTextFormat(Qt::PlainText);
    lblPlace->setWordWrap(true);

    lbFiles = named(new QListWidget, "lbFiles");
    lbFiles->setUniformItemSizes(true);

    auto *status = named(new QStatusBar, "StatusBar1");
    status->setSizeGripEnabled(false);
    lblStatus = named(new QLabel, "lblStatus");
    lblStatus->setTextFormat(Qt::PlainText);
    lblStatus->setMinimumWidth(1); // a long folder name never widens the window
    status->addWidget(lblStatus, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(heading);
    layout->addLayout(buttons);
    layout->addWidget(cbWholeDisk);
    layout->addWidget(lblPlace);
    layout->addWidget(lbFiles, 1);
    layout->addWidget(status);

    connect(btStart, &QPushButton::clicked, this, &TfrmFileSearch::btStartClick);
    connect(btCancel, &QPushButton::clicked, this, &TfrmFileSearch::btCancelClick);
    connect(btClose, &QPushButton::clicked, this, &TfrmFileSearch::btCloseClick);
    connect(btSource, &QPushButton::clicked, this, &TfrmFileSearch::btSourceClick);
    connect(cbWholeDisk, &QCheckBox::toggled, this, &TfrmFileSearch::showSource);
    connect(lbFiles, &QListWidget::itemDoubleClicked, this, &TfrmFileSearch::lbFilesDblClick);
    connect(FileIterator1, &TFileIterator::OnActivate, this, &TfrmFileSearch::FileIterator1Activate);
    connect(FileIterator1, &TFileIterator::OnRootFolder, this, &TfrmFileSearch::FileIterator1RootFolder);
    connect(FileIterator1, &TFileIterator::OnAddFile, this, &TfrmFileSearch::FileIterator1AddFile);
    connect(FileIterator1, &TFileIterator::OnTerminate, this, &TfrmFileSearch::FileIterator1Terminate);
    m_folderTimer->setInterval(100);
    connect(m_folderTimer, &QTimer::timeout, this, &TfrmFileSearch::showFolderBeingWalked);

    FileIterator1->setOptions(TFileIterator::fiPath | TFileIterator::fiDetails |
                              TFileIterator::fiRecurseFolders);
    // Brings the source caption, the name label and the button states in line before any place or
    // name is set.
    showSource();
    lblFileName->setText(m_fileName);
    UpdateButtons();
}

TfrmFileSearch::~TfrmFileSearch()
{
    // The walker's thread writes into this window's members: it ends before
    // they go.
    delete FileIterator1;
}

void TfrmFileSearch::setStartFolder(const QString &folder)
{
    // A single folder also serves as its own description.
    setPlaces({folder}, folder);
}

void TfrmFileSearch::setPlaces(const QStringList &folders, const QString &description)
{
    m_places = folders;
    m_placesDescription = description;
    showSource();
}

bool TfrmFileSearch::wholeDisk() const
{
    return cbWholeDisk->isChecked();
}

void TfrmFileSearch::setFileName(const QString &name)
{
    m_fileName = name;
    lblFileName->setText(name);
}

void TfrmFileSearch::showSource()
{
    btSource->setText(QStringLiteral("Source: ") +
                      (wholeDisk() ? QStringLiteral("the whole disk") : m_placesDescription));
    // The tooltip lists each folder on its own line, or "/" for the whole disk.
    btSource->setToolTip(wholeDisk() ? QStringLiteral("/") : m_places.join(QLatin1Char('\n')));
}

void TfrmFileSearch::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // exchange returns the previous flag, so only the first show starts a search; later shows do
    // not start another one.
    if (std::exchange(m_started, true))
        return;
    lblFileName->setText(m_fileName);
    // The window is on the screen before the walk (or its error) begins.
    QTimer::singleShot(0, this, [this] { runGuarded(m_messages, [this] { btStartClick(); }); });
}

void TfrmFileSearch::btStartClick()
{
    // Ignored while a walk is not idle.
    if (!FileIterator1->isIdle())
        return;
    m_walking = wholeDisk() ? QStringList{QStringLiteral("/")} : m_places;
    // Empty entries are dropped: {"", "/usr/bin"} becomes {"/usr/bin"}, while {""} becomes empty
    // and reports the error.
    m_walking.removeAll(QString());
    if (m_walking.isEmpty()) {
        m_messages.error(QStringLiteral("Invalid Source"));
        return;
    }
    FileIterator1->setRootFolders(m_walking);
    showSource();
    // The walker's thread compares names with the name as it was at the
    // start; the label may be changed meanwhile.
    const QString wanted = m_fileName;
    FileIterator1->setOnAddFileQuery(
        [this, wanted](const QString &fileName, const TFileInfo &, bool &canAdd) {
            const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
            {
                // The lock is needed because showFolderBeingWalked reads m_folder on the window's
                // thread.
                QMutexLocker lock(&m_folderLock);
                // For "/usr/bin/foo" the slash is at 8, giving "/usr/bin"; for "/foo" it is at 0,
                // giving "/".
                m_folder = slash > 0 ? fileName.left(slash) : QStringLiteral("/");
            }
            canAdd = ProgramPlaces::isProgram(fileName, wanted);
        });
    FileIterator1->start();
    UpdateButtons();
}

void TfrmFileSearch::btCancelClick()
{
    // Marks the search as stopped only when it was actually running; FileIterator1Activate clears
    // the flag for each new walk.
    m_stopped = FileIterator1->state() == TFileIterator::State::Running;
    FileIterator1->requestStop();
    UpdateButtons();
}

void TfrmFileSearch::btCloseClick()
{
    const QListWidgetItem *item = lbFiles->currentItem();
    // With no current item the result is an empty string.
    m_result = item ? item->text() : QString();
    done(QDialog::Accepted);
}

void TfrmFileSearch::lbFilesDblClick(QListWidgetItem *item)
{
    m_result = item ? item->text() : QString();
    done(QDialog::Accepted);
}

void TfrmFileSearch::btSourceClick()
{
    Messages::FileChoice choice;
    choice.title = QStringLiteral("Select starting drive/folder");
    // Starts from the first place, or from "/" when there are none.
    choice.folder = m_places.value(0, QStringLiteral("/"));
    choice.folderOnly = true;
    const QString folder = m_messages.chooseFile(choice);
    // An empty answer means the choice was cancelled, and nothing changes.
    if (folder.isEmpty())
        return;
    // Unticking the whole-disk box lets the chosen folder take effect; the toggle also refreshes
    // the source caption through showSource.
    cbWholeDisk->setChecked(false);
    setStartFolder(folder);
}

void TfrmFileSearch::lblFileNameClick()
{
    const auto name = m_messages.askText({QStringLiteral("Filename search"),
                                          QStringLiteral("Filename to search (no wildcards allowed):"),
                                          {}});
    // A cancelled or empty answer keeps the current name.
    if (name && !name->isEmpty())
        setFileName(*name);
}

bool TfrmFileSearch::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release counts; returning true consumes the event.
    if (watched == lblFileName && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        runGuarded(m_messages, [this] { lblFileNameClick(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmFileSearch::done(int result)
{
    if (!FileIterator1->isIdle()) {
        // The walk ends after the entry at hand; its last findings still
        // arrive, then the window closes.
        m_closing = result;
        FileIterator1->requestStop();
        UpdateButtons();
        return;
    }
    // Reached only when the walker is idle.
    QDialog::done(result);
}

void TfrmFileSearch::FileIterator1Activate()
{
    // Resets the list, the count and the stopped flag at the start of each walk.
    lbFiles->clear();
    m_count = 0;
    m_stopped = false;
    lblPlace->clear();
    UpdateButtons();
    Animate1->setRange(0, 0);
    m_folderTimer->start();
}

void TfrmFileSearch::FileIterator1AddFile(const QString &fileName, const TFileInfo &)
{
    lbFiles->addItem(fileName);
    ++m_count;
    UpdateButtons();
}

void TfrmFileSearch::FileIterator1Terminate()
{
    m_folderTimer->stop();
    Animate1->setRange(0, 1);
    UpdateButtons();
    lblStatus->setText(QStringLiteral("Files found: ") + QString::number(m_count));
    // A stopped walk is reported first; the hint to search the whole disk appears only when
    // nothing was found in the given places.
    if (m_stopped)
        lblPlace->setText(QStringLiteral("The search was stopped."));
    else if (m_count == 0 && !wholeDisk())
        lblPlace->setText(QStringLiteral("Not found in %1. Tick \"Search the whole disk\" and press \"Start "
                                         "search\" to look in every folder (this can take minutes).")
                              .arg(m_placesDescription));
    else
        lblPlace->setText(QStringLiteral("Searched %1.")
                              .arg(wholeDisk() ? QStringLiteral("the whole disk") : m_placesDescription));
    if (lbFiles->count() > 0)
        lbFiles->setCurrentRow(0);
    // exchange clears the pending result, so a later terminate does not close the dialog again;
    // the base done is called directly because the walk has ended.
    if (const auto closing = std::exchange(m_closing, std::nullopt))
        QDialog::done(*closing);
}

void TfrmFileSearch::FileIterator1RootFolder(const QString &folder)
{
    // indexOf gives -1 for a folder not in the list, which then gets the plain message; for the
    // second of three roots the text reads "(2 of 3)".
    const qsizetype at = m_walking.indexOf(folder);
    lblPlace->setText(
        m_walking.size() > 1 && at >= 0
            ? QStringLiteral("Looking in %1 (%2 of %3)").arg(folder).arg(at + 1).arg(m_walking.size())
            : QStringLiteral("Looking in %1").arg(folder));
}

void TfrmFileSearch::showFolderBeingWalked()
{
    QMutexLocker lock(&m_folderLock);
    lblStatus->setText(m_folder);
}

void TfrmFileSearch::UpdateButtons()
{
    // Cancel is enabled only while the walk is Running; in a state that is neither idle nor
    // running, every control here is disabled.
    const bool idle = FileIterator1->isIdle();
    btStart->setEnabled(idle);
    btCancel->setEnabled(FileIterator1->state() == TFileIterator::State::Running);
    btClose->setEnabled(idle);
    btSource->setEnabled(idle);
    cbWholeDisk->setEnabled(idle);
    // The caption becomes "Select" once files are listed, since btCloseClick returns the current
    // entry.
    btClose->setText(lbFiles->count() > 0 ? QStringLiteral("Select") : QStringLiteral("&Close"));
}
