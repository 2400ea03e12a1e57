/*
 * Tests TFileIterator, which walks one or more root folders on its own thread. It reports each
 * file that its add-file query accepts through OnAddFile, and sends OnActivate at the start,
 * OnRootFolder as each root begins and OnTerminate at the end. Helpers make files, give queries
 * that accept one file name or slow every file down, and run a walk to its end through signal
 * spies. The slots cover walk order, skipped dot folders and folder links, repeated and missing
 * roots, options, pseudo file systems, stopping, refusals while running, and destroying an
 * iterator in the middle of a walk.
 */
#include "settings/TFileIterator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

// Creates the parent folders and a file whose content defaults to the four bytes "data", the size
// a later check expects. Any failure aborts the whole run.
void touch(const QString &path, const QByteArray &content = "data")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(content);
}

// A query that reports files of one name only.
TFileIterator::AddFileQuery named(const QString &name)
{
    // The query accepts by setting canAdd, and compares only the file name, not the path.
    return [name](const QString &fileName, const TFileInfo &, bool &canAdd) {
        canAdd = QFileInfo(fileName).fileName() == name;
    };
}

// A query that takes its time over every file, so a walk is still running
// when the test acts on it.
TFileIterator::AddFileQuery slow()
{
    // canAdd is left as the iterator passes it in. cancelEndsPromptlyWithWhatWasFound relies on
    // that value to see files reported.
    return [](const QString &, const TFileInfo &, bool &) { QThread::msleep(10); };
}

QStringList fileNames(const QSignalSpy &spy)
{
    // The first argument of each OnAddFile emission is the reported file name.
    QStringList out;
    for (const auto &args : spy)
        out << args.at(0).toString();
    return out;
}

// Runs a walk to its end and returns the reported names.
QStringList walk(TFileIterator &it)
{
    // The spies exist before start, so no emission is missed.
    QSignalSpy added(&it, &TFileIterator::OnAddFile);
    QSignalSpy ended(&it, &TFileIterator::OnTerminate);
    it.start();
    // qFatal is used rather than QVERIFY because this helper returns a value.
    if (!ended.wait(20000))
        qFatal("the walk did not end");
    return fileNames(added);
}

} // namespace

class TestFileIterator : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void findsEveryCopyInWalkOrderWithoutDotFoldersOrFollowedLinks()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        // ".git" and ".hidden" are dot folders whose files must not be reported. ".x" and "b/y"
        // have names other than "x".
        for (const char *file : {"x", "a/x", "a/c/x", "a/.git/x", "b/x", ".hidden/x", ".x", "b/y"})
            touch(root + QLatin1Char('/') + QLatin1String(file));
        // A link to a file is the file; links to folders, loops among them,
        // are never followed.
        QVERIFY(QDir().mkpath(root + QStringLiteral("/e")));
        // e/x links to the file a/x, and is reported under its own path with symLink set.
        QVERIFY(QFile::link(root + QStringLiteral("/a/x"), root + QStringLiteral("/e/x")));
        // A link back to the root and a link from e to itself are never followed; following either
        // would loop or report files twice.
        QVERIFY(QFile::link(root, root + QStringLiteral("/loop")));
        QVERIFY(QFile::link(root + QStringLiteral("/e"), root + QStringLiteral("/e/up")));
        // A link to nothing must not stop the walk.
        QVERIFY(QFile::link(root + QStringLiteral("/nowhere"), root + QStringLiteral("/b/x-broken")));

        TFileIterator it;
        // Before any root is set, the root is "/".
        QCOMPARE(it.RootFolder(), QStringLiteral("/"));
        it.setRootFolder(root + QLatin1Char('/')); // one trailing slash is dropped
        it.setOnAddFileQuery(named(QStringLiteral("x")));
        QStringList events;
        // The events must be one activate, one entry per report, and a terminate during which
        // isIdle is already true.
        connect(&it, &TFileIterator::OnActivate, this, [&] { events << QStringLiteral("activate"); });
        connect(&it, &TFileIterator::OnAddFile, this, [&] { events << QStringLiteral("file"); });
        connect(&it, &TFileIterator::OnTerminate, this, [&] {
            events << (it.isIdle() ? QStringLiteral("terminate, idle") : QStringLiteral("terminate, busy"));
        });
        QSignalSpy added(&it, &TFileIterator::OnAddFile);
        QSignalSpy ended(&it, &TFileIterator::OnTerminate);
        it.start();
        // start returns with the state already Running.
        QCOMPARE(it.state(), TFileIterator::State::Running);
        QVERIFY(ended.wait(20000));
        // In each folder, subfolders are walked before files and names go in sorted order. That
        // gives a/c/x before a/x, and every subfolder's file before the root's own x.
        QCOMPARE(fileNames(added),
                 (QStringList{root + "/a/c/x", root + "/a/x", root + "/b/x", root + "/e/x", root + "/x"}));
        QCOMPARE(events,
                 (QStringList{"activate", "file", "file", "file", "file", "file", "terminate, idle"}));
        // The fifth report is the root's x: size 4 for "data", and a valid time.
        const auto info = added.at(4).at(1).value<TFileInfo>();
        QCOMPARE(info.size, 4);
        QVERIFY(info.time.isValid());
        // The fourth report is e/x, marked as a link.
        QVERIFY(added.at(3).at(1).value<TFileInfo>().symLink);
    }

    void rootsAreWalkedInTurnAndNoFolderTwice()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        for (const char *file : {"one/x", "one/deep/x", "two/x", "three/x"})
            touch(root + QLatin1Char('/') + QLatin1String(file));
        TFileIterator it;
        // "one/deep" is met again as a root of its own, "missing" is not there.
        it.setRootFolders({root + "/two", root + "/missing", root + "/one/", root + "/one/deep"});
        // With several roots, RootFolder gives the first.
        QCOMPARE(it.RootFolder(), root + "/two");
        it.setOnAddFileQuery(named(QStringLiteral("x")));
        QStringList events;
        connect(&it, &TFileIterator::OnRootFolder, this, [&](const QString &folder) { events << folder; });
        connect(&it, &TFileIterator::OnAddFile, this, [&](const QString &file) { events << file; });
        QSignalSpy ended(&it, &TFileIterator::OnTerminate);
        it.start();
        QVERIFY(ended.wait(20000));
        // Roots are walked in the given order, each announced by OnRootFolder, including the
        // missing one, which reports no files. The trailing slash is dropped from one/. one/deep
        // is announced as a root, but its file is not reported again because it was already walked
        // under one.
        QCOMPARE(events, (QStringList{root + "/two", root + "/two/x", root + "/missing", root + "/one",
                                      root + "/one/deep/x", root + "/one/x", root + "/one/deep"}));
    }

    void aStopEndsTheWalkOfEveryRoot()
    {
        QTemporaryDir dir;
        for (int i = 0; i < 3; ++i)
            for (int f = 0; f < 50; ++f)
                touch(dir.filePath(QStringLiteral("r%1/f%2").arg(i).arg(f)));
        TFileIterator it;
        it.setRootFolders({dir.filePath("r0"), dir.filePath("r1"), dir.filePath("r2")});
        it.setOnAddFileQuery(slow());
        QSignalSpy roots(&it, &TFileIterator::OnRootFolder);
        QSignalSpy ended(&it, &TFileIterator::OnTerminate);
        // A stop is asked for from the first OnRootFolder, so no later root begins and only one
        // root signal arrives.
        connect(&it, &TFileIterator::OnRootFolder, &it, &TFileIterator::requestStop);
        it.start();
        QVERIFY(ended.wait(5000));
        QCOMPARE(roots.size(), 1);
    }

    void optionsShapeWhatIsReported()
    {
        QTemporaryDir dir;
        touch(dir.filePath(QStringLiteral("x")));
        touch(dir.filePath(QStringLiteral("sub/x")));
        TFileIterator it;
        it.setRootFolder(dir.path());
        it.setOnAddFileQuery(named(QStringLiteral("x")));
        // fiRecurseFolders without fiPath reports bare names and includes sub/x. setOptions
        // replaces the options, so fiPath alone reports the full path, walks only the top folder
        // and fills in no details.
        it.setOptions(TFileIterator::fiRecurseFolders);
        QCOMPARE(walk(it), (QStringList{"x", "x"}));
        it.setOptions(TFileIterator::fiPath);
        // This spy is made after the first walk, so it holds only the second walk's reports.
        QSignalSpy added(&it, &TFileIterator::OnAddFile);
        QCOMPARE(walk(it), QStringList{dir.filePath(QStringLiteral("x"))});
        // Without details the record stays empty.
        QCOMPARE(added.first().at(1).value<TFileInfo>().size, 0);
    }

    void aMissingRootEndsAtOnce()
    {
        TFileIterator it;
        // A missing root still sends OnActivate once and then OnTerminate, reports no file and
        // leaves the iterator idle.
        it.setRootFolder(QStringLiteral("/no/such/folder"));
        it.setOnAddFileQuery(named(QStringLiteral("x")));
        QSignalSpy activated(&it, &TFileIterator::OnActivate);
        QVERIFY(walk(it).isEmpty());
        QCOMPARE(activated.size(), 1);
        QVERIFY(it.isIdle());
    }

    // With no query set, start does nothing: no OnActivate, no exception, and the state stays
    // idle.
    void withoutHandlersNothingStarts()
    {
        TFileIterator it;
        QSignalSpy activated(&it, &TFileIterator::OnActivate);
        it.start();
        QVERIFY(it.isIdle());
        QCOMPARE(activated.size(), 0);
    }

    // /proc, /sys, /dev and anything below them count, after ".." is resolved. "/devel" only
    // shares a prefix with /dev, and "/home/proc" has "proc" deeper in the path, so neither
    // counts.
    void pseudoFileSystems_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("pseudo");
        QTest::newRow("/proc") << "/proc" << true;
        QTest::newRow("a process") << "/proc/1/task" << true;
        QTest::newRow("/sys") << "/sys/" << true;
        QTest::newRow("/dev") << "/dev" << true;
        QTest::newRow("through dots") << "/usr/../dev/shm" << true;
        QTest::newRow("a name that begins alike") << "/devel" << false;
        QTest::newRow("the root") << "/" << false;
        QTest::newRow("a home") << "/home/proc" << false;
    }
    void pseudoFileSystems()
    {
        QFETCH(QString, folder);
        QFETCH(bool, pseudo);
        QCOMPARE(TFileIterator::isPseudoFileSystem(folder), pseudo);
    }

    void cancelEndsPromptlyWithWhatWasFound()
    {
        QTemporaryDir dir;
        for (int i = 0; i < 300; ++i)
            touch(dir.filePath(QStringLiteral("f%1").arg(i, 3, 10, QLatin1Char('0'))));
        TFileIterator it;
        it.setRootFolder(dir.path());
        it.setOnAddFileQuery(slow()); // 3 s for the whole folder
        QSignalSpy added(&it, &TFileIterator::OnAddFile);
        QSignalSpy ended(&it, &TFileIterator::OnTerminate);
        // A stop is asked for from the first report, so the walk must end with at least that file
        // and fewer than all 300.
        connect(&it, &TFileIterator::OnAddFile, &it, &TFileIterator::requestStop);
        it.start();
        QVERIFY(ended.wait(5000));
        QVERIFY(added.size() >= 1);
        QVERIFY2(added.size() < 300, "the walk went on after the stop");
        // Once OnTerminate has come, the state is back to Idle.
        QCOMPARE(it.state(), TFileIterator::State::Idle);
    }

    void runningRefusesAStartAndNewOptions()
    {
        QTemporaryDir dir;
        for (int i = 0; i < 200; ++i)
            touch(dir.filePath(QStringLiteral("f%1").arg(i)));
        TFileIterator it;
        it.setRootFolder(dir.path());
        it.setOnAddFileQuery(slow());
        QSignalSpy ended(&it, &TFileIterator::OnTerminate);
        it.start();
        // Runs the call and gives the what() text of a TFileIterator::Error, or an empty string
        // when nothing is thrown.
        const auto errorOf = [](const std::function<void()> &call) {
            try {
                call();
            } catch (const TFileIterator::Error &e) {
                return QString::fromLatin1(e.what());
            }
            return QString();
        };
        const QString notAvailable =
            QStringLiteral("Iterator is not available at the moment. Please call later, but do call");
        const QString notOnTheFly = QStringLiteral("Cannot change options on fly. Try later");
        // While the walk runs, start, setOptions and setRootFolder all throw, and the root stays
        // as it was.
        QCOMPARE(errorOf([&] { it.start(); }), notAvailable);
        QCOMPARE(errorOf([&] { it.setOptions(TFileIterator::fiPath); }), notOnTheFly);
        QCOMPARE(errorOf([&] { it.setRootFolder(QStringLiteral("/tmp")); }), notOnTheFly);
        QCOMPARE(it.RootFolder(), dir.path());
        it.requestStop();
        // requestStop moves the state to StopRequested, and start is still refused until the walk
        // ends.
        QCOMPARE(it.state(), TFileIterator::State::StopRequested);
        QCOMPARE(errorOf([&] { it.start(); }), notAvailable);
        QVERIFY(ended.wait(5000));
        // After the end, setting a root works again.
        QCOMPARE(errorOf([&] { it.setRootFolder(QStringLiteral("/tmp")); }), QString());
    }

    void destroyingAWalkingIteratorStopsIt()
    {
        QTemporaryDir dir;
        for (int i = 0; i < 500; ++i)
            touch(dir.filePath(QStringLiteral("f%1").arg(i)));
        // What the walk looked at, noted on its own thread.
        struct Seen
        {
            QMutex mutex;
            QStringList names;
        };
        // The record is shared through shared_ptr, so it stays alive as long as either the query
        // or the test holds it.
        const auto seen = std::make_shared<Seen>();
        const auto names = [seen] {
            QMutexLocker lock(&seen->mutex);
            return seen->names;
        };
        auto it = std::make_unique<TFileIterator>();
        it->setRootFolder(dir.path());
        it->setOnAddFileQuery([seen](const QString &fileName, const TFileInfo &, bool &) {
            QThread::msleep(10); // 5 s for the whole folder
            QMutexLocker lock(&seen->mutex);
            seen->names << fileName;
        });
        it->start();
        // QTRY_VERIFY keeps the event loop running until at least two files have been looked at,
        // so the walk is surely under way.
        QTRY_VERIFY(names().size() >= 2);
        QElapsedTimer clock;
        clock.start();
        it.reset(); // waits for the entry at hand only
        // The walk needs about 5 s in all, so a destructor that takes under a second did not wait
        // for it to finish.
        QVERIFY2(clock.elapsed() < 1000, "the destructor waited for the whole walk");
        const QStringList found = names();
        // The names are read, then read again 100 ms later; equal lists show that no query ran
        // after the destructor returned.
        QTest::qWait(100);
        QCOMPARE(names(), found); // nothing walks on
        QVERIFY(found.size() < 500);
        // Files of the folder, each looked at once.
        for (const QString &name : found)
            QVERIFY2(QFileInfo(name).isFile() && QFileInfo(name).path() == dir.path(), qPrintable(name));
        // No file name appears twice.
        QCOMPARE(QSet<QString>(found.cbegin(), found.cend()).size(), found.size());
    }
};

// Runs the slots without a GUI application object, and the .moc include adds the meta-object for
// the class defined in this file.
QTEST_GUILESS_MAIN(TestFileIterator)
#include "tst_file_iterator.moc"
