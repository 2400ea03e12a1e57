#pragma once

#include "cli/Cli.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <memory>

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

// A data folder of the test's own, which the test makes (afresh where a case
// needs a clean one), and the command line run on it.
struct CliHome
{
    std::unique_ptr<QTemporaryDir> m_home;

    CliResult cli(const QStringList &args, const QByteArray &input = {}) const
    {
        return runCli(QStringList{"--home", m_home->path()} + args, input);
    }
    void writeFile(const QString &name, const QByteArray &text) const
    {
        QFile f(m_home->filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
};
