/*
 * Three view commands on the message list: headers built from the stored rows, a body downloaded
 * through the POP3 port on request, and the reasons for a row's mark from the classifier. Each
 * command starts with begin(), which refuses while a download, an explanation, a controller job, a
 * check or a deletion runs, and otherwise pauses the automatic check timer. Every way out ends
 * with resume(), which restores that timer. A download is asynchronous: the row is flagged, its
 * save result goes to m_saveError, and onFinished shows the file. m_downloadRow and m_explaining
 * keep a second command out until the first has ended.
 */
#include "MessageViews.h"

#include "MailboxController.h"
#include "MailboxUi.h"
#include "MarkingPort.h"
#include "core/Messages.h"
#include "mail/MessageBody.h"
#include "mail/MessageList.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace {
// Shown by firstSelected when more than one valid row is selected, before it picks the lowest one.
const QString SeveralSelectedText =
    QStringLiteral("You have selected more than one message to view.  Only one message can be viewed at one "
                   "time.  The first one selected will be displayed.");
const QString AsteriskLine = QString(38, u'*');
} // namespace

MessageViews::MessageViews(const Parts &parts, QObject *parent) : QObject(parent), m_p(parts)
{
    // Only the save for the row being downloaded counts; its result replaces the placeholder set
    // when the download started, so an empty m_saveError afterwards means the file was written.
    connect(&m_p.pop3, &Pop3Port::OnUserMessageSave, this, [this](int i, const QByteArray &contents) {
        if (i == m_downloadRow)
            m_saveError = msRemotePOP1UserMessageSave(i, contents);
    });
    // The port reports every operation here; onFinished ignores those that arrive while no
    // download is pending.
    connect(&m_p.pop3, &Pop3Port::finished, this, &MessageViews::onFinished);
    // A cleared list drops the classifier's queued work, an explanation with
    // it: the command ends without a view.
    connect(&m_p.list, &QAbstractItemModel::modelReset, this, [this] {
        // The marking port's cancel runs no callback, so without this the paused timer would never
        // be restored and whyFinished never sent.
        if (!std::exchange(m_explaining, false))
            return;
        resume();
        Q_EMIT whyFinished();
    });
}

QString MessageViews::messageFileName(int row)
{
    // The name depends only on the row, e.g. row 3 gives "msg_3.eml", so a later download of the
    // same row replaces the file.
    return QStringLiteral("msg_%1.eml").arg(row);
}

QString MessageViews::messageFilePath(int row) const
{
    return QDir(m_p.messageDirectory).filePath(messageFileName(row));
}

bool MessageViews::begin()
{
    // The alarm stops even when the command is then refused.
    m_p.ui.stopAlarm();
    const MainState &state = m_p.controller.state();
    if (isDownloading() || m_explaining || m_p.controller.isBusy() || state.checkInProgress || state.deleting)
        return false;
    // Remembers whether the timer ran, so resume restores that state rather than always restarting
    // it.
    m_timerWasRunning = m_p.ui.pauseCheckTimer();
    return true;
}

void MessageViews::resume()
{
    m_p.ui.restoreCheckTimer(m_timerWasRunning);
    m_timerWasRunning = false;
}

int MessageViews::firstSelected(const QList<int> &selectedRows)
{
    // Rows outside the current list are dropped before choosing.
    QList<int> rows;
    for (int i : selectedRows)
        if (i >= 0 && i < m_p.list.count())
            rows << i;
    if (rows.isEmpty()) {
        m_p.controller.NadaSelected();
        return -1;
    }
    if (rows.size() > 1)
        m_p.messages.information(SeveralSelectedText);
    // The lowest index, not the first one clicked: a selection of 5 and 2 gives 2.
    return *std::min_element(rows.cbegin(), rows.cend());
}

// ---- headers ----

void MessageViews::ViewHeader1Click(const QList<int> &selectedRows)
{
    if (!begin())
        return;
    QList<int> rows;
    for (int i : selectedRows)
        if (i >= 0 && i < m_p.list.count())
            rows << i;
    // Sorted so the headers appear in list order whatever order the selection came in.
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty()) {
        m_p.controller.NadaSelected();
        resume();
        return;
    }
    QStringList lines;
    for (int i : std::as_const(rows)) {
        const MessageRow &row = m_p.list.row(i);
        // Each message is an asterisk line, a subject and sender line, another asterisk line, then
        // its stored header lines.
        lines << AsteriskLine
              << QStringLiteral("Subject : ") + row.subject + QStringLiteral(" Sender : ") + row.sender
              << AsteriskLine << row.header.lines();
    }
    // The view is modal, so resume runs only once the user closes it.
    m_p.view.showMessageView(MessageViewUi::Mode::Headers, lines);
    resume();
}

// ---- body ----

void MessageViews::ViewMessages1Click(const QList<int> &selectedRows)
{
    if (!begin())
        return;
    const int row = firstSelected(selectedRows);
    if (row < 0) {
        resume();
        return;
    }
    const qint64 size = m_p.list.row(row).size;
    // The test is strictly greater: a 50000-byte message downloads without asking, 50001 bytes
    // asks first.
    if (size > LargeMessage &&
        !m_p.messages.confirm(
            QStringLiteral("The message you have selected to view is quite large - %1 bytes. "
                           "Are you sure you wish to download and view it?")
                .arg(size))) {
        resume();
        return;
    }
    // Set before processing starts, so the save handler and onFinished recognise this download and
    // begin() refuses other commands meanwhile.
    m_downloadRow = row;
    // Until the message arrives there is nothing to show: never an older
    // file of the same name.
    m_saveError = QStringLiteral("the server sent no message");
    m_p.pop3.FlagRetrieve(row);
    // Buttons and tray menu stay disabled, and the timer paused, until onFinished.
    m_p.ui.disableAllButtons();
    m_p.ui.setTrayMenuEnabled(false);
    m_p.ui.showProgress(QStringLiteral("Retrieving messages ... standby"), m_p.pop3.server(),
                        m_p.pop3.user());
    m_p.pop3.ProcessFlagged();
}

QString MessageViews::msRemotePOP1UserMessageSave(int i, const QByteArray &contents)
{
    // QSaveFile replaces the target only on commit, so a failed write leaves any older file as it
    // was.
    QSaveFile file(messageFilePath(i));
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // The message may be private mail: nobody else on the machine reads it.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(contents) != contents.size() || !file.commit())
        return file.errorString();
    // The empty string is the success value onFinished checks.
    return {};
}

void MessageViews::onFinished(const Pop3Port::Outcome &outcome)
{
    if (!isDownloading())
        return;
    // Cleared first, so isDownloading is false on every path below.
    const int row = std::exchange(m_downloadRow, -1);
    // Whatever happened, the window is usable again and the automatic count
    // goes on once the user has read the box.
    m_p.ui.hideProgress();
    m_p.ui.enableAllButtons();
    m_p.ui.setTrayMenuEnabled(true);
    bool shown = false;
    // A POP3 failure is reported ahead of a save failure; the file is shown only when both
    // succeeded.
    if (!outcome.ok())
        m_p.messages.unexpectedError(outcome.message);
    else if (!m_saveError.isEmpty())
        m_p.messages.unexpectedError(QStringLiteral("Unable to save the message to %1: %2")
                                         .arg(QDir::toNativeSeparators(messageFilePath(row)), m_saveError));
    else
        shown = showBody(row);
    resume();
    Q_EMIT bodyViewFinished(shown);
}

bool MessageViews::showBody(int row)
{
    QFile file(messageFilePath(row));
    if (!file.open(QIODevice::ReadOnly)) {
        m_p.messages.unexpectedError(QStringLiteral("Unable to read %1: %2")
                                         .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
        return false;
    }
    QString text = MessageBody::text(file.readAll());
    // Dropping one final newline keeps split from adding an empty last line: "a\nb\n" shows as two
    // lines.
    if (text.endsWith(u'\n'))
        text.chop(1);
    m_p.view.showMessageView(MessageViewUi::Mode::Body, text.split(u'\n'));
    return true;
}

// ---- explanation ----

void MessageViews::Why1Click(const QList<int> &selectedRows)
{
    if (!begin())
        return;
    const int row = firstSelected(selectedRows);
    if (row < 0) {
        resume();
        Q_EMIT whyFinished();
        return;
    }
    // Set before asking the classifier, so begin() refuses other commands and the modelReset
    // handler knows an explanation is pending.
    m_explaining = true;
    // A marked message an unattended run leaves says so under its reasons.
    const QString left = MessageList::isMarked(m_p.list.mark(row)) ? m_p.pop3.leftForUser(row) : QString();
    m_p.marking.explain(row, [this, left](QStringList lines) {
        // Cleared first, so a list reset arriving after this callback does not end the command a
        // second time.
        m_explaining = false;
        if (!left.isEmpty())
            lines << left;
        m_p.view.showMessageView(MessageViewUi::Mode::Reasons, lines);
        resume();
        Q_EMIT whyFinished();
    });
}
