#pragma once

#include "mailbox/GeneralSettingsFlow.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class AccountPasswords;
class DataFolder;
class GeneralOptions;
class HelpSystem;
class MailboxAccounts;
class Messages;
class QUrl;
class SettingsStore;
struct GeneralValues;

// What the general settings dialog and its pages work on.
struct GeneralDialogContext
{
    GeneralOptions &options;
    MailboxAccounts &accounts;
    SettingsStore &store;
    Messages &messages;
    const DataFolder &folder;
    HelpSystem &help;
    // Inserts the protective header rule at the top of the header table
    // and saves the rule tables.
    GeneralSettingsFlow::AddHeaderRule addHeaderRule = {};
    // The main window's launch of the mail program and its statistics
    // window; without them the buttons do nothing. The statistics open
    // above the window given (the dialog, which stays on top).
    std::function<void()> launchMailer = {};
    std::function<void(QWidget *parent)> showStatistics = {};
    // Where OK puts the passwords (the keyring or the file); without it
    // they stay in the file.
    AccountPasswords *passwords = nullptr;
    // Opens a file with the desktop's program: false when the desktop has
    // none for it or could not start it. Empty: the desktop's own.
    std::function<bool(const QUrl &)> openUrl = {};
    // The folders an IMAP mailbox's last check found, for its details to
    // offer; empty when none is known.
    std::function<QStringList(int number)> folderChoices = {};
};

// One page of the general settings dialog. The dialog moves the models into
// every page's controls (load) and the controls back into the models
// (store) as a whole, so a page only knows its own controls.
class GeneralPage : public QWidget
{
    Q_OBJECT
public:
    GeneralPage(const GeneralDialogContext &context, const char *objectName, QWidget *parent = nullptr);

    virtual void load(const GeneralValues &values) = 0;
    virtual void store(GeneralValues &values) const = 0;
    // What the page shows of the disk, read again each time the dialog
    // opens rather than at every load of the models.
    virtual void refresh() {}

protected:
    const GeneralDialogContext &m_ctx;
};
