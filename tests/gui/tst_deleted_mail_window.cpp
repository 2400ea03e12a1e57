/*
 * Tests the deleted-mail window over three kept messages in a temporary folder: the list and its
 * search, viewing, saving, opening in the mail program, always accepting a sender, and deleting
 * for good. Fixture keeps the messages with clock times 30, 20 and 10 minutes in the past. It
 * builds the window with callbacks that record each opened URL and report the desktop's mail
 * handler. Tests change openWorks and handler after construction to steer those callbacks.
 * HomeFolder moves HOME and XDG_CONFIG_HOME for the save-location tests and puts them back on
 * destruction.
 */
#include "TfrmDeletedMail.h"
#include "classify/SpamSettings.h"
#include "core/RecordingMessages.h"
#include "mailbox/MessageViewUi.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using Kind = Messages::Kind;

namespace {

struct ViewRecorder : MessageViewUi
{
    QList<QStringList> shown;
    // Collects the lines of each message the window asks to show, in order.
    void showMessageView(Mode, const QStringList &lines) override { shown << lines; }
};

// Builds a CRLF message with a fixed date, so the viewed lines and the saved bytes can be compared
// exactly.
QByteArray mail(const QByteArray &from, const QByteArray &subject)
{
    return "From: " + from +
           "\r\nTo: me@example.org\r\nDate: Mon, 1 Jun 2026 10:00:00 +0000\r\nSubject: " + subject +
           "\r\nContent-Type: text/plain\r\n\r\nText of " + subject + ".\r\n";
}

// Points the home folder (and with it the documents folder) elsewhere while
// it lives.
struct HomeFolder
{
    // These members are read before the constructor body changes the environment.
    QByteArray oldHome = qgetenv("HOME");
    QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    explicit HomeFolder(const QString &home)
    {
        qputenv("HOME", home.toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
    }
    ~HomeFolder()
    {
        qputenv("HOME", oldHome);
        // A null array means the variable was unset, so it is removed again instead of being set
        // to empty.
        if (oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
    }
};

// Three kept messages, the newest last kept; the window over them.
struct Fixture
{
    QTemporaryDir dir;
    KeptMail kept{dir.path()};
    SpamSettings settings{dir.path()};
    RecordingMessages messages;
    ViewRecorder view;
    QList<QUrl> opened;
    bool openWorks = true;
    std::optional<QString> handler = QStringLiteral("mailer.desktop");
    std::unique_ptr<TfrmDeletedMail> window;

    Fixture()
    {
        // Trace: 30 minutes, then 20, then 10 in the past, so Bob's message is the newest and
        // Ann's the oldest.
        int minutes = 30;
        for (const auto &[from, subject] :
             QList<QPair<QByteArray, QByteArray>>{{"Ann <ann@example.org>", "lunch on friday"},
                                                  {"x@spam.test", "cheap offer"},
                                                  {"Bob <bob@example.net>", "minutes of the meeting"}}) {
            const QDateTime at = QDateTime::currentDateTime().addSecs(-60 * minutes);
            minutes -= 10;
            // The clock is set before each keep, so each message takes its own deletion time.
            kept.setClock([at] { return at; });
            KeptMessage m;
            m.mailbox = 2;
            m.sender = QString::fromUtf8(from).section(u'<', -1).remove(u'>');
            m.subject = QString::fromUtf8(subject);
            QCOMPARE_EQ_VOID(kept.keep(m, mail(from, subject)));
        }
        // The lambdas read openWorks and handler when they are called, so later changes to them
        // take effect; they capture this, so the Fixture must stay where it is.
        window = std::make_unique<TfrmDeletedMail>(TfrmDeletedMail::Parts{kept, settings, messages, view, 30,
                                                                          [this](const QUrl &url) {
                                                                              opened << url;
                                                                              return openWorks;
                                                                          },
                                                                          [this] { return handler; }});
    }

    // A failure is recorded but returns only from this helper, so the constructor keeps going.
    static void QCOMPARE_EQ_VOID(const QString &error) { QVERIFY2(error.isEmpty(), qPrintable(error)); }

    // Subjects in the order the view's model gives its rows.
    QStringList shownSubjects() const
    {
        QStringList out;
        QAbstractItemModel *model = window->lvDeleted->model();
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->index(r, KeptMailModel::Subject).data().toString();
        return out;
    }
    // Compares column 0 with the text and selects the last row that matches.
    void select(const QString &subject)
    {
        QAbstractItemModel *model = window->lvDeleted->model();
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 0).data().toString() == subject)
                window->lvDeleted->setCurrentIndex(model->index(r, 0));
    }
};

} // namespace

class TestDeletedMailWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listsNewestFirstWithMailboxAndDeletionTimeAndSearches()
    {
        Fixture f;
        // Newest first: Bob's message, kept last, leads.
        QCOMPARE(f.shownSubjects(),
                 QStringList({"minutes of the meeting", "cheap offer", "lunch on friday"}));
        QAbstractItemModel *model = f.window->lvDeleted->model();
        QCOMPARE(model->columnCount(), 7);
        QCOMPARE(model->headerData(KeptMailModel::Mailbox, Qt::Horizontal).toString(),
                 QStringLiteral("Mailbox"));
        QCOMPARE(model->headerData(KeptMailModel::Deleted, Qt::Horizontal).toString(),
                 QStringLiteral("Deleted"));
        QCOMPARE(model->index(0, KeptMailModel::Mailbox).data().toString(), QStringLiteral("2"));
        QVERIFY(!model->index(0, KeptMailModel::Deleted).data().toString().isEmpty());
        QVERIFY(f.window->lblHelp->text().contains(
            QStringLiteral("POP3 cannot put a message back on the server")));
        QVERIFY(f.window->lblProblem->isHidden());
        QVERIFY(f.window->btView->isEnabled());

        QVERIFY(f.window->lblStatus->text().startsWith(QStringLiteral("3 kept message(s), ")));

        // The footer counts the rows the search leaves.
        f.window->edSearch->setText(QStringLiteral("SPAM.test"));
        QCOMPARE(f.shownSubjects(), QStringList{"cheap offer"});
        QVERIFY2(f.window->lblStatus->text().startsWith(QStringLiteral("1 of 3 kept message(s) shown, ")),
                 qPrintable(f.window->lblStatus->text()));
        f.window->edSearch->setText(QStringLiteral("meeting"));
        QCOMPARE(f.shownSubjects(), QStringList{"minutes of the meeting"});
        f.window->edSearch->setText(QStringLiteral("nothing like it"));
        QVERIFY(f.shownSubjects().isEmpty());
        // With no row left, nothing is selected and Delete for good is disabled.
        QVERIFY(!f.window->btDeleteForGood->isEnabled());
        QVERIFY(f.window->lblStatus->text().startsWith(QStringLiteral("0 of 3 kept message(s) shown, ")));
        f.window->edSearch->clear();
        QVERIFY(f.window->lblStatus->text().startsWith(QStringLiteral("3 kept message(s), ")));
    }

    void viewsSavesAndOpensTheSelectedMessage()
    {
        Fixture f;
        f.select(QStringLiteral("cheap offer"));
        f.window->btView->click();
        QCOMPARE(f.view.shown.size(), 1);
        // Who sent it, to whom, when and about what stand above the text.
        QCOMPARE(f.view.shown.first(), QStringList({"From: x@spam.test", "To: me@example.org",
                                                    "Date: Mon, 1 Jun 2026 10:00:00 +0000",
                                                    "Subject: cheap offer", "", "Text of cheap offer."}));

        const QString target = f.dir.filePath(QStringLiteral("saved"));
        // The chosen name has no extension; the file is written with ".eml" added.
        f.messages.setNextFile(target);
        f.window->btSaveAs->click();
        QFile saved(target + QStringLiteral(".eml"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), mail("x@spam.test", "cheap offer"));

        // Open hands the callback a file URL to a .eml copy holding the same bytes.
        f.window->btOpen->click();
        QCOMPARE(f.opened.size(), 1);
        QVERIFY(f.opened.first().toLocalFile().endsWith(QStringLiteral(".eml")));
        QFile opened(f.opened.first().toLocalFile());
        QVERIFY(opened.open(QIODevice::ReadOnly));
        QCOMPARE(opened.readAll(), mail("x@spam.test", "cheap offer"));
        QVERIFY(f.messages.texts(Kind::Error).isEmpty());
    }

    void saveAsOffersTheSubjectInTheDocumentsFolder_data()
    {
        QTest::addColumn<bool>("documentsExists");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("offered");
        // With a Documents folder the subject is offered as a file name inside it.
        QTest::newRow("documents folder") << true << "cheap offer"
                                          << "Documents/cheap offer.eml";
        // Without one, the name is offered in the home folder itself.
        QTest::newRow("no documents folder: home") << false << "minutes of the meeting"
                                                   << "minutes of the meeting.eml";
    }
    void saveAsOffersTheSubjectInTheDocumentsFolder()
    {
        QFETCH(bool, documentsExists);
        QFETCH(QString, subject);
        QFETCH(QString, offered);
        QTemporaryDir home;
        // Declared before the fixture, so the window sees the moved home folder, and it is
        // destroyed after the fixture.
        HomeFolder moved(home.path());
        if (documentsExists)
            QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Documents")));
        Fixture f;
        f.select(subject);
        // No file was preset, so the choice comes back empty and nothing is written.
        f.window->btSaveAs->click(); // cancelled: nothing written
        QCOMPARE(f.messages.lastFileChoice().folder, home.filePath(offered));
        QVERIFY(f.messages.lastFileChoice().save);
        QVERIFY(f.messages.texts(Kind::Error).isEmpty());
    }

    void openInTheMailProgramSaysWhatFailed_data()
    {
        QTest::addColumn<std::optional<QString>>("handler");
        QTest::addColumn<bool>("openWorks");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("error");
        // A handler is set and the open works: one URL, no error.
        QTest::newRow("program set") << std::optional<QString>(u"mailer.desktop"_qs) << true << true
                                     << QString();
        // The desktop cannot say which handler it has, so opening is still tried.
        QTest::newRow("desktop cannot say: tried") << std::optional<QString>() << true << true << QString();
        // An empty handler means no program is set; nothing is opened and the message explains
        // what to do.
        QTest::newRow("no program for saved messages")
            << std::optional<QString>(QString()) << true << false
            << u"The message could not be opened: no e-mail program is set to open saved messages (.eml "
               "files) on this desktop. Use \"Save as...\" and open the file from your e-mail program, or "
               "choose your e-mail program as the default for e-mail messages in the desktop's settings (or "
               "with \"xdg-mime default PROGRAM.desktop message/rfc822\")."_qs;
        // The handler is set but the open fails: the URL was tried and an error follows.
        QTest::newRow("desktop refuses")
            << std::optional<QString>(u"mailer.desktop"_qs) << false << true
            << u"Unable to open the message in your e-mail program. Use \"Save as...\" and open the file "
               "from there."_qs;
    }
    void openInTheMailProgramSaysWhatFailed()
    {
        QFETCH(std::optional<QString>, handler);
        QFETCH(bool, openWorks);
        QFETCH(bool, opened);
        QFETCH(QString, error);
        Fixture f;
        f.handler = handler;
        f.openWorks = openWorks;
        f.select(QStringLiteral("cheap offer"));
        f.window->btOpen->click();
        QCOMPARE(f.opened.size(), opened ? 1 : 0);
        QCOMPARE(f.messages.texts(Kind::Error), error.isEmpty() ? QStringList() : QStringList{error});
    }

    void alwaysAcceptAddsTheWhiteListRowAndSavesIt()
    {
        Fixture f;
        f.select(QStringLiteral("lunch on friday"));
        // Accept adds a row for the sender, writes except.lst and names the address in the status
        // line.
        f.window->btAccept->click();
        const TRuleTable &except = f.settings.gridExcept();
        bool found = false;
        for (int r = 1; r < except.rows(); ++r)
            found = found || except.rowCells(r).contains(QStringLiteral("ann@example.org"));
        QVERIFY(found);
        QFile saved(f.settings.filePath(QStringLiteral("except.lst")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains("ann@example.org"));
        QVERIFY(f.window->lblStatus->text().contains(QStringLiteral("ann@example.org")));
    }

    void deleteForGoodAsksThenRemovesOnlyThatMessage()
    {
        Fixture f;
        f.select(QStringLiteral("cheap offer"));
        // The id is taken before deletion so the file check below can find the message's path.
        const qint64 id = f.window->selectedId();
        f.messages.setNextAnswer(false);
        // The answer declines, so all three messages stay.
        f.window->btDeleteForGood->click();
        QCOMPARE(f.shownSubjects().size(), 3);

        f.messages.setNextAnswer(true);
        f.window->btDeleteForGood->click();
        // The confirmation quotes the subject of the message it will delete.
        QVERIFY(f.messages.texts(Kind::Confirmation).last().contains(QStringLiteral("\"cheap offer\"")));
        QCOMPARE(f.shownSubjects(), QStringList({"minutes of the meeting", "lunch on friday"}));
        QVERIFY(!QFile::exists(f.kept.messagePath(id)));
        QCOMPARE(f.kept.list().size(), 2);
        // After the delete another row is selected, so selectedId is no longer 0.
        QVERIFY(f.window->selectedId() != 0); // the next one is selected
    }

    void damagedIndexIsSaidAndEveryMessageListed()
    {
        Fixture f;
        QFile index(f.kept.folder() + QStringLiteral("/index.jsonl"));
        // The index file is overwritten with text that is not an index; after reload all three
        // messages are still listed and the problem label says "damaged".
        QVERIFY(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
        index.write("not an index\n");
        index.close();
        f.window->reload();
        QCOMPARE(f.shownSubjects().size(), 3);
        QVERIFY(!f.window->lblProblem->isHidden());
        QVERIFY(f.window->lblProblem->text().contains(QStringLiteral("damaged")));
    }
};

// Creates the application object the window needs and runs each private slot as a test.
QTEST_MAIN(TestDeletedMailWindow)
#include "tst_deleted_mail_window.moc"
