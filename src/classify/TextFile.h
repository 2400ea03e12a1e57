#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The classifier's text files: read as UTF-8, or as windows-1252 when the
// bytes are not valid UTF-8 (files written by older versions); written as
// UTF-8 through a temporary file that replaces the old one only when every
// byte reached the disk.
namespace TextFile {

QString decode(const QByteArray &bytes);

enum class ReadStatus { Ok, Missing, CannotOpen };
// The file's lines without their CR LF or LF; a last line without a line end
// counts, an empty text after the last line end does not.
ReadStatus readLines(const QString &path, QStringList &lines);

// Each line followed by lineEnd.
bool writeLines(const QString &path, const QStringList &lines, QStringView lineEnd = u"\r\n");

} // namespace TextFile
