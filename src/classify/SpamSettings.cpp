#include "SpamSettings.h"

#include "IniFile.h"

#include <QDir>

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
        // The table has its standard columns whatever the file declared.
        for (int row = 1; row < table->rows(); ++row) {
            if (table->kind() == TRuleTable::Except)
                table->setPicture(row, table->exceptPictureIndex(row));
            else
                table->CheckGridAdv(row, table->cell(row, 4) == u"Yes");
        }
    }
    IniFile ini;
    ini.load(filePath(TSpamOptions::fileName()));
    TSpamOptions options;
    options.read(ini);
    setOptions(options);
    return {};
}

QString SpamSettings::Savesettings()
{
    for (TRuleTable *table : tables()) {
        table->dropEmptyRuleRows();
        const QString path = filePath(table->fileName());
        if (!table->writeFile(path))
            return QStringLiteral("Cannot Create ") + path;
    }
    const QString path = filePath(TSpamOptions::fileName());
    IniFile ini;
    ini.load(path);
    m_options.write(ini);
    if (!ini.save(path))
        return QStringLiteral("Cannot Create ") + path;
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
    Q_EMIT optionsChanged();
}

void SpamSettings::bumpNonAscii()
{
    m_options.bumpNonAscii();
    Q_EMIT optionsChanged();
}
