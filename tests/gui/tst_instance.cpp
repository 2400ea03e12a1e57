#include "core/InstanceGuard.h"
#include "ProgramFixture.h"

#include <QDirIterator>
#include <QProcess>
#include <QtTest>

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

} // namespace

class TestInstance : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void secondStartOnTheSameFolderBringsTheFirstForward();
    void startOnAnotherFolderRuns();
    void socketLeftByACrashIsTakenOver();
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

QTEST_MAIN(TestInstance)
#include "tst_instance.moc"
