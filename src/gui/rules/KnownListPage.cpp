/*
 * Shows the known-spammer list in a text box that is read-only until Edit is pressed. Save checks
 * every line, rebuilds the in-memory KnownSpammerList and marks it unstored; the file changes only
 * when storeChanges is called, while dropChanges reloads the list from the file and forgets the
 * edit. While changes are unstored, reloading the text box shows the in-memory list instead of the
 * file. Each change to the list emits countsChanged; the owner calls showCount with the number to
 * display.
 */
#include "KnownListPage.h"

#include "DialogParts.h"
#include "RulePictures.h"
#include "classify/KnownSpammerList.h"
#include "classify/SpamSettings.h"
#include "classify/TextFile.h"
#include "core/Messages.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

#include <utility>

KnownListPage::KnownListPage(SpamSettings &settings, KnownSpammerList &known, Messages &messages,
                             QCheckBox *knownBox, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_known(known), m_messages(messages)
{
    auto *layout = new QGridLayout(this);
    layout->addWidget(
        DialogParts::note(QStringLiteral(
            "This is an editable list of the e-mail addresses and domain names of known spammers "
            "collected from various public sources on the internet.   You may add or delete from this "
            "list.")),
        0, 0);
    auto *knownRow = new QHBoxLayout;
    // The check box comes from the caller, which keeps using it; this layout only gives it a
    // place.
    knownRow->addWidget(knownBox);
    auto *mark = new QLabel;
    mark->setPixmap(RulePictures::icon(2).pixmap(16, 16));
    knownRow->addWidget(mark);
    knownRow->addStretch();
    layout->addLayout(knownRow, 1, 0);
    memo1 = new QTextEdit;
    memo1->setAcceptRichText(false);
    memo1->setObjectName(QStringLiteral("memo1"));
    memo1->setReadOnly(true);
    memo1->setLineWrapMode(QTextEdit::FixedColumnWidth);
    memo1->setLineWrapColumnOrWidth(80);
    memo1->setBackgroundRole(QPalette::Button);
    layout->addWidget(memo1, 2, 0);
    // The panel is a child of the text box, so it floats over the text at a fixed spot instead of
    // taking a place in the layout.
    pnlSorting = new QLabel(memo1);
    pnlSorting->setObjectName(QStringLiteral("pnlSorting"));
    QFont bold = pnlSorting->font();
    bold.setBold(true);
    pnlSorting->setFont(bold);
    pnlSorting->setAlignment(Qt::AlignCenter);
    pnlSorting->setAutoFillBackground(true);
    pnlSorting->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnlSorting->setGeometry(20, 40, 360, 40);
    pnlSorting->hide();
    auto *side = new QVBoxLayout;
    btEdit = button(QStringLiteral("btEdit"), QStringLiteral("&Edit"), &KnownListPage::btEditClick);
    btSaveChanges =
        button(QStringLiteral("btSaveChanges"), QStringLiteral("&Save"), &KnownListPage::btSaveChangesClick);
    btCancelChanges = button(QStringLiteral("btCancelChanges"), QStringLiteral("Cancel"),
                             &KnownListPage::btCancelChangesClick);
    // Save and Cancel start disabled; isEditing reads edit mode from Save's enabled state, so the
    // two must change together.
    btSaveChanges->setEnabled(false);
    btCancelChanges->setEnabled(false);
    side->addWidget(btEdit);
    side->addWidget(btSaveChanges);
    side->addWidget(btCancelChanges);
    side->addStretch();
    lblSpamCount = DialogParts::countLabel(QStringLiteral("lblSpamCount"));
    side->addWidget(lblSpamCount);
    auto *caption = new QLabel(QStringLiteral("Spammers"));
    caption->setAlignment(Qt::AlignCenter);
    side->addWidget(caption);
    layout->addLayout(side, 0, 1, 3, 1);
    layout->setRowStretch(2, 1);
}

void KnownListPage::LoadMemoofKnownSpammers()
{
    const QString path = m_settings.filePath(KnownSpammerList::fileName());
    QStringList lines;
    // The file's presence is judged by reading it; the lines read are then replaced by the
    // in-memory entries when an edit is still unstored.
    const bool present = TextFile::readLines(path, lines) == TextFile::ReadStatus::Ok;
    if (present && m_unstored)
        lines = m_known.entries();
    memo1->setPlainText(present ? lines.join(QLatin1Char('\n')) : QString());
    // With no file, the edit buttons vanish and the panel states that the list could not be found.
    for (QPushButton *b : {btEdit, btSaveChanges, btCancelChanges})
        b->setVisible(present);
    pnlSorting->setText(present ? QString()
                                : QStringLiteral("Could not locate the known spammer blacklist!"));
    pnlSorting->setVisible(!present);
}

void KnownListPage::setKnownEditMode(bool on)
{
    memo1->setReadOnly(!on);
    memo1->setBackgroundRole(on ? QPalette::Base : QPalette::Button);
    // A QTextEdit paints its text area through its viewport, so the viewport's role must change
    // too for the colour to show.
    memo1->viewport()->setBackgroundRole(on ? QPalette::Base : QPalette::Button);
    btSaveChanges->setEnabled(on);
    btCancelChanges->setEnabled(on);
    if (on)
        memo1->setFocus();
}

void KnownListPage::btEditClick()
{
    setKnownEditMode(true);
}

void KnownListPage::btCancelChangesClick()
{
    runGuarded(m_messages, [this] {
        setKnownEditMode(false);
        // Reloading throws away the box's text: the in-memory list while an edit is unstored,
        // otherwise the file.
        LoadMemoofKnownSpammers();
        Q_EMIT countsChanged();
    });
}

void KnownListPage::btSaveChangesClick()
{
    takeEdits();
}

bool KnownListPage::takeEdits()
{
    bool taken = false;
    runGuarded(m_messages, [this, &taken] {
        const QStringList lines = memo1->toPlainText().split(QLatin1Char('\n'));
        // A non-null result is the first line that is neither an address nor a domain; edit mode
        // stays on so it can be corrected.
        if (const QString wrong = KnownSpammerList::firstNonEntry(lines); !wrong.isNull()) {
            m_messages.error(QStringLiteral("\"%1\" is neither an e-mail address nor a domain name.  "
                                            "Put one address or domain on each line.")
                                 .arg(wrong.trimmed()));
            memo1->setFocus();
            return;
        }
        pnlSorting->setText(QStringLiteral("Re-building list ... stand by"));
        pnlSorting->show();
        // The rebuild runs without returning to the event loop, so the panel is painted at once or
        // it would never be seen.
        pnlSorting->repaint();
        setKnownEditMode(false);
        m_known.rebuildFromLines(lines);
        // Only memory changes here; storeChanges or dropChanges later decides what happens to the
        // file.
        m_unstored = true;
        // The scroll position is kept across the reload, so the view does not jump back to the top
        // after a save.
        const int top = memo1->verticalScrollBar()->value();
        LoadMemoofKnownSpammers();
        memo1->verticalScrollBar()->setValue(top);
        Q_EMIT countsChanged();
        taken = true;
    });
    return taken;
}

bool KnownListPage::storeChanges()
{
    if (!m_unstored)
        return true;
    const QString path = m_settings.filePath(KnownSpammerList::fileName());
    // On failure the flag stays set, so a later call tries to save again.
    if (!m_known.saveIfPresent(path)) {
        m_messages.error(QStringLiteral("Cannot Create ") + path);
        return false;
    }
    m_unstored = false;
    return true;
}

void KnownListPage::dropChanges()
{
    // std::exchange clears the flag and returns its old value; with nothing unstored there is
    // nothing to reload.
    if (!std::exchange(m_unstored, false))
        return;
    m_known.LoadUpKnownList(m_settings.filePath(KnownSpammerList::fileName()));
    LoadMemoofKnownSpammers();
    Q_EMIT countsChanged();
}

bool KnownListPage::isEditing() const
{
    return btSaveChanges->isEnabled();
}

int KnownListPage::lineCount() const
{
    // An empty document still has one block, so an empty box is counted as 0 and not 1.
    return memo1->toPlainText().isEmpty() ? 0 : memo1->document()->blockCount();
}

void KnownListPage::showCount(int count)
{
    lblSpamCount->setText(QString::number(count));
}

QPushButton *KnownListPage::button(const QString &name, const QString &caption, void (KnownListPage::*slot)())
{
    return DialogParts::commandButton(this, name, caption, slot);
}
