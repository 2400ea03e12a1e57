/*
 * Feeds damaged or odd bytes to the loaders of the four rule tables, the options file and the
 * known-spammer list. Each load may report at most the one corrupt-file message, and the result
 * must stay usable: tables keep their column count and every row has all its cells, marking still
 * runs, and whatever loaded is saved and read back unchanged. Test rows come from hand-made damage
 * plus the variants that DamagedFiles::of derives from one sound file of each kind. init gives
 * each test a fresh temporary directory, where files are written under the names the settings
 * read.
 */
#include "../DamagedFiles.h"
#include "classify/Classifier.h"
#include "classify/IniFile.h"
#include "classify/KnownSpammerList.h"
#include "classify/SpamSettings.h"
#include "mail/MessageList.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One sound file per table. The last line of each is a pattern, so the
// 50 MB damage makes a pattern of that size.
const QByteArray SoundTables[] = {
    "6,3\r\ncw 0,24\r\n1,0,What\r\n1,1,Contains\r\n2,1,free\r\n4,1,Yes\r\n5,1,0\r\n1,2,Contains\r\n4,2,No\r\n"
    "5,2,3\r\n2,2,offer\r\n",
    "6,3\r\n1,1,Contains\r\n2,1,X-Mailer: Flood\r\n3,1,No\r\n4,1,Yes\r\n5,1,0\r\n1,2,Starts "
    "with\r\n4,2,No\r\n"
    "2,2,X-Mailer\r\n",
    "6,3\r\n1,1,Domain name\r\n2,1,Equals\r\n3,1,spam.example\r\n4,1,Yes\r\n5,1,0\r\n1,2,Real name\r\n"
    "2,2,Contains\r\n4,2,No\r\n3,2,Bulk\r\n",
    "7,3\r\n0,1,E-mail address\r\n1,1,Equals\r\n3,1,No\r\n4,1,0\r\n6,1,7\r\n2,1,friend@example.org\r\n"
    "0,2,Subject:\r\n1,2,Contains\r\n2,2,newsletter\r\n",
};

// Its sender domain, subject and X-Mailer line match rules in the sound tables, so marking has
// rows to hit.
const QByteArray Message = "From: Bulk Mailer <bulk@spam.example>\r\nTo: me@example.com\r\n"
                           "Subject: free offer\r\nX-Mailer: Flood 2.0\r\n\r\nbody";

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Truncate ensures that no bytes from an earlier file remain behind the new content.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray withFirstLine(const QByteArray &sound, const QByteArray &first)
{
    // This replaces everything before the first '\n' and keeps that '\n', so callers pass "4,3\r"
    // to get a "4,3\r\n" line back.
    return first + sound.mid(sound.indexOf('\n'));
}

// Every table keeps its columns and every row its cells, whatever was read.
void checkShape(const SpamSettings &settings)
{
    for (const TRuleTable *table : settings.tables()) {
        // However many columns the file named, the table ends with its standard count.
        QCOMPARE(table->cols(), table->standardColumns());
        QVERIFY(table->rows() >= 2);
        for (int r = 0; r < table->rows(); ++r)
            QCOMPARE(table->rowCells(r).size(), table->cols());
    }
}

} // namespace

class TestDamagedFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void ruleTableLoadsAnyShapeAndMarks_data();
    void ruleTableLoadsAnyShapeAndMarks();
    void tooFewColumnsStillCountHits();
    void optionsFileLoadsAndSavesAnyBytes_data();
    void optionsFileLoadsAndSavesAnyBytes();
    void knownListLoadsAnyBytes_data();
    void knownListLoadsAnyBytes();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDamagedFiles::ruleTableLoadsAnyShapeAndMarks_data()
{
    QTest::addColumn<int>("table"); // subject, header, sender, white list
    QTest::addColumn<QByteArray>("bytes");
    const char *const names[] = {"subject", "header", "sender", "white list"};
    // t follows the order of settings.tables(), which the names array mirrors.
    for (int t = 0; t < 4; ++t) {
        const QByteArray &sound = SoundTables[t];
        const QList<DamagedFiles::Damage> shapes{
            {"too few columns", withFirstLine(sound, "4,3\r")},
            {"one column", withFirstLine(sound, "1,3\r")},
            {"too many columns", withFirstLine(sound, "9,3\r") + "8,1,surplus\r\n7,2,more\r\ncw 8,40\r\n"},
            {"fewer rows than named", withFirstLine(sound, "6,2\r")},
            {"far more rows than named", withFirstLine(sound, "6,999999\r")},
            {"size not numbers", withFirstLine(sound, "six,3\r")},
            {"negative size", withFirstLine(sound, "6,-3\r")},
            {"cell lines that name no cell",
             sound +
                 "x,1,a\r\n-1,1,b\r\n1,-1,c\r\n99999999999,1,d\r\n1,2\r\n,,\r\ncw -1,5\r\ncw 99,5\r\ncw\r\n"},
        };
        // The hand-made shapes run alongside the generic damage derived from the same sound table.
        for (const DamagedFiles::Damage &damage : shapes + DamagedFiles::of(sound))
            QTest::addRow("%s: %s", names[t], damage.name) << t << damage.bytes;
    }
}

void TestDamagedFiles::ruleTableLoadsAnyShapeAndMarks()
{
    QFETCH(int, table);
    QFETCH(QByteArray, bytes);
    SpamSettings settings(m_dir->path());
    // The damaged bytes go to the file this table reads, while the other three tables load
    // nothing.
    const QString file = path(settings.tables().at(table)->fileName());
    writeAll(file, bytes);
    const QString error = settings.readSettings();
    // The only error accepted is the corrupt-file message naming this file. Any other text fails
    // the test and is printed.
    QVERIFY2(error.isEmpty() || error == "File contains no data or corrupt file " + file, qPrintable(error));
    checkShape(settings);

    // Marking reads every row and raises the hit counts of those that match,
    // by the indexes and by the plain scan.
    KnownSpammerList known;
    MessageList list;
    Classifier classifier(settings, known, list);
    list.append(MessageRow::fromHeader(HeaderBlock::fromMessage(Message), 120));
    // Marking runs twice, first through the indexes and then by the plain scan, so both paths walk
    // the damaged rows.
    classifier.MarkForDeletion(0);
    classifier.setUseIndex(false);
    classifier.MarkForDeletion(0);
    QStringList why;
    // Why1Click hands its reason lines to the callback, and there must be at least one.
    classifier.Why1Click(0, [&why](const QStringList &lines) { why = lines; });
    QVERIFY(!why.isEmpty());
    if (!error.isEmpty())
        return; // the file is left for the user to mend

    // What was loaded is what is saved and read again.
    QCOMPARE(settings.Savesettings(), QString());
    SpamSettings reloaded(m_dir->path());
    QCOMPARE(reloaded.readSettings(), QString());
    // Every table, not only the damaged one, must read back cell for cell.
    for (int t = 0; t < 4; ++t) {
        const TRuleTable &saved = *settings.tables().at(t);
        const TRuleTable &read = *reloaded.tables().at(t);
        QCOMPARE(read.rows(), saved.rows());
        for (int r = 0; r < saved.rows(); ++r)
            QCOMPARE(read.rowCells(r), saved.rowCells(r));
    }
}

void TestDamagedFiles::tooFewColumnsStillCountHits()
{
    // Written by hand or by another program: no "Del?" and no "Hits" cells.
    writeAll(path("subj.lst"), "4,3\r\n1,1,Contains\r\n2,1,free\r\n1,2,Contains\r\n2,2,offer\r\n");
    SpamSettings settings(m_dir->path());
    QCOMPARE(settings.readSettings(), QString());
    KnownSpammerList known;
    MessageList list;
    Classifier classifier(settings, known, list);
    list.append(MessageRow::fromHeader(HeaderBlock::fromMessage(Message), 120));
    classifier.MarkForDeletion(0);
    QCOMPARE(list.mark(0), 1); // an empty "Del?" is not "Yes"
    // Both rules hit once, so column 5 exists in memory and counts even though the file never had
    // it.
    QCOMPARE(settings.gridSubject().cell(1, 5), QStringLiteral("1"));
    QCOMPARE(settings.gridSubject().cell(2, 5), QStringLiteral("1"));
    QCOMPARE(settings.Savesettings(), QString());
    QFile saved(path("subj.lst"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The save writes the standard six columns.
    QVERIFY(saved.readAll().startsWith("6,3\r\n"));
}

void TestDamagedFiles::optionsFileLoadsAndSavesAnyBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // This includes a comment line and three sections.
    const QByteArray sound =
        "; kept\r\n[Smaller]\r\nQSmaller=1\r\nNum=500\r\n[Known]\r\nValid=0\r\nNum=12\r\n"
        "[Ascii]\r\nRange=2\r\nNum=7\r\n";
    QTest::newRow("section without end") << QByteArray("[Smaller\r\nNum=5\r\n[Larger]\r\nNum=9\r\n");
    QTest::newRow("lines without keys or values") << QByteArray("=\r\n=5\r\nNum\r\n[]\r\n[ ]\r\nNum=\r\n");
    QTest::newRow("numbers out of range") << QByteArray("[Smaller]\r\nNum=99999999999999\r\n[Ascii]\r\n"
                                                        "Range=-7\r\nNum=-\r\n");
    // Duplicate keys and a section name that differs only in letter case.
    QTest::newRow("keys twice") << QByteArray("[Smaller]\r\nNum=1\r\nNum=2\r\n[smaller]\r\nnum=3\r\n");
    for (const DamagedFiles::Damage &damage : DamagedFiles::of(sound))
        QTest::newRow(damage.name) << damage.bytes;
}

void TestDamagedFiles::optionsFileLoadsAndSavesAnyBytes()
{
    QFETCH(QByteArray, bytes);
    // The settings read their options from this name in the settings directory.
    writeAll(path("vexilo.ini"), bytes);
    SpamSettings settings(m_dir->path());
    QCOMPARE(settings.readSettings(), QString());
    const TSpamOptions read = settings.options();
    // Whatever the file holds, asciiRange ends up within 0 to 3 and the counts are never negative.
    QVERIFY(read.asciiRange >= 0 && read.asciiRange <= 3);
    QVERIFY(read.smallerNum >= 0 && read.largerNum >= 0);
    // bumpNonAscii runs on whatever was read, and the reloaded options must equal the in-memory
    // ones after it.
    settings.bumpNonAscii();
    QCOMPARE(settings.Savesettings(), QString());
    SpamSettings reloaded(m_dir->path());
    QCOMPARE(reloaded.readSettings(), QString());
    QCOMPARE(reloaded.options(), settings.options());
}

void TestDamagedFiles::knownListLoadsAnyBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray sound =
        "bulk@spam.example\r\njunk.example.net\r\n12345@numbers.example\r\nlast.example\r\n";
    // Lines are ended by carriage returns alone.
    QTest::newRow("carriage returns only") << QByteArray("a.example\rb.example\r");
    QTest::newRow("blank lines") << QByteArray(" \r\n\t\r\n\r\n");
    for (const DamagedFiles::Damage &damage : DamagedFiles::of(sound))
        QTest::newRow(damage.name) << damage.bytes;
}

void TestDamagedFiles::knownListLoadsAnyBytes()
{
    QFETCH(QByteArray, bytes);
    writeAll(path("known.lst"), bytes);
    KnownSpammerList list;
    QVERIFY(list.LoadUpKnownList(path("known.lst")));
    // No load yields more entries than the file has lines, counting a last line without a newline.
    QVERIFY(list.count() <= bytes.count('\n') + 1);
    // The result is ignored. Only the lookup on a list loaded from damaged bytes has to complete.
    list.isInKnownList(QStringLiteral("bulk@spam.example"));
    // The list editor's Save: rebuilt from its own lines, written, read again.
    list.rebuildFromLines(list.entries());
    QVERIFY(list.saveIfPresent(path("known.lst")));
    KnownSpammerList reloaded;
    QVERIFY(reloaded.LoadUpKnownList(path("known.lst")));
    QCOMPARE(reloaded.entries(), list.entries());
}

QTEST_GUILESS_MAIN(TestDamagedFiles)
#include "tst_damaged_files.moc"
