/*
 * FakePop3 plays a scripted mailbox through the Pop3Port signals, one step per event loop turn on
 * zero-delay timers. Tests script failures in its public fields beforehand and read back
 * afterwards what ran. FakeMarking writes marks straight into the shared MessageList from words in
 * each subject, and it can hold one row back. FakeUi only records what the controller asks of the
 * window. WorkflowRig gathers the store, log, list, options and accounts that every workflow test
 * needs.
 */
#pragma once

// Scripted stand-ins for the POP3 client, the classifier and the window, so
// the workflows can be driven step by step.

#include "activity/ActivityLog.h"
#include "core/RecordingMessages.h"
#include "mail/MessageList.h"
#include "mailbox/MailboxUi.h"
#include "mailbox/MarkingPort.h"
#include "mailbox/Pop3Port.h"
#include "settings/GeneralOptions.h"
#include "settings/MailboxAccounts.h"
#include "settings/SettingsStore.h"

#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

struct FakeMessage
{
    QString subject;
    QString from;
    qint64 size = 100;
};

class FakePop3 : public Pop3Port
{
    Q_OBJECT
public:
    QList<FakeMessage> mailbox;
    // std::exchange empties this as it fires, so it fails one operation only. With failAfterItems
    // at -1 a fetch fails before OnOpen; otherwise the fetch fails once that many items have
    // arrived. A delete run fails on it at once.
    Outcome failWith;        // the next operation fails with this
    int failAfterItems = -1; // fail the fetch after this many items
    bool keepConnected = false;
    // A fetch leaves this equal to keepConnected. A failure, Disconnect and a finished delete run
    // each set it false.
    bool connected = false;
    // Cleared after every delete run, whether it failed or finished.
    QSet<int> flaggedDelete;
    QList<QList<int>> deletedRuns; // item numbers per successful run
    int fetchCount = 0;
    int processCount = 0;
    int disconnects = 0;
    QStringList fetchUsers, processUsers; // whose mailbox each operation used
    bool aborted = false;
    QString srv, usr, pwd;
    // Once set, each flagged message is handed to it before its deletion, and the run waits for
    // its answer.
    Keeper keeper;
    // At -1 this never equals the kept count, so it is off. At 0 the run fails before the first
    // copy is handed over.
    int failAfterKeeping = -1;     // the run fails before QUIT once this many were kept
    bool failWhileKeeping = false; // the run fails as soon as the first copy is handed over

    // The whole message as the server would send it.
    static QByteArray bytesOf(const FakeMessage &m)
    {
        // Only subject and From are sent, over a fixed one-line body.
        return "Subject: " + m.subject.toUtf8() + "\r\nFrom: " + m.from.toUtf8() + "\r\n\r\nbody\r\n";
    }
    // The UID comes from the subject, so UIDs are unique only while subjects differ.
    QByteArray uidl(int i) const override { return "uid-" + m_items.at(i).subject.toUtf8(); }
    void setKeeper(Keeper k) override { keeper = std::move(k); }

    void setAccount(const QString &server, const QString &user, const QString &password) override
    {
        srv = server;
        usr = user;
        pwd = password;
    }
    QString server() const override { return srv; }
    QString user() const override { return usr; }
    void setKeepConnected(bool keep) override { keepConnected = keep; }
    bool requireTls = false;
    bool tlsLogin = false; // the server speaks TLS
    void setRequireTls(bool on) override { requireTls = on; }
    bool loggedInOverTls() const override { return tlsLogin; }

    // Items are cleared at once, but the mailbox is read only on a later event loop turn. The
    // caller therefore returns before anything is emitted.
    void FetchHeaders() override
    {
        ++fetchCount;
        fetchUsers << usr;
        aborted = false;
        m_items.clear();
        QTimer::singleShot(0, this, [this] { runFetch(); });
    }
    // total counts the whole mailbox, while itemCount counts only the items fetched so far.
    int total() const override { return int(mailbox.size()); }
    int itemCount() const override { return int(m_items.size()); }
    HeaderBlock header(int i) const override
    {
        const FakeMessage &m = m_items.at(i);
        return HeaderBlock({QStringLiteral("Subject: ") + m.subject, QStringLiteral("From: ") + m.from});
    }
    qint64 size(int i) const override { return m_items.at(i).size; }

    // As an IMAP port: where deletions go, how, and what the user has read.
    QString junk;
    QString note;
    QSet<QString> readSubjects;
    QList<MailboxAccount> details; // each account's details, as handed over
    void setProtocolDetails(const MailboxAccount &account) override { details << account; }
    QString movedTo() const override { return junk; }
    QString deletionNote() const override { return note; }
    // A note comes back only for a fetched item whose subject is in readSubjects. An index at or
    // past itemCount gives an empty string.
    QString leftForUser(int i) const override
    {
        return i < m_items.size() && readSubjects.contains(m_items.at(i).subject)
                   ? QStringLiteral("You have read it.")
                   : QString();
    }

    void FlagDelete(int i) override { flaggedDelete.insert(i); }
    void FlagRetrieve(int) override {}
    void ProcessFlagged() override
    {
        ++processCount;
        processUsers << usr;
        QTimer::singleShot(0, this, [this] { runDelete(); });
    }
    // This only sets a flag and emits OnCancel. A running fetch sees the flag at its next step and
    // fails as Canceled; a delete run never checks it.
    void Abort() override
    {
        aborted = true;
        Q_EMIT OnCancel();
    }
    bool Connected() const override { return connected; }
    void Disconnect() override
    {
        ++disconnects;
        connected = false;
        // disconnected comes on a later turn, never during the call.
        QTimer::singleShot(0, this, [this] { Q_EMIT disconnected(); });
    }

private:
    // A NegativeReply reaches finished without any OnError. Every failure drops the connection and
    // the delete flags.
    void fail(Outcome o)
    {
        if (o.kind != Outcome::NegativeReply)
            Q_EMIT OnError(o.message);
        connected = false;
        flaggedDelete.clear();
        Q_EMIT finished(o);
    }

    void runFetch()
    {
        if (!failWith.ok() && failAfterItems < 0)
            return fail(std::exchange(failWith, {}));
        Q_EMIT OnOpen();
        Q_EMIT OnUpdatingInfo();
        fetchStep(0);
    }

    // One message per turn of the event loop, as replies arrive.
    void fetchStep(int i)
    {
        if (aborted)
            return fail({Outcome::Canceled, QStringLiteral("Operation has been canceled")});
        // i items have been appended at this point. The count goes back to -1, so the next fetch
        // runs normally.
        if (i == failAfterItems) {
            failAfterItems = -1;
            return fail(std::exchange(failWith, {}));
        }
        if (i < mailbox.size()) {
            m_items.append(mailbox.at(i));
            Q_EMIT OnNextInfoUpdated(i);
            QTimer::singleShot(0, this, [this, i] { fetchStep(i + 1); });
            return;
        }
        // With keepConnected the session stays open, and no closing signals are sent.
        connected = keepConnected;
        if (!keepConnected) {
            Q_EMIT OnClosing();
            Q_EMIT OnClosed();
        }
        Q_EMIT OnInfoUpdated();
        Q_EMIT finished({});
    }

    void runDelete()
    {
        if (!failWith.ok())
            return fail(std::exchange(failWith, {}));
        Q_EMIT OnTransferringData();
        // The run list and kept count start fresh, since one fake may serve many delete runs.
        m_run.clear();
        m_keptCount = 0;
        deleteFrom(0);
    }

    // Each message's copy is kept before its DELE, one at a time; the keeper
    // may answer later, from the event loop.
    void deleteFrom(int i)
    {
        // When the keeper answers, the loop resumes past i. Flagged items after a kept one are
        // therefore reached only from that callback.
        for (; i < m_items.size(); ++i) {
            if (!flaggedDelete.contains(i))
                continue;
            if (keeper) {
                // Once failAfterKeeping copies have been kept, the run fails before the next copy
                // is handed over.
                if (m_keptCount == failAfterKeeping)
                    return fail({Outcome::SocketError, QStringLiteral("The server closed the connection")});
                if (failWhileKeeping) {
                    // The copy is handed over, but its answer is thrown away and the run fails at
                    // once.
                    keeper({{i, bytesOf(m_items.at(i))}}, [](const QStringList &) {});
                    return fail({Outcome::SocketError, QStringLiteral("The server closed the connection")});
                }
                keeper({{i, bytesOf(m_items.at(i))}}, [this, i](const QStringList &problems) {
                    // A non-empty first problem means the copy was not kept: the item gets
                    // OnNotKept and is not deleted. Otherwise it joins the run.
                    if (const QString problem = problems.value(0); !problem.isEmpty()) {
                        Q_EMIT OnNotKept(i, problem);
                    } else {
                        ++m_keptCount;
                        Q_EMIT OnDeleting(i);
                        m_run << i;
                    }
                    deleteFrom(i + 1);
                });
                return;
            }
            Q_EMIT OnDeleting(i);
            m_run << i;
        }
        Q_EMIT OnDataTransfered();
        // QUIT: the server removes the messages, highest number first so the
        // indexes stay valid.
        for (auto it = m_run.rbegin(); it != m_run.rend(); ++it)
            mailbox.removeAt(*it);
        // The run is recorded in ascending order, the order its items were gathered in.
        deletedRuns << m_run;
        flaggedDelete.clear();
        connected = false;
        Q_EMIT finished({});
    }

    QList<int> m_run;
    int m_keptCount = 0;
    QList<FakeMessage> m_items;
};

// Marks "spam" subjects 0, "maybe" 1, "known" 2; optionally holds a row until
// released, as a DNS answer would.
class FakeMarking : public MarkingPort
{
public:
    // Marks go into this list by reference, so the list must outlive the fake.
    explicit FakeMarking(MessageList &list) : m_list(list) {}

    QList<int> markedOrder;
    int finalPasses = 0;
    int saves = 0;
    // At -1 nothing is held. A queued row equal to holdRow stops the queue at its front, so every
    // row behind it waits too until release.
    int holdRow = -1;

    void markRow(int row) override
    {
        m_queue << row;
        drain();
    }
    // The final callback runs only once the queue is empty, so a held row delays it. A second
    // markAll before then replaces the first callback.
    void markAll(std::function<void()> done) override
    {
        m_final = std::move(done);
        drain();
    }
    // Queued rows and the pending final callback are both dropped without being run.
    void cancel() override
    {
        m_queue.clear();
        m_final = nullptr;
    }
    void saveRuleTables() override { ++saves; }
    // One line naming the row and its mark, which stays as it is.
    void explain(int row, std::function<void(const QStringList &)> done) override
    {
        explained << row;
        done({QStringLiteral("row %1 mark %2").arg(row).arg(m_list.mark(row))});
    }
    QList<int> explained;

    // holdRow is cleared before draining, so the held row and everything behind it are marked at
    // once.
    void release()
    {
        holdRow = -1;
        drain();
    }

private:
    void drain()
    {
        while (!m_queue.isEmpty()) {
            if (m_queue.first() == holdRow)
                return;
            const int row = m_queue.takeFirst();
            markedOrder << row;
            m_list.setMark(row, markFor(m_list.row(row).subject));
        }
        if (m_final) {
            ++finalPasses;
            // exchange clears m_final before the call, so a callback that starts a new markAll is
            // not overwritten.
            std::exchange(m_final, nullptr)();
        }
    }
    // The first match wins: a subject holding both spam and maybe gets 0. A subject with none of
    // the words gets -1.
    static int markFor(const QString &subject)
    {
        if (subject.contains(QLatin1String("spam")))
            return 0;
        if (subject.contains(QLatin1String("maybe")))
            return 1;
        if (subject.contains(QLatin1String("known")))
            return 2;
        return -1;
    }

    MessageList &m_list;
    QList<int> m_queue;
    std::function<void()> m_final;
};

class FakeUi : public MailboxUi
{
public:
    bool visible = true;
    bool buttonsEnabled = true;
    bool busyExit = false;
    bool progressShown = false;
    bool trayMenuEnabled = true;
    bool timerRunning = false;
    QString status;
    QString progressTitle;
    QStringList statuses;
    // chooseMailbox returns this value; an empty one means nothing was chosen.
    std::optional<int> nextChoice;
    int choices = 0;
    int generalSettingsOpened = 0;
    int exits = 0;
    int launches = 0;
    bool launchWorks = true;
    int captionUpdates = 0;

    bool isWindowVisible() const override { return visible; }
    void disableAllButtons() override { buttonsEnabled = false; }
    void enableAllButtons() override { buttonsEnabled = true; }
    void setBusyExit() override { busyExit = true; }
    void setIdleExit() override { busyExit = false; }
    void setCheckFace() override {}
    void setStatus(const QString &text) override
    {
        status = text;
        statuses << text;
    }
    void setTrayMenuEnabled(bool enabled) override { trayMenuEnabled = enabled; }
    void setTrayCanceled() override {}
    void scrollToNewest() override {}
    void showProgress(const QString &title, const QString &, const QString &) override
    {
        progressShown = true;
        progressTitle = title;
    }
    void setProgressTitle(const QString &title) override { progressTitle = title; }
    void setProgressMessage(const QString &) override {}
    void setProgressBar(int, int) override {}
    void hideProgressBar() override {}
    void hideProgress() override { progressShown = false; }
    void stopAlarm() override {}
    // This reports whether the timer was running and stops it. restoreCheckTimer puts that value
    // back.
    bool pauseCheckTimer() override { return std::exchange(timerRunning, false); }
    void restoreCheckTimer(bool running) override { timerRunning = running; }
    void updateAutomaticCaptions() override { ++captionUpdates; }
    void openGeneralSettings() override { ++generalSettingsOpened; }
    // Each call is counted, and the scripted answer is returned whatever mailbox is passed in.
    std::optional<int> chooseMailbox(int) override
    {
        ++choices;
        return nextChoice;
    }
    void exitWhenEmpty() override { ++exits; }
    bool launchMailProgram() override
    {
        ++launches;
        return launchWorks;
    }
};

// What every workflow test touches besides the client and the window: a
// temporary store and log, the list, the options, the accounts and the
// recorded boxes. Each test's rig adds its own client.
struct WorkflowRig
{
    // Declared first, so its path exists when store is built from it, and it is destroyed last.
    QTemporaryDir dir;
    SettingsStore store{dir.filePath(QStringLiteral("settings.ini"))};
    MessageList list;
    GeneralOptions options;
    MailboxAccounts accounts;
    RecordingMessages messages;
    // Built from messages, so messages must be declared before it.
    ActivityLog log{messages};
};
