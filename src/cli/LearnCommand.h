#pragma once

#include <QStringList>
#include <QTextStream>

class DataFolder;

// `learn --spam|--ham PATH...`, `learn --forget`, `learn --stats`: trains the
// learned header score from saved mail, empties it, or shows its counts; and
// `score PATH...`, which writes each message's learned score without
// training anything.
namespace LearnCommand {

// 0; 1 when a path could not be read (the rest is learned) or the learning
// database failed; 2 for a wrong command line.
int run(const DataFolder &folder, const QStringList &arguments, QTextStream &out, QTextStream &err);

// One tab-separated line per message: its number, its score with three
// decimals ("-" while too little is trained), its path. Status as for run.
int score(const DataFolder &folder, const QStringList &arguments, QTextStream &out, QTextStream &err);

} // namespace LearnCommand
