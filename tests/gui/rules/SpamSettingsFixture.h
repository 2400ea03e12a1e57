/*
 * Builds a spam settings dialog over real settings objects rooted in a fresh temporary folder,
 * plus small helpers that tests use to reach named child widgets and drive modal editors. Fixture
 * constructs SpamSettings, SettingsStore and TfrmOptionsMain in that order and passes the shared
 * objects to the dialog through its Context. Tests then change rule tables through settings and
 * check what the dialog's grids and buttons do with them.
 */
#pragma once

// The spam settings dialog over live settings in a temporary folder, and
// helpers to drive its modal editors.
#include "../GuiTest.h"
#include "classify/IniFile.h"
#include "classify/KnownSpammerList.h"
#include "classify/SpamSettings.h"
#include "core/RecordingMessages.h"
#include "gui/rules/GridPrinter.h"
#include "gui/rules/RuleGridView.h"
#include "gui/rules/TfrmAscii.h"
#include "gui/rules/TfrmInternet.h"
#include "gui/rules/TfrmOptionsMain.h"
#include "settings/MailboxAccounts.h"
#include "settings/SettingsStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace {

using GuiTest::onNextModal;

// Uses qFatal rather than returning null, so a misspelt object name stops the test run at once
// instead of crashing later on a null pointer.
template <typename T> T *child(QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

void click(QObject *parent, const char *name)
{
    child<QPushButton>(parent, name)->click();
}

// Starts at row 1 because table row 1 is the first rule, shown at model row 0. For example, after
// addSubjects({"b", "a"}), column(table, 2) returns {"b", "a"}.
QStringList column(const TRuleTable &table, int col)
{
    QStringList out;
    for (int r = 1; r < table.rows(); ++r)
        out << table.cell(r, col);
    return out;
}

// Members are built in declaration order and destroyed in reverse. The folder therefore exists
// before anything uses its path, and dialog goes before the objects handed to it in Context.
struct Fixture
{
    QTemporaryDir dir;
    RecordingMessages messages;
    std::unique_ptr<SpamSettings> settings;
    KnownSpammerList known;
    MailboxAccounts accounts;
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<TfrmOptionsMain> dialog;

    // Passing a null QByteArray skips writing known.lst. An empty but non-null array still creates
    // the file.
    explicit Fixture(const QByteArray &knownList = "spam@example.com\nexample.net\n")
    {
        if (!knownList.isNull()) {
            QFile f(dir.filePath(QStringLiteral("known.lst")));
            f.open(QIODevice::WriteOnly);
            f.write(knownList);
        }
        // Runs after known.lst is written, so the file is already in the folder when SpamSettings
        // is given its path.
        settings = std::make_unique<SpamSettings>(dir.path());
        store = std::make_unique<SettingsStore>(dir.filePath(QStringLiteral("settings.ini")));
        dialog = std::make_unique<TfrmOptionsMain>(
            TfrmOptionsMain::Context{*settings, known, accounts, *store, messages});
    }
    RuleGridView *grid(const char *name) { return child<RuleGridView>(dialog.get(), name); }
    TRuleTable &subject() { return settings->gridSubject(); }
    // Each match becomes a "Contains" rule, with "0" in the hits column (index 5) and the text in
    // the Matches column (index 2).
    void addSubjects(const QStringList &matches)
    {
        for (const QString &m : matches)
            subject().appendRule({{}, "Contains", m, "No", "Yes", "0"});
    }
    // Shows the dialog modally and runs `step` inside, then closes it by `how`.
    void showAnd(const std::function<void()> &step, const char *how)
    {
        // Registered before exec(), because exec() blocks until the dialog closes. The callback
        // runs while the dialog is modal. "close" closes the window directly; any other value
        // names the push button to click.
        onNextModal([this, step, how](QWidget *) {
            step();
            if (QByteArray(how) == "close")
                dialog->close();
            else
                click(dialog.get(), how);
        });
        dialog->exec();
    }
};

} // namespace
