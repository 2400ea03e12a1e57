#pragma once

#include "TRuleTable.h"
#include "TSpamOptions.h"
#include "core/FileStamp.h"

#include <QObject>

// The live classifier settings of a run: the four rule tables and the spam
// options with their counters, loaded from and saved to the data folder. The
// application owns one; the settings dialog edits it, the marking pipeline
// reads it at every use.
class SpamSettings : public QObject
{
    Q_OBJECT
public:
    explicit SpamSettings(const QString &folder, QObject *parent = nullptr);

    QString folder() const { return m_folder; }
    QString filePath(const QString &name) const;

    TRuleTable &gridSubject() { return *m_subject; }
    TRuleTable &gridHeader() { return *m_header; }
    TRuleTable &gridFrom() { return *m_from; }
    TRuleTable &gridExcept() { return *m_except; }
    const TRuleTable &gridSubject() const { return *m_subject; }
    const TRuleTable &gridHeader() const { return *m_header; }
    const TRuleTable &gridFrom() const { return *m_from; }
    const TRuleTable &gridExcept() const { return *m_except; }
    // Subject, header, sender, white list: the order of loading and saving.
    QList<TRuleTable *> tables() const { return {m_subject, m_header, m_from, m_except}; }

    const TSpamOptions &options() const { return m_options; }
    void setOptions(const TSpamOptions &options);

    // Loads the tables, then the options. Returns the error text ("Cannot open
    // file <path>", "File contains no data or corrupt file <path>"), empty on
    // success; what was not read yet keeps its contents.
    QString readSettings();
    // Writes the tables (dropping surplus empty rule rows), then the options.
    // Another program may have saved the files since this one read them: the
    // save then writes onto them only what this program changed (its added
    // and removed rows, the options it set) and adds its hit counts and
    // counters onto theirs, and the live settings become the merged files.
    // Returns "Cannot Create <path>" for the first file that could not be
    // written, empty on success; the files not reached keep their old contents.
    QString Savesettings();
    // Adds the counts made since the last save (hits, unknown domains,
    // non-English messages) onto the files as they are now, and nothing else:
    // what the settings dialog shows unconfirmed stays out of the files.
    QString saveCounts();
    // What a check does before and after it marks: with the settings dialog
    // open only the counts are saved; otherwise the live settings are saved
    // as Savesettings does, which also takes in what another program saved.
    QString synchronize();
    // The settings dialog is open: its edits are neither saved nor replaced
    // by a check.
    void setEditing(bool editing) { m_editing = editing; }
    bool isEditing() const { return m_editing; }
    void SetGridHeadings();

    struct Counts
    {
        int subject = 0, header = 0, from = 0, except = 0, known = 0;
    };
    // Each table's row count minus the heading row; the known list's lines.
    Counts updateCounts(int knownLines) const;

    void bumpUnknown();
    void bumpNonAscii();

Q_SIGNALS:
    void optionsChanged();

private:
    // Refresh is Everything without rewriting files when neither side changed.
    enum class SaveKind { Everything, Refresh, CountsOnly };
    QString save(SaveKind kind);
    QString saveTable(TRuleTable &table, SaveKind kind);
    QString saveOptions(SaveKind kind);
    // What the files held when this program last read or wrote them.
    struct Synced
    {
        QStringList keys;
        quint64 version = 0;
        FileStamp stamp;
    };
    void markSynced(const TRuleTable &table);
    Synced &synced(const TRuleTable &table);

    QString m_folder;
    TRuleTable *m_subject;
    TRuleTable *m_header;
    TRuleTable *m_from;
    TRuleTable *m_except;
    TSpamOptions m_options;
    Synced m_synced[4];
    TSpamOptions m_syncedOptions;
    FileStamp m_optionsStamp;
    qint64 m_unsavedUnknown = 0;
    qint64 m_unsavedNonAscii = 0;
    bool m_editing = false;
};
