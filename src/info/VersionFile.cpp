/*
 * Parses the downloaded version file into its first two lines and words the status and warning
 * texts from them.
 */
#include "VersionFile.h"

#include "ProgramInfo.h"
#include "core/Text.h"

#include <QRegularExpression>

std::optional<VersionFile> VersionFile::parse(const QByteArray &bytes)
{
    QString text = Text::decode(bytes);
    // A leading byte-order mark would otherwise become part of the version and make isCurrent
    // fail.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    // Splitting never gives an empty list: empty text gives one empty line, which the blank test
    // catches. "X\r\nY\nZ" gives version X and date Y.
    const QStringList lines = text.split(lineEnd);
    if (lines.isEmpty() || Text::isBlank(lines.first()))
        return std::nullopt;
    return VersionFile{lines.first(), lines.size() > 1 ? lines.at(1) : QString()};
}

bool VersionFile::isCurrent() const
{
    return version == ProgramInfo::version();
}

QString VersionFile::statusText() const
{
    if (isCurrent())
        return QStringLiteral("You have the latest version - ") + version;
    return QStringLiteral("Out of date!  Last version was on ") + date;
}

QString VersionFile::outOfDateText() const
{
    return QStringLiteral("Your version is out of date, the latest version is ") + version +
           QStringLiteral(" last updated on ") + date;
}
