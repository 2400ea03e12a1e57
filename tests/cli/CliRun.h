#pragma once

#include "cli/Cli.h"

#include <QBuffer>
#include <QByteArray>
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

// The same with `input` as standard input (--password-stdin and the like).
inline CliResult runCli(const QStringList &arguments, const QByteArray &input)
{
    QBuffer in;
    in.setData(input);
    in.open(QIODevice::ReadOnly);
    Cli::setInput(&in);
    const CliResult r = runCli(arguments);
    Cli::setInput(nullptr);
    return r;
}
