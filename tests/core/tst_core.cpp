/*
 * Qt Test cases for the core helpers: date-format fixing and stamp text, the guarded runner with
 * the recording message sink, and the data folder's resolution, first-run copy of bundled files,
 * removal of numbered message files, leading-option parsing and permission tightening. Each slot
 * builds its own inputs, often inside a QTemporaryDir, calls one helper and compares the result or
 * the file modes it leaves on disk. The two file-local helpers read a path's own permission bits
 * with lstat, so a link is judged by itself and not by its target. They also create files or
 * folders with a chosen loose mode for makePrivate to tighten.
 */
#include "core/DataFolder.h"
#include "core/DateText.h"
#include "core/RecordingMessages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

#include <sys/stat.h>

namespace {

// The permission bits of a path itself (a link's own, not its target's).
int modeOf(const QString &path)
{
    // Filled by lstat, which does not follow a final symbolic link.
    struct stat st;
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits, so a plain file made 0644 compares as 0644. A failed lstat gives -1, which
    // matches no expected mode.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A file or folder made with the mode an older version gave it.
bool make(const QString &path, int mode, bool folder = false)
{
    // mkpath also makes missing parents and succeeds when the folder already exists, so a folder
    // that resolve already made can still be given a new mode.
    if (folder) {
        if (!QDir().mkpath(path))
            return false;
    } else {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // One byte, so the file is not empty. The QFile closes at the end of this block, before
        // chmod runs.
        file.write("x");
    }
    // chmod sets the exact mode whatever umask applied at creation, so each test starts from a
    // known mode.
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

} // namespace

class TestCore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A two-digit yy becomes yyyy wherever it sits in the format. Formats that already have four
    // digits, or no year at all, come back unchanged.
    void fix2000_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("fixed");
        QTest::newRow("two-digit year") << "M/d/yy" << "M/d/yyyy";
        QTest::newRow("four-digit year") << "dd.MM.yyyy" << "dd.MM.yyyy";
        QTest::newRow("year first") << "yy-MM-dd" << "yyyy-MM-dd";
        QTest::newRow("no year") << "d MMM" << "d MMM";
    }
    void fix2000()
    {
        QFETCH(QString, format);
        QFETCH(QString, fixed);
        QCOMPARE(DateText::fix2000(format), fixed);
    }

    void stampHasDayNameFourDigitYearAndTime()
    {
        // A fixed US English locale keeps the expected text independent of the machine's locale.
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const QDateTime when(QDate(2026, 3, 7), QTime(14, 5));
        // The time part is built with the same locale's short format rather than spelled out, so
        // the test does not depend on which short format the locale data carries.
        const QString time = us.toString(when.time(), us.timeFormat(QLocale::ShortFormat));
        // stamp is expected to give a three-letter day name, the month/day/four-digit-year date
        // and the short time, separated by spaces.
        QCOMPARE(DateText::stamp(when, us), QStringLiteral("Sat 3/7/2026 ") + time);
        // listDate drops the day name and uses a time with seconds and an AM/PM marker.
        QCOMPARE(DateText::listDate(when, us), QStringLiteral("3/7/2026 ") + us.toString(when.time(), "h:mm:ss AP"));
    }

    void guardedHandlerEndsWithTheStandardErrorBox()
    {
        RecordingMessages messages;
        // runGuarded is expected to catch the exception and record exactly one UnexpectedError
        // whose text is the exception's what().
        runGuarded(messages, [] { throw std::runtime_error("disk on fire"); });
        QCOMPARE(messages.entries().size(), 1);
        QCOMPARE(messages.entries().first().kind, Messages::Kind::UnexpectedError);
        QCOMPARE(messages.entries().first().text, QStringLiteral("disk on fire"));
    }

    void recorderAnswersAsTold()
    {
        RecordingMessages messages;
        // The answer set here covers one confirm only: the second call, with nothing set, gets
        // false, and both questions are recorded in order.
        messages.setNextAnswer(true);
        QVERIFY(messages.confirm(QStringLiteral("Really?")));
        QVERIFY(!messages.confirm(QStringLiteral("Again?")));
        QCOMPARE(messages.texts(Messages::Kind::Confirmation), (QStringList{"Really?", "Again?"}));
    }

    void bundledDefaultsAreCopiedOnlyIntoANewFolder()
    {
        QTemporaryDir tmp;
        // The bundle folder with one known.lst plays the installed defaults; home does not exist
        // yet.
        QDir(tmp.path()).mkpath(QStringLiteral("bundle"));
        QFile known(tmp.filePath(QStringLiteral("bundle/known.lst")));
        QVERIFY(known.open(QIODevice::WriteOnly));
        known.write("spam@example.com\r\n");
        known.close();

        // Passing an explicit folder makes the DataFolder portable, with settings.ini inside that
        // folder.
        const DataFolder folder = DataFolder::resolve(tmp.filePath(QStringLiteral("home")));
        QVERIFY(folder.isPortable());
        QCOMPARE(folder.settingsFile(), tmp.filePath(QStringLiteral("home/settings.ini")));
        // The source is made group- and world-readable, so the copy's 0600 shows that the copy was
        // given a new mode rather than inheriting the source's.
        QVERIFY(known.setPermissions(known.permissions() | QFile::ReadGroup | QFile::ReadOther));
        // The first call creates home and copies the bundle's files into it.
        QVERIFY(folder.ensureExists(tmp.filePath(QStringLiteral("bundle"))));
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("known.lst"))));
        // The copy is the user's file, not readable like the installed one.
        QCOMPARE(modeOf(folder.filePath(QStringLiteral("known.lst"))), 0600);

        // Home exists now, so the second ensureExists is expected to copy nothing: a file the user
        // removed stays removed.
        QFile::remove(folder.filePath(QStringLiteral("known.lst")));
        QVERIFY(folder.ensureExists(tmp.filePath(QStringLiteral("bundle"))));
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("known.lst"))));
    }

    void cleanUpRemovesEveryMessageFile()
    {
        QTemporaryDir tmp;
        // Only msg_<digits>.eml names count: four match, while a non-numeric stem, an extra suffix
        // and an unrelated file are left alone.
        const QStringList names{"msg_0.eml", "msg_100.eml", "msg_101.eml", "msg_99999.eml",
                                "msg_x.eml", "msg_1.eml.bak", "notes.txt"};
        for (const QString &n : names) {
            QFile f(tmp.filePath(n));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const DataFolder folder = DataFolder::resolve(tmp.path());
        // The return value is the number of files removed.
        QCOMPARE(folder.cleanUpEmlFiles(), 4);
        QVERIFY(QFile::exists(tmp.filePath("msg_x.eml")));
        QVERIFY(QFile::exists(tmp.filePath("msg_1.eml.bak")));
        QVERIFY(QFile::exists(tmp.filePath("notes.txt")));
        QVERIFY(!QFile::exists(tmp.filePath("msg_101.eml")));
    }

    void homeOptionIsReadAmongTheLeadingOptions_data()
    {
        // homeOption reads --home only among the options before the first command word. It takes
        // either the next argument or the text after '='. It returns an empty string when the
        // option follows a command or has no folder. The "/c d" row keeps a folder with a space as
        // one argument.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("home");
        QTest::newRow("before a command") << QStringList{"--home", "/a", "check"} << "/a";
        QTest::newRow("joined") << QStringList{"--home=/b", "check"} << "/b";
        QTest::newRow("among the window's options") << QStringList{"--tray", "--home", "/c d"} << "/c d";
        QTest::newRow("a command's own option") << QStringList{"learn", "--home", "/e"} << "";
        QTest::newRow("without its folder") << QStringList{"--home"} << "";
        QTest::newRow("none") << QStringList{} << "";
    }
    void homeOptionIsReadAmongTheLeadingOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, home);
        QCOMPARE(DataFolder::homeOption(arguments), home);
    }

    void makePrivateTightensWhatAnOlderVersionLeftOpen_data()
    {
        QTest::addColumn<bool>("portable");
        QTest::newRow("the normal folders") << false;
        QTest::newRow("a portable folder") << true;
    }
    void makePrivateTightensWhatAnOlderVersionLeftOpen()
    {
        QFETCH(bool, portable);
        QTemporaryDir tmp;
        // resolve reads the XDG folders, so they point into the temporary folder only for this
        // call and are restored right after it, leaving later tests unaffected.
        const QByteArray oldData = qgetenv("XDG_DATA_HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(tmp.filePath("share")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(tmp.filePath("config")));
        // An empty folder selects the normal, non-portable locations under the redirected XDG
        // folders.
        const DataFolder folder = DataFolder::resolve(portable ? tmp.filePath("stick") : QString());
        qputenv("XDG_DATA_HOME", oldData);
        qputenv("XDG_CONFIG_HOME", oldConfig);
        QCOMPARE(folder.isPortable(), portable);
        const QString home = folder.path();
        const QString settingsFolder = QFileInfo(folder.settingsFile()).absolutePath();
        const QString outside = tmp.filePath("shared.lst");

        // Every item starts with a loose or mixed mode, so each expected result below shows what
        // makePrivate changed.
        QVERIFY(make(home, 0755, true));
        QVERIFY(make(settingsFolder, 0755, true));
        QVERIFY(make(folder.settingsFile(), 0644));
        QVERIFY(make(folder.filePath("logfile.txt"), 0644));
        QVERIFY(make(folder.filePath(".hidden"), 0664));
        QVERIFY(make(folder.filePath("vexilo.ini"), 0600));
        QVERIFY(make(folder.filePath("header-cache"), 0755, true));
        QVERIFY(make(folder.filePath("header-cache/pop.example.net"), 0644));
        // mkpath also creates deleted itself with its default mode, while chmod sets 0775 only on
        // deleted/2026. Both are still expected to end at 0700.
        QVERIFY(make(folder.filePath("deleted/2026"), 0775, true));
        QVERIFY(make(folder.filePath("deleted/2026/1.eml"), 0640));
        QVERIFY(make(folder.filePath("photos"), 0755, true));
        QVERIFY(make(folder.filePath("photos/a.png"), 0644));
        QVERIFY(make(outside, 0644));
        // known.lst is a symbolic link to a file outside home, and the check at the end expects
        // the target to keep 0644.
        QVERIFY(QFile::link(outside, folder.filePath("known.lst")));

        QCOMPARE(folder.makePrivate(), QStringList());

        // The folder the user made for a portable Vexilo keeps its mode, and
        // so does a folder of the user's in it.
        QCOMPARE(modeOf(home), portable ? 0755 : 0700);
        // Outside portable mode the user's folder and its file are tightened like everything else,
        // to 0700 and 0600.
        QCOMPARE(modeOf(folder.filePath("photos")), portable ? 0755 : 0700);
        QCOMPARE(modeOf(folder.filePath("photos/a.png")), portable ? 0644 : 0600);
        QCOMPARE(modeOf(settingsFolder), portable ? 0755 : 0700);
        // The settings file, log, ini, hidden file and the header-cache and deleted trees are
        // tightened in both modes.
        QCOMPARE(modeOf(folder.settingsFile()), 0600);
        QCOMPARE(modeOf(folder.filePath("logfile.txt")), 0600);
        QCOMPARE(modeOf(folder.filePath(".hidden")), 0600);
        QCOMPARE(modeOf(folder.filePath("vexilo.ini")), 0600);
        QCOMPARE(modeOf(folder.filePath("header-cache")), 0700);
        QCOMPARE(modeOf(folder.filePath("header-cache/pop.example.net")), 0600);
        QCOMPARE(modeOf(folder.filePath("deleted")), 0700);
        QCOMPARE(modeOf(folder.filePath("deleted/2026")), 0700);
        QCOMPARE(modeOf(folder.filePath("deleted/2026/1.eml")), 0600);
        // A link is not followed: what it names is somebody else's business.
        QCOMPARE(modeOf(outside), 0644);
    }
};

QTEST_GUILESS_MAIN(TestCore)
#include "tst_core.moc"
