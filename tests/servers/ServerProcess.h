#pragma once

#include <QProcess>

// Ends a test server's process: asked politely first, killed when it does
// not go.
inline void stopServerProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}
