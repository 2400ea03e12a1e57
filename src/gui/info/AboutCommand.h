#pragma once

#include "GameSounds.h"
#include "TfrmAbout.h"

#include <QPointer>

#include <functional>

class Messages;
class SettingsStore;
class QUrl;
class QWidget;

// The main window's about command, btAboutClick: from "A&bout" and the tray's
// "About" on the About page, from "Smash it" on the game. One box at a time;
// the automatic check waits while it is open.
class AboutCommand
{
public:
    struct Context
    {
        SettingsStore &store;
        Messages &messages;
        QWidget *parent; // the main window, also while it waits in the tray
        // The pausing rule: stop the automatic check, and afterwards start it
        // again when automatic checking is chosen.
        std::function<void()> pauseCheck;
        std::function<void()> resumeCheck;
        std::function<bool(const QUrl &)> openUrl = {}; // empty: the desktop's
    };

    explicit AboutCommand(const Context &context);
    ~AboutCommand();

    void btAboutClick(TfrmAbout::Page page);
    // The box this command opened, while it is open.
    TfrmAbout *openBox() const { return m_box; }

private:
    Context m_ctx;
    GameSounds m_sounds;
    QPointer<TfrmAbout> m_box;
};
