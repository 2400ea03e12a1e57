#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

// `vexilo-cli help [COMMAND]`, `COMMAND --help` and `--version`. The
// synopsis of each command stays in the command table, so the usage and the
// help cannot drift apart; the longer texts live here.
namespace CommandHelp {

// `help` alone writes the usage, `help COMMAND` the command's synopsis and
// its options, both on out with 0; a wrong name or a second argument is a
// wrong command line (usage on err, 2).
int run(const QStringList &arguments, QTextStream &out, QTextStream &err);

// True when a command's arguments ask for its help (--help or -h, before any
// "--", after which it would be an operand).
bool asked(const QStringList &arguments);

// The paragraphs after the synopsis; empty for a name that is no command.
QString details(const QString &command);

// The program's name and version, as `--version` prints it.
QString versionLine();

} // namespace CommandHelp
