/*
 * Checks before opening a URL whether the desktop would open it at all. canOpen asks the Desktop's
 * defaultFor about each type that typesOf gives. Only when every answer names no program does it
 * fall back to hasBrowser, the browser the desktop's opener would use for files and web addresses.
 * A Desktop without defaultFor always counts as able to open.
 */
#include "DesktopHandler.h"

#include "UserEnvironment.h"

#include <QMimeDatabase>
#include <QStandardPaths>

namespace {

// The browsers the desktop's opener tries when nothing else is set, in its
// order.
const QStringList FallbackBrowsers{
    QStringLiteral("x-www-browser"), QStringLiteral("firefox"),    QStringLiteral("iceweasel"),
    QStringLiteral("seamonkey"),     QStringLiteral("mozilla"),    QStringLiteral("epiphany"),
    QStringLiteral("konqueror"),     QStringLiteral("chromium"),   QStringLiteral("chromium-browser"),
    QStringLiteral("google-chrome"), QStringLiteral("www-browser")};

bool hasBrowser(const DesktopHandler::Desktop &desktop)
{
    // A non-blank $BROWSER counts as a browser without being looked up on the PATH.
    if (!desktop.browser.trimmed().isEmpty())
        return true;
    // findExecutable searches the process's own PATH when given no folders.
    if (desktop.path.isEmpty())
        return false;
    for (const QString &name : FallbackBrowsers)
        if (!QStandardPaths::findExecutable(name, desktop.path).isEmpty())
            return true;
    return false;
}

} // namespace

namespace DesktopHandler {

Desktop Desktop::fromSystem()
{
    return {&UserEnvironment::defaultHandler,
            qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts),
            qEnvironmentVariable("BROWSER")};
}

QStringList typesOf(const QUrl &url)
{
    if (!url.isLocalFile())
        return {QStringLiteral("x-scheme-handler/") + url.scheme().toLower()};
    const QMimeType type = QMimeDatabase().mimeTypeForFile(url.toLocalFile());
    return QStringList{type.name()} + type.allAncestors();
}

bool canOpen(const QUrl &url, const Desktop &desktop)
{
    if (!desktop.defaultFor)
        return true;
    for (const QString &type : typesOf(url)) {
        const std::optional<QString> program = desktop.defaultFor(type);
        // Nothing means the desktop could not say, so opening is tried. An empty name means no
        // default for this type, so the next, more general type is asked, e.g. text/x-log and then
        // text/plain.
        if (!program || !program->isEmpty())
            return true;
    }
    const QString scheme = url.scheme().toLower();
    if (url.isLocalFile() || scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return hasBrowser(desktop);
    return false;
}

} // namespace DesktopHandler
