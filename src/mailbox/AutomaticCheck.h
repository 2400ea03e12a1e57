#pragma once

#include "CheckNotice.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class ActivityLog;
class GeneralOptions;
class ImapClient;
class ImapIdler;
class MailboxAccounts;
class MailboxController;
struct MailboxAccount;
class MessageList;
class Pop3Port;
struct MainState;

// What automatic checking asks of the window beyond the workflows' own
// needs: its caption, the automatic captions, the trigger, showing itself
// and the alarm.
class AutomaticUi
{
public:
    virtual ~AutomaticUi() = default;
    virtual void setCaption(const QString &caption) = 0; // the window's
    // The window's caption copied to the title label and the tray hint.
    virtual void copyCaption() = 0;
    virtual void updateAutomaticCaptions(bool automatic, int minutes) = 0;
    // The minute trigger that calls tmCheckForMailTimer.
    virtual void setTriggerActive(bool on) = 0;
    virtual void showApplication() = 0;
    virtual void playAlarm() = 0;
    // A desktop notification whose click shows the window with its mailbox.
    virtual void notify(const CheckNotice &) {}
};

// Automatic mode: a count of whole minutes, and when it reaches zero an
// unattended visit of every ticked mailbox. Each visit runs the same check
// and deletion as the buttons (with their verification and log records);
// without deletion it stops at the first mailbox holding marked messages,
// shows the window and sounds the alarm. Each minute's tick is a call of
// tmCheckForMailTimer, so tests run many ticks without waiting.
//
// An IMAP mailbox whose server offers IDLE is visited once; from then on a
// connection of its own idles on its folder, and each arrival brings a visit
// of that mailbox alone (the same check, deletion or alarm) within seconds.
// The timed visits pass such a mailbox by while its connection lasts, and
// take it again while a dropped connection waits to come back.
class AutomaticCheck : public QObject
{
    Q_OBJECT
public:
    struct Parts
    {
        MailboxController &controller;
        Pop3Port &pop3; // the account the client holds
        MailboxAccounts &accounts;
        GeneralOptions &options;
        MessageList &list;
        MainState &state;
        AutomaticUi &ui;
        // The IMAP client behind the port, whose account an idling
        // connection takes; none: no mailbox idles.
        ImapClient *imap = nullptr;
        // Where a dropped idling connection and its return are noted.
        ActivityLog *log = nullptr;
    };

    explicit AutomaticCheck(const Parts &parts, QObject *parent = nullptr);
    ~AutomaticCheck() override;

    static QString minutesText(int minutes); // "1 minute", "0 minutes", "10 minutes"

    // The minute's tick.
    void tmCheckForMailTimer();
    bool isVisiting() const { return m_visiting; }
    // Mailbox n's arrivals are screened as they come.
    bool isIdling(int n) const;
    // Ends every idling connection with LOGOUT, then calls `then` (the
    // program's end).
    void stopIdling(std::function<void()> then);
    static constexpr int StopWaitMs = 5000;

Q_SIGNALS:
    // A tick's work is over (at once when it only counted).
    void tickFinished();

private:
    bool CheckAllMailBoxes(); // false when it finished at once
    void visitNext();
    void onCheckFinished(bool ok);
    void onDeleteFinished(bool ok);
    void endVisit(bool stoppedAtMarks);
    void endTick();

    // The idling connections.
    static QString idleKey(const MailboxAccount &account);
    void startIdling(int n);
    void stopIdling(int n);
    void dropStaleIdlers();
    void onArrived(int n);
    void screenArrivals();

    Parts m_p;
    std::map<int, std::unique_ptr<ImapIdler>> m_idlers;
    QMap<int, QString> m_idleKeys; // the account each idles for
    QSet<QString> m_cannotIdle;    // accounts whose server will not let them idle
    QList<int> m_arrivals;         // mailboxes with arrivals to screen
    int m_only = 0;                // the visit under way screens only this mailbox
    bool m_visiting = false;
    int m_next = 1; // the next mailbox to visit
    enum class Waiting { Nothing, Check, Delete } m_waiting = Waiting::Nothing;
};
