/*
 * Reads and writes named text values in an ini file through QSettings, opening a new QSettings on
 * each call so that every read sees the file as it is at that moment. Section and value names are
 * matched without regard to case by searching the names the file actually holds, and writes reuse
 * those stored spellings. Every write goes through write or addToCounter, which create the folder,
 * hold a FileLock in Wait mode for the whole save, and then call writeLocked. A failed save is
 * reported once per run through a handler shared by the whole process.
 */
#include "SettingsStore.h"

#include "core/FileLock.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace {

// Function-local statics, so the handler and the reported flag are shared by every store in the
// process and are built on first use.
std::function<void(const QString &)> &failureHandler()
{
    static std::function<void(const QString &)> handler;
    return handler;
}

// Set by the first failed save so that later failures stay silent until resetFailureReport clears
// it.
bool &failureReported()
{
    static bool reported = false;
    return reported;
}

// Returns the stored spelling of the first case-insensitive match, in the order of names, or an
// empty string when there is none; for example, names {"general"} and wanted "General" give
// "general".
QString findChild(const QStringList &names, const QString &wanted)
{
    for (const QString &n : names)
        if (n.compare(wanted, Qt::CaseInsensitive) == 0)
            return n;
    return {};
}

// Enters the group spelled like `section` in any case; false when missing.
bool enterGroup(QSettings &s, const QString &section)
{
    // The root section needs no group, so its values are looked up at the file's top level.
    if (section.isEmpty())
        return true;
    const QString actual = findChild(s.childGroups(), section);
    if (actual.isEmpty())
        return false;
    s.beginGroup(actual);
    return true;
}

// Only a base-10 number after trimming counts: " 12 " gives 12, while "0x10", "" or a number too
// large for int give nothing.
std::optional<int> parseInteger(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

QString asText(const QVariant &v)
{
    // An unquoted value with commas comes back from the ini parser as a list.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

} // namespace

SettingsStore::SettingsStore(QString file) : m_file(std::move(file)) {}

std::optional<QString> SettingsStore::value(const QString &section, const QString &name) const
{
    QSettings s(m_file, QSettings::IniFormat);
    if (!enterGroup(s, section))
        return std::nullopt;
    const QString actual = findChild(s.childKeys(), name);
    if (actual.isEmpty())
        return std::nullopt;
    return asText(s.value(actual));
}

QString SettingsStore::text(const SettingKey &key) const
{
    // The default applies only to a missing value; a value stored as empty text comes back as an
    // empty string.
    return value(key.section, key.name).value_or(key.defaultValue);
}

std::optional<int> SettingsStore::optionalInteger(const SettingKey &key) const
{
    const auto stored = value(key.section, key.name);
    if (!stored)
        return std::nullopt;
    return parseInteger(*stored);
}

int SettingsStore::integer(const SettingKey &key) const
{
    if (const auto v = optionalInteger(key))
        return *v;
    // A stored value that is not a number falls back to the default: Minutes stored as "abc" reads
    // as 10. A key with an empty default, such as UseKeyring, reads as 0.
    return parseInteger(key.defaultValue).value_or(0);
}

bool SettingsStore::flag(const SettingKey &key) const
{
    // Any nonzero number is on, so "2" and "-1" are both on; text such as "yes" falls back to the
    // key's default.
    return integer(key) != 0;
}

bool SettingsStore::setText(const SettingKey &key, const QString &text)
{
    return write({textEntry(key, text)});
}

bool SettingsStore::setInteger(const SettingKey &key, int value)
{
    return write({integerEntry(key, value)});
}

bool SettingsStore::setFlag(const SettingKey &key, bool on)
{
    return write({flagEntry(key, on)});
}

QString SettingsStore::lockFile() const
{
    // Not "<file>.lock": the settings class keeps a lock file of that name
    // for the moment it writes.
    const QFileInfo info(m_file);
    // For example, dir/app.ini gives dir/.app.ini.flock.
    return info.absoluteDir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".flock"));
}

bool SettingsStore::write(const QList<Entry> &entries, const QList<Entry> &whereStored)
{
    // The folder must exist before the lock file beside the settings file can be created, even on
    // the very first save.
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    const FileLock lock(lockFile(), FileLock::Mode::Wait);
    return writeLocked(entries, whereStored);
}

std::optional<qint64> SettingsStore::addToCounter(const SettingKey &key, qint64 n)
{
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    const FileLock lock(lockFile(), FileLock::Mode::Wait);
    bool ok = false;
    // The value is read while the lock is held, so no other lock holder can change it between this
    // read and the write. A missing or non-numeric value counts as 0: a stored "7" plus 3 saves
    // "10". The sum uses the qint64 range, not int.
    const qint64 now = value(key.section, key.name).value_or(QString()).trimmed().toLongLong(&ok);
    const qint64 total = (ok ? now : 0) + n;
    // Calls writeLocked directly because the lock is already held here.
    if (!writeLocked({textEntry(key, QString::number(total))}, {}))
        return std::nullopt;
    return total;
}

bool SettingsStore::writeLocked(const QList<Entry> &entries, const QList<Entry> &whereStored)
{
    // A fresh QSettings loads the file as it is now, so the save changes only the named values and
    // keeps everything else other writers stored.
    QSettings s(m_file, QSettings::IniFormat);
    const auto put = [&s](const SettingKey &key, const QString &text, bool onlyWhereStored) {
        QString group = key.section;
        if (!group.isEmpty()) {
            // The section spelling already in the file is reused, so a file holding "general" is
            // not given a second "General" group.
            const QString actual = findChild(s.childGroups(), key.section);
            // A whereStored entry never creates a section.
            if (actual.isEmpty() && onlyWhereStored)
                return;
            if (!actual.isEmpty())
                group = actual;
            s.beginGroup(group);
        }
        const auto keys = s.childKeys();
        // A plain entry is always written; a whereStored entry is written only when its value
        // already exists in some spelling.
        if (!onlyWhereStored || !findChild(keys, key.name).isEmpty()) {
            // A value spelled in another case is the same value: replace it.
            for (const QString &k : keys)
                if (k != key.name && k.compare(key.name, Qt::CaseInsensitive) == 0)
                    s.remove(k);
            // The value is saved under the key's own spelling once any other spellings of it have
            // been removed.
            s.setValue(key.name, text);
        }
        if (!group.isEmpty())
            s.endGroup();
    };
    for (const auto &[key, text] : entries)
        put(key, text, false);
    // These are applied after all plain entries, so for the same key the whereStored text is the
    // one saved.
    for (const auto &[key, text] : whereStored)
        put(key, text, true);
    // sync writes the file out and sets status; an unwritable file shows up here as an error.
    s.sync();
    if (s.status() == QSettings::NoError)
        return true;
    // Only the first failure in a run reaches the handler, and it is reported only when a handler
    // has been set.
    if (!failureReported()) {
        failureReported() = true;
        if (failureHandler())
            failureHandler()(QStringLiteral("Unable to save settings to ") + m_file);
    }
    return false;
}

void SettingsStore::setFailureHandler(std::function<void(const QString &)> handler)
{
    failureHandler() = std::move(handler);
}

void SettingsStore::resetFailureReport()
{
    failureReported() = false;
}
