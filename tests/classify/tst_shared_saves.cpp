/*
 * Tests how several SpamSettings objects opened on one temporary data folder share the saved
 * files. Each object stands for a separate program that reads, changes and then saves or
 * synchronizes. RuleTableMerge is tested directly: it lays one side's row additions, removals and
 * edits onto the other side's rows by key and adds hit counts onto matching rules. Later cases
 * check that rules, counters and options changed by each program survive whichever one saves last.
 * They also check that editing mode writes only counts, where the learning options land in the ini
 * file, and that a mailbox lock shuts out a second try until released.
 */
#include "classify/IniFile.h"
#include "classify/RuleTableMerge.h"
#include "classify/SpamSettings.h"
#include "core/FileLock.h"

#include <QTemporaryDir>
#include <QTest>

// Two programs on one data folder (the window and a timed check, say): each
// save writes what its own program changed onto the files as they are, and
// counts add up.
class TestSharedSaves : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The "Matches" column of the subject rules.
    static QStringList whats(const TRuleTable &table)
    {
        QStringList out;
        // Row 0 is not a rule, so reading starts at row 1.
        for (int r = 1; r < table.rows(); ++r)
            out << table.cell(r, 2);
        return out;
    }
    static QStringList subject(const QString &text, const QString &hits = QStringLiteral("0"))
    {
        // Column 2 holds the pattern and column 5 the hit count, which defaults to "0".
        return {{}, QStringLiteral("Contains"), text, QStringLiteral("No"), QStringLiteral("Yes"), hits};
    }
    static QList<QStringList> rows(const QStringList &texts)
    {
        QList<QStringList> out;
        for (const QString &t : texts)
            out << subject(t);
        return out;
    }
    static QStringList texts(const QList<QStringList> &rows)
    {
        QStringList out;
        for (const QStringList &r : rows)
            out << r.value(2);
        return out;
    }
    void startWith(const QStringList &subjects)
    {
        // readSettings and Savesettings report success with an empty string, which is why every
        // call is compared to QString().
        SpamSettings first(m_dir.path());
        QCOMPARE(first.readSettings(), QString());
        for (const QString &s : subjects)
            first.gridSubject().appendRule(subject(s));
        QCOMPARE(first.Savesettings(), QString());
    }

private Q_SLOTS:
    void init()
    {
        // Every file, hidden ones included, is removed before each test, so each test starts from
        // an empty folder in the same temporary directory.
        QVERIFY(m_dir.isValid());
        for (const QString &f : QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(m_dir.filePath(f));
    }

    // Each case gives a shared base, this program's rows (mine) and the rows now on disk (theirs);
    // only mine's changes relative to base are laid onto theirs.
    void mergePutsOneSidesRowChangesOntoTheOthers_data()
    {
        QTest::addColumn<QStringList>("base");
        QTest::addColumn<QStringList>("mine");
        QTest::addColumn<QStringList>("theirs");
        QTest::addColumn<QStringList>("merged");
        QTest::newRow("nothing mine") << QStringList{"a", "b"} << QStringList{"a", "b"}
                                      << QStringList{"a", "x", "b"} << QStringList{"a", "x", "b"};
        QTest::newRow("added after its row") << QStringList{"a", "b"} << QStringList{"a", "m", "b"}
                                             << QStringList{"x", "a", "b"} << QStringList{"x", "a", "m", "b"};
        QTest::newRow("added first") << QStringList{"a"} << QStringList{"m", "a"} << QStringList{"a", "x"}
                                     << QStringList{"m", "a", "x"};
        QTest::newRow("removed here") << QStringList{"a", "b", "c"} << QStringList{"a", "c"}
                                      << QStringList{"a", "b", "c", "x"} << QStringList{"a", "c", "x"};
        QTest::newRow("changed here") << QStringList{"a", "b"} << QStringList{"a", "B"}
                                      << QStringList{"a", "b", "x"} << QStringList{"a", "B", "x"};
        // "m" followed "b", which theirs removed, so it lands after the nearest surviving row "a".
        QTest::newRow("row it followed removed there") << QStringList{"a", "b"} << QStringList{"a", "b", "m"}
                                                       << QStringList{"a"} << QStringList{"a", "m"};
        // Mine dropped only one of two equal rows, so only one "d" goes from theirs.
        QTest::newRow("one of two equal rows removed") << QStringList{"d", "d"} << QStringList{"d"}
                                                       << QStringList{"d", "d", "x"} << QStringList{"d", "x"};
        QTest::newRow("removed on both sides")
            << QStringList{"a", "b"} << QStringList{"a"} << QStringList{"a"} << QStringList{"a"};
    }

    void mergePutsOneSidesRowChangesOntoTheOthers()
    {
        QFETCH(QStringList, base);
        QFETCH(QStringList, mine);
        QFETCH(QStringList, theirs);
        QFETCH(QStringList, merged);
        // Keys are taken from base; the second argument 5 is passed the same way to ruleKey and
        // addHits.
        const QStringList baseKeys = RuleTableMerge::keys(rows(base), 5);
        QCOMPARE(texts(RuleTableMerge::merge(baseKeys, rows(mine), rows(theirs), 5)), merged);
    }

    // A counted key adds only to the first row it matches; the later "a" keeps 1, and a key
    // matching no row ("gone") is dropped.
    void hitsAddUpOnTheRuleTheyCounted()
    {
        QList<QStringList> table{subject("a", "4"), subject("b", "x"), subject("a", "1")};
        // Keys built with hits "0" still find the row holding "4", so the hit count does not take
        // part in the key.
        RuleTableMerge::addHits(table, 5,
                                {{TRuleTable::ruleKey(subject("a"), 5), 3},
                                 {TRuleTable::ruleKey(subject("b"), 5), 2},
                                 {TRuleTable::ruleKey(subject("gone"), 5), 9}});
        QCOMPARE(table.at(0).at(5), QStringLiteral("7"));
        QCOMPARE(table.at(1).at(5), QStringLiteral("2")); // not a number: counted from 0
        QCOMPARE(table.at(2).at(5), QStringLiteral("1"));
    }

    // The window's rule and the timed check's counts both last, whichever
    // program saves last.
    void aCheckSavesItsCountsOntoAnotherProgramsNewRule()
    {
        startWith({"offer", "lottery"});
        SpamSettings check(m_dir.path());
        SpamSettings window(m_dir.path());
        QCOMPARE(check.readSettings(), QString());
        QCOMPARE(window.readSettings(), QString());

        // The check counts 5 hits on "lottery" (row 2) and one unknown message, while the window
        // adds a rule and counts one non-ASCII message.
        check.gridSubject().addHits(2, 5);
        check.bumpUnknown();
        window.gridSubject().appendRule(subject("newsletter"));
        window.bumpNonAscii();
        QCOMPARE(window.Savesettings(), QString());
        // The check synchronizes after the window's save, so it must merge onto a file that
        // already has "newsletter".
        QCOMPARE(check.synchronize(), QString());

        SpamSettings after(m_dir.path());
        QCOMPARE(after.readSettings(), QString());
        QCOMPARE(whats(after.gridSubject()), (QStringList{"offer", "lottery", "newsletter"}));
        QCOMPARE(after.gridSubject().cell(2, 5), QStringLiteral("5"));
        QCOMPARE(after.options().unknownCount, QStringLiteral("1"));
        QCOMPARE(after.options().asciiCount, QStringLiteral("1"));
        // The check now works with the other program's rule too.
        QCOMPARE(whats(check.gridSubject()), whats(after.gridSubject()));

        // The window saves again: the check's counts are not lost to its
        // older copy, and its own count is not added twice.
        window.gridSubject().addHits(1, 1);
        // The window's copy still holds hits 0 for "lottery" and its earlier non-ASCII bump; the
        // file must keep 5 and not count that bump a second time.
        QCOMPARE(window.Savesettings(), QString());
        QCOMPARE(after.readSettings(), QString());
        QCOMPARE(after.gridSubject().cell(1, 5), QStringLiteral("1"));
        QCOMPARE(after.gridSubject().cell(2, 5), QStringLiteral("5"));
        QCOMPARE(after.options().unknownCount, QStringLiteral("1"));
        QCOMPARE(after.options().asciiCount, QStringLiteral("1"));
    }

    // Each program changes different option fields; the later save from "one" must not reset the
    // DNS server that "two" saved before it.
    void optionsKeepWhatEachProgramSet()
    {
        startWith({"offer"});
        SpamSettings one(m_dir.path()), two(m_dir.path());
        QCOMPARE(one.readSettings(), QString());
        QCOMPARE(two.readSettings(), QString());
        TSpamOptions o = one.options();
        o.whiteOnly = true;
        o.learnDelete = 0.97;
        one.setOptions(o);
        o = two.options();
        o.dnsServer = QStringLiteral("127.0.0.1:5353");
        o.unknownCount = QStringLiteral("0");
        two.setOptions(o);
        QCOMPARE(two.Savesettings(), QString());
        QCOMPARE(one.Savesettings(), QString());

        SpamSettings after(m_dir.path());
        QCOMPARE(after.readSettings(), QString());
        QVERIFY(after.options().whiteOnly);
        QCOMPARE(after.options().learnDelete, 0.97);
        QCOMPARE(after.options().dnsServer, QStringLiteral("127.0.0.1:5353"));

        // A counter the user cleared is cleared, whatever was counted before.
        two.bumpUnknown();
        // After these two bumps and the save, the file's unknown count has grown beyond zero.
        two.bumpUnknown();
        QCOMPARE(two.Savesettings(), QString());
        one.bumpUnknown();
        o = one.options();
        // Setting the counter to "0" replaces whatever was counted on disk instead of adding to
        // it, even after the bump just above.
        o.unknownCount = QStringLiteral("0");
        one.setOptions(o);
        QCOMPARE(one.Savesettings(), QString());
        QCOMPARE(after.readSettings(), QString());
        QCOMPARE(after.options().unknownCount, QStringLiteral("0"));
    }

    // With the settings dialog open a check writes its counts and nothing
    // the dialog holds; the dialog's Cancel then shows the file.
    void countsOnlyLeaveTheDialogsEditsOut()
    {
        startWith({"offer", "lottery"});
        SpamSettings window(m_dir.path());
        QCOMPARE(window.readSettings(), QString());
        // While editing is on, synchronize writes only counts; changed cells, new rules and
        // options stay in memory.
        window.setEditing(true);
        window.gridSubject().setCell(2, 2, QStringLiteral("lottery win")); // unconfirmed
        window.gridSubject().appendRule(subject("typed"));
        TSpamOptions o = window.options();
        o.whiteOnly = true;
        window.setOptions(o);

        window.gridSubject().addHits(1, 2); // the visit marks and saves
        window.bumpNonAscii();
        QCOMPARE(window.synchronize(), QString());
        // The dialog's own copy keeps its unconfirmed edits after synchronizing.
        QCOMPARE(whats(window.gridSubject()), (QStringList{"offer", "lottery win", "typed"}));

        SpamSettings onDisk(m_dir.path());
        QCOMPARE(onDisk.readSettings(), QString());
        // The file still has the old patterns and whiteOnly off, but already has the hit count 2
        // and the non-ASCII count.
        QCOMPARE(whats(onDisk.gridSubject()), (QStringList{"offer", "lottery"}));
        QCOMPARE(onDisk.gridSubject().cell(1, 5), QStringLiteral("2"));
        QVERIFY(!onDisk.options().whiteOnly);
        QCOMPARE(onDisk.options().asciiCount, QStringLiteral("1"));

        // OK afterwards writes the edits, with the counts once.
        window.gridSubject().addHits(1, 1);
        window.setEditing(false);
        QCOMPARE(window.Savesettings(), QString());
        QCOMPARE(onDisk.readSettings(), QString());
        QCOMPARE(whats(onDisk.gridSubject()), (QStringList{"offer", "lottery win", "typed"}));
        // 2 on disk plus the 1 counted afterwards gives 3; the 2 already written is not added
        // again.
        QCOMPARE(onDisk.gridSubject().cell(1, 5), QStringLiteral("3"));
        QVERIFY(onDisk.options().whiteOnly);
        QCOMPARE(onDisk.options().asciiCount, QStringLiteral("1"));
    }

    void learningOptionsAreSaved()
    {
        SpamSettings settings(m_dir.path());
        QCOMPARE(settings.readSettings(), QString());
        TSpamOptions o = settings.options();
        o.learnOn = false;
        o.learnQuestion = 0.8;
        o.learnDeleteOn = true;
        o.learnDelete = 0.99;
        settings.setOptions(o);
        QCOMPARE(settings.Savesettings(), QString());
        IniFile ini;
        QCOMPARE(ini.load(m_dir.filePath(QStringLiteral("vexilo.ini"))), IniFile::LoadResult::Ok);
        // learnOn false is written as "0" under key QMonitor, and learnDeleteOn true as "1" under
        // QDelete.
        QCOMPARE(ini.value("Learn", "QMonitor"), std::optional<QString>("0"));
        QCOMPARE(ini.value("Learn", "Question"), std::optional<QString>("0.8"));
        QCOMPARE(ini.value("Learn", "QDelete"), std::optional<QString>("1"));
        QCOMPARE(ini.value("Learn", "Delete"), std::optional<QString>("0.99"));
        SpamSettings again(m_dir.path());
        QCOMPARE(again.readSettings(), QString());
        // Reading the file again must give options equal to those saved.
        QCOMPARE(again.options(), o);
    }

    void aLockHeldElsewhereRefusesATryAndIsFreedWithItsHolder()
    {
        const QString path = FileLock::mailboxLock(m_dir.path(), 3);
        {
            // Try mode does not wait, so a second lock on the same path fails at once while this
            // one is held.
            const FileLock held(path, FileLock::Mode::Try);
            QVERIFY(held.isLocked());
            QVERIFY(!FileLock(path, FileLock::Mode::Try).isLocked());
        }
        // Leaving the scope destroys the holder and frees the lock for the next try.
        QVERIFY(FileLock(path, FileLock::Mode::Try).isLocked());
        // Mask 0x0077 covers Qt's group and other permission bits, so the lock file must grant
        // nothing to anyone but its owner.
        QCOMPARE(QFile::permissions(path) & 0x0077, QFileDevice::Permissions());
    }
};

QTEST_GUILESS_MAIN(TestSharedSaves)
#include "tst_shared_saves.moc"
