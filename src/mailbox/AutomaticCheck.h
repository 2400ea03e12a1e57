#pragma once

#include "CheckNotice.h"

#include <QObject>
#include <QString>

class GeneralOptions;
class MailboxAccounts;
class MailboxController;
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
    };

    explicit AutomaticCheck(const Parts &parts, QObject *parent = nullptr);

    static QString minutesText(int minutes); // "1 minute", "0 minutes", "10 minutes"

    // The minute's tick.
    void tmCheckForMailTimer();
    bool isVisiting() const { return m_visiting; }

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

    Parts m_p;
    bool m_visiting = false;
    int m_next = 1; // the next mailbox to visit
    enum class Waiting { Nothing, Check, Delete } m_waiting = Waiting::Nothing;
};
