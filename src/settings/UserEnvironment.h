#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Where the user's desktop keeps its settings and programs: the home
// folder, the XDG folders, the PATH and the desktop's handler for "mailto:"
// links. The mail program detection reads only through it, so tests hand it
// fixture folders in place of the real ones.
struct UserEnvironment
{
    QString home;
    QString configHome;   // $XDG_CONFIG_HOME, else home/.config
    QStringList dataDirs; // $XDG_DATA_HOME (else home/.local/share), then $XDG_DATA_DIRS
    QStringList path;     // the folders of $PATH, in order
    // The desktop file id of the default "mailto:" handler; empty when the
    // desktop names none.
    std::function<QString()> mailtoHandler;

    // The running user's environment; the handler asks xdg-mime.
    static UserEnvironment fromSystem();
    // The desktop file id of the desktop's default program for a MIME type
    // or URL scheme ("message/rfc822", "x-scheme-handler/mailto"), asked of
    // xdg-mime: empty when the desktop names none, nothing when it cannot
    // say (no xdg-mime, no answer within three seconds, a failure).
    static std::optional<QString> defaultHandler(const QString &mimeType);
    // A user with only this home folder and PATH, the XDG folders in their
    // default places under home; for a fixture.
    static UserEnvironment inHome(const QString &home, const QStringList &path = {},
                                  const QString &mailtoHandler = {});
};
