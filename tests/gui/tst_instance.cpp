#include "core/InstanceGuard.h"
#include "ProgramFixture.h"

#include <QDirIterator>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

#include <sys/stat.h>

namespace {

// What a folder holds, with sizes and times: a start that gives way must
// leave it as it was.
QStringList snapshot(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        entries << info.filePath() + QLatin1Char(' ') + QString::number(info.size()) + QLatin1Char(' ') +
                       QString::number(info.lastModified().toMSecsSinceEpoch());
    }
    entries.sort();
    return entries;
}

QProcessEnvironment environmentFor(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VEXILO_HOME"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

int modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// What other users could read or enter below a folder (and the folder
// itself when the program made it), with its mode.
QStringList openToOthers(const QString &folder, bool withFolder)
{
    QStringList open;
    const auto check = [&open](const QString &path) {
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || (st.st_mode & 077) != 0)
            open << path + QLatin1Char(' ') + QString::number(st.st_mode & 07777, 8);
    };
    if (withFolder)
        check(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        check(it.next());
    return open;
}

// A file or folder as an older version left it.
bool make(const QString &path, int mode, const QByteArray &contents = {})
{
    if (contents.isNull()) {
        if (!QDir().mkpath(path))
            return false;
    } else {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
            return false;
    }
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

} // namespace

class TestInstance : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void secondStartOnTheSameFolderBringsTheFirstForward();
    void startOnAnotherFolderRuns();
    void socketLeftByACrashIsTakenOver();
    void everyFileBothProgramsLeaveIsPrivate();
};

void TestInstance::secondStartOnTheSameFolderBringsTheFirstForward()
{
    ProgramFixture f(true);
    f.preset(QStringLiteral("General/SysTray"), QStringLiteral("1"));
    QCOMPARE(f.start(), VexiloProgram::StartResult::Running);
    QVERIFY(!f.main()->isVisible()); // in the tray
    const QStringList before = snapshot(f.home.path());

    QProcess second;
    second.setProcessEnvironment(environmentFor(f.home.path()));
    second.start(QStringLiteral(VEXILO_EXE), {});
    QVERIFY(second.waitForStarted());
    QSignalSpy finished(&second, &QProcess::finished);
    QVERIFY(finished.wait(15000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QTRY_VERIFY(f.main()->isVisible());
    QCOMPARE(snapshot(f.home.path()), before);
}

void TestInstance::startOnAnotherFolderRuns()
{
    ProgramFixture f;
    f.start();
    QTemporaryDir other;
    const QString home = other.filePath(QStringLiteral("data"));

    QProcess program;
    program.setProcessEnvironment(environmentFor(home));
    program.start(QStringLiteral(VEXILO_EXE), {});
    QVERIFY(program.waitForStarted());
    // It runs: it prepares its own folder and keeps running.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home + QStringLiteral("/settings.ini")), 15000);
    QCOMPARE(program.state(), QProcess::Running);
    program.kill();
    program.waitForFinished();
}

void TestInstance::socketLeftByACrashIsTakenOver()
{
    QTemporaryDir home;
    InstanceGuard guard(home.path());
    QFile stale(guard.serverName());
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.close();
    QVERIFY(guard.claim());
    InstanceGuard second(home.path());
    QVERIFY(!second.claim());
    QSignalSpy forward(&guard, &InstanceGuard::activationRequested);
    QVERIFY(forward.wait(5000));
}

void TestInstance::everyFileBothProgramsLeaveIsPrivate()
{
    QTemporaryDir tmp;
    // The usual umask, under which a file is readable by every local user.
    const mode_t umask = ::umask(022);
    const auto restore = qScopeGuard([umask] { ::umask(umask); });

    // What an older version left open: a portable folder the user made ...
    const QString old = tmp.filePath(QStringLiteral("old"));
    QVERIFY(make(old, 0755));
    QVERIFY(make(old + QStringLiteral("/settings.ini"), 0644, "[General]\nUseKeyring=0\n"));
    QVERIFY(make(old + QStringLiteral("/logfile.txt"), 0644, "Sat 3/7/2026 ann@example.net\n"));
    QVERIFY(make(old + QStringLiteral("/header-cache"), 0755));
    QVERIFY(make(old + QStringLiteral("/header-cache/pop.example.net"), 0644, "headers"));
    // ... and the normal folders of a user without VEXILO_HOME.
    const QString config = tmp.filePath(QStringLiteral("config/vexilo"));
    const QString data = tmp.filePath(QStringLiteral("share/vexilo"));
    QVERIFY(make(config, 0755));
    QVERIFY(make(config + QStringLiteral("/settings.ini"), 0644, "[General]\nUseKeyring=0\n"));
    QVERIFY(make(data, 0755));
    QVERIFY(make(data + QStringLiteral("/msg_1.eml"), 0644, "Subject: hi\n"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), tmp.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), tmp.filePath(QStringLiteral("share")));
    env.remove(QStringLiteral("VEXILO_HOME"));
    // The window until it has settled: its screenshot, a file it makes
    // outside the data folder, is saved then.
    const auto runWindow = [&env](const QStringList &arguments, const QString &shot) {
        env.insert(QStringLiteral("VEXILO_SCREENSHOT"), shot);
        QProcess window;
        window.setProcessEnvironment(env);
        window.start(QStringLiteral(VEXILO_EXE), arguments);
        QVERIFY(window.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(shot), 20000);
        QCOMPARE(window.state(), QProcess::Running);
        window.kill();
        window.waitForFinished();
        env.remove(QStringLiteral("VEXILO_SCREENSHOT"));
    };
    const auto runCli = [&env](const QStringList &arguments, const QByteArray &input = {}) {
        QProcess cli;
        cli.setProcessEnvironment(env);
        cli.start(QStringLiteral(VEXILO_CLI_EXE), arguments);
        cli.write(input);
        cli.closeWriteChannel();
        QVERIFY(cli.waitForFinished(20000));
        QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
    };

    // The window on a new folder named by --home, then on the old one.
    const QString fresh = tmp.filePath(QStringLiteral("fresh"));
    runWindow({QStringLiteral("--home"), fresh}, tmp.filePath(QStringLiteral("fresh.png")));
    env.insert(QStringLiteral("VEXILO_HOME"), old);
    runWindow({}, tmp.filePath(QStringLiteral("old.png")));
    env.remove(QStringLiteral("VEXILO_HOME"));
    // The command line stores a password in a new folder, and lists the
    // accounts of the normal folders.
    const QString cliHome = tmp.filePath(QStringLiteral("cli"));
    runCli({QStringLiteral("--home"), cliHome, QStringLiteral("account"), QStringLiteral("1"),
            QStringLiteral("--server"), QStringLiteral("pop.example.net:110"), QStringLiteral("--user"),
            QStringLiteral("jsmith"), QStringLiteral("--password-stdin"), QStringLiteral("--no-check")},
           "secret\n");
    runCli({QStringLiteral("accounts")});

    QVERIFY(QFile::exists(fresh + QStringLiteral("/settings.ini")));
    QVERIFY(QFile::exists(cliHome + QStringLiteral("/settings.ini")));
    QCOMPARE(openToOthers(fresh, true), QStringList());
    QCOMPARE(openToOthers(cliHome, true), QStringList());
    QCOMPARE(openToOthers(config, true), QStringList());
    QCOMPARE(openToOthers(data, true), QStringList());
    // The folder the user made keeps its mode; everything in it is private.
    QCOMPARE(openToOthers(old, false), QStringList());
    QCOMPARE(modeOf(old), 0755);
    QCOMPARE(modeOf(tmp.filePath(QStringLiteral("fresh.png"))), 0600);
}

QTEST_MAIN(TestInstance)
#include "tst_instance.moc"
