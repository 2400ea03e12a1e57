#pragma once

#include "activity/ActivityLog.h"
#include "mail/MessageList.h"
#include "mailbox/KeptMail.h"
#include "mailbox/MainState.h"
#include "settings/MailboxAccounts.h"

#include <QObject>
#include <QStringList>
#include <QTextStream>

#include <memory>

class CliClassifier;
class ClassifierMarking;
class DataFolder;
class GeneralOptions;
class ImapClient;
class MailboxClients;
class MailboxController;
class MailboxUi;
class Pop3Port;
class SettingsStore;

// One mailbox screened from the command line as an unattended check does:
// the rules, the mail clients, the log and the workflow of the window without
// a window, kept together for as long as the caller needs them. A check or a
// deletion runs on the event loop and ends with done(); boxes the workflow
// would show are held as texts for the caller to print.
class CheckSession : public QObject
{
    Q_OBJECT
public:
    enum class Result { Ok, Failed, Skipped };

    // Mailbox n (0: the preferred one), checked whether or not it is ticked.
    CheckSession(const DataFolder &folder, SettingsStore &store, GeneralOptions &options, int n,
                 bool explain);
    ~CheckSession() override;

    // 0 when the mailbox can be checked; else 1 with the reason on err.
    int prepare(QTextStream &err);
    int mailbox() const { return m_state.currentMailbox; }
    const MailboxAccount &account() const;

    // Each ends with done(): Skipped when another program screens the
    // mailbox (said on the held texts), Failed after an error.
    void check();
    void remove();
    bool isBusy() const { return m_busy; }
    // Ends a session the mail client kept open with its goodbye; closed()
    // once it is over (at once when there is none).
    void close();

    // The list, or its rows from `from` numbered on from firstNumber, as
    // `classify` writes it; a failed learned-score store on err.
    void printList(QTextStream &out, QTextStream &err, int from = 0, int firstNumber = 1);
    // Writes the held texts to err; true when there were any.
    bool flushMessages(QTextStream &err);
    // "There were N messages deleted", or moved to the IMAP account's Junk folder.
    QString deletedLine(int count) const;
    // How the last move went, when the user should know; empty when nothing.
    QString deletionNote() const;

    const MessageList &list() const { return m_list; }
    ActivityLog &log() { return *m_log; }
    Pop3Port &port();
    ImapClient &imap();
    // The server's unique id of row i: an IMAP message's UID in decimal.
    QByteArray uid(int row) const;

Q_SIGNALS:
    void done(CheckSession::Result result);
    // The server took the messages away (moved or deleted).
    void deleted(int count);
    void closed();

private:
    void start(bool deleting);
    void end(bool ok);

    class Held;
    std::unique_ptr<Held> m_messages;
    SettingsStore &m_store;
    GeneralOptions &m_options;
    bool m_explain;
    MainState m_state;
    MailboxAccounts m_accounts;
    MessageList m_list;
    std::unique_ptr<CliClassifier> m_rules;
    std::unique_ptr<MailboxClients> m_clients;
    std::unique_ptr<ClassifierMarking> m_marking;
    std::unique_ptr<ActivityLog> m_log;
    std::unique_ptr<MailboxUi> m_ui;
    KeptMail m_kept;
    std::unique_ptr<MailboxController> m_controller;
    bool m_busy = false;
    bool m_ended = true;
    bool m_skipped = false;
    quint64 m_job = 0;
};
