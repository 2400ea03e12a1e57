/*
 * Builds the general settings dialog for its tests over a settings store in a temporary home.
 * Options and accounts are read from that store before the dialog exists. A test may write values
 * through storeAccount before start, or type into the open dialog's fields through enterAccount.
 * Controls are looked up by object name, and the test stops at once when one is missing. Header
 * rules the dialog adds are recorded in rules, and the dialog's today and user environment are
 * fixed, so its results do not depend on the machine running the tests.
 */
#pragma once

#include "../settings/FixtureHome.h"
#include "GuiTest.h"
#include "HelpSystem.h"
#include "ProgramFixture.h"
#include "classify/SpamSettings.h"
#include "core/DataFolder.h"
#include "core/RecordingMessages.h"
#include "gui/activity/TfrmChartMain.h"
#include "gui/settings/GeneralActivityLogPage.h"
#include "gui/settings/GeneralAutomaticPage.h"
#include "gui/settings/GeneralMailProgramPage.h"
#include "gui/settings/TfrmGeneral.h"
#include "gui/settings/TfrmMailProgramSearch.h"
#include "mailbox/KeptMail.h"
#include "settings/GeneralOptions.h"
#include "settings/MailboxAccounts.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

using Kind = Messages::Kind;

// The general settings dialog over models and a store on a temporary data
// folder, with the header rules it adds recorded: the fixture its tests share.
struct DialogFixture
{
    // One header rule as the dialog passed it on: the text it matches and the deletes flag it came
    // with.
    struct AddedRule
    {
        QString matches;
        bool deletes;
    };

    // The store's file lies inside home, so home must stay declared before store: members are
    // built in declaration order.
    DialogFixture() : store(home.filePath(QStringLiteral("settings.ini"))) {}

    // Reads options and accounts before building the dialog, so whatever was written to the store
    // before this call is what the dialog opens with.
    void start()
    {
        options.ReadGeneralSettings(store);
        accounts.readServerSettings(store, options);
        folder = DataFolder::resolve(home.path());
        TfrmGeneral::Context context{
            options, accounts, store, messages, folder, help, [this](const QString &matches, bool deletes) {
                rules.append({matches, deletes});
            }};
        // Handed over when the dialog is built, so openUrl must be set before start or show.
        context.openUrl = openUrl;
        dialog = std::make_unique<TfrmGeneral>(context);
        // A fixed today, so any date the dialog works out is the same on every run.
        dialog->setToday([] { return QDate(2003, 3, 18); });
        dialog->setUserEnvironment(
            UserEnvironment::inHome(user.path(), {user.path(QStringLiteral("bin"))}, mailtoHandler));
    }
    // Builds the dialog on first use only; a test that already called start keeps its dialog.
    void show()
    {
        if (!dialog)
            start();
        dialog->show();
    }

    // An account as an earlier run stored it.
    void storeAccount(int n, const QString &server, const QString &user, const QString &password)
    {
        store.setText(Keys::server(n), server);
        store.setText(Keys::mailbox(n), user);
        // The password goes into the store enciphered through MailboxAccounts, not as typed.
        store.setText(Keys::passwd(n), MailboxAccounts::encipheredPassword(password));
    }
    // Needs the dialog built: edit dereferences dialog without a check.
    void enterAccount(int n, const QString &server, const QString &user, const QString &password)
    {
        edit("edServe", n)->setText(server);
        edit("edName", n)->setText(user);
        edit("edPass", n)->setText(password);
    }

    template <typename T> T *find(const QString &name) const
    {
        T *w = dialog->findChild<T *>(name);
        // qFatal ends the whole run, so a renamed control shows up as a named stop rather than a
        // null pointer used later.
        if (!w)
            qFatal("no control %s", qPrintable(name));
        return w;
    }
    template <typename T> T *find(const char *name) const { return find<T>(QString::fromLatin1(name)); }
    QLineEdit *edit(const char *name, int n) const
    {
        // The fields of account n carry n after their name, e.g. edServe with 2 gives edServe2.
        return find<QLineEdit>(QString::fromLatin1(name) + QString::number(n));
    }
    QTabWidget *pages() const { return find<QTabWidget>("PageControl1"); }

    QTemporaryDir home;
    SettingsStore store;
    GeneralOptions options;
    MailboxAccounts accounts;
    RecordingMessages messages;
    HelpSystem help{messages};
    DataFolder folder;
    QList<AddedRule> rules;
    // The user's home with its mail programs' settings and programs (bin/
    // is the PATH), and the desktop's "mailto:" handler.
    FixtureHome user;
    QString mailtoHandler;
    // The desktop's opening of a file; empty: the desktop's own.
    std::function<bool(const QUrl &)> openUrl;
    std::unique_ptr<TfrmGeneral> dialog;
};
