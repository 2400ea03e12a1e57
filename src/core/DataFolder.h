#pragma once

#include <QString>
#include <QStringList>

// Where Vexilo keeps its files: the options, the rule tables, known.lst, the
// log and the message files. With VEXILO_HOME set (portable mode) everything,
// the settings store included, lives in that one folder.
class DataFolder
{
public:
    // homeOverride (the command line's --home) wins over VEXILO_HOME, which
    // wins over the XDG data location.
    static DataFolder resolve(const QString &homeOverride = {});
    // The folder named by "--home DIR" or "--home=DIR" among the options
    // that lead the arguments (the program's name left out), as both
    // programs read it; empty when there is none.
    static QString homeOption(const QStringList &arguments);
    // The data folder of the running program: its --home, else as resolve().
    static DataFolder ofRunningProgram();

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
    // Where an installed vexilo is, in the prefix this one was built for.
    static QString installedProgramDir();

    // Removes every "msg_<number>.eml" left by an earlier run.
    int cleanUpEmlFiles() const;

    // From now on every file and folder this process makes is its user's
    // alone (umask 077): the settings hold passwords, the data folder mail.
    static void makeNewFilesPrivate();
    // Takes group and other access away from what an older version left
    // open: the settings store and its folder, the data folder, its files
    // and the subfolders the program makes in it. A portable folder is the
    // user's own: it keeps its mode and only the program's files and
    // subfolders in it are tightened. Symbolic links are left alone. Returns
    // the paths that could not be tightened.
    QStringList makePrivate() const;
    // The subfolders the program makes in the data folder.
    static QStringList programSubfolders();

private:
    QString m_path;
    bool m_portable = false;
};
