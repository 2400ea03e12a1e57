#pragma once

#include "UserEnvironment.h"

#include <QList>
#include <QString>
#include <QStringList>

// The user's mail program as the desktop knows it.
namespace MailProgramPath {

// The usual mail programs of the desktop, in the order they are looked for
// on the PATH, with the name of their executable.
struct KnownProgram
{
    QString name;
    QString executable;
};
const QList<KnownProgram> &knownPrograms();

// The desktop entry file of a desktop file id in the data folders'
// "applications" folders (an id "vendor-app.desktop" may also live in
// "applications/vendor/app.desktop"); empty when there is none.
QString findDesktopEntry(const QString &id, const QStringList &dataDirs);
// The command line of a desktop entry's Exec line with its field codes
// gone: the file and address codes dropped, %c, %i and %k given their
// values, "%%" a percent sign; empty without an Exec line.
QString commandOfDesktopEntry(const QString &path);
// Arguments as a command line that QProcess::splitCommand reads back.
QString joinCommand(const QStringList &arguments);

} // namespace MailProgramPath

// The command line of the user's mail program: the desktop's "mailto:"
// handler, else the first usual mail program on the PATH; empty when there
// is neither.
QString GetMailPath(const UserEnvironment &environment);
