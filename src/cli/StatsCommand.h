#pragma once

#include <QDateTime>
#include <QStringList>
#include <QTextStream>

class DataFolder;
struct ActivityTallies;

// vexilo-cli stats [--log FILE] [--mailbox NAME] [--between FIRST LAST]:
// the statistics window's tallies as tab-separated lines.
namespace StatsCommand {

int run(const DataFolder &folder, const QStringList &arguments, QTextStream &out, QTextStream &err,
        const QDateTime &now = QDateTime::currentDateTime());

// The day, slot, sender, domain and pie lines.
void write(const ActivityTallies &tallies, QTextStream &out);

} // namespace StatsCommand
