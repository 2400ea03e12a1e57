#pragma once

#include "UserEnvironment.h"

#include <QString>
#include <QStringList>

// Where installed programs live, so that a search for one looks there first
// and walks the whole disk only when the user asks for it.
namespace ProgramPlaces {

// The folders outside the user's home that hold programs, after the PATH:
// the libraries' program folders, /opt, the snap commands and the system's
// Flatpak commands.
QStringList systemFolders();

// The folders to search for a program, in order: the PATH's, then the
// system folders, then the user's own Flatpak commands (below the XDG data
// home). Only folders that exist, each once, even when several names lead to
// the same folder (/bin and /usr/bin).
QStringList folders(const UserEnvironment &environment, const QStringList &system = systemFolders());

// Whether a file found by a search is the program of that name: the same
// name in any case, or, in a Flatpak command folder, an application id whose
// last part is the name ("org.mozilla.Thunderbird" for "thunderbird").
bool isProgram(const QString &path, const QString &name);

} // namespace ProgramPlaces
