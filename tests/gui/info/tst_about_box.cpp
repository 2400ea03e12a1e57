/*
 * Tests the about box on its two pages: a game where each hit adds points and may play a sound,
 * and an about page with buttons for the web site, a recommendation mail and a version check.
 * AboutFixture builds each box on its own settings file in a temporary directory. Recorders stand
 * in for message boxes, the desktop's URL opener and the sound player, so a test can read back
 * what the box asked for. Points go to the store only when the box closes, and the closing message
 * depends on that session's hits. The last two tests start the whole program to check that the
 * main window's commands open the box and stop its check trigger while the box is up.
 */
#include "GuiTest.h"
#include "ProgramFixture.h"

#include "core/RecordingMessages.h"
#include "gui/info/AboutCommand.h"
#include "gui/info/TfrmAbout.h"
#include "gui/info/TfrmVersionCheck.h"
#include "info/ProgramInfo.h"
#include "settings/SettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <functional>

using Kind = Messages::Kind;
using Page = TfrmAbout::Page;
using GuiTest::onNextModal;

namespace {

// An about box on a store of its own, with the desktop and the sound device
// replaced by recorders.
struct AboutFixture
{
    // A nonzero value is written before any box exists, so the box starts from it. Zero leaves the
    // key unset, and the game rows then read it back as 0.
    explicit AboutFixture(int storedPoints = 0)
    {
        if (storedPoints)
            store.setInteger(Keys::Points, storedPoints);
    }
    // The failure report is reached through the class rather than through this store, so it is
    // reset as each fixture goes.
    ~AboutFixture() { SettingsStore::resetFailureReport(); }

    // The opener logs each URL and returns desktopOpens as its success. The sound player only logs
    // the sound's name, so a test can compare the exact sequence.
    TfrmAbout::Context context()
    {
        return {store, messages,
                [this](const QUrl &url) {
                    opened << url;
                    return desktopOpens;
                },
                [this](const QString &sound) { sounds << sound; }};
    }

    // Shows the box on a page, as the main window's command does.
    TfrmAbout &show(Page page = Page::Game)
    {
        // Each call replaces any earlier box, and the unique_ptr deletes the old one.
        box = std::make_unique<TfrmAbout>(context());
        box->setPage(page);
        box->show();
        return *box;
    }
    template <typename T> T *find(const char *name) const { return GuiTest::child<T>(box.get(), name); }
    // A hit, and the timer's end of the smashed picture.
    void hit()
    {
        // Calling Timer1Timer directly ends the smashed picture at once. Loops of hits therefore
        // need not wait for the 500 ms timer.
        QTest::mouseClick(find<QLabel>("im1"), Qt::LeftButton);
        box->Timer1Timer();
    }

    QTemporaryDir dir;
    // Built from dir's path, so it must stay declared after dir; members are initialised in
    // declaration order.
    SettingsStore store{dir.path() + QStringLiteral("/settings.ini")};
    RecordingMessages messages;
    QList<QUrl> opened;
    QStringList sounds;
    bool desktopOpens = true;
    // Declared last, so it is destroyed first, before the store and recorders its context refers
    // to.
    std::unique_ptr<TfrmAbout> box;
};

} // namespace

class TestAboutBox : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void showsVersionAndMaker();
    void gameSessions_data();
    void gameSessions();
    void hitShowsTheSmashedSpamForHalfASecond();
    void doubleClickResets_data();
    void doubleClickResets();
    void soundLabelTogglesTheSound();
    void webButton_data();
    void webButton();
    void recommendation_data();
    void recommendation();
    void versionButtonOpensTheVersionCheck();
    void mainWindowOpensTheBoxOnItsPage_data();
    void mainWindowOpensTheBoxOnItsPage();
    void secondOpenWhileTheBoxIsUpDoesNothing();
};

// The timer is set to 500 ms but stays idle until a hit.
void TestAboutBox::showsVersionAndMaker()
{
    AboutFixture f;
    TfrmAbout &box = f.show(Page::About);
    QCOMPARE(box.windowTitle(), QStringLiteral("How to contact us"));
    QCOMPARE(f.find<QLabel>("lblVersion")->text(), QStringLiteral("Version - 1.9.7"));
    QCOMPARE(f.find<QLabel>("lblVers")->text(), QStringLiteral("Version - 1.9.7"));
    QCOMPARE(f.find<QLabel>("lblMaker")->text(), QStringLiteral("Kestova Corporation"));
    const auto *close = f.find<QPushButton>("OKButton");
    QCOMPARE(close->text(), QStringLiteral("Close"));
    QVERIFY(close->isDefault());
    QCOMPARE(f.find<QPushButton>("btWeb")->text(), QStringLiteral("Kestova Home Page"));
    QCOMPARE(f.find<QPushButton>("btWeb")->toolTip(),
             QStringLiteral("Launch your browser to Kestova Home Page"));
    QCOMPARE(f.find<QPushButton>("btRecommend")->text(), QStringLiteral("Recommend to a friend"));
    QCOMPARE(f.find<QPushButton>("btVers")->text(), QStringLiteral("Click to check your version"));
    QCOMPARE(f.find<QLabel>("RzLabel2")->text(), QStringLiteral("Points:"));
    QCOMPARE(f.find<QLabel>("RzLabel3")->text(), QStringLiteral("Sound?"));
    QVERIFY(f.find<QCheckBox>("cbSound")->isChecked());
    QCOMPARE(f.find<QTimer>("Timer1")->interval(), 500);
    QVERIFY(!f.find<QTimer>("Timer1")->isActive());
}

// The rows show a hit scoring 10 with sound on and 1 with it off. Three hits with sound give 30
// and six give 60, while ten silent hits give only 10. The message and closing sound follow the
// points gained, not the total: 130 to 140 gets the same mild message as 0 to 10, with no closing
// sound. A gain of 30 closes with SP2 and 60 with SP3. No hit means no message, and the stored
// value is written back unchanged.
void TestAboutBox::gameSessions_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("sound");
    QTest::addColumn<int>("hits");
    QTest::addColumn<bool>("reset");
    QTest::addColumn<int>("points");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("sounds");
    const QStringList hit{"SP1"};
    QTest::newRow("three hits with sound")
        << 0 << true << 3 << false << 30
        << "Sigh! Now don't you feel better now that you got that off your chest?"
        << hit + hit + hit + QStringList{"SP2"};
    QTest::newRow("ten hits without sound")
        << 0 << false << 10 << false << 10 << "Sure feels good to let off some steam." << QStringList{};
    QTest::newRow("six hits with sound")
        << 0 << true << 6 << false << 60 << "Wow! Take it easy partner! You might break your mouse!!"
        << hit + hit + hit + hit + hit + hit + QStringList{"SP3"};
    QTest::newRow("reset from 500") << 500 << true << 0 << true << 0 << QString() << QStringList{};
    QTest::newRow("no hit writes the points back")
        << 130 << true << 0 << false << 130 << QString() << QStringList{};
    QTest::newRow("gain counts from the stored points")
        << 130 << true << 1 << false << 140 << "Sure feels good to let off some steam." << QStringList{"SP1"};
}

void TestAboutBox::gameSessions()
{
    QFETCH(int, stored);
    QFETCH(bool, sound);
    QFETCH(int, hits);
    QFETCH(bool, reset);
    QFETCH(int, points);
    QFETCH(QString, message);
    QFETCH(QStringList, sounds);
    AboutFixture f(stored);
    TfrmAbout &box = f.show();
    QCOMPARE(f.find<QLineEdit>("edPoints")->text(), QString::number(stored));
    // Set before any hit, since each hit's worth depends on the checkbox at that moment.
    f.find<QCheckBox>("cbSound")->setChecked(sound);
    for (int i = 0; i < hits; ++i)
        f.hit();
    if (reset)
        box.RzLabel2DblClick();
    QCOMPARE(f.find<QLineEdit>("edPoints")->text(), QString::number(points));
    QVERIFY(f.messages.entries().isEmpty());
    // Nothing is stored until the box closes.
    QCOMPARE(f.store.integer(Keys::Points), stored);

    // Accepting is what writes the points and raises the single information box, if the row has a
    // message.
    box.accept();
    QCOMPARE(f.store.integer(Keys::Points), points);
    // An empty message means the session ends silently, with no entry of any kind.
    QCOMPARE(f.messages.texts(Kind::Information), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(f.messages.entries().size(), message.isEmpty() ? 0 : 1);
    QCOMPARE(f.sounds, sounds);
}

// Clicking im1 swaps pnl1 for pnl2. A click on im2 during the swap adds nothing, so the points
// stay at 10.
void TestAboutBox::hitShowsTheSmashedSpamForHalfASecond()
{
    AboutFixture f;
    f.show();
    auto *pnl1 = f.find<QFrame>("pnl1");
    auto *pnl2 = f.find<QFrame>("pnl2");
    QVERIFY(pnl1->isVisible());
    QVERIFY(!pnl2->isVisible());
    QTest::mouseClick(f.find<QLabel>("im1"), Qt::LeftButton);
    QVERIFY(!pnl1->isVisible());
    QVERIFY(pnl2->isVisible());
    // The smashed spam scores nothing.
    QTest::mouseClick(f.find<QLabel>("im2"), Qt::LeftButton);
    QCOMPARE(f.find<QLineEdit>("edPoints")->text(), QStringLiteral("10"));
    // Here the real timer runs. It should fire after 500 ms, restore pnl1 and stop itself, so 3 s
    // is only an upper bound.
    QTRY_VERIFY_WITH_TIMEOUT(pnl1->isVisible(), 3000);
    QVERIFY(!pnl2->isVisible());
    QVERIFY(!f.find<QTimer>("Timer1")->isActive());
}

void TestAboutBox::doubleClickResets_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("Points:") << "RzLabel2";
    QTest::newRow("the number") << "edPoints";
}

// From 500 plus one hit (510), a double click zeroes the points. Closing with reject rather than
// accept still stores that 0, and no message is raised.
void TestAboutBox::doubleClickResets()
{
    QFETCH(QString, target);
    AboutFixture f(500);
    f.show();
    f.hit();
    QTest::mouseDClick(f.box->findChild<QWidget *>(target), Qt::LeftButton);
    QCOMPARE(f.find<QLineEdit>("edPoints")->text(), QStringLiteral("0"));
    f.box->reject();
    QCOMPARE(f.store.integer(Keys::Points), 0);
    QVERIFY(f.messages.entries().isEmpty());
}

// A click on the label toggles the checkbox beside it. The next hit then scores 1 and plays
// nothing.
void TestAboutBox::soundLabelTogglesTheSound()
{
    AboutFixture f;
    f.show();
    QTest::mouseClick(f.find<QLabel>("RzLabel3"), Qt::LeftButton);
    QVERIFY(!f.find<QCheckBox>("cbSound")->isChecked());
    f.hit();
    QCOMPARE(f.find<QLineEdit>("edPoints")->text(), QStringLiteral("1"));
    QVERIFY(f.sounds.isEmpty());
}

void TestAboutBox::webButton_data()
{
    QTest::addColumn<bool>("desktopOpens");
    QTest::addColumn<QStringList>("errors");
    QTest::newRow("browser starts") << true << QStringList{};
    QTest::newRow("no browser") << false
                                << QStringList{
                                       "Unable to start web browser. Make sure you have it properly set-up "
                                       "on your system."};
}

// The opener is called with the maker's site in both rows; only a false return adds the error box.
void TestAboutBox::webButton()
{
    QFETCH(bool, desktopOpens);
    QFETCH(QStringList, errors);
    AboutFixture f;
    f.desktopOpens = desktopOpens;
    f.show(Page::About);
    f.find<QPushButton>("btWeb")->click();
    QCOMPARE(f.opened, QList<QUrl>{QUrl(ProgramInfo::makerWebSite())});
    QCOMPARE(f.messages.texts(Kind::Error), errors);
}

// An empty optional stands for a cancelled question. Accepting the placeholder text unchanged
// still sends the mail.
void TestAboutBox::recommendation_data()
{
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<bool>("desktopOpens");
    QTest::addColumn<QStringList>("errors");
    QTest::newRow("default text accepted")
        << std::optional<QString>(QStringLiteral("<friend's e-mail>")) << true << QStringList();
    QTest::newRow("typed address") << std::optional<QString>(QStringLiteral("pat.doe@example.org")) << true
                                   << QStringList();
    // A mail program reports its own trouble; one that is not there is told.
    QTest::newRow("no mail program")
        << std::optional<QString>(QStringLiteral("pat.doe@example.org")) << false
        << QStringList{
               "Unable to start your e-mail program for the recommendation. Make sure an e-mail program "
               "is set as the desktop's default for e-mail (\"mailto:\") links, or write to your friend "
               "from your e-mail program with the address of Vexilo's home page: " +
               ProgramInfo::makerWebSite()};
    QTest::newRow("cancelled") << std::optional<QString>() << true << QStringList();
}

void TestAboutBox::recommendation()
{
    QFETCH(std::optional<QString>, answer);
    QFETCH(bool, desktopOpens);
    QFETCH(QStringList, errors);
    AboutFixture f;
    f.desktopOpens = desktopOpens;
    f.show(Page::About);
    // Must come before the click, because the recorder answers the box's text question with this
    // value.
    f.messages.setNextText(answer);
    f.find<QPushButton>("btRecommend")->click();
    const Messages::TextQuestion &asked = f.messages.lastTextQuestion();
    QCOMPARE(asked.caption, QStringLiteral("Enter friend's e-mail address"));
    QCOMPARE(asked.prompt, QStringLiteral("E-mail address"));
    QCOMPARE(asked.text, QStringLiteral("<friend's e-mail>"));
    QCOMPARE(f.messages.entries().size(), 1 + errors.size()); // the question, and no other box
    QCOMPARE(f.messages.texts(Kind::Error), errors);
    // A cancel opens nothing and raises no further box.
    if (!answer) {
        QVERIFY(f.opened.isEmpty());
        return;
    }
    QCOMPARE(f.opened.size(), 1);
    // What the mail program gets back once it decodes the address.
    const QString mail = QUrl::fromPercentEncoding(f.opened.first().toEncoded());
    QVERIFY2(
        mail.startsWith(QStringLiteral("mailto:") + *answer +
                        QStringLiteral("?subject=Software recommendation&body=Dear [name of friend],\r\n\r\n"
                                       "Here is a great software product called Vexilo that I want to share "
                                       "with you. \r\n\r\nClick here: ")),
        qPrintable(mail));
    QVERIFY2(mail.endsWith(QStringLiteral(" to access the website.\r\n")), qPrintable(mail));
}

void TestAboutBox::versionButtonOpensTheVersionCheck()
{
    AboutFixture f;
    f.show(Page::Version);
    QString title;
    // The handler runs when the version check comes up modally. It records the title and closes
    // the dialog so the click returns, and the about box must still be open afterwards.
    onNextModal([&title](QWidget *modal) {
        if (auto *check = qobject_cast<TfrmVersionCheck *>(modal))
            title = check->windowTitle();
        modal->close();
    });
    f.find<QPushButton>("btVers")->click();
    QCOMPARE(title, QStringLiteral("Version Check"));
    QVERIFY(f.box->isVisible());
}

void TestAboutBox::mainWindowOpensTheBoxOnItsPage_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("page");
    QTest::newRow("A&bout") << "btAbout" << int(Page::About);
    QTest::newRow("Smash it") << "btBlammo" << int(Page::Game);
    QTest::newRow("tray About") << "About1" << int(Page::About);
}

// With Automatic set to 1 the check trigger runs from the start. The handler records the page
// shown and whether the trigger was stopped while the box was up. After closing, the trigger runs
// again, the about command holds no open box, and points of 0 have been stored.
void TestAboutBox::mainWindowOpensTheBoxOnItsPage()
{
    QFETCH(QString, command);
    QFETCH(int, page);
    ProgramFixture f;
    f.preset(QStringLiteral("General/Automatic"), QStringLiteral("1"));
    f.start();
    QVERIFY(f.main()->checkTrigger()->isActive());
    int shownPage = -1;
    bool paused = false;
    onNextModal([&](QWidget *modal) {
        if (auto *box = qobject_cast<TfrmAbout *>(modal)) {
            shownPage = int(box->page());
            paused = !f.main()->checkTrigger()->isActive();
        }
        modal->close();
    });
    // The tray entry is an action, not a tool button, so it is triggered instead of clicked.
    if (command == u"About1")
        f.main()->trayIcon()->action(command)->trigger();
    else
        f.main()->findChild<QToolButton *>(command)->click();
    QCOMPARE(shownPage, page);
    QVERIFY(paused);
    QVERIFY(f.main()->checkTrigger()->isActive());
    QVERIFY(!f.program->about()->openBox());
    QCOMPARE(f.stored(QStringLiteral("General"), QStringLiteral("Points")),
             std::optional<QString>(QStringLiteral("0")));
}

// The handler runs inside the first box's modal loop. Opening from the tray there must leave
// exactly one box, and the same modal widget active.
void TestAboutBox::secondOpenWhileTheBoxIsUpDoesNothing()
{
    ProgramFixture f;
    f.start();
    int boxes = 0;
    onNextModal([&](QWidget *modal) {
        QPointer<TfrmAbout> first = f.program->about()->openBox();
        QVERIFY(first);
        // From the tray while the box is up: no second box, the first stays.
        f.main()->trayIcon()->action(QStringLiteral("About1"))->trigger();
        boxes = int(f.main()->findChildren<TfrmAbout *>().size());
        QCOMPARE(QApplication::activeModalWidget(), modal);
        modal->close();
    });
    f.main()->btAboutClick();
    QCOMPARE(boxes, 1);
    // Once closed, no box is left as a child of the main window.
    QVERIFY(f.main()->findChildren<TfrmAbout *>().isEmpty());
}

QTEST_MAIN(TestAboutBox)
#include "tst_about_box.moc"
