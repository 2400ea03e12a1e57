/*
 * Returns fixed text about the program and its maker, and builds from these pieces a mailto: text
 * for recommending the program.
 */
#include "ProgramInfo.h"

#include <QStringList>

namespace ProgramInfo {

QString version()
{
    return QStringLiteral("1.9.7");
}

QString versionLabel()
{
    // Built from version(), so the label always shows the same string the version check compares.
    return QStringLiteral("Version - ") + version();
}

QString maker()
{
    return QStringLiteral("Kestova Corporation");
}

QString makerWebSite()
{
    return QStringLiteral("https://www.kestova.com/");
}

QStringList makerLines()
{
    return {QStringLiteral("4120 Harbour View Road, Suite 210"), QStringLiteral("Port Ellis, WA 98362"),
            QStringLiteral("Telephone: (360) 555-0148"), makerWebSite()};
}

// The result is "mailto:", then the typed address, then a subject and body whose last line repeats
// makerWebSite().
QString recommendationMail(const QString &friendAddress)
{
    // "%0D%0A" is a line break in the body of a mailto address.
    return QStringLiteral("mailto:") + friendAddress +
           QStringLiteral("?subject=Software recommendation&body=Dear [name of friend],%0D%0A%0D%0A") +
           QStringLiteral("Here is a great software product called Vexilo that I want to share with you. "
                          "%0D%0A%0D%0A") +
           QStringLiteral("Click here: ") + makerWebSite() + QStringLiteral(" to access the website.%0D%0A");
}

} // namespace ProgramInfo
