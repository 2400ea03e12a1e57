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

namespace {

// A dialog over models and a store on a temporary data folder, with the
// header rules it adds recorded.
struct DialogFixture
{
    struct AddedRule
    {
        QString matches;
        bool deletes;
    };

    DialogFixture() : store(home.filePath(QStringLiteral("settings.ini"))) {}

    void start()
    {
        options.ReadGeneralSettings(store);
        accounts.readServerSettings(store, options);
        folder = DataFolder::resolve(home.path());
        TfrmGeneral::Context context{
            options, accounts, store, messages, folder, help, [this](const QString &matches, bool deletes) {
                rules.append({matches, deletes});
            }};
        context.openUrl = openUrl;
        dialog = std::make_unique<TfrmGeneral>(context);
        dialog->setToday([] { return QDate(2003, 3, 18); });
        dialog->setUserEnvironment(
            UserEnvironment::inHome(user.path(), {user.path(QStringLiteral("bin"))}, mailtoHandler));
    }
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
        store.setText(Keys::passwd(n), MailboxAccounts::encipheredPassword(password));
    }
    void enterAccount(int n, const QString &server, const QString &user, const QString &password)
    {
        edit("edServe", n)->setText(server);
        edit("edName", n)->setText(user);
        edit("edPass", n)->setText(password);
    }

    template <typename T> T *find(const QString &name) const
    {
        T *w = dialog->findChild<T *>(name);
        if (!w)
            qFatal("no control %s", qPrintable(name));
        return w;
    }
    template <typename T> T *find(const char *name) const { return find<T>(QString::fromLatin1(name)); }
    QLineEdit *edit(const char *name, int n) const
    {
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

} // namespace

class TestGeneralDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { HelpSystem::setHelpFolder(QStringLiteral(VEXILO_SOURCE_DIR "/resources/help")); }
    void cleanup() { HelpSystem::setHelpFolder({}); }

    void freshStoreShowsTheDefaults()
    {
        DialogFixture f;
        f.show();
        QVERIFY(f.find<QRadioButton>("rb1")->isChecked());
        for (int n = 1; n <= 12; ++n) {
            QCOMPARE(f.find<QRadioButton>(QStringLiteral("rb%1").arg(n))->text(),
                     QStringLiteral("Mailbox %1").arg(n));
            QVERIFY(f.find<QCheckBox>(QStringLiteral("cb%1").arg(n))->isChecked());
            QCOMPARE(f.edit("edPass", n)->echoMode(), QLineEdit::Password);
        }
        QVERIFY(f.find<QRadioButton>("rbManual")->isChecked());
        QVERIFY(f.find<QCheckBox>("cbConfirmation")->isChecked());
        QVERIFY(f.find<QCheckBox>("cbLaunch")->isChecked());
        QVERIFY(!f.find<QCheckBox>("cbExit")->isChecked());
        QVERIFY(!f.find<QCheckBox>("cbKill")->isChecked());
        QVERIFY(f.find<QCheckBox>("cbAlarm")->isChecked());
        QVERIFY(f.find<QCheckBox>("cbRepeat")->isChecked());
        QVERIFY(!f.find<QCheckBox>("cbSysTray")->isChecked());
        QVERIFY(f.find<QRadioButton>("rbAsIs")->isChecked());
        QCOMPARE(f.find<QLabel>("edCount")->text(), QStringLiteral("0"));
        QCOMPARE(f.find<QLineEdit>("edAlarm")->text(),
                 QDir(f.home.path()).filePath(QStringLiteral("harptune.wav")));
        QCOMPARE(f.find<QLineEdit>("Edit1")->text(),
                 QDir(f.home.path()).filePath(QStringLiteral("logfile.txt")));

        auto *minutes = f.find<QSpinBox>("nMinutes");
        QCOMPARE(minutes->value(), 10);
        QCOMPARE(minutes->minimum(), 2);
        QCOMPARE(minutes->maximum(), 600);
        QVERIFY(minutes->wrapping());
        minutes->setValue(600);
        minutes->stepUp();
        QCOMPARE(minutes->value(), 2);

        auto *ras = f.find<QComboBox>("RASComboBox");
        QCOMPARE(ras->count(), 1);
        QCOMPARE(ras->itemText(0), QStringLiteral("None"));
        QVERIFY(!ras->isEditable());

        QCOMPARE(f.pages()->currentIndex(), TfrmGeneral::PageMailboxes);
        const QStringList tabs = {QStringLiteral("Mailboxes"),    QStringLiteral("Connection"),
                                  QStringLiteral("Automatic"),    QStringLiteral("Start Up"),
                                  QStringLiteral("Activity Log"), QStringLiteral("Mail program")};
        for (int i = 0; i < tabs.size(); ++i)
            QCOMPARE(f.pages()->tabText(i), tabs.at(i));
        QVERIFY(f.dialog->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(f.dialog->windowTitle(), QStringLiteral("General settings"));
        QVERIFY(f.find<QPushButton>("btOK")->isDefault());
        QVERIFY(f.messages.entries().isEmpty());
    }

    void accountErrorWritesNothingAndKeepsTheDialogOpen_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focused");
        QTest::newRow("server without user name") << "pop.example.net"
                                                  << ""
                                                  << "pw"
                                                  << "Mailbox 3 has a server pop.example.net but no mailbox"
                                                  << "edName3";
        QTest::newRow("user name without server") << ""
                                                  << "carol"
                                                  << "pw"
                                                  << "Mailbox 3 carol has a blank server"
                                                  << "edServe3";
        QTest::newRow("no password") << "pop.example.net"
                                     << "carol"
                                     << ""
                                     << "Mailbox 3 - there is no password set"
                                     << "edPass3";
        QTest::newRow("port out of range") << "pop.example.net:99999"
                                           << "carol"
                                           << "pw"
                                           << "Mailbox 3 - the port in \"pop.example.net:99999\" is not a "
                                              "number from 1 to 65535"
                                           << "edServe3";
    }
    void accountErrorWritesNothingAndKeepsTheDialogOpen()
    {
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(QString, focused);

        DialogFixture f;
        f.storeAccount(4, QStringLiteral("old.example.net"), QStringLiteral("dave"), QStringLiteral("old"));
        f.show();
        f.enterAccount(2, QStringLiteral("pop.example.org"), QStringLiteral("bob"), QStringLiteral("pw2"));
        f.enterAccount(3, server, user, password);
        f.enterAccount(4, QStringLiteral("new.example.net"), QStringLiteral("dan"), QStringLiteral("new"));
        f.pages()->setCurrentIndex(4);

        f.dialog->btOKClick();

        QCOMPARE(f.messages.texts(Kind::Error), QStringList{message});
        QVERIFY(f.dialog->isVisible());
        QCOMPARE(f.pages()->currentIndex(), TfrmGeneral::PageMailboxes);
        QCOMPARE(f.dialog->focusWidget(), f.find<QLineEdit>(focused));
        // Every field is checked before anything is written: the store
        // keeps what it held, before the faulty account and after it.
        QCOMPARE(f.store.text(Keys::server(2)), QString());
        QCOMPARE(f.store.text(Keys::mailbox(3)), QString());
        QCOMPARE(f.store.text(Keys::server(4)), QStringLiteral("old.example.net"));
        QCOMPARE(f.store.text(Keys::mailbox(4)), QStringLiteral("dave"));
        // The entries stay in the dialog for the user to correct.
        QCOMPARE(f.edit("edServe", 4)->text(), QStringLiteral("new.example.net"));
        QVERIFY(f.rules.isEmpty());

        // Once corrected, OK saves everything and closes.
        f.messages.clear();
        f.enterAccount(3, QStringLiteral("pop.example.net"), QStringLiteral("carol"), QStringLiteral("pw3"));
        f.dialog->btOKClick();
        QVERIFY(f.messages.texts(Kind::Error).isEmpty());
        QVERIFY(!f.dialog->isVisible());
        QCOMPARE(f.dialog->result(), int(QDialog::Accepted));
        QCOMPARE(f.store.text(Keys::server(4)), QStringLiteral("new.example.net"));
    }

    void refusedOkThenCancelLeavesTheStoreAsItWas()
    {
        DialogFixture f;
        f.storeAccount(1, QStringLiteral("pop.example.net"), QStringLiteral("ann"), QStringLiteral("pw"));
        f.show();
        f.edit("edServe", 1)->clear();
        f.find<QSpinBox>("nMinutes")->setValue(45);
        f.dialog->btOKClick();
        QCOMPARE(f.messages.texts(Kind::Error),
                 QStringList{QStringLiteral("Mailbox 1 ann has a blank server")});
        QCOMPARE(f.store.text(Keys::server(1)), QStringLiteral("pop.example.net"));
        QCOMPARE(f.store.integer(Keys::Minutes), 10);

        f.find<QPushButton>("btCancel")->click();
        QCOMPARE(f.accounts.account(1).server, QStringLiteral("pop.example.net"));
        QCOMPARE(f.edit("edServe", 1)->text(), QStringLiteral("pop.example.net"));
        QCOMPARE(f.options.values().minutes, 10);
    }

    void changedUserNameAddsOneHeaderRule()
    {
        DialogFixture f;
        f.storeAccount(2, QStringLiteral("pop.example.net:995"), QStringLiteral("ann"), QStringLiteral("pw"));
        f.show();
        // The same user name again adds nothing.
        f.dialog->btOKClick();
        QVERIFY(f.rules.isEmpty());

        f.show();
        f.edit("edName", 2)->setText(QStringLiteral("bob"));
        f.dialog->btOKClick();
        QCOMPARE(f.rules.size(), 1);
        QCOMPARE(f.rules.at(0).matches, QStringLiteral("bob@pop.example.net - MailBox #2"));
        QVERIFY(!f.rules.at(0).deletes);

        // A second OK without a change adds none.
        f.show();
        f.dialog->btOKClick();
        QCOMPARE(f.rules.size(), 1);

        // An unticked account is not protected.
        f.show();
        f.edit("edName", 2)->setText(QStringLiteral("carl"));
        f.find<QCheckBox>("cb2")->setChecked(false);
        f.dialog->btOKClick();
        QCOMPARE(f.rules.size(), 1);
    }

    void preferredMailboxIsSavedOnOk()
    {
        DialogFixture f;
        f.show();
        f.find<QRadioButton>("rb3")->setChecked(true);
        f.dialog->btOKClick();
        QCOMPARE(f.accounts.which(), 3);
        QCOMPARE(f.store.integer(Keys::Which), 3);
    }

    void keepDeletedDaysShowsTheSpaceAndIsSavedOnOk()
    {
        DialogFixture f;
        KeptMail kept(f.home.path());
        KeptMessage m;
        QCOMPARE(kept.keep(m, QByteArray(2048, 'x')), QString());
        f.show();
        QSpinBox *days = f.find<QSpinBox>("nKeepDays");
        QCOMPARE(days->value(), 30);
        QCOMPARE(days->minimum(), 0);
        QVERIFY2(f.find<QLabel>("lblKeptSpace")->text().contains(QStringLiteral("KB")),
                 qPrintable(f.find<QLabel>("lblKeptSpace")->text()));
        days->setValue(0);
        f.dialog->btOKClick();
        QCOMPARE(f.options.values().keepDeletedDays, 0);
        QCOMPARE(f.store.integer(Keys::KeepDeletedDays), 0);
    }

    void cancelReturnsToTheStoredValues_data()
    {
        QTest::addColumn<bool>("escapeKey");
        QTest::newRow("Cancel button") << false;
        QTest::newRow("Escape key") << true;
    }
    void cancelReturnsToTheStoredValues()
    {
        QFETCH(bool, escapeKey);
        DialogFixture f;
        f.storeAccount(1, QStringLiteral("pop.example.net"), QStringLiteral("ann"), QStringLiteral("pw"));
        f.store.setInteger(Keys::Minutes, 25);
        f.show();
        f.edit("edServe", 1)->setText(QStringLiteral("typo.example.net"));
        f.find<QSpinBox>("nMinutes")->setValue(45);
        f.find<QRadioButton>("rbAuto")->setChecked(true);
        QCOMPARE(f.options.values().minutes, 45); // the edit is live

        if (escapeKey)
            QTest::keyClick(f.dialog.get(), Qt::Key_Escape);
        else
            f.find<QPushButton>("btCancel")->click();

        QVERIFY(!f.dialog->isVisible());
        QCOMPARE(f.dialog->result(), int(QDialog::Rejected));
        QCOMPARE(f.accounts.account(1).server, QStringLiteral("pop.example.net"));
        QCOMPARE(f.options.values().minutes, 25);
        QVERIFY(!f.options.values().automatic);
        QCOMPARE(f.edit("edServe", 1)->text(), QStringLiteral("pop.example.net"));
        QCOMPARE(f.find<QSpinBox>("nMinutes")->value(), 25);
        QVERIFY(f.find<QRadioButton>("rbManual")->isChecked());
        QVERIFY(f.messages.entries().isEmpty());
    }

    void closeBoxKeepsTheEditsInMemory()
    {
        DialogFixture f;
        f.show();
        f.edit("edServe", 1)->setText(QStringLiteral("pop.example.net"));
        f.find<QSpinBox>("nMinutes")->setValue(45);
        f.find<QCheckBox>("cbExit")->setChecked(true);
        f.dialog->close();

        QVERIFY(!f.dialog->isVisible());
        QCOMPARE(f.options.values().minutes, 45);
        QVERIFY(f.options.values().exitWhenEmpty);
        QCOMPARE(f.accounts.account(1).server, QStringLiteral("pop.example.net"));
        QCOMPARE(f.store.integer(Keys::Minutes), 10);
        QVERIFY(f.store.text(Keys::server(1)).isEmpty());
        // The general options are shown as they were left.
        f.show();
        QCOMPARE(f.find<QSpinBox>("nMinutes")->value(), 45);
    }

    void panelsFollowTheirToggles()
    {
        DialogFixture f;
        f.store.setFlag(Keys::Automatic, true);
        f.store.setFlag(Keys::Kill, true);
        f.show();
        auto *manual = f.find<QWidget>("pnlManual");
        auto *automatic = f.find<QWidget>("pnlAuto");
        auto *sound = f.find<QWidget>("pnlSound");
        QVERIFY(manual->isHidden());
        QVERIFY(!automatic->isHidden());
        QVERIFY(sound->isHidden());

        f.find<QCheckBox>("cbKill")->setChecked(false);
        QVERIFY(!sound->isHidden());
        f.find<QRadioButton>("rbManual")->setChecked(true);
        QVERIFY(!manual->isHidden());
        QVERIFY(automatic->isHidden());
    }

    void focusedFieldIsYellow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("server") << "edServe5";
        QTest::newRow("password") << "edPass1";
        QTest::newRow("log file") << "Edit1";
        QTest::newRow("minutes") << "nMinutes";
    }
    void focusedFieldIsYellow()
    {
        QFETCH(QString, name);
        DialogFixture f;
        f.show();
        auto *field = f.find<QWidget>(name);
        const QColor normal = field->palette().color(QPalette::Base);
        QVERIFY(normal != QColor(Qt::yellow));
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(field, &in);
        QCOMPARE(field->palette().color(QPalette::Base), QColor(Qt::yellow));
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(field, &out);
        QCOMPARE(field->palette().color(QPalette::Base), normal);
    }

    void resetCounterAsksFirst()
    {
        DialogFixture f;
        f.store.setText(Keys::Count, QStringLiteral("42"));
        f.show();
        QCOMPARE(f.find<QLabel>("edCount")->text(), QStringLiteral("42"));
        f.messages.setNextAnswer(false);
        f.dialog->activityLogPage()->btResetClick();
        QCOMPARE(f.options.values().count, QStringLiteral("42"));
        f.messages.setNextAnswer(true);
        f.dialog->activityLogPage()->btResetClick();
        QCOMPARE(f.messages.texts(Kind::Confirmation),
                 QStringList(2, QStringLiteral("Really reset spam counter?")));
        QCOMPARE(f.options.values().count, QStringLiteral("0"));
        QCOMPARE(f.find<QLabel>("edCount")->text(), QStringLiteral("0"));
        QCOMPARE(f.store.text(Keys::Count), QStringLiteral("42")); // stored at the next save

        // A counter raised elsewhere shows at once.
        f.options.addToCount(3);
        QCOMPARE(f.find<QLabel>("edCount")->text(), QStringLiteral("3"));
    }

    void clearLogFileAsksFirst()
    {
        DialogFixture f;
        f.show();
        const QString log = f.find<QLineEdit>("Edit1")->text();
        QFile file(log);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        f.messages.setNextAnswer(false);
        f.dialog->activityLogPage()->btClearClick();
        QVERIFY(QFileInfo::exists(log));
        f.messages.setNextAnswer(true);
        f.dialog->activityLogPage()->btClearClick();
        QVERIFY(!QFileInfo::exists(log));
        QCOMPARE(
            f.messages.texts(Kind::Confirmation).value(0),
            QStringLiteral("If you answer Yes, you will lose any statistics related to this log file. Really "
                           "clear out log file?"));
        // Nothing to delete is no fault.
        f.messages.setNextAnswer(true);
        f.dialog->activityLogPage()->btClearClick();
        QVERIFY(f.messages.texts(Kind::Error).isEmpty());
    }

    void viewLogOpensTheFileOrSaysWhatToDo_data()
    {
        QTest::addColumn<bool>("logExists");
        QTest::addColumn<bool>("desktopOpens");
        QTest::addColumn<QString>("error"); // %1: the log's path
        QTest::newRow("the desktop opens it") << true << true << "";
        QTest::newRow("no log yet")
            << false << true
            << "Unable to open log file. There is no activity log at \"%1\" yet: it is "
               "written from the next mail check on while logging is switched on.";
        QTest::newRow("no program for text files")
            << true << false
            << "Unable to open log file. This desktop has no program set to open text files, or it could not "
               "be "
               "started. Choose a default text editor in the desktop's settings (or with \"xdg-mime default "
               "PROGRAM.desktop text/plain\"), or open \"%1\" in a text editor.";
    }
    void viewLogOpensTheFileOrSaysWhatToDo()
    {
        QFETCH(bool, logExists);
        QFETCH(bool, desktopOpens);
        QFETCH(QString, error);
        DialogFixture f;
        QList<QUrl> opened;
        f.openUrl = [&](const QUrl &url) {
            opened << url;
            return desktopOpens;
        };
        f.show();
        const QString log = f.find<QLineEdit>("Edit1")->text();
        if (logExists) {
            QFile file(log);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        f.dialog->activityLogPage()->btViewClick();
        QCOMPARE(f.messages.texts(Kind::Error),
                 error.isEmpty() ? QStringList() : QStringList{error.arg(log)});
        QCOMPARE(opened, logExists ? QList<QUrl>{QUrl::fromLocalFile(log)} : QList<QUrl>());
    }

    void browseButtonsReplaceThePaths()
    {
        DialogFixture f;
        f.show();
        auto *log = f.find<QLineEdit>("Edit1");
        const QString before = log->text();
        f.dialog->activityLogPage()->sbLogBrowseClick(); // cancelled
        QCOMPARE(log->text(), before);
        f.messages.setNextFile(f.home.filePath(QStringLiteral("spam-log")));
        f.dialog->activityLogPage()->sbLogBrowseClick();
        QCOMPARE(log->text(), f.home.filePath(QStringLiteral("spam-log.txt")));
        QCOMPARE(f.options.values().logfile, log->text());

        f.messages.setNextFile(f.home.filePath(QStringLiteral("bell.wav")));
        f.dialog->automaticPage()->sbAlarmBrowseClick();
        QCOMPARE(f.find<QLineEdit>("edAlarm")->text(), f.home.filePath(QStringLiteral("bell.wav")));
        QCOMPARE(f.messages.texts(Kind::FileChoice).size(), 3);
    }

    void testButtonTurnsToStopOnlyWhenRepeating()
    {
        DialogFixture f;
        f.show();
        auto *test = f.find<QPushButton>("sbTest");
        // No file to play: a beep, and nothing to stop.
        f.find<QLineEdit>("edAlarm")->setText(f.home.filePath(QStringLiteral("missing.wav")));
        f.find<QCheckBox>("cbRepeat")->setChecked(true);
        f.dialog->automaticPage()->sbTestClick();
        QCOMPARE(test->text(), QStringLiteral("Test"));

        // The alarm shipped with the program.
        const QString shipped = QStringLiteral(VEXILO_SOURCE_DIR "/resources/data/harptune.wav");
        QVERIFY(QFileInfo::exists(shipped));
        f.find<QLineEdit>("edAlarm")->setText(shipped);
        f.find<QCheckBox>("cbRepeat")->setChecked(false);
        f.dialog->automaticPage()->sbTestClick();
        QCOMPARE(test->text(), QStringLiteral("Test"));
        f.find<QCheckBox>("cbRepeat")->setChecked(true);
        f.dialog->automaticPage()->sbTestClick();
        QCOMPARE(test->text(), QStringLiteral("Stop"));
        f.dialog->automaticPage()->sbTestClick();
        QCOMPARE(test->text(), QStringLiteral("Test"));
        // Closing the dialog stops a repeating test.
        f.dialog->automaticPage()->sbTestClick();
        f.dialog->close();
        QCOMPARE(test->text(), QStringLiteral("Test"));
        QVERIFY(f.messages.entries().isEmpty());
    }

    void firstShowTakesMailboxOneAndTheMailProgramFromTheDesktop()
    {
        DialogFixture f;
        OtherPrograms::thunderbird(f.user);
        OtherPrograms::evolution(f.user);
        f.user.write(QStringLiteral(".local/share/applications/mailer.desktop"),
                     "[Desktop Entry]\nName=Mailer\nExec=mailer --compose %U\n");
        f.mailtoHandler = QStringLiteral("mailer.desktop");
        f.show();
        QCOMPARE(f.edit("edServe", 1)->text(), QStringLiteral("pop.example.org:995"));
        QCOMPARE(f.edit("edName", 1)->text(), QStringLiteral("ann"));
        QCOMPARE(f.find<QLineEdit>("edMail")->text(), QStringLiteral("mailer --compose"));
        QCOMPARE(f.accounts.account(1).server, QStringLiteral("pop.example.org:995"));
        QCOMPARE(f.options.values().mailer, QStringLiteral("mailer --compose"));
    }

    void mailProgramSearchReplacesThePath_data()
    {
        QTest::addColumn<QString>("file");   // picked in the file dialog of "Other"
        QTest::addColumn<bool>("confirmed"); // the search closes with OK
        QTest::addColumn<QString>("shown");
        QTest::newRow("a program picked") << "/opt/mail/run" << true << "/opt/mail/run";
        QTest::newRow("none picked: the path is emptied") << "" << true << "";
        QTest::newRow("the search cancelled") << "/opt/mail/run" << false << "mutt -y";
    }
    void mailProgramSearchReplacesThePath()
    {
        QFETCH(QString, file);
        QFETCH(bool, confirmed);
        QFETCH(QString, shown);
        DialogFixture f;
        f.store.setText(Keys::Mailer, QStringLiteral("mutt -y"));
        f.show();
        if (!file.isEmpty())
            f.messages.setNextFile(file);
        GuiTest::onNextModal([confirmed](QWidget *modal) {
            QVERIFY(qobject_cast<TfrmMailProgramSearch *>(modal));
            GuiTest::child<QPushButton>(modal, confirmed ? "btOK" : "btCancel")->click();
        });
        f.find<QToolButton>("sbMailSearch")->click();
        QCOMPARE(f.find<QLineEdit>("edMail")->text(), shown);
        QCOMPARE(f.options.values().mailer, shown);
    }

    void clearMailPathMarksNoMailProgram()
    {
        DialogFixture f;
        // A mail program the detection would find.
        f.user.write(QStringLiteral("bin/thunderbird"), "#!/bin/sh\n", true);
        f.show();
        QCOMPARE(f.find<QLineEdit>("edMail")->text(), f.user.path(QStringLiteral("bin/thunderbird")));
        f.dialog->mailProgramPage()->btClearMailClick();
        QCOMPARE(f.find<QLineEdit>("edMail")->text(), QStringLiteral("<blank>"));
        f.dialog->btOKClick();
        QCOMPARE(f.store.text(Keys::Mailer), QStringLiteral("<blank>"));
        f.show();
        QCOMPARE(f.find<QLineEdit>("edMail")->text(), QStringLiteral("<blank>"));
    }

    void newAccountsRuleGoesOnTopOfTheProgramsHeaderTable()
    {
        ProgramFixture f;
        QCOMPARE(f.start(), VexiloProgram::StartResult::Running);
        TRuleTable &header = f.program->spamSettings().gridHeader();
        header.insertRuleAtTop({QString(), QStringLiteral("Subject contains"), QStringLiteral("older rule"),
                                QStringLiteral("No"), QStringLiteral("No"), QStringLiteral("0")});
        TfrmGeneral *dialog = f.program->generalDialog();
        dialog->show();
        const auto edit = [dialog](const char *name) {
            return dialog->findChild<QLineEdit *>(QString::fromLatin1(name));
        };
        edit("edServe1")->setText(QStringLiteral("pop.example.net:995"));
        edit("edName1")->setText(QStringLiteral("ann@example.org"));
        edit("edPass1")->setText(QStringLiteral("secret"));
        dialog->btOKClick();

        QVERIFY(!dialog->isVisible());
        QCOMPARE(f.messages.texts(Kind::Warning),
                 QStringList{"Warning - At least one of your mailboxes contains an \"@\" symbol which should "
                             "probably not be specified.  If this is the way your ISP is setup it's OK.  "
                             "Otherwise, for example, use \"jsmith\" instead of \"jsmith@example.net\""});
        const QStringList expected = {QString(),
                                      QStringLiteral("To does not contain"),
                                      QStringLiteral("ann@example.org - MailBox #1"),
                                      QStringLiteral("No"),
                                      QStringLiteral("Yes"),
                                      QStringLiteral("0")};
        QCOMPARE(header.rowCells(1).mid(0, 6), expected);
        QCOMPARE(header.picture(1), 0); // the check mark of a deleting rule
        QCOMPARE(header.cell(2, 2), QStringLiteral("older rule"));
        // The rule tables were saved with it.
        SpamSettings saved(f.program->folder().path());
        QVERIFY(saved.readSettings().isEmpty());
        QCOMPARE(saved.gridHeader().cell(1, 2), QStringLiteral("ann@example.org - MailBox #1"));
    }

    void statisticsOpenAboveTheGeneralSettings()
    {
        ProgramFixture f;
        QCOMPARE(f.start(), VexiloProgram::StartResult::Running);
        TfrmGeneral *dialog = f.program->generalDialog();
        // The statistics' entry dialog, and the chart window after it, are
        // the general settings' own windows: that dialog stays on top.
        bool entrySeen = false;
        QWidget *entryParent = nullptr;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *entry = qobject_cast<TfrmChartMain *>(QApplication::activeModalWidget());
            if (!entry)
                return;
            poll.stop();
            entrySeen = true;
            entryParent = entry->parentWidget();
            entry->btCancel->click();
        });
        QTimer::singleShot(0, dialog, [&] {
            poll.start();
            dialog->activityLogPage()->btStatsClick();
            dialog->btCancelClick();
        });
        dialog->exec();
        QVERIFY(entrySeen);
        QCOMPARE(entryParent, dialog);
    }

    void monthlyLogNameIsAppliedOnShow()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        DialogFixture f;
        f.store.setText(Keys::Logfile, f.home.filePath(QStringLiteral("logs/logfile.txt")));
        f.store.setFlag(Keys::Asis, false);
        f.store.setFlag(Keys::Month, true);
        f.show();
        QVERIFY(f.find<QRadioButton>("rbMonth")->isChecked());
        QCOMPARE(f.find<QLineEdit>("Edit1")->text(), f.home.filePath(QStringLiteral("logs/Mar03.txt")));
    }
};

QTEST_MAIN(TestGeneralDialog)
#include "tst_general_dialog.moc"
