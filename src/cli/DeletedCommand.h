#pragma once

#include <QStringList>
#include <QTextStream>

class DataFolder;

// "deleted": lists, exports and purges the deleted messages kept in the data
// folder, and puts one that left an IMAP folder back there.
namespace DeletedCommand {

int run(const DataFolder &folder, const QStringList &arguments, QTextStream &out, QTextStream &err);

} // namespace DeletedCommand
