#pragma once

#include <QString>

// Where Vexilo keeps its files: the options, the rule tables, known.lst, the
// log and the message files. With VEXILO_HOME set (portable mode) everything,
// the settings store included, lives in that one folder.
class DataFolder
{
public:
    // homeOverride (the command line's --home) wins over VEXILO_HOME, which
    // wins over the XDG data location.
    static DataFolder resolve(const QString &homeOverride = {});

    QString path() const { return m_path; }
    bool isPortable() const { return m_portable; }
    QString filePath(const QString &name) const;
    // The settings store: settings.ini in the data folder when portable,
    // otherwise in the user's configuration folder.
    QString settingsFile() const;

    // Creates the folder when missing. Only a folder created now receives the
    // bundled defaults (known.lst, sounds), so a file the user removed stays
    // removed. Returns false when the folder cannot be created.
    bool ensureExists(const QString &bundledDir = bundledDataDir()) const;

    // The folder of the bundled defaults: the installed copy, or the source
    // tree's when running from a build folder.
    static QString bundledDataDir();

    // Removes every "msg_<number>.eml" left by an earlier run.
    int cleanUpEmlFiles() const;

private:
    QString m_path;
    bool m_portable = false;
};
