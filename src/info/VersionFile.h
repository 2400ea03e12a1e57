#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The version file from the maker's web server: line 1 the latest version,
// line 2 the date of that version as free text, further lines ignored.
struct VersionFile
{
    QString version;
    QString date; // empty when the file has only one line

    // Nothing when the file names no version (no text, or a blank first
    // line): such a file says nothing about this copy.
    static std::optional<VersionFile> parse(const QByteArray &bytes);

    // Only the exact text of this program's version is current: letter case
    // and every blank count, and there is no order of versions.
    bool isCurrent() const;

    // The status line after the check.
    QString statusText() const;
    // The warning box when the version is not current.
    QString outOfDateText() const;
};
