#pragma once

#include "KeptMail.h"

#include "imap/ImapPutBack.h"

#include <QObject>
#include <QString>

#include <memory>

class ImapClient;
class Learner;
class MailboxAccounts;
class PasswordKeyring;
class SettingsStore;

// Puts a kept message back into the IMAP folder it left, for the "Deleted
// e-mail" window and the command line alike: moved back from Junk, found
// there by its UID or Message-ID, else its kept copy appended with its
// flags and date. Once it is back it is trained as wanted mail, its kept copy
// goes, and its Message-ID is remembered so that unattended runs never take
// it again. The mailbox's screening lock is held while the server is at work.
// A POP3 message cannot be put back: POP3 has no folders.
class PutBackFlow : public QObject
{
    Q_OBJECT
public:
    struct Parts
    {
        KeptMail &kept;
        const SettingsStore &store;         // where each password lives
        const MailboxAccounts &accounts;    // the accounts, with the passwords known
        Learner *learner;                   // none: nothing is trained
        QString dataFolder;                 // the locks and the moved mail's list
        PasswordKeyring *keyring = nullptr; // none: the desktop's
    };

    struct Result
    {
        bool ok = false;
        // Where it went ("Put back into INBOX: moved back from Junk"), or why
        // it was not put back.
        QString text;
        // After success: whom to offer the white list, and what else the
        // user should know (a copy left in Junk, a step after the put back
        // that failed); both may be empty.
        QString sender;
        QString note;
        PutBackWay way = PutBackWay::None;
        // Not put back because it never can be (a POP3 message): its copy
        // can be exported instead.
        bool exportInstead = false;
    };

    explicit PutBackFlow(const Parts &parts, QObject *parent = nullptr);
    ~PutBackFlow() override;

    // Why kept message m cannot be put back, or empty when it can.
    static QString whyNot(const KeptMessage &m);
    // Only the messages that can be put back.
    static QList<KeptMessage> restorable(const QList<KeptMessage> &all);

    // Starts putting back kept message `id`; finished() follows once, from
    // the event loop.
    void start(qint64 id);
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    void finished(const PutBackFlow::Result &result);

private:
    void fail(const QString &text);
    void run(const QString &password);
    void onClientFinished(const QString &failure);
    void end(const Result &result);

    Parts m_p;
    std::unique_ptr<ImapClient> m_client;
    std::unique_ptr<PasswordKeyring> m_ownKeyring;
    KeptMessage m_message;
    QByteArray m_bytes;
    bool m_running = false;
};
