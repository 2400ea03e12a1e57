#pragma once

#include "TRuleTable.h"
#include "TSpamOptions.h"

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
    // Writes the tables (dropping surplus empty rule rows), then every option.
    // Returns "Cannot Create <path>" for the first file that could not be
    // written, empty on success; the files not reached keep their old contents.
    QString Savesettings();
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
    QString m_folder;
    TRuleTable *m_subject;
    TRuleTable *m_header;
    TRuleTable *m_from;
    TRuleTable *m_except;
    TSpamOptions m_options;
};
