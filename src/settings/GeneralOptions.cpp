/*
 * Holds the live general options together with a copy as last read from or saved to the
 * SettingsStore, so that a save writes only differences. ReadGeneralSettings and readLogNaming
 * fill both copies, and the dialog changes the live copy through setValues. addToCount raises the
 * spam counter and keeps the unsaved rise apart. SaveGeneralSettings compares the live copy
 * against the stored one and then adds that rise onto the store's counter.
 */
#include "GeneralOptions.h"

#include "SettingsStore.h"

#include <QDir>

#include <algorithm>

namespace {

QString inFolder(const QString &folder, const QString &name)
{
    // Without a data folder there is no default path, so the result is empty.
    return folder.isEmpty() ? QString() : QDir(folder).filePath(name);
}

// The stored text, or the fallback when the store never held the value.
QString storedOr(const SettingsStore &store, const SettingKey &key, const QString &fallback)
{
    return store.value(key.section, key.name).value_or(fallback);
}

} // namespace

QString GeneralOptions::defaultLogfile(const QString &dataFolder)
{
    return inFolder(dataFolder, QStringLiteral("logfile.txt"));
}

QString GeneralOptions::defaultAlarmFile(const QString &dataFolder)
{
    return inFolder(dataFolder, QStringLiteral("harptune.wav"));
}

void GeneralOptions::setValues(const GeneralValues &values)
{
    if (values == m_values)
        return;
    m_values = values;
    Q_EMIT changed();
}

void GeneralOptions::ReadGeneralSettings(const SettingsStore &store)
{
    // Starts from the live values so the log naming, which is read separately with the accounts,
    // is kept.
    GeneralValues v = m_values;
    v.logfile = storedOr(store, Keys::Logfile, defaultLogfile(m_dataFolder));
    v.alarmFile = storedOr(store, Keys::AlarmFile, defaultAlarmFile(m_dataFolder));
    v.automatic = store.flag(Keys::Automatic);
    v.ask = store.flag(Keys::Ask);
    v.kill = store.flag(Keys::Kill);
    v.minutes = store.integer(Keys::Minutes);
    v.mailer = store.text(Keys::Mailer);
    v.launch = store.flag(Keys::Launch);
    v.exitWhenEmpty = store.flag(Keys::Exit);
    v.alarm = store.flag(Keys::Alarm);
    v.repeat = store.flag(Keys::Repeat);
    v.ras = store.integer(Keys::RAS);
    v.count = store.text(Keys::Count);
    v.sysTray = store.flag(Keys::SysTray);
    v.useKeyring.reset();
    // The keyring choice stays unset when the store holds no integer for it; any stored non-zero
    // number reads as true.
    if (const auto use = store.optionalInteger(Keys::UseKeyring))
        v.useKeyring = *use != 0;
    v.notify = store.flag(Keys::Notify);
    v.keepDeletedDays = store.integer(Keys::KeepDeletedDays);
    // A number out of range reads as the default rather than as "keep none".
    if (v.keepDeletedDays < 0 || v.keepDeletedDays > MaxKeepDeletedDays)
        v.keepDeletedDays = Keys::KeepDeletedDays.defaultValue.toInt();
    setValues(v);
    const LogNaming naming = m_stored.logNaming;
    m_stored = v;
    m_stored.logNaming = naming; // read with the accounts
    // Reading drops any counted rise not yet saved; from here on the counter is the stored one.
    m_unsavedCount = 0;
}

void GeneralOptions::readLogNaming(const SettingsStore &store)
{
    // Read in the order of the three radio buttons: the last one on wins.
    GeneralValues v = m_values;
    v.logNaming = LogNaming::AsIs;
    if (store.flag(Keys::Quarter))
        v.logNaming = LogNaming::Quarter;
    if (store.flag(Keys::Month))
        v.logNaming = LogNaming::Month;
    setValues(v);
    m_stored.logNaming = v.logNaming;
}

namespace {

// Every general option but the spam counter, as stored.
QList<SettingsStore::Entry> entriesOf(const GeneralValues &v)
{
    using S = SettingsStore;
    QList<S::Entry> entries{
        S::flagEntry(Keys::Asis, v.logNaming == LogNaming::AsIs),
        S::flagEntry(Keys::Quarter, v.logNaming == LogNaming::Quarter),
        S::flagEntry(Keys::Month, v.logNaming == LogNaming::Month),
        S::textEntry(Keys::Logfile, v.logfile),
        S::textEntry(Keys::Mailer, v.mailer),
        S::textEntry(Keys::AlarmFile, v.alarmFile),
        S::flagEntry(Keys::Automatic, v.automatic),
        S::flagEntry(Keys::Ask, v.ask),
        S::flagEntry(Keys::Kill, v.kill),
        S::integerEntry(Keys::Minutes, v.minutes),
        S::flagEntry(Keys::Launch, v.launch),
        S::flagEntry(Keys::Exit, v.exitWhenEmpty),
        S::flagEntry(Keys::Alarm, v.alarm),
        S::flagEntry(Keys::Repeat, v.repeat),
        S::integerEntry(Keys::RAS, v.ras),
        S::flagEntry(Keys::SysTray, v.sysTray),
        S::flagEntry(Keys::Notify, v.notify),
        S::integerEntry(Keys::KeepDeletedDays, v.keepDeletedDays),
    };
    if (v.useKeyring)
        entries << S::flagEntry(Keys::UseKeyring, *v.useKeyring);
    return entries;
}

qint64 counterValue(const QString &text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    // A counter that is not a number counts as 0: " 12 " gives 12 and "abc" gives 0.
    return ok ? n : 0;
}

} // namespace

bool GeneralOptions::SaveGeneralSettings(SettingsStore &store)
{
    // Only what this program changed goes out: another program may have
    // saved other options since.
    QList<SettingsStore::Entry> changed;
    const QList<SettingsStore::Entry> before = entriesOf(m_stored);
    for (const SettingsStore::Entry &entry : entriesOf(m_values)) {
        const auto same =
            std::find_if(before.cbegin(), before.cend(), [&entry](const SettingsStore::Entry &b) {
                // Entries match by key name and value. A live entry found unchanged in the stored
                // copy is still written when the store lacks it.
                return b.first.name == entry.first.name && b.second == entry.second;
            });
        if (same == before.cend() || !store.value(entry.first.section, entry.first.name))
            changed << entry;
    }
    // The counter counted on since is added onto the stored one; one the user
    // set is written as set.
    const bool counted =
        m_unsavedCount != 0 && counterValue(m_values.count) == counterValue(m_stored.count) + m_unsavedCount;
    if (!counted && (m_values.count != m_stored.count || !store.value(Keys::Count.section, Keys::Count.name)))
        changed << SettingsStore::textEntry(Keys::Count, m_values.count);
    bool ok = changed.isEmpty() || store.write(changed);
    if (counted) {
        // The store adds the rise to its own current counter. If another program raised it from 10
        // to 15 meanwhile, a rise of 3 gives 18, and 18 becomes the live counter.
        if (const auto total = store.addToCounter(Keys::Count, m_unsavedCount)) {
            GeneralValues v = m_values;
            v.count = QString::number(*total);
            setValues(v);
        } else {
            ok = false;
        }
    }
    // On any failure the stored copy and the unsaved rise stay, so the next save compares against
    // the old stored values again.
    if (ok) {
        m_stored = m_values;
        m_unsavedCount = 0;
    }
    return ok;
}

void GeneralOptions::addToCount(qint64 n)
{
    bool ok = false;
    const qint64 now = m_values.count.trimmed().toLongLong(&ok);
    GeneralValues v = m_values;
    // The live text becomes a number, and the rise is also kept apart so SaveGeneralSettings can
    // add it onto the stored counter.
    v.count = QString::number((ok ? now : 0) + n);
    m_unsavedCount += n;
    setValues(v);
}
