#pragma once

#include <QStringList>
#include <QTextStream>

class DataFolder;

// `watch [--all | --mailbox N] [--delete] [--explain]`: lists each mailbox as
// `check` does (under --all with its mailbox prefix), then keeps an IDLE
// connection on each IMAP mailbox and prints one line per arrival, numbered
// on from the listing; with --delete the marked arrivals an unattended run
// may take are moved as `check --delete` moves them. Runs until SIGINT or
// SIGTERM, which end the sessions with LOGOUT.
namespace WatchCommand {

// 0 after SIGINT or SIGTERM; 1 when no mailbox could be watched (the reasons
// on stderr); 2 for a wrong command line.
int run(const DataFolder &folder, const QStringList &arguments, QTextStream &out, QTextStream &err);

} // namespace WatchCommand
