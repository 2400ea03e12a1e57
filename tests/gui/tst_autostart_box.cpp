/*
 * Tests the general settings dialog's autostart check box. Pressing OK with it ticked writes a
 * desktop entry in the autostart folder under XDG_CONFIG_HOME; pressing OK with it cleared removes
 * that entry. Fixture builds a settings store with one mailbox, reads options and accounts from
 * it, and opens TfrmGeneral over them, with the store and the config folder both in temporary
 * folders. Each test sets the box, presses OK or Cancel, and then checks the entry file and the
 * recorded messages.
 */
#include "HelpSystem.h"
#include "core/DataFolder.h"
#include "core/RecordingMessages.h"
#include "gui/settings/TfrmGeneral.h"
#include "settings/GeneralOptions.h"
#include "settings/MailboxAccounts.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QCheckBox>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Kind = Messages::Kind;

namespace {

// The general settings dialog over a temporary store, with the user's
// configuration folder (XDG_CONFIG_HOME) in a temporary folder too.
struct Fixture
{
    // The store is built from home, which is declared before it, so the temporary folder exists
    // before the store path is made from it.
    Fixture() : store(home.filePath(QStringLiteral("settings.ini")))
    {
        // Set before the dialog is built and shown, so the entry is read from and written to the
        // temporary config folder.
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        store.setText(Keys::server(1), QStringLiteral("pop.example.net"));
        store.setText(Keys::mailbox(1), QStringLiteral("ann"));
        // The password is stored in enciphered form, the same form readServerSettings reads back.
        store.setText(Keys::passwd(1), MailboxAccounts::encipheredPassword(QStringLiteral("pw")));
        options.ReadGeneralSettings(store);
        accounts.readServerSettings(store, options);
        // The data folder is resolved from the temporary home, so nothing touches the user's real
        // data folder.
        folder = DataFolder::resolve(home.path());
        dialog = std::make_unique<TfrmGeneral>(TfrmGeneral::Context{
            options, accounts, store, messages, folder, help, [](const QString &, bool) {}});
    }
    QCheckBox *box() const { return dialog->findChild<QCheckBox *>(QStringLiteral("cbAutostart")); }
    // This is the path where the tests expect the dialog to write the entry, and where its
    // presence or absence is checked.
    QString entry() const { return config.filePath(QStringLiteral("autostart/vexilo.desktop")); }
    QByteArray entryText() const
    {
        QFile file(entry());
        // An empty array stands for a missing or unreadable entry.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The declaration order is also the construction order, so home, config, store and messages
    // exist before help and the dialog use them.
    QTemporaryDir home, config;
    SettingsStore store;
    GeneralOptions options;
    MailboxAccounts accounts;
    RecordingMessages messages;
    HelpSystem help{messages};
    DataFolder folder;
    std::unique_ptr<TfrmGeneral> dialog;
};

} // namespace

class TestAutostartBox : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void okWritesAndRemovesTheEntry()
    {
        Fixture f;
        f.dialog->show();
        QVERIFY(f.box());
        // The box starts cleared, because the temporary config folder holds no entry.
        QCOMPARE(f.box()->text(), QStringLiteral("Start Vexilo when I log in"));
        QVERIFY(!f.box()->isChecked());

        f.box()->setChecked(true);
        f.dialog->btOKClick();
        QVERIFY(!f.dialog->isVisible());
        QVERIFY(f.messages.entries().isEmpty());
        // The entry must start the running program with --tray; the message shows the entry if the
        // check fails.
        const QByteArray exec = "\nExec=" + QCoreApplication::applicationFilePath().toUtf8() + " --tray\n";
        QVERIFY2(f.entryText().contains(exec), f.entryText().constData());

        // Read back from the file at the next show.
        f.dialog->show();
        // The next show reads the box state back from the entry file.
        QVERIFY(f.box()->isChecked());
        f.box()->setChecked(false);
        f.dialog->btOKClick();
        QVERIFY(!QFile::exists(f.entry()));
    }

    void entryStartsTheInstalledProgramOnTheWindowsDataFolder()
    {
        Fixture f;
        // This program runs from its build folder, and a copy is installed
        // on the PATH; the window runs on a portable data folder.
        const QString installed = f.config.filePath(
            QStringLiteral("bin/") + QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        // An empty executable file with the test program's name sits in a folder put first on
        // PATH, so the installed program is found there.
        QVERIFY(QDir().mkpath(QFileInfo(installed).path()));
        QFile program(installed);
        QVERIFY(program.open(QIODevice::WriteOnly));
        QVERIFY(program.setPermissions(program.permissions() | QFile::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(QFileInfo(installed).path()) + ':' + path);
        // VEXILO_HOME marks a portable data folder; the entry must then carry --home with that
        // folder.
        qputenv("VEXILO_HOME", QFile::encodeName(f.home.path()));

        f.dialog->show();
        f.box()->setChecked(true);
        f.dialog->btOKClick();
        // The environment is restored right after OK so the change does not leak into later tests.
        qputenv("PATH", path);
        qunsetenv("VEXILO_HOME");
        const QByteArray exec =
            "\nExec=" + installed.toUtf8() + " --home " + f.home.path().toUtf8() + " --tray\n";
        QVERIFY2(f.entryText().contains(exec), f.entryText().constData());
    }

    void cancelLeavesTheEntryAsItWas()
    {
        Fixture f;
        f.dialog->show();
        f.box()->setChecked(true);
        f.dialog->btCancelClick();
        // Cancel writes no entry, and the next show still finds the box cleared.
        QVERIFY(!QFile::exists(f.entry()));
        f.dialog->show();
        QVERIFY(!f.box()->isChecked());
    }

    void entryOfTheUserIsNotRewrittenWhenUnchanged()
    {
        Fixture f;
        QVERIFY(QDir().mkpath(f.config.filePath(QStringLiteral("autostart"))));
        // A user's own entry with extra arguments counts as ticked; OK with the box unchanged must
        // leave its bytes exactly as they were.
        const QByteArray own =
            "[Desktop Entry]\nType=Application\nName=Vexilo\nExec=vexilo --tray -style fusion\n";
        QFile file(f.entry());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(own);
        file.close();

        f.dialog->show();
        QVERIFY(f.box()->isChecked());
        f.dialog->btOKClick();
        QCOMPARE(f.entryText(), own);
    }

    void failedWriteIsReportedAndTheOtherSettingsSaved()
    {
        Fixture f;
        // The configuration folder is a file: no autostart folder can be made.
        const QString blocker = f.home.filePath(QStringLiteral("blocker"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The variable is set after the fixture is built but before show, so only the autostart
        // write meets the plain file.
        qputenv("XDG_CONFIG_HOME", blocker.toLocal8Bit());

        f.dialog->show();
        f.box()->setChecked(true);
        f.dialog->btOKClick();
        const QStringList errors = f.messages.texts(Kind::Error);
        // Exactly one error, about the folder. The dialog still closes and the store keeps the
        // mailbox server.
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(QStringLiteral("Unable to create the folder ")),
                 qPrintable(errors.first()));
        QVERIFY(!f.dialog->isVisible());
        QCOMPARE(f.store.text(Keys::server(1)), QStringLiteral("pop.example.net"));
    }
};

QTEST_MAIN(TestAutostartBox)
#include "tst_autostart_box.moc"
