#pragma once

#include <QObject>
#include <QString>

#include <optional>

class SettingsStore;

// How the activity log is named: the path as is, one file per month
// ("mmmyy") or one per quarter ("Qn_yy").
enum class LogNaming { AsIs, Month, Quarter };

// The live general options that the general settings dialog edits and the
// other parts of the program read.
struct GeneralValues
{
    QString logfile;
    QString alarmFile;
    bool automatic = false;
    bool ask = true;
    bool kill = false;
    int minutes = 10;
    QString mailer;
    bool launch = true;
    bool exitWhenEmpty = false;
    bool alarm = true;
    bool repeat = true;
    int ras = 0;
    QString count = QStringLiteral("0");
    bool sysTray = false;
    LogNaming logNaming = LogNaming::AsIs;
    // Passwords in the desktop keyring; nothing while the store never chose.
    std::optional<bool> useKeyring;
    bool notify = true;       // a desktop notification after unattended checks
    int keepDeletedDays = 30; // 0: deleted mail is not kept

    bool operator==(const GeneralValues &) const = default;
};

class GeneralOptions : public QObject
{
    Q_OBJECT
public:
    explicit GeneralOptions(QObject *parent = nullptr) : QObject(parent) {}

    const GeneralValues &values() const { return m_values; }
    void setValues(const GeneralValues &values);

    // The data folder whose "logfile.txt" and "harptune.wav" stand in for a
    // log or alarm path the store has never held, so a fresh install logs
    // and sounds without the general settings dialog ever being opened. A
    // path the user blanked on purpose stays blank.
    void setDataFolder(const QString &folder) { m_dataFolder = folder; }
    QString dataFolder() const { return m_dataFolder; }
    static QString defaultLogfile(const QString &dataFolder);
    static QString defaultAlarmFile(const QString &dataFolder);

    // Reads section General (all but Points); the log naming rule is read
    // with the accounts.
    void ReadGeneralSettings(const SettingsStore &store);
    void readLogNaming(const SettingsStore &store);
    // Writes the log naming rule and the general options this program
    // changed since it read or saved them (and any the store lacks); never
    // Points, Which, the format marker or the accounts. The spam counter's
    // rise is added onto the stored counter, so another program's count
    // since stays.
    bool SaveGeneralSettings(SettingsStore &store);

    // The spam counter, a decimal text; raising it by n keeps a counter
    // that is not a number as n.
    void addToCount(qint64 n);

    static constexpr int MaxKeepDeletedDays = 3650;

Q_SIGNALS:
    void changed();

private:
    GeneralValues m_values;
    GeneralValues m_stored; // as last read or saved
    qint64 m_unsavedCount = 0;
    QString m_dataFolder;
};
