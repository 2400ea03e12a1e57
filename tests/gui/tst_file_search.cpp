/*
 * Tests the file search dialog and the mail program search dialog. Each file search test builds a
 * fixture folder tree, points a TfrmFileSearch at it and shows it, because showing the dialog is
 * what starts the walk. The test then waits for the iterator's OnTerminate signal before it checks
 * the list, the labels, the button states and the chosen file. RecordingMessages records every
 * error and question and supplies the answers queued with setNextFile and setNextText, so no real
 * prompt ever blocks. The mail program dialog opens a TfrmFileSearch of its own as a modal, and
 * the tests reach it through GuiTest::onNextModal.
 */
#include "../settings/FixtureHome.h"
#include "GuiTest.h"
#include "core/RecordingMessages.h"
#include "gui/settings/TfrmFileSearch.h"
#include "gui/settings/TfrmMailProgramSearch.h"
#include "settings/ProgramPlaces.h"

#include <QCheckBox>

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using GuiTest::child;
using Kind = Messages::Kind;

namespace {

// Copies of "thunderbird" in several folders, one in upper case, one in a
// folder the walk skips, and other files beside them.
struct ProgramTree
{
    // Of these five files, a search for "thunderbird" expects only a/thunderbird and
    // b/c/THUNDERBIRD. So the name match ignores case, but a name with an extension such as
    // thunderbird.sh does not match.
    ProgramTree()
    {
        for (const char *file :
             {"a/thunderbird", "b/c/THUNDERBIRD", "b/thunderbird.sh", ".cache/thunderbird", "b/evolution"})
            home.write(QString::fromLatin1(file), "#!/bin/sh\n", true);
    }
    // Turns a path relative to the fixture root into the absolute path that the dialog lists, so
    // expected values match the list text exactly.
    QString path(const char *relative) const { return home.path(QString::fromLatin1(relative)); }
    QString root() const { return home.path(); }
    FixtureHome home;
};

// A snapshot of whether the four main buttons are enabled. The defaulted == lets a whole snapshot
// be compared in one QCOMPARE, including inside a std::optional.
struct ButtonStates
{
    bool start, cancel, close, source;
    bool operator==(const ButtonStates &) const = default;
};
// Finds each button by its object name, so renaming a button in the dialog breaks every test that
// uses these snapshots.
ButtonStates buttons(const TfrmFileSearch &d)
{
    return {child<QPushButton>(&d, "btStart")->isEnabled(), child<QPushButton>(&d, "btCancel")->isEnabled(),
            child<QPushButton>(&d, "btClose")->isEnabled(), child<QPushButton>(&d, "btSource")->isEnabled()};
}
// Idle means Start, Close and Source can be used and Cancel cannot.
constexpr ButtonStates Idle{true, false, true, true};
// Running leaves only Cancel usable, so no second walk can start and the source cannot change
// mid-walk.
constexpr ButtonStates Running{false, true, false, false};
// Stopping is the state after Cancel and before the walk has ended: every button is disabled until
// OnTerminate is handled.
constexpr ButtonStates Stopping{false, false, false, false};

QString statusOf(const QWidget *d)
{
    return child<QLabel>(d, "lblStatus")->text();
}

// Returns the item texts in row order, which is the order the findings were added, so tests can
// check the walk order as well as the contents.
QStringList listed(const TfrmFileSearch &d)
{
    QStringList out;
    const auto *list = child<QListWidget>(&d, "lbFiles");
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Runs step once the search of a shown file search dialog has ended.
void whenSearchEnded(TfrmFileSearch *d, std::function<void()> step)
{
    // Polls every 10 ms. Idle alone is not enough: the status only reads "Files found: n" once the
    // dialog has handled the end, and clicking earlier would see a stale Close button. Calling
    // again only arms a new timer, so there is no stack growth, and the timer is parented to d, so
    // it is dropped if the dialog goes away.
    QTimer::singleShot(10, d, [d, step] {
        if (!d->iterator()->isIdle() || !statusOf(d).startsWith(QLatin1String("Files found: ")))
            return whenSearchEnded(d, step);
        step();
    });
}

} // namespace

class TestFileSearch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void searchListsEveryCopyInWalkOrder_data()
    {
        // With false the test presses the Close button, which reads "Select" after a hit. With
        // true it double-clicks the second row.
        QTest::addColumn<bool>("doubleClick"); // on the second copy, else "Select"
        QTest::newRow("Select takes the first") << false;
        QTest::newRow("a double click takes that copy") << true;
    }
    void searchListsEveryCopyInWalkOrder()
    {
        QFETCH(bool, doubleClick);
        ProgramTree tree;
        RecordingMessages messages;
        TfrmFileSearch d(messages);
        QCOMPARE(d.windowTitle(), QStringLiteral("File Search"));
        QCOMPARE(child<QPushButton>(&d, "btClose")->text(), QStringLiteral("&Close"));
        QVERIFY(child<QPushButton>(&d, "btStart")->isDefault());
        d.setStartFolder(tree.root());
        d.setFileName(QStringLiteral("thunderbird"));
        // Captured inside OnActivate, while the walk is known to be running. An empty optional
        // afterwards means the signal never came.
        std::optional<ButtonStates> whileRunning;
        // Starts at -1 so that a missing OnActivate cannot pass as the busy maximum of 0.
        int spinning = -1;
        connect(d.iterator(), &TFileIterator::OnActivate, this, [&] {
            whileRunning = buttons(d);
            spinning = child<QProgressBar>(&d, "Animate1")->maximum();
        });
        QSignalSpy ended(d.iterator(), &TFileIterator::OnTerminate);
        d.show();
        QVERIFY(ended.wait(10000));

        QCOMPARE(whileRunning, Running);
        // A QProgressBar with maximum 0 shows an indefinite busy animation. The maximum of 1
        // checked next means the animation was stopped at the end.
        QCOMPARE(spinning, 0); // the busy animation runs
        QCOMPARE(child<QProgressBar>(&d, "Animate1")->maximum(), 1);
        QCOMPARE(child<QLabel>(&d, "lblFileName")->text(), QStringLiteral("thunderbird"));
        // Folder a is walked before b, the copy in .cache is skipped and thunderbird.sh is not a
        // match, which leaves two entries.
        QCOMPARE(listed(d), (QStringList{tree.path("a/thunderbird"), tree.path("b/c/THUNDERBIRD")}));
        QCOMPARE(d.count(), 2);
        QCOMPARE(statusOf(&d), QStringLiteral("Files found: 2"));
        QCOMPARE(buttons(d), Idle);
        // The Close button turns into "Select" once at least one file is found. Compare the empty
        // search below, where it keeps "&Close".
        QCOMPARE(child<QPushButton>(&d, "btClose")->text(), QStringLiteral("Select"));
        QCOMPARE(child<QPushButton>(&d, "btSource")->text(), QStringLiteral("Source: ") + tree.root());
        auto *list = child<QListWidget>(&d, "lbFiles");
        // The first finding is preselected, which is why Select alone takes a/thunderbird.
        QCOMPARE(list->currentRow(), 0);

        if (doubleClick) {
            // Emitting the signal directly avoids having to work out item coordinates for a mouse
            // double-click.
            Q_EMIT list->itemDoubleClicked(list->item(1));
            QCOMPARE(d.chosenFile(), tree.path("b/c/THUNDERBIRD"));
        } else {
            child<QPushButton>(&d, "btClose")->click();
            QCOMPARE(d.chosenFile(), tree.path("a/thunderbird"));
        }
        // Both ways of choosing accept the dialog and hide it without any message.
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(!d.isVisible());
        QVERIFY(messages.entries().isEmpty());
    }

    // When nothing is found, Close still accepts the dialog but leaves chosenFile empty, so
    // callers must check for an empty choice rather than the result code.
    void closeWithNothingFoundGivesAnEmptyChoice()
    {
        ProgramTree tree;
        RecordingMessages messages;
        TfrmFileSearch d(messages);
        d.setStartFolder(tree.root());
        d.setFileName(QStringLiteral("geary"));
        QSignalSpy ended(d.iterator(), &TFileIterator::OnTerminate);
        d.show();
        QVERIFY(ended.wait(10000));
        QCOMPARE(statusOf(&d), QStringLiteral("Files found: 0"));
        QCOMPARE(child<QPushButton>(&d, "btClose")->text(), QStringLiteral("&Close"));
        child<QPushButton>(&d, "btClose")->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.chosenFile(), QString());
    }

    void anEmptySourceIsInvalid()
    {
        RecordingMessages messages;
        TfrmFileSearch d(messages);
        d.setStartFolder(QString());
        QSignalSpy activated(d.iterator(), &TFileIterator::OnActivate);
        d.show();
        // QTRY_COMPARE is used because the error is reported some time after show, not during it.
        // No OnActivate follows, and the buttons stay Idle so the user can pick a source.
        QTRY_COMPARE(messages.texts(Kind::Error), QStringList{"Invalid Source"});
        QCOMPARE(activated.size(), 0);
        QCOMPARE(buttons(d), Idle);
    }

    void sourceAndNameCanBeChangedForTheNextSearch()
    {
        ProgramTree tree;
        RecordingMessages messages;
        TfrmFileSearch d(messages);
        d.setStartFolder(tree.root());
        d.setFileName(QStringLiteral("thunderbird"));
        QSignalSpy ended(d.iterator(), &TFileIterator::OnTerminate);
        d.show();
        QVERIFY(ended.wait(10000));

        // Queues the answer for the folder question that the Source button asks. The caption of
        // that question is checked next.
        messages.setNextFile(tree.path("b"));
        child<QPushButton>(&d, "btSource")->click();
        QCOMPARE(messages.texts(Kind::FileChoice), QStringList{"Select starting drive/folder"});
        QCOMPARE(child<QPushButton>(&d, "btSource")->text(), QStringLiteral("Source: ") + tree.path("b"));
        // An empty answer keeps the name; wildcards are not offered.
        auto *name = child<QLabel>(&d, "lblFileName");
        // An empty answer to the name question leaves "thunderbird" in place. The question is
        // asked with an empty preset text, not the current name.
        messages.setNextText(QString());
        QTest::mouseClick(name, Qt::LeftButton);
        QCOMPARE(name->text(), QStringLiteral("thunderbird"));
        QCOMPARE(messages.lastTextQuestion().caption, QStringLiteral("Filename search"));
        QCOMPARE(messages.lastTextQuestion().prompt,
                 QStringLiteral("Filename to search (no wildcards allowed):"));
        QCOMPARE(messages.lastTextQuestion().text, QString());
        messages.setNextText(QStringLiteral("Evolution"));
        QTest::mouseClick(name, Qt::LeftButton);
        QCOMPARE(name->text(), QStringLiteral("Evolution"));

        // The second search walks only b and matches "Evolution" against b/evolution, which again
        // shows the match ignores case.
        child<QPushButton>(&d, "btStart")->click();
        QVERIFY(ended.wait(10000));
        QCOMPARE(listed(d), QStringList{tree.path("b/evolution")});
        QCOMPARE(statusOf(&d), QStringLiteral("Files found: 1"));
    }

    void theGivenPlacesAreWalkedInTurnAndShown()
    {
        ProgramTree tree;
        // A copy outside both given places, which must not be listed.
        tree.home.write(QStringLiteral("elsewhere/thunderbird"), "#!/bin/sh\n", true);
        RecordingMessages messages;
        TfrmFileSearch d(messages);
        // The places are walked in the order given, b then a, and the second argument is only the
        // description shown on the Source button and in the final label.
        d.setPlaces({tree.path("b"), tree.path("a")}, QStringLiteral("the usual program folders"));
        d.setFileName(QStringLiteral("thunderbird"));
        QCOMPARE(child<QPushButton>(&d, "btSource")->text(),
                 QStringLiteral("Source: the usual program folders"));
        QStringList shown;
        // OnRootFolder fires as each place begins, so the label is read while it shows that place
        // and its position "(i of n)".
        connect(d.iterator(), &TFileIterator::OnRootFolder, this,
                [&] { shown << child<QLabel>(&d, "lblPlace")->text(); });
        QSignalSpy ended(d.iterator(), &TFileIterator::OnTerminate);
        d.show();
        QVERIFY(ended.wait(10000));
        QCOMPARE(shown, (QStringList{"Looking in " + tree.path("b") + " (1 of 2)",
                                     "Looking in " + tree.path("a") + " (2 of 2)"}));
        // The walk order follows the places, so the copy under b comes first even though a sorts
        // earlier.
        QCOMPARE(listed(d), (QStringList{tree.path("b/c/THUNDERBIRD"), tree.path("a/thunderbird")}));
        QCOMPARE(statusOf(&d), QStringLiteral("Files found: 2"));
        QCOMPARE(child<QLabel>(&d, "lblPlace")->text(),
                 QStringLiteral("Searched the usual program folders."));
    }

    // If nothing is found in the given places, the label offers the whole disk. Ticking the box
    // makes the next Start walk from "/" only.
    void theWholeDiskIsWalkedOnlyOnRequest()
    {
        ProgramTree tree;
        RecordingMessages messages;
        TfrmFileSearch d(messages);
        d.setPlaces({tree.path("a"), tree.path("b")}, QStringLiteral("the usual program folders"));
        d.setFileName(QStringLiteral("evolution.sh"));
        QSignalSpy ended(d.iterator(), &TFileIterator::OnTerminate);
        d.show();
        QVERIFY(ended.wait(10000));
        QCOMPARE(statusOf(&d), QStringLiteral("Files found: 0"));
        QCOMPARE(
            child<QLabel>(&d, "lblPlace")->text(),
            QStringLiteral("Not found in the usual program folders. Tick \"Search the whole disk\" and press "
                           "\"Start search\" to look in every folder (this can take minutes)."));
        // The failed walk used exactly the given places, not the root.
        QCOMPARE(d.iterator()->rootFolders(), (QStringList{tree.path("a"), tree.path("b")}));

        auto *whole = child<QCheckBox>(&d, "cbWholeDisk");
        QVERIFY(whole->isEnabled());
        whole->click();
        QCOMPARE(child<QPushButton>(&d, "btSource")->text(), QStringLiteral("Source: the whole disk"));
        // The walk from the root is stopped at once: the test only looks at
        // where it began and at the controls while it runs.
        std::optional<bool> wholeDiskEnabled;
        // Cancels from inside OnActivate so the walk from "/" ends at once. The checkbox state is
        // recorded first, while the walk is running.
        connect(d.iterator(), &TFileIterator::OnActivate, this, [&] {
            wholeDiskEnabled = whole->isEnabled();
            child<QPushButton>(&d, "btCancel")->click();
        });
        child<QPushButton>(&d, "btStart")->click();
        QVERIFY(ended.wait(10000));
        QCOMPARE(d.iterator()->rootFolders(), QStringList{"/"});
        // The whole-disk box is disabled during a walk, so the source cannot switch mid-walk.
        QCOMPARE(wholeDiskEnabled, false);
        QCOMPARE(child<QLabel>(&d, "lblPlace")->text(), QStringLiteral("The search was stopped."));

        // A source the user picks is walked alone, not the whole disk.
        messages.setNextFile(tree.path("b"));
        child<QPushButton>(&d, "btSource")->click();
        // Picking a source unticks the whole-disk box and replaces the places with that single
        // folder.
        QVERIFY(!whole->isChecked());
        QCOMPARE(d.places(), QStringList{tree.path("b")});
    }

    void cancelStopsTheSearch()
    {
        ProgramTree tree;
        RecordingMessages messages;
        TfrmFileSearch d(messages);
        d.setStartFolder(tree.root());
        d.setFileName(QStringLiteral("thunderbird"));
        std::optional<ButtonStates> afterCancel;
        // The walk's thread has not begun when the search reports that it
        // started: a cancel now stops it before its first entry.
        connect(d.iterator(), &TFileIterator::OnActivate, this, [&] {
            child<QPushButton>(&d, "btCancel")->click();
            // Taken right after the click, before the walk has ended, so this is the Stopping
            // snapshot.
            afterCancel = buttons(d);
        });
        QSignalSpy ended(d.iterator(), &TFileIterator::OnTerminate);
        d.show();
        QVERIFY(ended.wait(10000));
        QCOMPARE(afterCancel, Stopping);
        QCOMPARE(statusOf(&d), QStringLiteral("Files found: 0"));
        QCOMPARE(buttons(d), Idle);
        // Cancel stops only the walk. The dialog stays open and returns to Idle.
        QVERIFY(d.isVisible());
    }

    void closingWhileSearchingWaitsForTheWalkAndItsFindings()
    {
        FixtureHome home;
        // Sixty folders d00 to d59, each holding a file named mail. For example, arg(7, 2, 10,
        // '0') gives "d07". The many folders make the walk long enough to be closed part way.
        for (int i = 0; i < 60; ++i)
            home.write(QStringLiteral("d%1/mail").arg(i, 2, 10, QLatin1Char('0')), "x");
        RecordingMessages messages;
        TfrmFileSearch d(messages);
        d.setStartFolder(home.path());
        d.setFileName(QStringLiteral("mail"));
        bool visibleAfterClose = false;
        // The queued connection runs the slot from the event loop after the dialog has handled the
        // finding, so on the first call count() is 1.
        connect(
            d.iterator(), &TFileIterator::OnAddFile, this,
            [&] {
                if (d.count() != 1)
                    return;
                // The walk's end comes after its findings, so it is
                // still running here.
                d.reject(); // as Escape or the close box
                // The dialog is still visible right after reject because it waits for the walk to
                // end before hiding.
                visibleAfterClose = d.isVisible();
            },
            Qt::QueuedConnection);
        QSignalSpy ended(d.iterator(), &TFileIterator::OnTerminate);
        d.show();
        QVERIFY(ended.wait(10000));
        QVERIFY(visibleAfterClose);
        QTRY_VERIFY(!d.isVisible());
        // The result stays Rejected even though files were found, so no choice is made.
        QCOMPARE(d.result(), int(QDialog::Rejected));
        // Every file the walk found before it stopped reached the list.
        QCOMPARE(listed(d).size(), d.count());
        QVERIFY(d.count() >= 1);
    }

    // "Other" is first and preselected, so a plain OK asks for a program file. chosenProgram is
    // empty until a choice is made.
    void mailProgramSearchOffersTheUsualPrograms()
    {
        RecordingMessages messages;
        TfrmMailProgramSearch d(messages);
        QCOMPARE(d.windowTitle(), QStringLiteral("Search for mail program"));
        auto *list = child<QListWidget>(&d, "lbWhich");
        QStringList entries;
        for (int i = 0; i < list->count(); ++i)
            entries << list->item(i)->text();
        QCOMPARE(entries, (QStringList{"Other", "Thunderbird", "Evolution", "KMail", "Claws Mail", "Geary",
                                       "Sylpheed", "Balsa"}));
        QCOMPARE(list->currentRow(), 0);
        QVERIFY(child<QPushButton>(&d, "btOK")->isDefault());
        QCOMPARE(d.chosenProgram(), QString());
    }

    void otherPicksAProgramFile()
    {
        RecordingMessages messages;
        TfrmMailProgramSearch d(messages);
        // Queued before the click, because OK with "Other" selected asks the question at once.
        messages.setNextFile(QStringLiteral("/opt/mail/run"));
        d.show();
        child<QPushButton>(&d, "btOK")->click();
        QCOMPARE(messages.texts(Kind::FileChoice), QStringList{"Select your mail program"});
        QCOMPARE(d.chosenProgram(), QStringLiteral("/opt/mail/run"));
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }

    void mailProgramsAreLookedForWhereProgramsLive()
    {
        RecordingMessages messages;
        TfrmMailProgramSearch d(messages);
        d.show();
        auto *list = child<QListWidget>(&d, "lbWhich");
        list->setCurrentItem(list->findItems(QStringLiteral("Geary"), Qt::MatchExactly).constFirst());
        QStringList places;
        QString source;
        // The handler runs when the file search opens modally. Rejecting it lets the OK click
        // return so the captured values can be compared.
        GuiTest::onNextModal([&](QWidget *modal) {
            auto *files = qobject_cast<TfrmFileSearch *>(modal);
            QVERIFY(files);
            places = files->places();
            source = child<QPushButton>(files, "btSource")->text();
            files->reject();
        });
        child<QPushButton>(&d, "btOK")->click();
        // Without setSearchFolder, the search walks the usual program folders for the current
        // system environment and never the root.
        QCOMPARE(places, ProgramPlaces::folders(UserEnvironment::fromSystem()));
        QVERIFY(!places.contains(QStringLiteral("/")));
        QCOMPARE(source, QStringLiteral("Source: the usual program folders"));
    }

    void aProgramIsSearchedForOnTheDisks_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("doubleClick");
        // The expected choice, relative to the fixture root. An empty value means no file is
        // chosen.
        QTest::addColumn<QString>("chosen"); // below the tree
        QTest::newRow("OK: the first copy found") << "Thunderbird" << false << "a/thunderbird";
        QTest::newRow("a double click searches and stays open") << "Evolution" << true << "b/evolution";
        QTest::newRow("nothing found: an empty choice") << "Sylpheed" << false << "";
    }
    void aProgramIsSearchedForOnTheDisks()
    {
        QFETCH(QString, program);
        QFETCH(bool, doubleClick);
        QFETCH(QString, chosen);
        ProgramTree tree;
        RecordingMessages messages;
        TfrmMailProgramSearch d(messages);
        // Replaces the usual program folders with the fixture tree, so the result does not depend
        // on the machine.
        d.setSearchFolder(tree.root());
        d.show();
        auto *list = child<QListWidget>(&d, "lbWhich");
        list->setCurrentItem(list->findItems(program, Qt::MatchExactly).constFirst());
        QString searchedName;
        GuiTest::onNextModal([&](QWidget *modal) {
            auto *files = qobject_cast<TfrmFileSearch *>(modal);
            QVERIFY(files);
            searchedName = files->fileName();
            // Presses Close (labelled Select when something was found) only after the walk and its
            // status are done, so the first copy is taken. For Sylpheed nothing is found and the
            // choice is empty.
            whenSearchEnded(files, [files] { child<QPushButton>(files, "btClose")->click(); });
        });
        if (doubleClick)
            Q_EMIT list->itemDoubleClicked(list->currentItem());
        else
            child<QPushButton>(&d, "btOK")->click();
        // The program's display name is searched for in lower case, e.g. "Thunderbird" becomes
        // "thunderbird".
        QCOMPARE(searchedName, program.toLower());
        QCOMPARE(d.chosenProgram(), chosen.isEmpty() ? QString() : tree.home.path(chosen));
        // OK closes the mail program dialog after the search, while a double click searches and
        // leaves it open.
        QCOMPARE(d.isVisible(), doubleClick);
    }
};

QTEST_MAIN(TestFileSearch)
#include "tst_file_search.moc"
