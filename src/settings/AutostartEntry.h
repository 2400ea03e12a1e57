#pragma once

#include <QString>

// "Start Vexilo when I log in": an XDG autostart entry, vexilo.desktop in
// the autostart folder of the user's configuration ($XDG_CONFIG_HOME, else
// ~/.config). The file itself is the setting, so a user or a desktop tool that
// removes or hides it is seen at the next read.
class AutostartEntry
{
public:
    // program: the window program to start, normally the running one.
    explicit AutostartEntry(QString program, QString file = defaultFile());

    // $XDG_CONFIG_HOME/autostart/vexilo.desktop, read from the environment at
    // each call; ~/.config stands in for an unset or relative XDG_CONFIG_HOME.
    static QString defaultFile();
    // The command line option that starts the window program in the tray.
    static QString trayOption();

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
};
