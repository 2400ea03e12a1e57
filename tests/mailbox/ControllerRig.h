/*
 * Rig takes the store, log, list, options and accounts from WorkflowRig. It adds the POP3, marking
 * and window fakes and hands all of them by reference to one MailboxController. check and
 * deleteMarked press the controller's buttons and wait on its finished signals. logLines and
 * subjects read back what a workflow left behind.
 */
#pragma once

// The mailbox controller over fakes of everything it drives, on a temporary
// store and log: the rig the controller's tests share.
#include "FakeMailbox.h"

#include "activity/ActivityLog.h"
#include "core/FileLock.h"
#include "core/RecordingMessages.h"
#include "mailbox/MailboxController.h"
#include "settings/GeneralOptions.h"
#include "settings/MailboxAccounts.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Kind = Messages::Kind;

// Everything a workflow touches, on a temporary store and log.
struct Rig : WorkflowRig
{
    FakePop3 pop3;
    FakeMarking marking{list};
    FakeUi ui;
    MainState state;
    // It is declared last, so it is destroyed before the members it holds references to.
    std::unique_ptr<MailboxController> controller;

    // Each number gets an account with its own server and user, saved to the store before the
    // controller is built. currentMailbox is the first number, or 1 when the list is empty.
    explicit Rig(const QList<int> &mailboxes = {1})
    {
        markNewStore(store);
        for (int n : mailboxes)
            accounts.setAccount({n, QStringLiteral("pop%1.example.org").arg(n),
                                 QStringLiteral("user%1").arg(n), QStringLiteral("pw"), true});
        accounts.saveServerSettings(store);
        log.setPath(dir.filePath(QStringLiteral("log.txt")));
        controller = std::make_unique<MailboxController>(MailboxController::Parts{
            list, options, accounts, store, log, messages, pop3, marking, ui, state});
        state.currentMailbox = mailboxes.isEmpty() ? 1 : mailboxes.first();
    }

    void setOptions(const std::function<void(GeneralValues &)> &change)
    {
        GeneralValues v = options.values();
        change(v);
        options.setValues(v);
    }

    QStringList logLines() const
    {
        QFile f(dir.filePath(QStringLiteral("log.txt")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // Each log line ends in CRLF. Splitting leaves an empty last entry, which removeAll drops
        // along with any blank lines.
        QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
        lines.removeAll(QString());
        return lines;
    }

    bool check()
    {
        QSignalSpy done(controller.get(), &MailboxController::checkFinished);
        controller->btListClick();
        // If the click started no check, checkFinished never comes, so this returns at once
        // instead of waiting five seconds.
        if (!controller->isBusy())
            return false;
        // Success is the boolean carried by the first checkFinished.
        return done.wait(5000) && done.first().first().toBool();
    }

    bool deleteMarked()
    {
        QSignalSpy done(controller.get(), &MailboxController::deleteFinished);
        controller->btDeleteClick();
        // The signal may already have fired during the click, so the wait happens only if nothing
        // was caught.
        if (done.isEmpty() && !done.wait(5000))
            return false;
        return done.first().first().toBool();
    }

    QStringList subjects() const
    {
        QStringList out;
        for (const MessageRow &r : list.rows())
            out << r.subject;
        return out;
    }
};

// Rows 1 to 3 hold the spam, maybe and known subjects that FakeMarking marks 0, 1 and 2. Rows 0
// and 4 stay unmarked.
inline QList<FakeMessage> sampleMailbox()
{
    return {{"hello", "Ann <ann@example.org>", 120},
            {"spam offer", "x@spam.test", 200},
            {"maybe offer", "y@spam.test", 300},
            {"known sender", "k@known.test", 400},
            {"lunch", "bob@example.org", 500}};
}
