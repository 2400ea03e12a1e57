/*
 * Checks how MessageViews turns the selected rows of a listed mailbox into a header view, a
 * downloaded body view or a reasons view, and how it keeps the window usable around each command.
 * Rig wires one MailboxController and one MessageViews over shared fakes. Tests call the click
 * handlers, then read RecordingView::shown, the recorded message boxes, RetrievingPop3::retrieved
 * and the fake UI flags. Body views are asynchronous because the fake POP3 client defers its work
 * to the event loop, so those tests wait on bodyViewFinished. Every path is expected to leave the
 * automatic-count timer running again.
 */
#include "FakeMailbox.h"

#include "activity/ActivityLog.h"
#include "core/RecordingMessages.h"
#include "mailbox/MailboxController.h"
#include "mailbox/MessageViews.h"
#include "settings/GeneralOptions.h"
#include "settings/MailboxAccounts.h"
#include "settings/SettingsStore.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Kind = Messages::Kind;
using Outcome = Pop3Port::Outcome;
using Mode = MessageViewUi::Mode;

namespace {

// Information text expected whenever a body or reasons command gets more than one row.
const QString SeveralSelected = QStringLiteral("You have selected more than one message to view.  Only one "
                                               "message can be viewed at one time.  The first "
                                               "one selected will be displayed.");
// Information text expected when any of the three commands gets an empty selection.
const QString NothingSelected = QStringLiteral(
    "No messages were selected.  To select one message click on a subject.  To select multiple "
    "messages drag the mouse over the list of desired subjects.");

// Retrieves the flagged message from a table of whole messages, or fails as
// told; the real client's verification is shown against Dovecot.
class RetrievingPop3 : public FakePop3
{
public:
    // Bytes handed out through OnUserMessageSave, keyed by row index.
    QHash<int, QByteArray> wholeMessages;
    // Rows actually delivered, in order; tests compare it to tell whether a download took place.
    QList<int> retrieved;
    QHash<int, QString> left; // why an unattended run leaves row i

    // Flagging only queues the row; nothing is delivered until ProcessFlagged runs.
    void FlagRetrieve(int i) override { m_flagged << i; }
    QString leftForUser(int i) const override { return left.value(i); }
    // The run is posted with a zero-delay timer, so the caller returns before any signal fires.
    // Tests therefore must spin the event loop, for example through QSignalSpy::wait, to see the
    // result.
    void ProcessFlagged() override
    {
        ++processCount;
        QTimer::singleShot(0, this, [this] { run(); });
    }

private:
    void run()
    {
        // The flagged list is taken and cleared in one step, so the next run starts empty even
        // when this one fails.
        const QList<int> flagged = std::exchange(m_flagged, {});
        // failWith is one-shot: it is swapped for a default Outcome, so only the next run fails.
        // That run emits OnError and then finished with the failing outcome, and it delivers no
        // row.
        if (!failWith.ok()) {
            const Outcome o = std::exchange(failWith, {});
            Q_EMIT OnError(o.message);
            Q_EMIT finished(o);
            return;
        }
        // Signal order: transferring once, then retrieving, save and retrieved for each row, then
        // transferred and a default (successful) finished.
        Q_EMIT OnTransferringData();
        for (int i : flagged) {
            Q_EMIT OnRetrieving(i);
            Q_EMIT OnUserMessageSave(i, wholeMessages.value(i));
            Q_EMIT OnRetrieved(i);
            retrieved << i;
        }
        Q_EMIT OnDataTransfered();
        Q_EMIT finished({});
    }

    QList<int> m_flagged;
};

class RecordingView : public MessageViewUi
{
public:
    // One call to showMessageView, kept in call order.
    struct Shown
    {
        Mode mode;
        QStringList lines;
    };
    QList<Shown> shown;
    void showMessageView(Mode mode, const QStringList &lines) override { shown << Shown{mode, lines}; }
};

// A listed mailbox of five messages with the automatic count running.
struct Rig : WorkflowRig
{
    // Members are built in declaration order, and controller and views take references to the
    // members above them. Moving pop3, marking, ui, view or state below those two would hand them
    // objects that are not yet constructed.
    RetrievingPop3 pop3;
    FakeMarking marking{list};
    FakeUi ui;
    RecordingView view;
    MainState state;
    MailboxController controller{{list, options, accounts, store, log, messages, pop3, marking, ui, state}};
    // The save folder is the temporary dir, where filePath(row) expects msg_<row>.eml.
    MessageViews views{{list, messages, pop3, marking, ui, view, controller, dir.path()}};

    Rig()
    {
        // The log path is set after the controller exists; logLinesContain reads this same file.
        log.setPath(dir.filePath(QStringLiteral("log.txt")));
        for (int i = 0; i < 5; ++i) {
            // Each row gets three header lines and a size of 1000+i, which keeps every row under
            // the 50,000-byte size that largeMessageAsksBeforeDownloading probes.
            const QStringList header = {QStringLiteral("From: Person %1 <p%1@example.org>").arg(i),
                                        QStringLiteral("Subject: message %1").arg(i),
                                        QStringLiteral("X-Note: raw =?utf-8?q?caf=C3=A9?=")};
            list.append(MessageRow::fromHeader(HeaderBlock(header), 1000 + i));
            // The whole message is the header joined by LF, a blank line and one body line. Row 2,
            // for example, ends "\n\nBody of message 2.\n".
            pop3.wholeMessages[i] =
                (header.join(u'\n') + QStringLiteral("\n\nBody of message %1.\n").arg(i)).toUtf8();
        }
        // Starts true so tests can check that each command leaves the timer running.
        ui.timerRunning = true;
    }

    // Replaces one row by clearing the list and re-appending every row in the same order, so row
    // indexes stay unchanged.
    void setSize(int row, qint64 size)
    {
        MessageRow r = list.row(row);
        r.size = size;
        QList<MessageRow> rows = list.rows();
        rows[row] = r;
        list.clear();
        for (const MessageRow &each : std::as_const(rows))
            list.append(each);
    }

    // Runs the body view; true when a download ended.
    bool viewBody(const QList<int> &selected)
    {
        // The spy exists before the click, so no emission of bodyViewFinished can be missed.
        QSignalSpy done(&views, &MessageViews::bodyViewFinished);
        views.ViewMessages1Click(selected);
        // When isDownloading is false right after the click (nothing selected, a large message
        // refused, or busy), this returns false without waiting.
        return views.isDownloading() && done.wait(5000);
    }

    bool logLinesContain(const QString &text) const
    {
        QFile f(dir.filePath(QStringLiteral("log.txt")));
        // The whole log is read as UTF-8 and searched as a substring; an unopenable file counts as
        // not containing the text.
        return f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.readAll()).contains(text);
    }

    QString filePath(int row) const { return dir.filePath(QStringLiteral("msg_%1.eml").arg(row)); }
};

} // namespace

class TestMessageViews : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The selection {3, 0, 2} is shown in list order 0, 2, 3. Each block is a 38-star rule, a
    // summary line with the subject and sender address, another rule, then the raw header lines.
    // Nothing is downloaded and no box is shown.
    void headerViewShowsSelectedRowsFramedInListOrder()
    {
        Rig r;
        r.views.ViewHeader1Click({3, 0, 2});
        QCOMPARE(r.view.shown.size(), 1);
        QCOMPARE(r.view.shown[0].mode, Mode::Headers);
        const QString stars(38, u'*');
        QStringList expected;
        for (int i : {0, 2, 3})
            expected << stars << QStringLiteral("Subject : message %1 Sender : p%1@example.org").arg(i)
                     << stars << r.list.row(i).header.lines();
        QCOMPARE(r.view.shown[0].lines, expected);
        // The encoded header value is expected exactly as stored, undecoded.
        QVERIFY(expected.contains(QStringLiteral("X-Note: raw =?utf-8?q?caf=C3=A9?="))); // as stored
        QVERIFY(r.ui.timerRunning);
        QVERIFY(r.messages.entries().isEmpty());
    }

    void nothingSelectedGivesTheMessageAndResumes_data()
    {
        QTest::addColumn<int>("command");
        QTest::newRow("headers") << 0;
        QTest::newRow("body") << 1;
        QTest::newRow("why") << 2;
    }
    // One body for all three commands; the data row picks which handler to call.
    void nothingSelectedGivesTheMessageAndResumes()
    {
        QFETCH(int, command);
        Rig r;
        // The table order matches the data rows: 0 headers, 1 body, 2 why.
        const QList<void (MessageViews::*)(const QList<int> &)> commands = {
            &MessageViews::ViewHeader1Click, &MessageViews::ViewMessages1Click, &MessageViews::Why1Click};
        (r.views.*commands[command])({});
        QCOMPARE(r.messages.texts(Kind::Information), QStringList{NothingSelected});
        QVERIFY(r.view.shown.isEmpty());
        // A processCount of 0 shows that no download began, and an empty explained list shows that
        // no reasons were asked for.
        QCOMPARE(r.pop3.processCount, 0);
        QVERIFY(r.marking.explained.isEmpty());
        QVERIFY(r.ui.timerRunning);
    }

    // 50,000 bytes downloads without a question, while 50,001 asks; the answer column is what the
    // fake box returns.
    void largeMessageAsksBeforeDownloading_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("downloaded");
        QTest::newRow("50,000 bytes: no question") << qint64(50000) << false << false << true;
        QTest::newRow("50,001 bytes, No") << qint64(50001) << false << true << false;
        QTest::newRow("50,001 bytes, Yes") << qint64(50001) << true << true << true;
    }
    void largeMessageAsksBeforeDownloading()
    {
        QFETCH(qint64, size);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(bool, downloaded);
        Rig r;
        // Row 1's size must be changed before the click, since the question is decided from the
        // listed size.
        r.setSize(1, size);
        r.messages.setNextAnswer(answer);
        QCOMPARE(r.viewBody({1}), downloaded);
        // The question quotes the size, for example "...quite large - 50001 bytes...".
        QCOMPARE(r.messages.texts(Kind::Confirmation),
                 asked
                     ? QStringList{QStringLiteral("The message you have selected to view is quite large - %1 "
                                                  "bytes. Are you sure you wish to download and view it?")
                                       .arg(size)}
                     : QStringList{});
        QCOMPARE(r.pop3.retrieved, downloaded ? QList<int>{1} : QList<int>{});
        QCOMPARE(r.view.shown.size(), downloaded ? 1 : 0);
        QVERIFY(r.ui.timerRunning);
    }

    // Rows selected as {4, 2} give the note and then row 2, the first in list order rather than
    // the first clicked.
    void severalSelectedShowsTheNoteAndTheFirstInListOrder()
    {
        Rig r;
        QVERIFY(r.viewBody({4, 2}));
        QCOMPARE(r.messages.texts(Kind::Information), QStringList{SeveralSelected});
        QCOMPARE(r.pop3.retrieved, QList<int>{2});
        QCOMPARE(r.view.shown.size(), 1);
        QCOMPARE(r.view.shown[0].mode, Mode::Body);
        // Only the body is shown: the header and the blank line are dropped, and the final line
        // end adds no empty line.
        QCOMPARE(r.view.shown[0].lines, QStringList{QStringLiteral("Body of message 2.")});

        // The file holds the message as the server sent it, for the user only.
        QFile file(r.filePath(2));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), r.pop3.wholeMessages[2]);
        // After masking off the user bits, exactly owner read and write must remain, so no group,
        // other or execute bits are set.
        QCOMPARE(file.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(r.ui.buttonsEnabled);
        QVERIFY(!r.ui.progressShown);
        QVERIFY(r.ui.trayMenuEnabled);
        QVERIFY(r.ui.timerRunning);

        // A later download of the same row replaces the file.
        r.pop3.wholeMessages[2] = "Subject: new\n\nNew text\n";
        QVERIFY(r.viewBody({2}));
        QCOMPARE(r.view.shown.last().lines, QStringList{QStringLiteral("New text")});
    }

    void progressAndButtonsWhileTheBodyDownloads()
    {
        Rig r;
        QSignalSpy done(&r.views, &MessageViews::bodyViewFinished);
        r.views.ViewMessages1Click({0});
        // These checks run before the event loop turns, while the fake's deferred run is still
        // pending, so they see the busy state.
        QVERIFY(r.ui.progressShown);
        QCOMPARE(r.ui.progressTitle, QStringLiteral("Retrieving messages ... standby"));
        QVERIFY(!r.ui.buttonsEnabled);
        QVERIFY(!r.ui.trayMenuEnabled);
        QVERIFY(!r.ui.timerRunning);
        // A second command meanwhile does nothing.
        r.views.ViewMessages1Click({1});
        r.views.Why1Click({1});
        QVERIFY(r.messages.entries().isEmpty());
        QVERIFY(done.wait(5000));
        QCOMPARE(r.pop3.retrieved, QList<int>{0});
        // Status numbers are 1-based: row 0 is reported as "Message 1 retrieved".
        QVERIFY(r.ui.statuses.contains(QStringLiteral("Message 1 retrieved")));
    }

    // The window must not stay busy with the automatic count paused after a
    // failed download: the box, then everything usable again.
    void failedDownloadShowsTheErrorAndLeavesTheWindowUsable_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("mailbox changed") << int(Outcome::SocketError) << "IDs are different";
        QTest::newRow("time-out") << int(Outcome::TimeOut) << "Timed out";
        QTest::newRow("cancelled") << int(Outcome::Canceled) << "Operation has been canceled";
    }
    void failedDownloadShowsTheErrorAndLeavesTheWindowUsable()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        Rig r;
        // Set before the click; the fake fails only that one run.
        r.pop3.failWith = {Outcome::Kind(kind), text};
        QSignalSpy done(&r.views, &MessageViews::bodyViewFinished);
        // Because of the short-circuit, done.first() is read only when viewBody saw a download
        // end, so the spy then holds at least one emission.
        QVERIFY(!r.viewBody({3}) || !done.first().first().toBool());
        QCOMPARE(r.messages.texts(Kind::UnexpectedError), QStringList{text});
        QVERIFY(r.view.shown.isEmpty());
        // A failed download must not leave a file for the row.
        QVERIFY(!QFile::exists(r.filePath(3)));
        QVERIFY(!r.ui.progressShown);
        QVERIFY(r.ui.buttonsEnabled);
        QVERIFY(r.ui.trayMenuEnabled);
        QVERIFY(r.ui.timerRunning);
        QVERIFY(!r.views.isDownloading());
        QVERIFY(r.logLinesContain(text));
    }

    void unwritableFolderGivesAnErrorAndNoView()
    {
        Rig r;
        // A second MessageViews whose folder does not exist under the temp dir, so saving the
        // message fails.
        MessageViews views{{r.list, r.messages, r.pop3, r.marking, r.ui, r.view, r.controller,
                            r.dir.filePath(QStringLiteral("missing/folder"))}};
        QSignalSpy done(&views, &MessageViews::bodyViewFinished);
        views.ViewMessages1Click({0});
        QVERIFY(done.wait(5000));
        QCOMPARE(done.first().first().toBool(), false);
        const QStringList errors = r.messages.texts(Kind::UnexpectedError);
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors[0].startsWith(QStringLiteral("Unable to save the message to ")));
        QVERIFY(r.view.shown.isEmpty());
        QVERIFY(r.ui.buttonsEnabled);
    }

    void whyExplainsTheFirstSelectedInReasonsMode()
    {
        Rig r;
        // The mark is set so the reasons come from FakeMarking; the mark itself must stay 0 after
        // the view.
        r.list.setMark(1, 0);
        // As with the body view, {3, 1} gives the note and explains row 1, the first in list
        // order.
        r.views.Why1Click({3, 1});
        QCOMPARE(r.messages.texts(Kind::Information), QStringList{SeveralSelected});
        QCOMPARE(r.marking.explained, QList<int>{1});
        QCOMPARE(r.view.shown.size(), 1);
        QCOMPARE(r.view.shown[0].mode, Mode::Reasons);
        QCOMPARE(r.view.shown[0].lines, QStringList{QStringLiteral("row 1 mark 0")});
        QCOMPARE(r.list.mark(1), 0);
        QVERIFY(r.ui.timerRunning);
    }

    // Marked mail that unattended runs leave says why under its reasons;
    // unmarked mail has nothing to be left from.
    void whySaysWhyUnattendedRunsLeaveAMarkedMessage()
    {
        Rig r;
        r.list.setMark(1, 0);
        // Both rows have a leave text, but only row 1 is marked, so only its view gets the extra
        // line.
        r.pop3.left = {{1, QStringLiteral("You have read it.")}, {2, QStringLiteral("You have read it.")}};
        r.views.Why1Click({1});
        r.views.Why1Click({2});
        QCOMPARE(r.view.shown.size(), 2);
        QCOMPARE(r.view.shown[0].lines, (QStringList{"row 1 mark 0", "You have read it."}));
        QCOMPARE(r.view.shown[1].lines.size(), 1);
    }

    void commandsWaitWhileACheckRuns()
    {
        Rig r;
        // With a check in progress, all three commands, even the synchronous header view, must
        // show nothing and start nothing.
        r.state.checkInProgress = true;
        r.views.ViewMessages1Click({0});
        r.views.Why1Click({0});
        r.views.ViewHeader1Click({0});
        QVERIFY(r.view.shown.isEmpty());
        QVERIFY(r.messages.entries().isEmpty());
        QCOMPARE(r.pop3.processCount, 0);
        QVERIFY(r.ui.timerRunning);
    }
};

QTEST_GUILESS_MAIN(TestMessageViews)
#include "tst_message_views.moc"
