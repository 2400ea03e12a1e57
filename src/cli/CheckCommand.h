#pragma once

#include <QStringList>
#include <QTextStream>

#include <optional>

class DataFolder;

// `check [--mailbox N | --all] [--explain] [--delete]`: checks one mailbox as
// an unattended check does and prints its list; with --delete it then deletes
// the marked messages as the automatic deletion does and prints the new list.
// With --all it does so for every ticked mailbox in turn, each output line
// led by the mailbox number and a tab, each error by "Mailbox N: ".
namespace CheckCommand {

// 0 on success, 1 after an error (its text on stderr), 2 for a wrong command line.
int run(const DataFolder &folder, const QStringList &arguments, QTextStream &out, QTextStream &err);

// The options `check` and `watch` share.
struct Options
{
    bool explain = false;
    bool remove = false;
    bool all = false;
    int mailbox = 0; // 0: the preferred one
};
// Reads them for `command`; the exit status of a wrong command line (its
// text on err), or nothing when they are right.
std::optional<int> parseOptions(const QString &command, const QStringList &arguments, Options &options,
                                QTextStream &err);
// Each line of `text` with `prefix` before it: the mailbox number and a tab
// on the output of --all, "Mailbox N: " on its errors.
QString prefixLines(const QString &text, const QString &prefix);

} // namespace CheckCommand
