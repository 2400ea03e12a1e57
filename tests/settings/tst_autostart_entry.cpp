/*
 * Tests AutostartEntry, which writes, reads and removes a desktop autostart file that starts the
 * program with --tray. The slots cover where the default file lies under XDG_CONFIG_HOME, when an
 * existing file counts as switched off, and how the Exec line quotes and escapes the program path.
 * They also cover how that line carries a data folder given directly or through VEXILO_HOME, what
 * an unwritable folder reports, and which program is started when the running one sits in a build
 * folder.
 */
#include "settings/AutostartEntry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TestAutostartEntry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void entryIsWrittenReadBackAndRemoved();
    void defaultFileHonoursXdgConfigHome_data();
    void defaultFileHonoursXdgConfigHome();
    void entrySwitchedOffByTheDesktopReadsAsOff_data();
    void entrySwitchedOffByTheDesktopReadsAsOff();
    void execQuotesTheProgramPath_data();
    void execQuotesTheProgramPath();
    void unwritableFolderGivesTheReason();
    void execCarriesThePortableDataFolder_data();
    void execCarriesThePortableDataFolder();
    void runningDataFolderIsThePortableOne();
    void programOfABuildFolderGivesWayToTheInstalledOne_data();
    void programOfABuildFolderGivesWayToTheInstalledOne();

private:
    // All slots share this folder, so files made by earlier slots stay in it.
    QTemporaryDir m_dir;
};

void TestAutostartEntry::entryIsWrittenReadBackAndRemoved()
{
    // None of the folders on this path exist yet, so enabling the entry must create them.
    const QString file = m_dir.filePath("config/autostart/vexilo.desktop");
    AutostartEntry entry(QStringLiteral("/usr/bin/vexilo"), file);
    // A file that does not exist reads as disabled.
    QVERIFY(!entry.isEnabled());
    QVERIFY(entry.setEnabled(false)); // nothing to remove is no failure

    // The program makes every file of its own private; this one is the
    // desktop's, readable as the desktop's entries are.
    const mode_t umask = ::umask(077);
    QString error;
    const bool enabled = entry.setEnabled(true, &error);
    ::umask(umask);
    // The umask is put back before the check, so a failed check leaves the process mask as it was.
    QVERIFY2(enabled, qPrintable(error));
    QVERIFY(entry.isEnabled());
    // Under a 077 umask the file would be owner-only. Expecting read access for group and others
    // shows the entry sets its own mode: owner read-write, everyone else read.
    QCOMPARE(QFile::permissions(file), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                           QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther);
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    QVERIFY(text.startsWith("[Desktop Entry]\nType=Application\n"));
    // The Exec line is the unquoted program path followed by --tray.
    QVERIFY(text.contains("\nExec=/usr/bin/vexilo --tray\n"));
    // Writing again over an existing entry keeps it whole.
    QVERIFY(entry.setEnabled(true));
    // A second write leaves exactly one file in the folder and nothing beside it.
    QCOMPARE(QDir(m_dir.filePath("config/autostart")).entryList(QDir::Files), QStringList{"vexilo.desktop"});

    // Validation runs only where desktop-file-validate is on the PATH; otherwise this step is
    // passed by.
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (!validator.isEmpty()) {
        QProcess validate;
        validate.start(validator, {file});
        QVERIFY(validate.waitForFinished());
        QVERIFY2(validate.exitCode() == 0, validate.readAllStandardOutput().constData());
    }

    // Disabling removes the file itself.
    QVERIFY(entry.setEnabled(false, &error));
    QVERIFY(!QFile::exists(file));
    QVERIFY(!entry.isEnabled());
}

// An absolute XDG_CONFIG_HOME is used as given. When it is unset, or relative, the folder falls
// back to .config in the home folder; the XDG base directory spec requires that a relative value
// be ignored.
void TestAutostartEntry::defaultFileHonoursXdgConfigHome_data()
{
    QTest::addColumn<QByteArray>("xdgConfigHome");
    QTest::addColumn<QString>("expected");
    const QString home = QDir::homePath() + "/.config/autostart/vexilo.desktop";
    QTest::newRow("set") << QByteArray("/tmp/conf") << "/tmp/conf/autostart/vexilo.desktop";
    QTest::newRow("unset") << QByteArray() << home;
    QTest::newRow("relative is ignored") << QByteArray("conf") << home;
}

void TestAutostartEntry::defaultFileHonoursXdgConfigHome()
{
    QFETCH(QByteArray, xdgConfigHome);
    QFETCH(QString, expected);
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // A null QByteArray marks the "unset" row, so the variable is removed rather than set to an
    // empty value.
    if (xdgConfigHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", xdgConfigHome);
    const QString file = AutostartEntry::defaultFile();
    // The saved value goes back before the comparison, so a failed row does not leave the variable
    // changed.
    qputenv("XDG_CONFIG_HOME", saved);
    QCOMPARE(file, expected);
}

// Spaces around "=" still count. A switch-off key only counts in the [Desktop Entry] group, not in
// an action group. The "plain" row reads as enabled even though its Exec does not name the program
// path.
void TestAutostartEntry::entrySwitchedOffByTheDesktopReadsAsOff_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("plain") << QByteArray("[Desktop Entry]\nType=Application\nExec=vexilo\n") << true;
    QTest::newRow("hidden") << QByteArray("[Desktop Entry]\nExec=vexilo\nHidden = true\n") << false;
    QTest::newRow("gnome switch off")
        << QByteArray("[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n") << false;
    QTest::newRow("hidden in another group")
        << QByteArray("[Desktop Entry]\nExec=vexilo\n[Desktop Action tray]\nHidden=true\n") << true;
}

void TestAutostartEntry::entrySwitchedOffByTheDesktopReadsAsOff()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, enabled);
    const QString file = m_dir.filePath("switched.desktop");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(text);
    out.close();
    QCOMPARE(AutostartEntry(QStringLiteral("/usr/bin/vexilo"), file).isEnabled(), enabled);
}

// A plain path stays unquoted. A space needs double quotes, and "%" is doubled as a field-code
// escape without quotes. Inside quotes, "$" and '"' take a backslash that the file's string
// escaping doubles, so each "\\\\" in the C++ source is two backslashes in the file.
void TestAutostartEntry::execQuotesTheProgramPath_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << "/usr/bin/vexilo"
                           << "Exec=/usr/bin/vexilo --tray";
    QTest::newRow("space") << "/opt/my apps/vexilo"
                           << "Exec=\"/opt/my apps/vexilo\" --tray";
    QTest::newRow("percent") << "/opt/50%/vexilo"
                             << "Exec=/opt/50%%/vexilo --tray";
    QTest::newRow("dollar") << "/opt/a$b/vexilo"
                            << "Exec=\"/opt/a\\\\$b/vexilo\" --tray";
    QTest::newRow("quote") << "/opt/a\"b/vexilo"
                           << "Exec=\"/opt/a\\\\\"b/vexilo\" --tray";
}

void TestAutostartEntry::execQuotesTheProgramPath()
{
    QFETCH(QString, program);
    QFETCH(QString, exec);
    // The file path is empty because only contents() is used. Splitting into lines makes each
    // expected Exec text match a whole line.
    const QStringList lines = AutostartEntry(program, QString()).contents().split(u'\n');
    QVERIFY2(lines.contains(exec), qPrintable(lines.join(u'|')));
}

// A plain file stands where a folder must be created, so creating the folder fails.
void TestAutostartEntry::unwritableFolderGivesTheReason()
{
    const QString blocker = m_dir.filePath("blocker");
    QFile block(blocker);
    QVERIFY(block.open(QIODevice::WriteOnly));
    block.close();
    AutostartEntry entry(QStringLiteral("/usr/bin/vexilo"), blocker + "/autostart/vexilo.desktop");
    QString error;
    QVERIFY(!entry.setEnabled(true, &error));
    // The error text starts with the folder-creation reason, and the entry still reads as
    // disabled.
    QVERIFY2(error.startsWith("Unable to create the folder "), qPrintable(error));
    QVERIFY(!entry.isEnabled());
}

// An empty data folder adds nothing. A given folder comes as --home before --tray, and is quoted
// when it holds a space.
void TestAutostartEntry::execCarriesThePortableDataFolder_data()
{
    QTest::addColumn<QString>("dataFolder");
    QTest::addColumn<QString>("exec");
    QTest::newRow("the normal folder") << ""
                                       << "Exec=/usr/bin/vexilo --tray";
    QTest::newRow("portable") << "/media/stick/vexilo"
                              << "Exec=/usr/bin/vexilo --home /media/stick/vexilo --tray";
    QTest::newRow("portable, with a space") << "/media/my stick"
                                            << "Exec=/usr/bin/vexilo --home \"/media/my stick\" --tray";
}

void TestAutostartEntry::execCarriesThePortableDataFolder()
{
    QFETCH(QString, dataFolder);
    QFETCH(QString, exec);
    const QStringList lines =
        AutostartEntry(QStringLiteral("/usr/bin/vexilo"), QString(), dataFolder).contents().split(u'\n');
    QVERIFY2(lines.contains(exec), qPrintable(lines.join(u'|')));
}

// VEXILO_HOME holds a path with ".." in it, and runningDataFolder gives it back cleaned. An entry
// built without a data folder puts that folder into Exec.
void TestAutostartEntry::runningDataFolderIsThePortableOne()
{
    const QString home = m_dir.filePath("stick/../stick/vexilo");
    qputenv("VEXILO_HOME", QFile::encodeName(home));
    QCOMPARE(AutostartEntry::runningDataFolder(), m_dir.filePath("stick/vexilo"));
    QVERIFY(AutostartEntry(QStringLiteral("/usr/bin/vexilo"), QString())
                .contents()
                .contains(QStringLiteral("\nExec=/usr/bin/vexilo --home %1 --tray\n")
                              .arg(m_dir.filePath("stick/vexilo"))));
    // With the variable unset the running data folder is empty.
    qunsetenv("VEXILO_HOME");
    QCOMPARE(AutostartEntry::runningDataFolder(), QString());
}

// A program outside a build folder is kept even when another copy lies on the search path. A
// program in a build folder gives way to the first runnable copy on the path, which skips the
// non-runnable plain/vexilo and the build folder's own copy. With no installed copy, the built
// program stays.
void TestAutostartEntry::programOfABuildFolderGivesWayToTheInstalledOne_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("searchPath");
    QTest::addColumn<QString>("started");
    const QString built = QStringLiteral("build/src/gui/vexilo");
    QTest::newRow("installed, wherever it is")
        << "opt/bin/vexilo" << QStringList{"usr/bin"} << "opt/bin/vexilo";
    // A file that cannot run and the build folder's own copy are passed by.
    QTest::newRow("built, one installed")
        << built << QStringList{"plain", "build/src/gui", "usr/bin", "opt/bin"} << "usr/bin/vexilo";
    QTest::newRow("built, none installed")
        << built << QStringList{"plain", "build/src/gui", "nowhere"} << built;
}

void TestAutostartEntry::programOfABuildFolderGivesWayToTheInstalledOne()
{
    QFETCH(QString, program);
    QFETCH(QStringList, searchPath);
    QFETCH(QString, started);
    QTemporaryDir dir;
    // Creates the file's parent folders and an empty file, made executable by its owner only when
    // runs is true.
    const auto make = [&dir](const QString &name, bool runs) {
        QVERIFY(QDir(dir.path()).mkpath(QFileInfo(name).path()));
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (runs)
            QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner));
    };
    // The rows expect "build" to count as a build folder. The only other file in it besides the
    // built program is this non-runnable one.
    make(QStringLiteral("build/CMakeCache.txt"), false);
    make(QStringLiteral("build/src/gui/vexilo"), true);
    make(QStringLiteral("usr/bin/vexilo"), true);
    make(QStringLiteral("opt/bin/vexilo"), true);
    make(QStringLiteral("plain/vexilo"), false);
    // The rows hold relative paths, which are made absolute under dir here.
    for (QString &folder : searchPath)
        folder = dir.filePath(folder);
    QCOMPARE(AutostartEntry::programToStart(dir.filePath(program), searchPath), dir.filePath(started));
}

QTEST_GUILESS_MAIN(TestAutostartEntry)
#include "tst_autostart_entry.moc"
