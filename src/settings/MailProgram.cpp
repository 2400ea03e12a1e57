/*
 * Turns the mail program setting into a program and its arguments for QProcess, without a shell; a
 * blank or cleared setting gives no command.
 */
#include "MailProgram.h"

#include "core/Text.h"

#include <QFileInfo>
#include <QProcess>

namespace MailProgram {

bool isSpecified(const QString &mailer)
{
    return !Text::isBlank(mailer) && mailer.trimmed() != ClearedMarker;
}

QStringList parameters(const QString &mailer)
{
    const QString lower = mailer.toLower();
    if ((lower.contains(QLatin1String("netscape")) || lower.contains(QLatin1String("netscp6"))) &&
        !lower.contains(QLatin1String("-mail")))
        return {QStringLiteral("-mail")};
    return {};
}

std::optional<CommandLine> commandLine(const QString &mailer)
{
    if (!isSpecified(mailer))
        return std::nullopt;
    const QString text = mailer.trimmed();
    QStringList parts;
    // A found path such as "/opt/mail app/run" stays one program, where splitting would make
    // "/opt/mail" the program.
    if (QFileInfo(text).isFile())
        parts << text;
    else
        parts = QProcess::splitCommand(text);
    if (parts.isEmpty())
        return std::nullopt;
    CommandLine out;
    out.program = parts.takeFirst();
    // The old-browser check looks at the whole setting, not only at the program.
    out.arguments = parts + parameters(mailer);
    return out;
}

} // namespace MailProgram
