#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Starting the user's mail program from the command line the general
// settings hold.
namespace MailProgram {

inline const QString NotSpecifiedText =
    QStringLiteral("Mail program not specified in the general settings. ");
inline const QString CannotLaunchText = QStringLiteral("Unable to launch mail program. ");
// The marker of a command line the user cleared on purpose.
inline const QString ClearedMarker = QStringLiteral("<blank>");

// A command line is set unless it is blank or the cleared marker.
bool isSpecified(const QString &mailer);
// The browsers of old that carried a mail program start it with "-mail",
// unless the command line asks for it already.
QStringList parameters(const QString &mailer);

struct CommandLine
{
    QString program;
    QStringList arguments;
    bool operator==(const CommandLine &) const = default;
};
// The program and its arguments, split as a shell would split them but
// without a shell, then the parameters. A command line that names an
// existing file as a whole is that file, spaces and all, as the searches
// put a found path into the field. Nothing when no command is set.
std::optional<CommandLine> commandLine(const QString &mailer);

} // namespace MailProgram
