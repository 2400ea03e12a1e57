#pragma once

#include <QIODevice>
#include <QStringList>
#include <QTextStream>

// vexilo-cli: global options (--home DIR) come before the command; each
// command parses the rest. Returns the exit status.
namespace Cli {

int run(const QStringList &arguments, QTextStream &out, QTextStream &err);
QString usage();
// Where `account --password-stdin` reads; standard input when not set.
void setInput(QIODevice *device);

} // namespace Cli
