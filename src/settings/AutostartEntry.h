#pragma once

#include <QString>
#include <QStringList>

// "Start Vexilo when I log in": an XDG autostart entry, vexilo.desktop in
// the autostart folder of the user's configuration ($XDG_CONFIG_HOME, else
// ~/.config). The file itself is the setting, so a user or a desktop tool that
// removes or hides it is seen at the next read.
class AutostartEntry
{
public:
    // program: the window program, normally the running one; the entry
    // starts programToStart(program). dataFolder: the portable data folder
    // the entry starts it on, empty for the normal one.
    explicit AutostartEntry(const QString &program, QString file = defaultFile(),
                            QString dataFolder = runningDataFolder());

    // $XDG_CONFIG_HOME/autostart/vexilo.desktop, read from the environment at
    // each call; ~/.config stands in for an unset or relative XDG_CONFIG_HOME.
    static QString defaultFile();
    // The command line option that starts the window program in the tray.
    static QString trayOption();
    // The portable data folder the running program works on (its --home,
    // else VEXILO_HOME), empty when it uses the normal one.
    static QString runningDataFolder();
    // The program a log-in starts: a program run from its build folder
    // (a folder with a CMakeCache.txt, or below one) stands for the
    // installed program of its name, the first one in searchPath outside
    // any build folder, when there is one; any other program is itself.
    static QString programToStart(const QString &program,
                                  const QStringList &searchPath = programSearchPath());
    // The PATH's folders, then the folder of the programs of the prefix
    // this one was built for.
    static QStringList programSearchPath();

    QString file() const { return m_file; }

    // On when the entry exists and is not switched off by Hidden=true or
    // X-GNOME-Autostart-enabled=false.
    bool isEnabled() const;
    // Writes the entry (atomically, creating the folder) or removes it. False
    // with a reason in *error when that could not be done; nothing is lost.
    bool setEnabled(bool on, QString *error = nullptr);

    // The entry's text for this program.
    QString contents() const;

private:
    QString m_program;
    QString m_file;
    QString m_dataFolder;
};
