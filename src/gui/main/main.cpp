#include "GuiMessages.h"
#include "StartupProbe.h"
#include "TfrmMain.h"
#include "VexiloProgram.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

int main(int argc, char *argv[])
{
    // The settings hold passwords and the data folder mail: nothing this
    // program writes, exports and printouts included, is for other users.
    DataFolder::makeNewFilesPrivate();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vexilo"));
    // No display name: the toolkit would append " — Vexilo" to every
    // window title.
    QApplication::setDesktopFileName(QStringLiteral("vexilo"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/vexilo.svg")));
    // Hiding the window to the tray must not end the program: it ends when
    // the main window closes or the tray's Exit is chosen.
    QApplication::setQuitOnLastWindowClosed(false);

    // --home DIR runs the window on that folder, as VEXILO_HOME does.
    const DataFolder folder = DataFolder::ofRunningProgram();
    for (const QString &path : folder.makePrivate())
        qWarning("Could not make %s private", qPrintable(path));
    GuiMessages messages;
    VexiloProgram program(folder, messages);
    const auto probe = StartupProbe::fromEnvironment(program);
    switch (program.start()) {
    case VexiloProgram::StartResult::AnotherInstance:
        return 0;
    case VexiloProgram::StartResult::Failed:
        return 1;
    case VexiloProgram::StartResult::Running:
        break;
    }
    messages.setParent(program.mainWindow());
    QObject::connect(&program, &VexiloProgram::finished, &app,
                     [](int code) { QCoreApplication::exit(code); });
    // A session that ends stores what a normal exit stores.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &program, &VexiloProgram::end);

    // Debugging aid: VEXILO_SCREENSHOT=file.png saves the main window once it
    // has settled.
    const QString shot = qEnvironmentVariable("VEXILO_SCREENSHOT");
    if (!shot.isEmpty())
        QTimer::singleShot(2500, program.mainWindow(),
                           [&program, shot] { program.mainWindow()->grab().save(shot); });
    return app.exec();
}
