#pragma once

#include "TfrmMain.h"
#include "TrayIcon.h"
#include "VexiloProgram.h"
#include "core/RecordingMessages.h"
#include "gui/settings/TfrmGeneral.h"
#include "mail/MessageList.h"

#include <QSettings>
#include <QTemporaryDir>

#include <memory>

// One program on an empty temporary data folder, with the tray present or
// absent as the test says.
// A listed message with a subject, a sender and a size, for the main list.
inline MessageRow listedRow(const QString &subject)
{
    MessageRow r;
    r.subject = subject;
    r.sender = QStringLiteral("someone@example.org");
    r.size = 1234;
    return r;
}

struct ProgramFixture
{
    explicit ProgramFixture(bool trayAvailable = false)
    {
        TrayIcon::setAvailabilityProbe([trayAvailable] { return trayAvailable; });
    }
    ~ProgramFixture()
    {
        program.reset();
        TrayIcon::setAvailabilityProbe({});
        SettingsStore::resetFailureReport();
    }

    QString settingsFile() const { return home.path() + QStringLiteral("/settings.ini"); }

    // Values written before the start, as a store of an earlier run.
    void preset(const QString &key, const QString &value)
    {
        QSettings s(settingsFile(), QSettings::IniFormat);
        s.setValue(key, value);
    }
    std::optional<QString> stored(const QString &section, const QString &name) const
    {
        return SettingsStore(settingsFile()).value(section, name);
    }

    VexiloProgram::StartResult start(bool splash = false)
    {
        program = std::make_unique<VexiloProgram>(DataFolder::resolve(home.path()), messages);
        const auto result = program->start(splash);
        // Mailbox 1 and the mail program are looked for in a home without
        // other mail programs, not in the home of whoever runs the tests.
        if (TfrmGeneral *general = program->generalDialog())
            general->setUserEnvironment(UserEnvironment::inHome(home.path()));
        return result;
    }
    TfrmMain *main() const { return program->mainWindow(); }
    template <typename T> T *find(const char *name) const
    {
        return main()->findChild<T *>(QString::fromLatin1(name));
    }

    QTemporaryDir home;
    RecordingMessages messages;
    std::unique_ptr<VexiloProgram> program;
};
