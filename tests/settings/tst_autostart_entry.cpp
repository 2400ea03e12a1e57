#include "settings/AutostartEntry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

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

private:
    QTemporaryDir m_dir;
};

void TestAutostartEntry::entryIsWrittenReadBackAndRemoved()
{
    const QString file = m_dir.filePath("config/autostart/vexilo.desktop");
    AutostartEntry entry(QStringLiteral("/usr/bin/vexilo"), file);
    QVERIFY(!entry.isEnabled());
    QVERIFY(entry.setEnabled(false)); // nothing to remove is no failure

    QString error;
    QVERIFY2(entry.setEnabled(true, &error), qPrintable(error));
    QVERIFY(entry.isEnabled());
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    QVERIFY(text.startsWith("[Desktop Entry]\nType=Application\n"));
    QVERIFY(text.contains("\nExec=/usr/bin/vexilo --tray\n"));
    // Writing again over an existing entry keeps it whole.
    QVERIFY(entry.setEnabled(true));
    QCOMPARE(QDir(m_dir.filePath("config/autostart")).entryList(QDir::Files), QStringList{"vexilo.desktop"});

    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (!validator.isEmpty()) {
        QProcess validate;
        validate.start(validator, {file});
        QVERIFY(validate.waitForFinished());
        QVERIFY2(validate.exitCode() == 0, validate.readAllStandardOutput().constData());
    }

    QVERIFY(entry.setEnabled(false, &error));
    QVERIFY(!QFile::exists(file));
    QVERIFY(!entry.isEnabled());
}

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
    if (xdgConfigHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", xdgConfigHome);
    const QString file = AutostartEntry::defaultFile();
    qputenv("XDG_CONFIG_HOME", saved);
    QCOMPARE(file, expected);
}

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
    const QStringList lines = AutostartEntry(program, QString()).contents().split(u'\n');
    QVERIFY2(lines.contains(exec), qPrintable(lines.join(u'|')));
}

void TestAutostartEntry::unwritableFolderGivesTheReason()
{
    const QString blocker = m_dir.filePath("blocker");
    QFile block(blocker);
    QVERIFY(block.open(QIODevice::WriteOnly));
    block.close();
    AutostartEntry entry(QStringLiteral("/usr/bin/vexilo"), blocker + "/autostart/vexilo.desktop");
    QString error;
    QVERIFY(!entry.setEnabled(true, &error));
    QVERIFY2(error.startsWith("Unable to create the folder "), qPrintable(error));
    QVERIFY(!entry.isEnabled());
}

QTEST_GUILESS_MAIN(TestAutostartEntry)
#include "tst_autostart_entry.moc"
