#pragma once

#include <QStringList>
#include <QTextStream>

class DataFolder;

// `check [--mailbox N | --all] [--explain] [--delete]`: checks one mailbox as
// an unattended check does and prints its list; with --delete it then deletes
// the marked messages as the automatic deletion does and prints the new list.
// With --all it does so for every ticked mailbox in turn, each output line
// led by the mailbox number and a tab, each error by "Mailbox N: ".
namespace CheckCommand {

// 0 on success, 1 after an error (its text on stderr), 2 for a wrong command line.
int run(const DataFolder &folder, const QStringList &arguments, QTextStream &out, QTextStream &err);

} // namespace CheckCommand
