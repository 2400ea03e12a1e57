/*
 * Shows the locally kept copies of deleted messages in a searchable list and offers commands on
 * the selected one. The commands view it, save it as a file, open it in the desktop's mail
 * program, white-list its sender, put it back on an IMAP server, or delete it for good.
 * KeptMailModel holds a snapshot of the kept list. A case-insensitive filter proxy sits between
 * the model and the view, so view rows are proxy rows and the selection is tracked by message id.
 * The store, settings, message boxes, viewer and optional put-back flow all come in through Parts.
 * Each change to the store reloads the snapshot through showKept, then selects a row again and
 * refreshes the buttons.
 */
#include "TfrmDeletedMail.h"

#include "classify/RuleMaker.h"
#include "classify/SpamSettings.h"
#include "core/Messages.h"
#include "mail/MessageBody.h"
#include "mailbox/MessageViewUi.h"
#include "mailbox/PutBackFlow.h"
#include "settings/UserEnvironment.h"

#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSaveFile>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// One string holding sender, real name and subject, joined by newlines; the proxy filters on it so
// that one search matches any of the three.
constexpr int SearchRole = Qt::UserRole + 2;

} // namespace

// ---- the model ----

void KeptMailModel::setMessages(QList<KeptMessage> messages)
{
    // A full reset, since the new list may differ in every row; the view loses its selection,
    // which callers restore by id.
    beginResetModel();
    m_messages = std::move(messages);
    endResetModel();
}

int KeptMailModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_messages.size());
}

int KeptMailModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant KeptMailModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_messages.size())
        return {};
    const KeptMessage &m = m_messages.at(index.row());
    if (role == IdRole)
        return m.id;
    if (role == SearchRole)
        return QStringList{m.sender, m.realName, m.subject}.join(u'\n');
    if (role == Qt::TextAlignmentRole && (index.column() == Size || index.column() == Mailbox))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    // Display and tooltip give the same text, so a value cut off in a narrow column can be read by
    // hovering over it.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case Subject:
        return m.subject;
    case Sender:
        return m.sender;
    case RealName:
        return m.realName;
    case Size:
        return QString::number(m.size);
    case Date:
        return m.date;
    case Mailbox:
        // A mailbox number of zero or less shows as an empty cell.
        return m.mailbox > 0 ? QString::number(m.mailbox) : QString();
    case Deleted:
        return QLocale().toString(m.deleted.toLocalTime(), QLocale::ShortFormat);
    }
    return {};
}

QVariant KeptMailModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The titles follow the model's column order.
    static const char *const titles[] = {"Subject", "Sender",  "Real name", "Size",
                                         "Date",    "Mailbox", "Deleted"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section]) : QVariant();
}

// ---- the window ----

const QString TfrmDeletedMail::NoMailProgramText = QStringLiteral(
    "The message could not be opened: no e-mail program is set to open saved messages (.eml files) on "
    "this desktop. Use \"Save as...\" and open the file from your e-mail program, or choose your e-mail "
    "program as the default for e-mail messages in the desktop's settings (or with \"xdg-mime default "
    "PROGRAM.desktop message/rfc822\").");

TfrmDeletedMail::TfrmDeletedMail(const Parts &parts, QWidget *parent) : QDialog(parent), m_p(parts)
{
    setObjectName(QStringLiteral("TfrmDeletedMail"));
    setWindowTitle(QStringLiteral("Deleted e-mail"));
    setProperty("helpTopic", QStringLiteral("Deleted_Mail"));
    // Parts may supply its own functions for opening a URL and finding the mail handler; empty
    // ones fall back to the desktop services and the environment lookup.
    if (!m_p.openUrl)
        m_p.openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    if (!m_p.messageHandler)
        m_p.messageHandler = [] { return UserEnvironment::defaultHandler(QStringLiteral("message/rfc822")); };

    // A keepDays of zero or less means keeping is off, and the help text then says that the listed
    // copies are older ones.
    const QString kept =
        m_p.keepDays > 0 ? QStringLiteral("Vexilo keeps a copy of each for %1 days (see General settings).")
                               .arg(m_p.keepDays)
                         : QStringLiteral("Keeping is switched off in the General settings; these were "
                                          "kept before.");
    lblHelp = new QLabel(QStringLiteral("These messages were deleted on the server or moved to its Junk "
                                        "folder. ") +
                             kept +
                             QStringLiteral(" A message from an IMAP mailbox can be put back where it was. "
                                            "POP3 cannot put a message back on the server: to read one in "
                                            "your e-mail program, open it there or save it as a file and "
                                            "import that."),
                         this);
    lblHelp->setObjectName(QStringLiteral("lblHelp"));
    lblHelp->setWordWrap(true);
    lblProblem = new QLabel(this);
    lblProblem->setObjectName(QStringLiteral("lblProblem"));
    lblProblem->setWordWrap(true);
    lblProblem->setStyleSheet(QStringLiteral("color: #a00000"));

    edSearch = new QLineEdit(this);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setPlaceholderText(QStringLiteral("Search sender and subject"));
    edSearch->setClearButtonEnabled(true);

    m_model = new KeptMailModel(this);
    m_filter = new QSortFilterProxyModel(this);
    m_filter->setSourceModel(m_model);
    // The filter matches on the combined search role rather than on the shown column, so one box
    // searches three fields.
    m_filter->setFilterRole(SearchRole);
    m_filter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    lvDeleted = new QTreeView(this);
    lvDeleted->setObjectName(QStringLiteral("lvDeleted"));
    lvDeleted->setModel(m_filter);
    lvDeleted->setRootIsDecorated(false);
    lvDeleted->setUniformRowHeights(true);
    lvDeleted->setSelectionMode(QAbstractItemView::SingleSelection);
    lvDeleted->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvDeleted->setAllColumnsShowFocus(true);
    // The two times shown whole, whatever the font.
    const int time = lvDeleted->fontMetrics().horizontalAdvance(QStringLiteral("30 Sep 2026 23:59:59")) + 16;
    const int widths[] = {220, 160, 120, 60, time, 60, time};
    for (int c = 0; c < KeptMailModel::ColumnCount; ++c)
        lvDeleted->setColumnWidth(c, widths[c]);

    auto button = [this](const QString &name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        // With auto-default off on every button, pressing Enter (in the search box, for example)
        // does not press whichever button last had focus.
        b->setAutoDefault(false);
        return b;
    };
    btView = button(QStringLiteral("btView"), QStringLiteral("&View"));
    btSaveAs = button(QStringLiteral("btSaveAs"), QStringLiteral("&Save as..."));
    btOpen = button(QStringLiteral("btOpen"), QStringLiteral("&Open in e-mail program"));
    btAccept = button(QStringLiteral("btAccept"), QStringLiteral("&Always accept this sender"));
    btPutBack = button(QStringLiteral("btPutBack"), QStringLiteral("&Put back"));
    // Without a put-back flow the button is hidden, and btPutBackClick returns at once if it is
    // reached anyway.
    btPutBack->setVisible(m_p.putBack != nullptr);
    btDeleteForGood = button(QStringLiteral("btDeleteForGood"), QStringLiteral("&Delete for good"));
    btClose = button(QStringLiteral("btClose"), QStringLiteral("Close"));
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btView, btSaveAs, btOpen, btAccept, btPutBack, btDeleteForGood})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblHelp);
    layout->addWidget(lblProblem);
    layout->addWidget(edSearch);
    layout->addWidget(lvDeleted, 1);
    layout->addLayout(buttons);
    layout->addWidget(lblStatus);
    resize(960, 520);

    connect(edSearch, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The search is trimmed and matched as a fixed substring. The selected row may be filtered
        // away, so the buttons are refreshed.
        m_filter->setFilterFixedString(text.trimmed());
        updateButtons();
    });
    connect(lvDeleted->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfrmDeletedMail::updateButtons);
    connect(lvDeleted, &QTreeView::doubleClicked, this, &TfrmDeletedMail::btViewClick);
    connect(btView, &QPushButton::clicked, this, &TfrmDeletedMail::btViewClick);
    connect(btSaveAs, &QPushButton::clicked, this, &TfrmDeletedMail::btSaveAsClick);
    connect(btOpen, &QPushButton::clicked, this, &TfrmDeletedMail::btOpenClick);
    connect(btAccept, &QPushButton::clicked, this, &TfrmDeletedMail::btAcceptClick);
    connect(btPutBack, &QPushButton::clicked, this, &TfrmDeletedMail::btPutBackClick);
    connect(btDeleteForGood, &QPushButton::clicked, this, &TfrmDeletedMail::btDeleteForGoodClick);
    if (m_p.putBack)
        connect(m_p.putBack, &PutBackFlow::finished, this,
                [this](const PutBackFlow::Result &r) { putBackFinished(r.ok, r.text, r.note, r.sender); });
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    // The first load also selects the first row, so the commands start enabled whenever anything
    // is kept.
    reload();
}

void TfrmDeletedMail::showKept()
{
    // The space is counted here, with the list, not at every selection.
    m_model->setMessages(m_p.kept.list());
    m_spaceText = KeptMail::sizeText(m_p.kept.totalBytes());
}

void TfrmDeletedMail::reload()
{
    // The id is read before the reset clears the selection, then used to select the same message
    // again if it is still shown.
    const qint64 keep = selectedId();
    showKept();
    lblProblem->setText(m_p.kept.problem());
    lblProblem->setVisible(!m_p.kept.problem().isEmpty());
    if (keep)
        selectId(keep);
    // When that message is gone or nothing was selected, the first visible row is taken.
    if (!selectedId() && m_filter->rowCount() > 0)
        lvDeleted->setCurrentIndex(m_filter->index(0, 0));
    updateButtons();
}

qint64 TfrmDeletedMail::selectedId() const
{
    const QModelIndexList rows = lvDeleted->selectionModel()->selectedRows();
    // 0 means that nothing is selected; every caller tests the id this way.
    return rows.isEmpty() ? 0 : rows.first().data(KeptMailModel::IdRole).toLongLong();
}

void TfrmDeletedMail::selectId(qint64 id)
{
    // Only proxy rows are searched, so a message hidden by the search counts as absent and the
    // selection is cleared.
    for (int r = 0; r < m_filter->rowCount(); ++r) {
        const QModelIndex index = m_filter->index(r, 0);
        if (index.data(KeptMailModel::IdRole).toLongLong() == id) {
            lvDeleted->setCurrentIndex(index);
            return;
        }
    }
    lvDeleted->clearSelection();
}

std::optional<KeptMessage> TfrmDeletedMail::selected() const
{
    const qint64 id = selectedId();
    // Looks the id up in the model's snapshot and returns a copy, so the result does not depend on
    // the model after a later reload.
    for (const KeptMessage &m : m_model->messages())
        if (m.id == id)
            return m;
    return std::nullopt;
}

std::optional<QByteArray> TfrmDeletedMail::selectedBytes(KeptMessage *message)
{
    const auto m = selected();
    if (!m)
        return std::nullopt;
    QString error;
    // A read failure is reported to the user here, so callers just return on nullopt; message,
    // when given, receives the row's details for naming the file.
    auto bytes = m_p.kept.read(m->id, &error);
    if (!bytes) {
        m_p.messages.error(QStringLiteral("Unable to read the kept message: %1").arg(error));
        return std::nullopt;
    }
    if (message)
        *message = *m;
    return bytes;
}

void TfrmDeletedMail::updateButtons()
{
    // All commands wait while a put-back runs, so the row it works on cannot be deleted or sent
    // again under it.
    const bool any = selectedId() != 0 && !m_puttingBack;
    for (QPushButton *b : {btView, btSaveAs, btOpen, btAccept, btPutBack, btDeleteForGood})
        b->setEnabled(any);
    // A POP3 row's button stays to say why it cannot be put back.
    const auto m = selected();
    // With nothing selected or a row that can go back, the tooltip describes the action; otherwise
    // whyNot gives the reason, ended with a full stop.
    btPutBack->setToolTip(!m || m->canPutBack() ? QStringLiteral("Put the message back into the IMAP folder "
                                                                 "it was taken out of")
                                                : PutBackFlow::whyNot(*m) + u'.');
    // During a put-back the status line keeps its progress text.
    if (m_puttingBack)
        return;
    // The count is of the rows shown; the space is what all the kept mail
    // takes.
    const int shown = m_filter->rowCount();
    const int kept = m_model->rowCount();
    // For example, with 3 of 10 rows matching the search, the status reads "3 of 10 kept
    // message(s) shown, ... in all".
    lblStatus->setText(shown == kept ? QStringLiteral("%1 kept message(s), %2").arg(kept).arg(m_spaceText)
                                     : QStringLiteral("%1 of %2 kept message(s) shown, %3 in all")
                                           .arg(shown)
                                           .arg(kept)
                                           .arg(m_spaceText));
}

void TfrmDeletedMail::btViewClick()
{
    const auto bytes = selectedBytes(nullptr);
    if (!bytes)
        return;
    QString text = MessageBody::text(*bytes);
    // One trailing newline is dropped so that the split below does not end with an empty line.
    if (text.endsWith(u'\n'))
        text.chop(1);
    // The message is read out of its mailbox, so who sent it, to whom and
    // when are shown with it.
    QStringList lines = MessageBody::summaryHeaders(*bytes);
    // A blank line separates the headers from the body; with no headers, none is added.
    if (!lines.isEmpty())
        lines << QString();
    m_p.view.showMessageView(MessageViewUi::Mode::Body, lines + text.split(u'\n'));
}

void TfrmDeletedMail::btSaveAsClick()
{
    KeptMessage m;
    const auto bytes = selectedBytes(&m);
    if (!bytes)
        return;
    // A documents folder that does not exist would be taken for the file
    // name itself; the home folder stands in for it.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    QString path = m_p.messages.chooseFile({QStringLiteral("Save message as"),
                                            QDir(folder).filePath(KeptMail::saveName(m.subject)),
                                            QStringLiteral("E-mail messages (*.eml);;All files (*)"), true});
    if (path.isEmpty())
        return;
    // A name typed without an extension gets .eml so that the file is recognised as a message.
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1String(".eml");
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves any existing file as it was.
    QSaveFile file(path);
    // A short write counts as a failure, just like an open or commit error.
    if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !file.commit()) {
        m_p.messages.error(QStringLiteral("Unable to save the message to %1: %2")
                               .arg(QDir::toNativeSeparators(path), file.errorString()));
        return;
    }
    lblStatus->setText(QStringLiteral("Saved to %1").arg(QDir::toNativeSeparators(path)));
}

void TfrmDeletedMail::btOpenClick()
{
    const auto m = selected();
    if (!m)
        return;
    // The kept file itself: its name ends in .eml, so the desktop hands it
    // to the program registered for message/rfc822. With none, the desktop
    // would start nothing and say nothing (or offer the file to a browser).
    if (const auto handler = m_p.messageHandler(); handler && handler->isEmpty()) {
        m_p.messages.error(NoMailProgramText);
        return;
    }
    const QString path = m_p.kept.messagePath(m->id);
    // A kept file missing from disk is reported the same way as a failed open.
    if (!QFileInfo::exists(path) || !m_p.openUrl(QUrl::fromLocalFile(path)))
        m_p.messages.error(QStringLiteral("Unable to open the message in your e-mail program. Use \"Save "
                                          "as...\" and open the file from there."));
}

void TfrmDeletedMail::btAcceptClick()
{
    if (const auto m = selected())
        acceptSender(m->sender);
}

bool TfrmDeletedMail::acceptSender(const QString &sender)
{
    // As the message list's "always accept" command does: one white-list row
    // for the sender, saved at once.
    if (RuleMaker::AddtoExceptions(m_p.settings.gridExcept(), {sender}) == 0) {
        m_p.messages.information(QStringLiteral("This message has no sender address to accept."));
        return false;
    }
    // The settings are saved at once; a non-empty string is the save error.
    if (const QString error = m_p.settings.Savesettings(); !error.isEmpty()) {
        m_p.messages.error(error);
        return false;
    }
    lblStatus->setText(QStringLiteral("Mail from %1 will always be accepted").arg(sender));
    return true;
}

void TfrmDeletedMail::btPutBackClick()
{
    const auto m = selected();
    if (!m || !m_p.putBack || m_puttingBack)
        return;
    // POP3 has nowhere to put it back; the copy can still be saved.
    if (const QString why = PutBackFlow::whyNot(*m); !why.isEmpty()) {
        if (m_p.messages.confirm(why + QStringLiteral(".\n\nSave it as a file now?")))
            btSaveAsClick();
        return;
    }
    // Set before the start, so updateButtons disables every command; putBackFinished clears it.
    m_puttingBack = true;
    updateButtons();
    lblStatus->setText(QStringLiteral("Putting \"%1\" back into %2 ...").arg(m->subject, m->origin->folder));
    m_p.putBack->start(m->id);
}

void TfrmDeletedMail::putBackFinished(bool ok, const QString &text, const QString &note,
                                      const QString &sender)
{
    // Cleared first, so the updateButtons calls below enable the commands again.
    m_puttingBack = false;
    if (!ok) {
        lblStatus->clear();
        updateButtons();
        m_p.messages.error(text);
        return;
    }
    // Its kept copy is gone: the row goes with it.
    const int row = lvDeleted->currentIndex().row();
    lvDeleted->clearSelection();
    showKept();
    if (m_filter->rowCount() > 0)
        lvDeleted->setCurrentIndex(m_filter->index(qMin(row, m_filter->rowCount() - 1), 0));
    updateButtons();
    lblStatus->setText(text);
    // A note from a successful put-back follows the status as a warning.
    if (!note.isEmpty())
        m_p.messages.warning(note);
    // When the flow returns a sender, the user is offered to white-list it, which goes through the
    // same path as the button.
    if (!sender.isEmpty() &&
        m_p.messages.confirm(
            QStringLiteral(
                "%1.\n\nAdd %2 to the white list, so that mail from this sender is always accepted?")
                .arg(text, sender)))
        acceptSender(sender);
}

void TfrmDeletedMail::btDeleteForGoodClick()
{
    const auto m = selected();
    if (!m ||
        !m_p.messages.confirm(
            QStringLiteral("Delete the message \"%1\" for good? It cannot be brought back.").arg(m->subject)))
        return;
    const int row = lvDeleted->currentIndex().row();
    // A failed removal is reported, but the list is still reloaded, so it shows what the store now
    // holds.
    if (const QString error = m_p.kept.remove({m->id}); !error.isEmpty())
        m_p.messages.error(QStringLiteral("Unable to delete the kept message: %1").arg(error));
    lvDeleted->clearSelection();
    showKept();
    if (m_filter->rowCount() > 0)
        lvDeleted->setCurrentIndex(m_filter->index(qMin(row, m_filter->rowCount() - 1), 0));
    updateButtons();
}
