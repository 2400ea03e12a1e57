#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

// Whether the desktop has a program to open a file or an address with. The
// desktop's opener is started and left to itself, so it never reports that
// it found no program: the desktop is asked first, and the user told when
// nothing would open.
namespace DesktopHandler {

// What the desktop knows of its programs: its default for a MIME type or
// URL scheme (empty: none named; nothing: it cannot say), the PATH and the
// $BROWSER variable its opener falls back to.
struct Desktop
{
    std::function<std::optional<QString>(const QString &type)> defaultFor;
    QStringList path;
    QString browser;

    // The running user's desktop: xdg-mime, $PATH and $BROWSER.
    static Desktop fromSystem();
};

// The types a desktop's default is looked up by: a local file's MIME type
// and the types it derives from ("text/x-log", then "text/plain"), else
// "x-scheme-handler/" and the address's scheme.
QStringList typesOf(const QUrl &url);

// False only when the desktop surely opens nothing: it names no default for
// any of the types, and for a file or a web address no web browser is there
// for its opener to fall back to. When it cannot say, true: opening is tried.
bool canOpen(const QUrl &url, const Desktop &desktop);

} // namespace DesktopHandler
