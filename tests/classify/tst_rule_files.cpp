/*
 * Qt Test cases that drive the rule tables, the line reader, the settings store and the known
 * spammer list through real files in a fresh temporary folder for each test. A test either writes
 * raw bytes with writeAll and loads them, or saves and reads the bytes back with readAll, so the
 * expectations pin down the on-disk format: a "columns,rows" first line, "cw" width lines and
 * "column,row,text" cell lines, each ending in CR LF. SpamSettings ties the rule tables, the ini
 * options and their files to one folder. Its readSettings and Savesettings return an empty string
 * on success, or a message that ends with the path of the failing file.
 */
#include "classify/IniFile.h"
#include "classify/KnownSpammerList.h"
#include "classify/RuleMaker.h"
#include "classify/SpamSettings.h"
#include "classify/TextFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file and an empty file look
// the same to the checks.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncates on open, so writing a name that is already there replaces all of its earlier bytes.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

// Each private slot is one test function. The slots ending in _data feed rows to the slot of the
// same name, which runs once per row.
class TestRuleFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init before every test function and before every data row. Replacing the
    // pointer destroys the previous QTemporaryDir, which removes its folder, so no test sees
    // another test's files.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void emptyTableIsSavedWithTwoRowsAndNoRuleCells();
    void cellTextsSurviveSaveAndLoad_data();
    void cellTextsSurviveSaveAndLoad();
    void outOfRangeAndMalformedLinesAreIgnored();
    void claimedRowCountKeepsOnlyAFewBlankRows();
    void windows1252FileIsReadWhenNotUtf8();
    void linesEndAlikeInPlainAndDecodedFiles_data();
    void linesEndAlikeInPlainAndDecodedFiles();
    void fiveColumnWhiteListGainsPictureColumns();
    void whiteListPictureIndexSurvivesRestart();
    void unreadableOrCorruptFileStopsLoadingWithItsText_data();
    void unreadableOrCorruptFileStopsLoadingWithItsText();
    void failedSaveKeepsTheOldFileAndReportsIt();
    void optionsHaveDefaultsAndKeepUnknownKeysOnSave();
    void unknownDomainQuestionKeyOneMeansCheckMark();
    void countersTreatNonNumbersAsZero();
    void appendingReusesTheEmptyRowAndSaveDropsSurplusEmptyRows();
    void headingsAndCountsFollowTheTables();
    void knownListFindsAddressesAndDomains_data();
    void knownListFindsAddressesAndDomains();
    void knownListComparesTheFirst80Characters();
    void knownListSaveDropsNumericAndRepeatedLines();
    void knownListSaveWritesOnlyAnExistingFile();
    void knownListEditorLinesMustBeAddressesOrDomains_data();
    void knownListEditorLinesMustBeAddressesOrDomains();

private:
    // Builds paths inside the current temporary folder. SpamSettings is given folder() and finds
    // its files by these same names.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString folder() const { return m_dir->path(); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

// A new table is one heading row plus one empty rule row, hence the size line "6,2": six columns,
// two rows.
void TestRuleFiles::emptyTableIsSavedWithTwoRowsAndNoRuleCells()
{
    TRuleTable table(TRuleTable::Subject);
    table.SetGridHeadings();
    QVERIFY(table.writeFile(path("subj.lst")));
    // Lines are split on LF only, so each expected line keeps its trailing CR.
    const QList<QByteArray> lines = readAll(path("subj.lst")).split('\n');
    QCOMPARE(lines.first(), QByteArray("6,2\r"));
    QCOMPARE(lines.at(1), QByteArray("cw 0,64\r"));
    // The size line and the next six lines are skipped. Every later cell line must name row 0, the
    // headings, so the empty rule row writes no cells.
    for (const QByteArray &line : lines.mid(7))
        QVERIFY2(line.isEmpty() || line.split(',').at(1) == "0", line.constData());
    QVERIFY(lines.contains("1,0,What\r"));
}

// Each row stresses the line format: a comma, which also separates the fields of a cell line; CR
// LF and bare LF inside a cell, which must not split the cell's line; and non-ASCII text.
void TestRuleFiles::cellTextsSurviveSaveAndLoad_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("comma") << "cheap, fast, now";
    QTest::newRow("CR LF") << "line one\r\nline two";
    QTest::newRow("bare LF") << "line one\nline two";
    QTest::newRow("non-ASCII") << "\u00e9t\u00e9 \u4e2d\u6587";
}

void TestRuleFiles::cellTextsSurviveSaveAndLoad()
{
    QFETCH(QString, text);
    TRuleTable table(TRuleTable::From);
    // The first append reuses the empty row 1 and the second adds row 2. That makes three rows
    // with the heading, and row 2 keeps its hit count "4" in column 5.
    table.appendRule({QString(), "Real name", "Equals", text, "Yes", "0"});
    table.appendRule({QString(), "Domain name", "Ends with", ".xx", "No", "4"});
    QVERIFY(table.writeFile(path("from.lst")));
    TRuleTable loaded(TRuleTable::From);
    QCOMPARE(loaded.readFile(path("from.lst")), TRuleTable::LoadResult::Ok);
    QCOMPARE(loaded.rows(), 3);
    QCOMPARE(loaded.cell(1, 3), text);
    QCOMPARE(loaded.cell(2, 5), QStringLiteral("4"));
}

void TestRuleFiles::outOfRangeAndMalformedLinesAreIgnored()
{
    // The header claims 6 columns and 12 rows. "cw 9,50" and "9,1,..." name column 9, and
    // "1,40,..." names row 40, so all three fall outside the size and are dropped. "nonsense" has
    // no fields and "2,x" has no numeric row, so both are skipped without failing the load.
    writeAll(path("header.lst"), "6,12\r\ncw 0,20\r\ncw 9,50\r\n9,1,column nine\r\n1,40,row forty\r\n"
                                 "1,1,Contains\r\n2,1,X-Mailer: a,b\r\nnonsense\r\n2,x,bad row\r\n");
    TRuleTable table(TRuleTable::Header);
    QCOMPARE(table.readFile(path("header.lst")), TRuleTable::LoadResult::Ok);
    QCOMPARE(table.cols(), 6);
    QCOMPARE(table.rows(), 12);
    QCOMPARE(table.columnWidth(0), 20);
    QCOMPARE(table.cell(1, 1), QStringLiteral("Contains"));
    // Only the first two commas split a cell line, so the comma inside "X-Mailer: a,b" stays in
    // the text.
    QCOMPARE(table.cell(1, 2), QStringLiteral("X-Mailer: a,b"));
    for (int r = 2; r < 12; ++r)
        QVERIFY(table.cell(r, 1).isEmpty());
}

void TestRuleFiles::claimedRowCountKeepsOnlyAFewBlankRows()
{
    // A damaged count must not make every message walk 900,000 empty rows.
    writeAll(path("except.lst"), "6,900000\r\n0,1,E-mail address\r\n2,1,friend@example.org\r\n");
    // With 900000 claimed rows the table stops at 1002 rows, yet the cell on row 1 still loads.
    TRuleTable table(TRuleTable::Except);
    QCOMPARE(table.readFile(path("except.lst")), TRuleTable::LoadResult::Ok);
    QCOMPARE(table.rows(), 2 + 1000);
    QCOMPARE(table.cell(1, 2), QStringLiteral("friend@example.org"));
}

void TestRuleFiles::windows1252FileIsReadWhenNotUtf8()
{
    // Bytes 0xE9 and 0x80 are not valid UTF-8, so the reader falls back to Windows-1252. There
    // 0xE9 is é and 0x80 is the euro sign, as the expected text shows.
    writeAll(path("subj.lst"), "6,2\r\n2,1,caf\xe9 \x80\r\n");
    TRuleTable table(TRuleTable::Subject);
    QCOMPARE(table.readFile(path("subj.lst")), TRuleTable::LoadResult::Ok);
    QCOMPARE(table.cell(1, 2), QStringLiteral("caf\u00e9 \u20ac"));
}

void TestRuleFiles::linesEndAlikeInPlainAndDecodedFiles_data()
{
    // An empty file gives no lines and a lone LF gives one empty line. A last line without a line
    // end is still returned, a final bare CR is dropped, and in "a\r\r\n" only the CR next to the
    // LF is removed.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << QByteArray() << QStringList();
    QTest::newRow("one line end") << QByteArray("\n") << QStringList{""};
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("bare LF, no last line end") << QByteArray("a\nb") << QStringList{"a", "b"};
    QTest::newRow("empty lines kept") << QByteArray("a\n\n\r\nb\n") << QStringList{"a", "", "", "b"};
    QTest::newRow("CR at the end") << QByteArray("a\r") << QStringList{"a"};
    QTest::newRow("one CR taken") << QByteArray("a\r\r\n") << QStringList{"a\r"};
}

// Plain ASCII files are read straight from their bytes; the same text with a
// character beyond ASCII goes through the decoder. Both must cut the same lines.
void TestRuleFiles::linesEndAlikeInPlainAndDecodedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QStringList read;
    writeAll(path("plain.txt"), bytes);
    QCOMPARE(TextFile::readLines(path("plain.txt"), read), TextFile::ReadStatus::Ok);
    QCOMPARE(read, lines);
    // The UTF-8 bytes of é put in front force the same content through the decoding path.
    writeAll(path("utf8.txt"), "\xc3\xa9" + bytes);
    QCOMPARE(TextFile::readLines(path("utf8.txt"), read), TextFile::ReadStatus::Ok);
    // An empty file becomes the single line "é" once prefixed, so an empty expectation needs one
    // line to prepend to.
    if (lines.isEmpty())
        lines << QString();
    lines.first().prepend(u'\u00e9');
    QCOMPARE(read, lines);
}

void TestRuleFiles::fiveColumnWhiteListGainsPictureColumns()
{
    // The except list is stored in an older five-column layout: the size line says 5 columns, and
    // no row carries a picture index.
    writeAll(path("except.lst"), "5,3\r\n0,1,E-mail address\r\n1,1,Equals\r\n2,1,friend@example.com\r\n"
                                 "3,1,No\r\n4,1,2\r\n0,2,Domain name\r\n2,2,example.org\r\n");
    SpamSettings settings(folder());
    QCOMPARE(settings.readSettings(), QString());
    const TRuleTable &except = settings.gridExcept();
    // Loading widens the list to 7 columns and keeps the hits "2" in column 4. Each row without an
    // index gets picture 3, and saving writes the new "7,3" size line.
    QCOMPARE(except.cols(), 7);
    QCOMPARE(except.cell(1, 4), QStringLiteral("2"));
    QCOMPARE(except.picture(1), 3);
    QCOMPARE(except.picture(2), 3);
    QCOMPARE(settings.Savesettings(), QString());
    QVERIFY(readAll(path("except.lst")).startsWith("7,3\r\n"));
}

void TestRuleFiles::whiteListPictureIndexSurvivesRestart()
{
    {
        SpamSettings settings(folder());
        RuleMaker::AddtoExceptions(settings.gridExcept(), {"friend@example.com"});
        // AddtoExceptions puts the address into row 1, column 2. The index written here must come
        // back as picture 7 after reloading.
        settings.gridExcept().setCell(1, TRuleTable::ExceptIndexColumn, "7");
        QCOMPARE(settings.Savesettings(), QString());
    }
    SpamSettings settings(folder());
    QCOMPARE(settings.readSettings(), QString());
    QCOMPARE(settings.gridExcept().picture(1), 7);
    QCOMPARE(settings.gridExcept().cell(1, 2), QStringLiteral("friend@example.com"));
}

void TestRuleFiles::unreadableOrCorruptFileStopsLoadingWithItsText_data()
{
    // The empty file, zero rows, a non-numeric size and an absurd size all give the corrupt-file
    // message. A folder in place of the file gives the open message instead. Both texts end in a
    // space because the path is appended to them.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QByteArray() << "File contains no data or corrupt file ";
    QTest::newRow("zero rows") << QByteArray("6,0\r\n") << "File contains no data or corrupt file ";
    QTest::newRow("not numbers") << QByteArray("six,two\r\n") << "File contains no data or corrupt file ";
    QTest::newRow("absurd size") << QByteArray("6,2000000000\r\n")
                                 << "File contains no data or corrupt file ";
    QTest::newRow("a folder") << QByteArray("dir") << "Cannot open file ";
}

void TestRuleFiles::unreadableOrCorruptFileStopsLoadingWithItsText()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    // The files are read in this order: subject, header, then from. The subject file is valid, the
    // header file fails, and the from file is valid but must not be reached.
    writeAll(path("subj.lst"), "6,2\r\n1,1,Contains\r\n2,1,kept\r\n");
    // "dir" is not file content. It asks for a folder named header.lst, which cannot be opened as
    // a file.
    if (content == "dir")
        QVERIFY(QDir(folder()).mkdir("header.lst"));
    else
        writeAll(path("header.lst"), content);
    writeAll(path("from.lst"), "6,2\r\n1,1,E-mail address\r\n");

    SpamSettings settings(folder());
    // This rule is put in before loading, so it still being there afterwards proves that loading
    // stopped at the header file and never replaced the From table.
    settings.gridFrom().appendRule({QString(), "Real name", "Equals", "previous", "Yes", "0"});
    QCOMPARE(settings.readSettings(), message + path("header.lst"));
    QCOMPARE(settings.gridSubject().cell(1, 2), QStringLiteral("kept"));
    QCOMPARE(settings.gridFrom().cell(1, 3), QStringLiteral("previous")); // not read yet
}

void TestRuleFiles::failedSaveKeepsTheOldFileAndReportsIt()
{
    // The folder starts with only from.lst. readSettings still succeeds, so a missing subject or
    // header file is not an error.
    writeAll(path("from.lst"), "6,2\r\n1,1,E-mail address\r\n2,1,Equals\r\n3,1,old@example.com\r\n");
    SpamSettings settings(folder());
    QCOMPARE(settings.readSettings(), QString());
    settings.gridFrom().setCell(1, 3, "new@example.com");
    QVERIFY(QDir(folder()).mkdir("header.lst")); // cannot be replaced by a file
    // Saving with a folder in the way fails with "Cannot Create ", capitalized unlike the open
    // message. subj.lst now exists, so the subject table was written before the header. from.lst
    // keeps the old address and vexilo.ini is never created, so the later steps are skipped after
    // the failure.
    QCOMPARE(settings.Savesettings(), QStringLiteral("Cannot Create ") + path("header.lst"));
    QVERIFY(QFile::exists(path("subj.lst")));
    QVERIFY(readAll(path("from.lst")).contains("3,1,old@example.com"));
    QVERIFY(!QFile::exists(path("vexilo.ini")));
}

void TestRuleFiles::optionsHaveDefaultsAndKeepUnknownKeysOnSave()
{
    // With no ini file in the folder, reading succeeds and the options equal a default
    // TSpamOptions: limits 100 and 20000, with the known and ASCII checks switched on.
    SpamSettings settings(folder());
    QCOMPARE(settings.readSettings(), QString());
    QCOMPARE(settings.options(), TSpamOptions());
    QCOMPARE(settings.options().smallerNum, 100);
    QCOMPARE(settings.options().largerNum, 20000);
    QVERIFY(settings.options().knownMonitor && settings.options().asciiMonitor &&
            settings.options().asciiQuestion);

    // Valid=1 turns on validDomains. The unreadable Range=x leaves asciiRange at its default 0.
    // MyOwnKey and the whole [Extra] section are keys that the options do not use.
    writeAll(path("vexilo.ini"),
             "[Known]\r\nValid=1\r\nMyOwnKey=keep me\r\n[Extra]\r\nA=b\r\n[Ascii]\r\nRange=x\r\n");
    QCOMPARE(settings.readSettings(), QString());
    QVERIFY(settings.options().validDomains);
    QCOMPARE(settings.options().asciiRange, 0); // unreadable: the default
    TSpamOptions o = settings.options();
    o.dnsServer = "127.0.0.1:5353";
    o.asciiRange = 2;
    settings.setOptions(o);
    QCOMPARE(settings.Savesettings(), QString());

    // The saved ini keeps the unknown key and section and adds the changed values. It also writes
    // defaults never set, such as Smaller Check=1. The lookup of "extra"/"a" finds "Extra"/"A", so
    // names match regardless of case.
    IniFile ini;
    QCOMPARE(ini.load(path("vexilo.ini")), IniFile::LoadResult::Ok);
    QCOMPARE(ini.value("Known", "MyOwnKey"), std::optional<QString>("keep me"));
    QCOMPARE(ini.value("extra", "a"), std::optional<QString>("b"));
    QCOMPARE(ini.value("Known", "DnsServer"), std::optional<QString>("127.0.0.1:5353"));
    QCOMPARE(ini.value("Smaller", "Check"), std::optional<QString>("1"));
    QCOMPARE(ini.value("Ascii", "Range"), std::optional<QString>("2"));
    // A second SpamSettings reading the saved file must end up with exactly the same options.
    SpamSettings again(folder());
    QCOMPARE(again.readSettings(), QString());
    QCOMPARE(again.options(), settings.options());
}

void TestRuleFiles::unknownDomainQuestionKeyOneMeansCheckMark()
{
    // This ini uses bare LF line ends, where the one above uses CR LF. Question=1 under [Known]
    // must set unknownCheck.
    writeAll(path("vexilo.ini"), "[Known]\nQuestion=1\n");
    SpamSettings settings(folder());
    QCOMPARE(settings.readSettings(), QString());
    QVERIFY(settings.options().unknownCheck);
}

void TestRuleFiles::countersTreatNonNumbersAsZero()
{
    // The counters are kept as strings. Text that is not a number counts as 0, so "lots" bumps to
    // "1", while "41" bumps to "42".
    TSpamOptions o;
    o.unknownCount = "lots";
    o.bumpUnknown();
    QCOMPARE(o.unknownCount, QStringLiteral("1"));
    o.asciiCount = "41";
    o.bumpNonAscii();
    QCOMPARE(o.asciiCount, QStringLiteral("42"));
}

void TestRuleFiles::appendingReusesTheEmptyRowAndSaveDropsSurplusEmptyRows()
{
    SpamSettings settings(folder());
    TRuleTable &from = settings.gridFrom();
    QCOMPARE(RuleMaker::addDomainRules(from, {"a@mail.example.com"}), 1);
    QCOMPARE(from.rows(), 2);
    QCOMPARE(from.cell(1, 3), QStringLiteral("example.com"));
    from.insertRuleRow(2);
    from.insertRuleRow(3);
    // Two inserted empty rows make four. The country rule ".xx" fills row 2, the first of them, so
    // the count stays at 4.
    QCOMPARE(RuleMaker::addCountryRules(from, {"b@example.xx"}), 1);
    QCOMPARE(from.rows(), 4); // filled the first of the trailing empty rows
    QCOMPARE(from.cell(2, 3), QStringLiteral(".xx"));
    from.insertRuleRow(3);
    // After one more inserted row there are five, with rows 3 and 4 empty. Saving trims the table
    // in memory to the heading and its two rules.
    QCOMPARE(settings.Savesettings(), QString());
    QCOMPARE(from.rows(), 3);

    TRuleTable &subject = settings.gridSubject();
    subject.insertRuleRow(2);
    QCOMPARE(settings.Savesettings(), QString());
    QCOMPARE(subject.rows(), 2); // one empty rule row is all an empty table keeps
}

// The From, Subject and Header tables lead with an empty heading column. The except list instead
// ends with two unnamed columns, the seventh being the picture index.
void TestRuleFiles::headingsAndCountsFollowTheTables()
{
    SpamSettings settings(folder());
    settings.SetGridHeadings();
    QCOMPARE(settings.gridFrom().rowCells(0),
             QStringList({"", "What", "Condition", "Matches", "Del?", "Hits"}));
    QCOMPARE(settings.gridExcept().rowCells(0),
             QStringList({"What", "Condition", "Matches", "Case?", "Hits", "", ""}));
    // The model's horizontal header data gives the third Subject heading, "Matches".
    QCOMPARE(settings.gridSubject().headerData(2, Qt::Horizontal).toString(), QStringLiteral("Matches"));
    RuleMaker::importSubjects(settings.gridSubject(), {"free", "cash"});
    // updateCounts takes the known list size as its argument and passes it back as counts.known.
    // Here it reports two subject rules from the import.
    const SpamSettings::Counts counts = settings.updateCounts(7);
    QCOMPARE(counts.subject, 2);
    QCOMPARE(counts.header, 1);
    QCOMPARE(counts.known, 7);
    QCOMPARE(settings.gridSubject().rowCount(), 2);
    QCOMPARE(settings.gridSubject().data(settings.gridSubject().index(0, 0), TRuleTable::PictureRole).toInt(),
             0);
}

void TestRuleFiles::knownListFindsAddressesAndDomains_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("value");
    // A listed address matches regardless of case, and value echoes the sender as given. A listed
    // domain matches the domain part of any address. A subdomain of a listed domain does not
    // match, yet still reports kind "Domain" and its domain part. Without an @, kind and value
    // stay empty.
    QTest::newRow("address apart from case") << "Bulk@Spammer.Example" << true << "E-mail"
                                             << "Bulk@Spammer.Example";
    QTest::newRow("listed domain") << "anyone@Junk.Example.Net" << true << "Domain"
                                   << "Junk.Example.Net";
    QTest::newRow("subdomain of listed domain") << "a@mail.junk.example.net" << false << "Domain"
                                                << "mail.junk.example.net";
    QTest::newRow("no at") << "nobody" << false << ""
                           << "";
    QTest::newRow("empty sender") << "" << false << ""
                                  << "";
}

void TestRuleFiles::knownListFindsAddressesAndDomains()
{
    QFETCH(QString, address);
    KnownSpammerList list;
    // The entries are unsorted and include an empty one, and every lookup must still work.
    list.setEntries({"zz@last.example", "junk.example.net", "bulk@spammer.example", "", "aa@first.example"});
    const KnownSpammerList::Match match = list.isInKnownList(address);
    QTEST(match.found, "found");
    QTEST(match.kind, "kind");
    QTEST(match.value, "value");
}

void TestRuleFiles::knownListComparesTheFirst80Characters()
{
    // The entry is 80 'a' characters followed by "@example.com", so its first 80 characters are
    // all 'a'.
    const QString longEntry = QString(80, 'a') + "@example.com";
    KnownSpammerList list;
    list.setEntries({longEntry, "b@example.com"});
    // A lookup of 80 'A' characters matches that entry, because only the first 80 characters are
    // compared and case is ignored.
    QVERIFY(list.contains(QString(80, 'A')));
    QVERIFY(!list.contains(longEntry)); // the key is not cut
}

void TestRuleFiles::knownListSaveDropsNumericAndRepeatedLines()
{
    KnownSpammerList list;
    list.rebuildFromLines({"", "12345@example.com", "__@example.com", "@example.com", "a1b2@example.com",
                           "spam.example.org", "Dup@Example.com", "dup@example.COM", "dup@example.com", "x"});
    QCOMPARE(list.entries(), QStringList({"a1b2@example.com", "Dup@Example.com", "spam.example.org", "x"}));
}

void TestRuleFiles::knownListSaveWritesOnlyAnExistingFile()
{
    KnownSpammerList list;
    list.setEntries({"b.example", "a.example"});
    // With no file present, saving returns true yet creates nothing.
    QVERIFY(list.saveIfPresent(path("known.lst")));
    QVERIFY(!QFile::exists(path("known.lst")));
    writeAll(path("known.lst"), "old\r\n");
    // Once the file exists, saving replaces its "old" content with the sorted entries in CR LF
    // lines.
    QVERIFY(list.saveIfPresent(path("known.lst")));
    QCOMPARE(readAll(path("known.lst")), QByteArray("a.example\r\nb.example\r\n"));
    KnownSpammerList loaded;
    QVERIFY(loaded.LoadUpKnownList(path("known.lst")));
    QCOMPARE(loaded.count(), 2);
    // Loading a missing file returns false and also empties the previously loaded list.
    QVERIFY(!loaded.LoadUpKnownList(path("missing.lst")));
    QCOMPARE(loaded.count(), 0);
}

void TestRuleFiles::knownListEditorLinesMustBeAddressesOrDomains_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("refused");
    // firstNonEntry returns the first line that is neither an address nor a domain, or an empty
    // string when all lines pass. Blank and space-only lines are skipped. An all-digit local part
    // and a non-ASCII domain are accepted here, though saving drops the former. A sentence, a
    // single word, a missing or dot-led domain and a display name in angle brackets are refused.
    QTest::newRow("addresses, domains, blanks")
        << QStringList{"spam@example.com", "example.net", "", "  ", "123@y.com", "b\u00fccher.example"}
        << QString();
    QTest::newRow("a sentence") << QStringList{"a.org", "buy cheap pills", "b.org"} << "buy cheap pills";
    QTest::newRow("a word") << QStringList{"viagra"} << "viagra";
    QTest::newRow("no domain after @") << QStringList{"sales@"} << "sales@";
    QTest::newRow("a dot alone") << QStringList{"x@.com"} << "x@.com";
    QTest::newRow("a name in angles") << QStringList{"Spam <s@x.com>"} << "Spam <s@x.com>";
}

void TestRuleFiles::knownListEditorLinesMustBeAddressesOrDomains()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, refused);
    QCOMPARE(KnownSpammerList::firstNonEntry(lines), refused);
}

QTEST_GUILESS_MAIN(TestRuleFiles)
#include "tst_rule_files.moc"
