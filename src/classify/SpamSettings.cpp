#include "SpamSettings.h"

#include "IniFile.h"
#include "RuleTableMerge.h"
#include "core/FileLock.h"

#include <QDir>

namespace {

qint64 number(const QString &counter)
{
    bool ok = false;
    const qint64 value = counter.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

// A counter with n more; a counter that is not a number counts as 0.
QString plus(const QString &counter, qint64 n)
{
    return QString::number(number(counter) + n);
}

// The rule rows of a table file as it is now (none when it is missing);
// false when it cannot be read.
bool readRows(const QString &path, TRuleTable::Kind kind, QList<QStringList> &rows)
{
    TRuleTable disk(kind);
    switch (disk.readFile(path)) {
    case TRuleTable::LoadResult::Ok:
        rows = disk.ruleRows();
        return true;
    case TRuleTable::LoadResult::Missing:
        rows.clear();
        return true;
    case TRuleTable::LoadResult::CannotOpen:
    case TRuleTable::LoadResult::Corrupt:
        break;
    }
    return false;
}

// Each rule row's picture from its cells: the white list's stored index, the
// others' check or question mark.
void showPictures(TRuleTable &table)
{
    for (int row = 1; row < table.rows(); ++row) {
        if (table.kind() == TRuleTable::Except)
            table.setPicture(row, table.exceptPictureIndex(row));
        else
            table.CheckGridAdv(row, table.cell(row, 4) == u"Yes");
    }
}

} // namespace

SpamSettings::SpamSettings(const QString &folder, QObject *parent)
    : QObject(parent), m_folder(folder), m_subject(new TRuleTable(TRuleTable::Subject, this)),
      m_header(new TRuleTable(TRuleTable::Header, this)), m_from(new TRuleTable(TRuleTable::From, this)),
      m_except(new TRuleTable(TRuleTable::Except, this))
{}

QString SpamSettings::filePath(const QString &name) const
{
    return QDir(m_folder).filePath(name);
}

void SpamSettings::setOptions(const TSpamOptions &options)
{
    if (m_options == options)
        return;
    m_options = options;
    Q_EMIT optionsChanged();
}

SpamSettings::Synced &SpamSettings::synced(const TRuleTable &table)
{
    return m_synced[int(table.kind())];
}

void SpamSettings::markSynced(const TRuleTable &table)
{
    Synced &s = synced(table);
    s.keys = RuleTableMerge::keys(table.ruleRows(), table.hitsColumn());
    s.version = table.ruleVersion();
    s.stamp = FileStamp::of(filePath(table.fileName()));
}

QString SpamSettings::readSettings()
{
    for (TRuleTable *table : tables()) {
        const QString path = filePath(table->fileName());
        // A failed read leaves the table as it was.
        switch (table->readFile(path)) {
        case TRuleTable::LoadResult::CannotOpen:
            return QStringLiteral("Cannot open file ") + path;
        case TRuleTable::LoadResult::Corrupt:
            return QStringLiteral("File contains no data or corrupt file ") + path;
        case TRuleTable::LoadResult::Missing:
            table->setSize(table->standardColumns(), 2);
            table->clearRules();
            for (int c = 0; c < table->cols(); ++c)
                table->setCell(0, c, QString());
            break;
        case TRuleTable::LoadResult::Ok:
            break;
        }
        // The counts made before the read are in the file or lost with it.
        table->takeUnsavedHits();
        showPictures(*table);
        markSynced(*table);
    }
    const QString path = filePath(TSpamOptions::fileName());
    IniFile ini;
    ini.load(path);
    TSpamOptions options;
    options.read(ini);
    setOptions(options);
    m_syncedOptions = options;
    m_optionsStamp = FileStamp::of(path);
    m_unsavedUnknown = m_unsavedNonAscii = 0;
    return {};
}

QString SpamSettings::Savesettings()
{
    return save(SaveKind::Everything);
}

QString SpamSettings::saveCounts()
{
    return save(SaveKind::CountsOnly);
}

QString SpamSettings::synchronize()
{
    return save(m_editing ? SaveKind::CountsOnly : SaveKind::Refresh);
}

QString SpamSettings::save(SaveKind kind)
{
    // One program at a time reads, merges and writes the shared files.
    const FileLock lock(FileLock::sharedFilesLock(m_folder), FileLock::Mode::Wait);
    for (TRuleTable *table : tables())
        if (const QString error = saveTable(*table, kind); !error.isEmpty())
            return error;
    return saveOptions(kind);
}

QString SpamSettings::saveTable(TRuleTable &table, SaveKind kind)
{
    const QString path = filePath(table.fileName());
    Synced &base = synced(table);
    const bool diskChanged = !(FileStamp::of(path) == base.stamp);
    const QHash<QString, qint64> hits = table.takeUnsavedHits();
    const auto fail = [&]() -> QString {
        table.restoreUnsavedHits(hits);
        return QStringLiteral("Cannot Create ") + path;
    };

    const bool exists = base.stamp.size >= 0;
    if (kind == SaveKind::Refresh && !diskChanged && exists && hits.isEmpty() &&
        table.ruleVersion() == base.version)
        return {}; // nothing new on either side
    if (kind == SaveKind::Refresh)
        kind = SaveKind::Everything;
    if (kind == SaveKind::Everything && !diskChanged) {
        // Nobody else wrote the file: the live table is the whole truth.
        table.dropEmptyRuleRows();
        if (!table.writeFile(path))
            return fail();
        markSynced(table);
        return {};
    }
    const bool ownEdits = kind == SaveKind::Everything && table.ruleVersion() != base.version;
    if (!diskChanged && hits.isEmpty())
        return {};

    QList<QStringList> theirs;
    if (!readRows(path, table.kind(), theirs)) {
        // A damaged file: a full save replaces it, counts wait for one.
        if (kind == SaveKind::CountsOnly) {
            table.restoreUnsavedHits(hits);
            return {};
        }
        table.dropEmptyRuleRows();
        if (!table.writeFile(path))
            return fail();
        markSynced(table);
        return {};
    }
    QList<QStringList> rows =
        ownEdits ? RuleTableMerge::merge(base.keys, table.ruleRows(), theirs, table.hitsColumn()) : theirs;
    RuleTableMerge::addHits(rows, table.hitsColumn(), hits);

    TRuleTable merged(table.kind());
    merged.setSize(table.cols(), 2);
    for (int c = 0; c < table.cols(); ++c) {
        merged.setCell(0, c, table.cell(0, c));
        merged.setColumnWidth(c, table.columnWidth(c));
    }
    merged.setRuleRows(rows);
    merged.dropEmptyRuleRows();
    if ((ownEdits || !hits.isEmpty()) && !merged.writeFile(path))
        return fail();

    if (kind == SaveKind::CountsOnly) {
        // The live rows stay as the user left them (the dialog may be open
        // on them); when nobody else wrote the file, a later full save may
        // still write them whole.
        if (!diskChanged)
            base.stamp = FileStamp::of(path);
        return {};
    }
    table.setRuleRows(merged.ruleRows());
    showPictures(table);
    markSynced(table);
    return {};
}

QString SpamSettings::saveOptions(SaveKind kind)
{
    const QString path = filePath(TSpamOptions::fileName());
    IniFile ini;
    ini.load(path);
    TSpamOptions theirs;
    theirs.read(ini);
    const bool diskChanged = !(FileStamp::of(path) == m_optionsStamp);
    const bool countsOnly = kind == SaveKind::CountsOnly;

    TSpamOptions result = theirs;
    if (!countsOnly)
        result = diskChanged ? TSpamOptions::merged(m_syncedOptions, m_options, theirs) : m_options;
    // A counter the user cleared is set; one only counted on is added up.
    const auto counter = [&](QString TSpamOptions::*field, qint64 counted) {
        const bool cleared = m_options.*field != plus(m_syncedOptions.*field, counted);
        result.*field = !countsOnly && cleared ? m_options.*field : plus(theirs.*field, counted);
    };
    counter(&TSpamOptions::unknownCount, m_unsavedUnknown);
    counter(&TSpamOptions::asciiCount, m_unsavedNonAscii);

    // A plain save writes the file whole, as the user expects of OK; the
    // others only what changed.
    if (kind == SaveKind::Everything || !(result == theirs) || FileStamp::of(path).size < 0) {
        result.write(ini);
        if (!ini.save(path))
            return QStringLiteral("Cannot Create ") + path;
    }
    if (countsOnly) {
        // The live options stay as the user left them; their counters went
        // up as they were counted.
        m_syncedOptions.unknownCount = plus(m_syncedOptions.unknownCount, m_unsavedUnknown);
        m_syncedOptions.asciiCount = plus(m_syncedOptions.asciiCount, m_unsavedNonAscii);
        if (!diskChanged)
            m_optionsStamp = FileStamp::of(path);
    } else {
        setOptions(result);
        m_syncedOptions = result;
        m_optionsStamp = FileStamp::of(path);
    }
    m_unsavedUnknown = m_unsavedNonAscii = 0;
    return {};
}

void SpamSettings::SetGridHeadings()
{
    for (TRuleTable *table : tables())
        table->SetGridHeadings();
}

SpamSettings::Counts SpamSettings::updateCounts(int knownLines) const
{
    return {m_subject->rows() - 1, m_header->rows() - 1, m_from->rows() - 1, m_except->rows() - 1,
            knownLines};
}

void SpamSettings::bumpUnknown()
{
    m_options.bumpUnknown();
    ++m_unsavedUnknown;
    Q_EMIT optionsChanged();
}

void SpamSettings::bumpNonAscii()
{
    m_options.bumpNonAscii();
    ++m_unsavedNonAscii;
    Q_EMIT optionsChanged();
}
