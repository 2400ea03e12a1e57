#pragma once

#include "SettingsKeys.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

// The per-user settings store: sections of named text values in an ini file.
// Section and value names match without regard to case; the file is opened
// for each operation and every write reaches the disk atomically before the
// call returns. A write changes only the values it names, on the file as it is
// at that moment, under a lock that every Vexilo program on the store takes.
class SettingsStore
{
public:
    explicit SettingsStore(QString file);

    QString file() const { return m_file; }

    // The stored text, or nothing when the value is missing.
    std::optional<QString> value(const QString &section, const QString &name) const;

    // Typed reads with the key's default for a missing value, and for an
    // integer or flag that is not a decimal integer.
    QString text(const SettingKey &key) const;
    int integer(const SettingKey &key) const;
    bool flag(const SettingKey &key) const; // on when not 0
    // An integer only when stored and numeric.
    std::optional<int> optionalInteger(const SettingKey &key) const;

    // Writes. Each returns false when the store could not be saved.
    bool setText(const SettingKey &key, const QString &text);
    bool setInteger(const SettingKey &key, int value);
    bool setFlag(const SettingKey &key, bool on);

    // Several values in one save, in order.
    using Entry = QPair<SettingKey, QString>;
    static Entry textEntry(const SettingKey &key, const QString &text) { return {key, text}; }
    static Entry integerEntry(const SettingKey &key, int value) { return {key, QString::number(value)}; }
    static Entry flagEntry(const SettingKey &key, bool on)
    {
        return {key, on ? QStringLiteral("1") : QStringLiteral("0")};
    }
    // Those of `whereStored` replace only values the file holds already, so
    // a value that was never stored stays missing (and read as its default).
    bool write(const QList<Entry> &entries, const QList<Entry> &whereStored = {});
    // Adds n to a counter as the file holds it now (a value that is not a
    // number counts as 0); the new total, or nothing when the save failed.
    std::optional<qint64> addToCounter(const SettingKey &key, qint64 n);

    // Called with "Unable to save settings to <file>" the first time in a run
    // that a save fails; the window shows it in an error box, the command
    // line on stderr.
    static void setFailureHandler(std::function<void(const QString &)> handler);
    static void resetFailureReport(); // for tests

private:
    QString lockFile() const;
    bool writeLocked(const QList<Entry> &entries, const QList<Entry> &whereStored);

    QString m_file;
};
