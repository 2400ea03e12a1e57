#pragma once

#include <QIODevice>
#include <QStringList>
#include <QTextStream>

// vexilo-cli: global options (--home DIR) come before the command; each
// command parses the rest. Returns the exit status.
class DataFolder;

namespace Cli {

int run(const QStringList &arguments, QTextStream &out, QTextStream &err);
QString usage();
// A command's line in the usage ("classify [--explain] ..."); empty for a
// name that is no command.
QString synopsis(const QString &command);
// "vexilo-cli COMMAND: problem" and the usage on err; returns 2.
int wrongUsage(QTextStream &err, const QString &command, const QString &problem);
// True, with "Vexilo is running" on err, while the window program works on
// the folder: both would save over each other's tables and counters.
bool windowProgramRuns(const DataFolder &folder, QTextStream &err);

// A field of a tab-separated output line: a tab, carriage return or line
// feed inside it becomes a space.
QString field(QString text);
// Where `account --password-stdin` reads; standard input when not set.
void setInput(QIODevice *device);

} // namespace Cli
