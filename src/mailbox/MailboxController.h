#pragma once

#include "DeletionCopies.h"
#include "MainState.h"
#include "Pop3Port.h"
#include "core/FileLock.h"
#include "settings/MailboxAccounts.h"

#include <QList>
#include <QObject>

#include <memory>

class ActivityLog;
class GeneralOptions;
class KeptMail;
class Learner;
struct GeneralValues;
class MailboxUi;
class MarkingPort;
class MessageList;
class Messages;
class PasswordKeyring;
class SettingsStore;

// The mailbox workflows, written once for the window and the command line:
// the check of one mailbox, the deletion of the marked messages with the new
// listing that follows, and the small list commands. Each job runs
// asynchronously; the window stays live, and a second check or deletion
// cannot start while one runs. The rows belong to the account that listed
// them: a deletion and the listing after it use that account, whatever the
// current mailbox became meanwhile.
class MailboxController : public QObject
{
    Q_OBJECT
public:
    struct Parts
    {
        MessageList &list;
        GeneralOptions &options;
        MailboxAccounts &accounts;
        SettingsStore &store;
        ActivityLog &log;
        Messages &messages;
        Pop3Port &pop3;
        MarkingPort &marking;
        MailboxUi &ui;
        MainState &state;
        // Where deleted messages are kept; none: deleted without a copy.
        KeptMail *kept = nullptr;
        // Learns from the user's decisions; none: nothing is learned.
        Learner *learner = nullptr;
    };

    explicit MailboxController(const Parts &parts, QObject *parent = nullptr);
    ~MailboxController() override;

    MainState &state() { return m_p.state; }
    // The keyring a check asks for a password kept there (by default one of
    // its own).
    void setKeyring(PasswordKeyring *keyring) { m_keyring = keyring; }
    bool automaticMode() const;
    bool isBusy() const { return m_job != Job::None; }

    // Loads account n into the client; false when the store held no account
    // (the password format migration ran).
    bool loadAccount(int n);
    // The account whose messages are listed (nothing before the first check).
    const std::optional<MailboxAccount> &listedAccount() const { return m_listed; }

    // The check ("&Check e-mail"); ends with checkFinished.
    void btListClick();
    // The deletion ("&Delete marked msgs"); ends with deleteFinished.
    void btDeleteClick();
    // The cancel of the busy exit button and the progress window.
    void cancel();
    // "&Launch e-mail program": a kept session is closed first, so that the
    // mail program finds the mailbox free. Every launch goes this way: the
    // main window's button, its L key and tray entry, and the general
    // settings dialog's button.
    void btLaunchClick();
    // Closes a session kept after a check politely (QUIT, a wait of a few
    // seconds at most), then runs `then`; at once when none is kept or a
    // job is using it.
    void closeKeptSession(std::function<void()> then);

    // The list commands.
    void ShowTotalCount();
    void ResetButtonClick();
    void btMarkClick(const QList<int> &selectedRows);
    void NadaSelected();
    void synchronizeIwhich();

    // The failure box text of a check for the client's outcome.
    QString checkFailureText(const Pop3Port::Outcome &outcome) const;
    // What the last deletion did, for the status line: "There were N messages
    // deleted", or moved to the port's Junk folder, and how when it matters.
    QString deletedText(int count) const;
    // Nobody chose what this run deletes: an automatic visit or the command line.
    bool unattendedRun() const;
    // True when the run is unattended with the window hidden: no boxes, no
    // progress window.
    bool hiddenUnattended() const;

Q_SIGNALS:
    void checkFinished(bool ok);
    void deleteFinished(bool ok);
    // The server acknowledged QUIT: the messages are gone.
    void messagesDeleted(int count);
    // Another program screens mailbox n: the check or deletion did not start.
    void mailboxBusy(int n, const QString &note);

private:
    enum class Job { None, Check, Delete, Relist };

    void onOpen();
    void onUpdatingInfo();
    void onNextInfoUpdated(int i);
    void onInfoUpdated();
    void onCancel();
    void onError(const QString &message);
    void onDeleting(int i);
    void onFinished(const Pop3Port::Outcome &outcome);

    void startListing();
    void listingEnded();
    void finishCheck();
    void finishDelete();
    void finishRelist();
    void finishDeleteTail();
    void relistAfterDelete();
    void launchAfterDelete();
    // Starts the mail program; on success the listed rows are dropped.
    bool launchMailProgram();
    void endDeleteCommand(bool ok);
    void reportCheckFailure();
    void readPasswordThenList();
    void rememberTls();
    // Trains the learned score; a store failure is shown once per text.
    void learnDecision(const QList<int> &rows, bool spam);
    // Holds mailbox n for this program while a job screens it; false (and
    // said) when another program holds it.
    bool claimMailbox(int n);
    void releaseMailbox() { m_mailboxLock.reset(); }

    Parts m_p;
    std::optional<MailboxAccount> m_loaded; // the account in the client
    std::optional<MailboxAccount> m_listed; // the account of the rows
    Job m_job = Job::None;
    bool m_timerWasRunning = false;
    bool m_fetchEnded = false;
    bool m_listingComplete = false; // every row marked and the final pass run
    bool m_finalPassRequested = false;
    Pop3Port::Outcome m_outcome;
    int m_deleteTotal = 0;
    int m_deletePosition = 0;
    int m_marked = 0;
    int m_total = 0;
    bool m_relisted = false;
    bool m_launchPending = false; // the deletion still starts the mail program
    QList<int> m_deletedRows;
    PasswordKeyring *m_keyring;
    bool m_readingPassword = false;
    bool m_keyringFailure = false; // the check ended before any login
    QString m_learnError;          // the last store failure shown
    DeletionCopies m_copies;
    std::unique_ptr<FileLock> m_mailboxLock;
};
