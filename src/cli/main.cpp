#include "Cli.h"
#include "core/DataFolder.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
    // The settings hold passwords and the data folder mail: nothing this
    // program writes, exports included, is for other users.
    DataFolder::makeNewFilesPrivate();
    // Without TZ, the C library looks at /etc/localtime again for every
    // local time it converts, a file system call per listed message. Naming
    // that same file once makes it read the zone one time; the command's
    // life is far too short for a zone change on the machine to matter.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    for (const QString &path : DataFolder::ofRunningProgram().makePrivate())
        err << "vexilo-cli: could not make " << path << " private\n";
    return Cli::run(app.arguments().mid(1), out, err);
}
