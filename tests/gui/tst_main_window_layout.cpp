/*
 * Starts the program through ProgramFixture and checks the main window's first-start size and
 * place, its captions, the list view's settings, how stored window values are applied and written
 * back, and how the list's columns share the viewport's width. Each slot builds its own fixture,
 * so a test sees only the settings it sets with preset() before start(), and stored() reads what
 * closing wrote. Each _data slot feeds rows to the test of the same name, which QtTest runs once
 * per row. Column widths are checked against the list viewport, because the last column, section
 * 4, must end exactly at the viewport's right edge.
 */
#include "ProgramFixture.h"

#include "MailboxSession.h"
#include "MarkPictureModel.h"
#include "MessageListView.h"
#include "PictureButton.h"
#include "TfrmDeletedMail.h"
#include "TfrmWhichMailbox.h"
#include "classify/SpamSettings.h"
#include "core/DateText.h"
#include "gui/rules/TfrmMarkForDeletion.h"
#include "gui/rules/TfrmOptionsMain.h"
#include "gui/settings/TfrmGeneral.h"
#include "mail/MessageList.h"
#include "pop3/TmsRemotePOP.h"
#include "settings/GeneralOptions.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <stdexcept>

using Command = TfrmMain::Command;

// The main window's size, captions, columns and what they show.
class TestMainWindowLayout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstStartUsesDefaultGeometryAndColumns();
    void captions_data();
    void captions();
    void listIsReadOnlyUnsortedWithRightAlignedSize();
    void storedWindowValuesApply_data();
    void storedWindowValuesApply();
    void subjectColumnTakesTheRoomTheWindowGains_data();
    void subjectColumnTakesTheRoomTheWindowGains();
    void closeStoresWidthsAndGeometry();
    void markPicturesStayReadableOnASelectedRow();
    void buttonCaptionsBreakAtSpacesOnly();
    void whichMailboxOpensCentredOnTheScreen();
    void lastColumnReachesTheEdgeAndAnEmptyListNeverScrolls();
};

void TestMainWindowLayout::firstStartUsesDefaultGeometryAndColumns()
{
    ProgramFixture f;
    QCOMPARE(f.start(), VexiloProgram::StartResult::Running);
    QTRY_VERIFY(f.main()->isVisible());
    // The default size as far as the screen lets it fit, title bar included.
    const QRect available = f.main()->screen()->availableGeometry();
    // The bound keeps 32 pixels of height free. On a 1920x1040 available area the size stays
    // 900x560; on 800x600 it becomes 800x560, since 600-32=568 does not cut the height.
    const QSize size = QSize(900, 560).boundedTo(available.size() - QSize(0, 32));
    QCOMPARE(f.main()->size(), size);
    // x is 10 unless the window would then cross the right edge. With available.right()=799 and a
    // width of 800, min(10, 800-800) gives 0.
    QCOMPARE(f.main()->pos(), QPoint(std::min(10, available.right() + 1 - size.width()), 10));
    const QHeaderView *header = f.main()->listView()->header();
    QCOMPARE(header->sectionSize(MessageList::SenderColumn), 190);
    QCOMPARE(header->sectionSize(MessageList::RealNameColumn), 130);
    // Size and Date are widened to fit their content in the window's font.
    const QFontMetrics fm(f.main()->listView()->font());
    // Section 3 must be wider than a seven-digit size, so sizes up to that length show whole.
    QVERIFY(header->sectionSize(3) > fm.horizontalAdvance(QStringLiteral("9999999")));
    // A sample time formatted the way the list shows dates; its text width is a lower bound for
    // section 4, as is 130.
    const QString date = DateText::listDate(QDateTime(QDate(2026, 12, 28), QTime(20, 58, 58)));
    QVERIFY(header->sectionSize(4) > fm.horizontalAdvance(date));
    QVERIFY(header->sectionSize(4) >= 130);
    // The subject takes the rest: every column is seen whole.
    QCOMPARE(header->sectionViewportPosition(4) + header->sectionSize(4),
             f.main()->listView()->viewport()->width());
    // Section 0 must fit a typical subject in the list's font; on failure the message prints its
    // actual width.
    QVERIFY2(header->sectionSize(0) >= fm.horizontalAdvance(QStringLiteral("Your invoice for the order")),
             qPrintable(QString::number(header->sectionSize(0))));
    // Further first-start state: mailbox 1, a 10-minute countdown, the check timer and tray icon
    // inactive, and nothing reported to the user.
    QCOMPARE(f.main()->currentMailbox(), 1);
    QCOMPARE(f.main()->minutesLeft(), 10);
    QVERIFY(!f.main()->checkTrigger()->isActive());
    QVERIFY(!f.main()->trayIcon()->isActive());
    QCOMPARE(f.main()->windowTitle(), QStringLiteral("Vexilo"));
    QVERIFY(f.messages.entries().isEmpty());
}
void TestMainWindowLayout::listIsReadOnlyUnsortedWithRightAlignedSize()
{
    ProgramFixture f;
    f.start();
    QTreeView *view = f.find<QTreeView>("ListView1");
    QVERIFY(view);
    // The list can't be edited, allows multi-row selection and can't be sorted from its header.
    QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(view->selectionMode(), QAbstractItemView::ExtendedSelection);
    QVERIFY(!view->isSortingEnabled());
    QVERIFY(!view->header()->sectionsClickable());
    QVERIFY(view->uniformRowHeights());
    f.main()->messageList()->append(listedRow(QStringLiteral("one")));
    // Mark 2 on the one row gives the Subject column a decoration icon, checked below.
    f.main()->messageList()->setMark(0, 2);
    const QModelIndex size = view->model()->index(0, MessageList::SizeColumn);
    QCOMPARE(size.data().toString(), QStringLiteral("1234"));
    // The alignment is tested with a bitwise AND because the role can hold AlignRight combined
    // with a vertical flag.
    QVERIFY(size.data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
    QCOMPARE(view->model()->flags(size) & Qt::ItemIsEditable, Qt::ItemFlags());
    const QModelIndex subject = view->model()->index(0, MessageList::SubjectColumn);
    QVERIFY(!subject.data(Qt::DecorationRole).value<QIcon>().isNull());
}
void TestMainWindowLayout::storedWindowValuesApply_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("col1");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<int>("expectedWidth");
    QTest::addColumn<int>("expectedCol1"); // -1: fills the list's width
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The width that is expected when the stored width can't be used: 900 clipped to the available
    // width, as on first start.
    const int defaultWidth = std::min(900, available.width());
    QTest::newRow("stored") << "50"
                            << "500"
                            << "300" << QPoint(50, 20) << 500 << 300;
    // Stored values that aren't numbers leave left, width and col1 at their defaults, so x follows
    // the first-start rule. Top still comes from the valid FormTop of 20.
    QTest::newRow("not numbers keep the defaults")
        << "x"
        << "wide"
        << "?" << QPoint(std::min(10, available.right() + 1 - defaultWidth), 20) << defaultWidth << -1;
    // A left of -5000 is off every screen, so the window goes back to (10,10) and keeps the stored
    // width and column.
    QTest::newRow("off every screen comes back") << "-5000"
                                                 << "500"
                                                 << "300" << QPoint(10, 10) << 500 << 300;
    // A 5000-pixel width is cut to the available width, and the window moves to the available left
    // edge so it fits.
    QTest::newRow("wider than the screen is made to fit")
        << "50"
        << "5000"
        << "300" << QPoint(available.left(), 20) << available.width() << 300;
}
void TestMainWindowLayout::storedWindowValuesApply()
{
    QFETCH(QString, left);
    QFETCH(QString, width);
    QFETCH(QString, col1);
    QFETCH(QPoint, pos);
    QFETCH(int, expectedWidth);
    QFETCH(int, expectedCol1);
    ProgramFixture f;
    f.preset(QStringLiteral("FormLeft"), left);
    f.preset(QStringLiteral("FormTop"), QStringLiteral("20"));
    f.preset(QStringLiteral("FormWidth"), width);
    f.preset(QStringLiteral("FormHeight"), QStringLiteral("300"));
    f.preset(QStringLiteral("Column/col1"), col1);
    f.start();
    QTRY_VERIFY(f.main()->isVisible());
    QCOMPARE(f.main()->pos(), pos);
    QCOMPARE(f.main()->size(), QSize(expectedWidth, 300));
    const QHeaderView *header = f.main()->listView()->header();
    // A negative expectation means no stored width applies, and the subject column fills the rest
    // of the viewport instead.
    if (expectedCol1 < 0)
        QCOMPARE(header->sectionViewportPosition(4) + header->sectionSize(4),
                 f.main()->listView()->viewport()->width());
    else
        QCOMPARE(header->sectionSize(0), expectedCol1);
}
void TestMainWindowLayout::subjectColumnTakesTheRoomTheWindowGains_data()
{
    QTest::addColumn<QList<int>>("changes"); // window widths in pixels, in turn
    QTest::newRow("wider") << QList<int>{+300};
    QTest::newRow("narrower") << QList<int>{-120};
    // A net change of zero: the subject must get back exactly its starting width even after the
    // window was squeezed past it.
    QTest::newRow("narrower than the subject can give, then back") << QList<int>{-600, +600};
    QTest::newRow("wider in steps") << QList<int>{+100, +50, -30};
}
void TestMainWindowLayout::subjectColumnTakesTheRoomTheWindowGains()
{
    QFETCH(QList<int>, changes);
    ProgramFixture f;
    // A known starting width of 780, so the data rows' steps work from the same window every time.
    f.preset(QStringLiteral("FormWidth"), QStringLiteral("780"));
    f.start();
    QTRY_VERIFY(f.main()->isVisible());
    QHeaderView *header = f.main()->listView()->header();
    QList<int> before;
    for (int c = 0; c < MessageList::ColumnCount; ++c)
        before << header->sectionSize(c);
    const int viewportBefore = f.main()->listView()->viewport()->width();
    int width = f.main()->width();
    for (int change : changes) {
        width += change;
        f.main()->resize(width, f.main()->height());
        // Lets each resize be laid out before the next, so each intermediate width really happens.
        QCoreApplication::processEvents();
    }
    // Measured on the viewport rather than the window, because the frame and scroll bars take part
    // of the window's width.
    const int gained = f.main()->listView()->viewport()->width() - viewportBefore;
    // Only section 0 takes the change; every other section must keep its width.
    QCOMPARE(header->sectionSize(0), before.at(0) + gained);
    for (int c = 1; c < MessageList::ColumnCount; ++c)
        QCOMPARE(header->sectionSize(c), before.at(c));
    QCOMPARE(header->sectionViewportPosition(4) + header->sectionSize(4),
             f.main()->listView()->viewport()->width());
}
void TestMainWindowLayout::closeStoresWidthsAndGeometry()
{
    ProgramFixture f;
    f.start();
    QTRY_VERIFY(f.main()->isVisible());
    // Closing the main window must end the program exactly once.
    QSignalSpy finished(f.program.get(), &VexiloProgram::finished);
    QHeaderView *header = f.main()->listView()->header();
    f.main()->move(30, 40);
    f.main()->resize(700, 500);
    // Read before any change, to check that col5 stores the width as the window left it.
    const int dateWidth = header->sectionSize(4);
    // Widths set directly on the header are stored as colN, with N being the section number plus
    // one: section 0 is col1 and section 3 is col4.
    header->resizeSection(0, 250);
    header->resizeSection(3, 90);
    QVERIFY(f.main()->close());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(f.stored(QStringLiteral("Column"), QStringLiteral("col1")), QStringLiteral("250"));
    QCOMPARE(f.stored(QStringLiteral("Column"), QStringLiteral("col4")), QStringLiteral("90"));
    QCOMPARE(f.stored(QStringLiteral("Column"), QStringLiteral("col5")), QString::number(dateWidth));
    QCOMPARE(f.stored({}, QStringLiteral("FormLeft")), QStringLiteral("30"));
    QCOMPARE(f.stored({}, QStringLiteral("FormTop")), QStringLiteral("40"));
    QCOMPARE(f.stored({}, QStringLiteral("FormWidth")), QStringLiteral("700"));
    QCOMPARE(f.stored({}, QStringLiteral("FormHeight")), QStringLiteral("500"));
    // The countdown's 10 minutes from first start is stored as well.
    QCOMPARE(f.stored(QStringLiteral("General"), QStringLiteral("Minutes")), QStringLiteral("10"));
}
void TestMainWindowLayout::markPicturesStayReadableOnASelectedRow()
{
    // Each mark from 0 to 14 has a picture.
    for (int mark = 0; mark <= 14; ++mark) {
        const QIcon icon = MarkPictureModel::picture(mark);
        const QImage normal = icon.pixmap(16, QIcon::Normal).toImage();
        const QImage selected = icon.pixmap(16, QIcon::Selected).toImage();
        QCOMPARE(selected.size(), normal.size());
        // Every solid pixel of the picture is drawn unchanged, not tinted.
        int solid = 0;
        for (int y = 0; y < normal.height(); ++y)
            for (int x = 0; x < normal.width(); ++x)
                if (qAlpha(normal.pixel(x, y)) == 255) {
                    ++solid;
                    QCOMPARE(selected.pixel(x, y), normal.pixel(x, y));
                }
        // Without at least one opaque pixel the check above would pass on nothing; the mark number
        // is printed on failure.
        QVERIFY2(solid > 0, qPrintable(QString::number(mark)));
    }
}
void TestMainWindowLayout::buttonCaptionsBreakAtSpacesOnly()
{
    const QFontMetrics fm(QApplication::font());
    // Too narrow for "Check e-mail" on one line, wide enough for "Check e-".
    const int narrow = fm.horizontalAdvance(QStringLiteral("Check e-"));
    // The break must fall at the space: the mnemonic "&" stays with its word and "e-mail" is not
    // split at its hyphen.
    QCOMPARE(PictureButton::captionLines(QStringLiteral("&Check e-mail"), fm, narrow),
             (QStringList{QStringLiteral("&Check"), QStringLiteral("e-mail")}));

    ProgramFixture f;
    f.start();
    QTRY_VERIFY(f.main()->isVisible());
    f.main()->messageList()->append(listedRow(QStringLiteral("one")));
    // Every button is measured with a row listed and all buttons enabled.
    f.main()->enableAllButtons();
    const auto buttons = f.main()->findChildren<PictureButton *>();
    QVERIFY(buttons.size() >= 14);
    for (PictureButton *b : buttons) {
        // At its own size hint, each caption must take at most two lines.
        b->resize(b->sizeHint());
        const QStringList lines = b->captionLines();
        QVERIFY2(lines.size() <= 2, qPrintable(b->text()));
        // Joining the lines with single spaces must give back the text with whitespace collapsed,
        // so each break replaced only a space and no word was split.
        QCOMPARE(lines.join(QLatin1Char(' ')), b->text().simplified());
    }
}
void TestMainWindowLayout::whichMailboxOpensCentredOnTheScreen()
{
    MailboxAccounts accounts;
    RecordingMessages messages;
    TfrmWhichMailbox dialog(accounts, messages);
    dialog.show();
    const QPoint centre = dialog.screen()->availableGeometry().center();
    // A Manhattan distance of at most 2 pixels allows for rounding when odd sizes are halved.
    QVERIFY((dialog.frameGeometry().center() - centre).manhattanLength() <= 2);
}
void TestMainWindowLayout::lastColumnReachesTheEdgeAndAnEmptyListNeverScrolls()
{
    ProgramFixture f;
    f.start();
    QTRY_VERIFY(f.main()->isVisible());
    MessageListView *view = f.main()->listView();
    // An empty list never shows a horizontal scroll bar.
    QCOMPARE(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    f.main()->resize(1200, 440);
    QTRY_COMPARE(view->header()->sectionViewportPosition(4) + view->header()->sectionSize(4),
                 view->viewport()->width());
    f.main()->messageList()->append(listedRow(QStringLiteral("one")));
    // Once a row exists, the policy becomes as-needed.
    QCOMPARE(view->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    // Rows enough for the vertical scroll bar: the subject makes room for
    // it, so nothing scrolls sideways.
    for (int i = 0; i < 100; ++i)
        f.main()->messageList()->append(listedRow(QStringLiteral("more")));
    QTRY_VERIFY(view->verticalScrollBar()->isVisible());
    // After the vertical scroll bar appears, section 4 must still end at the narrower viewport's
    // edge.
    QTRY_COMPARE(view->header()->sectionViewportPosition(4) + view->header()->sectionSize(4),
                 view->viewport()->width());
    // A maximum of 0 means there is nothing to scroll sideways.
    QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
    f.main()->messageList()->clear();
    // Clearing the list brings back the empty-list policy.
    QCOMPARE(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

void TestMainWindowLayout::captions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    // Object names with their expected captions; "&" marks a mnemonic and "&&" shows a literal
    // ampersand.
    const char *const rows[][2] = {
        {"btList", "&Check e-mail"},
        {"btOptions", "&Settings && Stats"},
        {"btExit", "E&xit"},
        {"btMark", "&Mark msgs"},
        {"btDelete", "&Delete marked msgs"},
        {"btRemark", "&Auto mark msgs"},
        {"btResetAll", "&Reset all marks"},
        {"btLaunch", "&Launch e-mail program"},
        {"btGeneral", "&General settings"},
        {"btSpamSetup", "S&pam settings"},
        {"btStats", "S&tats"},
        {"btDeleted", "&Deleted e-mail"},
        {"btAbout", "A&bout"},
        {"btBlammo", "Smash it"},
        {"btHelp", "&Help"},
        {"lblTitle", "Vexilo"},
        {"lblAd", "Vexilo - eliminate junk e-mail!"},
        {"StatusPanel0", "Right click for more options, double click to mark"},
        {"Why1", "Why was this e-mail marked?"},
        {"AddDomain1", "Add selected sender(s) domain to spam list"},
        {"AddMessages1", "Add selected message(s) to spam list"},
        {"AddCountry1", "Add country to spam list"},
        {"AddException1", "Add selected sender(s) to exceptions list"},
        {"ViewHeaders1", "View selected message(s) headers"},
        {"ViewBody1", "View body of one message"},
    };
    // Each row is named after its object.
    for (const auto &r : rows)
        QTest::newRow(r[0]) << QString::fromLatin1(r[0]) << QString::fromLatin1(r[1]);
}
void TestMainWindowLayout::captions()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    ProgramFixture f;
    f.start();
    QObject *o = f.main()->findChild<QObject *>(name);
    QVERIFY(o);
    // The object may be a tool button or a label; anything else is read as a QAction, as the menu
    // entries are.
    if (auto *b = qobject_cast<QToolButton *>(o))
        QCOMPARE(b->text(), caption);
    else if (auto *l = qobject_cast<QLabel *>(o))
        QCOMPARE(l->text(), caption);
    else
        QCOMPARE(qobject_cast<QAction *>(o)->text(), caption);
}

QTEST_MAIN(TestMainWindowLayout)
#include "tst_main_window_layout.moc"
