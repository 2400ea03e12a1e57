#pragma once

#include "cli/Cli.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

// One run of the command line in the test process, with what it wrote.
struct CliResult
{
    int status = -1;
    QString out, err;
};

inline CliResult runCli(const QStringList &arguments)
{
    CliResult r;
    QTextStream out(&r.out), err(&r.err);
    r.status = Cli::run(arguments, out, err);
    out.flush();
    err.flush();
    return r;
}
