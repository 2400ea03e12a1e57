/*
 * Builds the version check's three addresses by appending fixed paths to one base address, which
 * an environment variable can replace.
 */
#include "UpdateSite.h"

namespace UpdateSite {

namespace {

QUrl document(QStringView path)
{
    QString start = base();
    // Trailing slashes are dropped so a base ending in '/' does not give a doubled slash before
    // the path.
    while (start.endsWith(u'/'))
        start.chop(1);
    return QUrl(start + path);
}

} // namespace

QString defaultBase()
{
    return QStringLiteral("https://www.kestova.com");
}

QString base()
{
    const QString fromEnvironment = qEnvironmentVariable("VEXILO_UPDATE_URL").trimmed();
    return fromEnvironment.isEmpty() ? defaultBase() : fromEnvironment;
}

QUrl versionFile()
{
    return document(u"/version/spam/ver.txt");
}

QUrl releaseNotes()
{
    return document(u"/version/spam/note.rtf");
}

QUrl updatePage()
{
    return document(u"/version/spam/update.htm");
}

} // namespace UpdateSite
