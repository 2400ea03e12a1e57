/*
 * Reads and writes the classifier's line files. readLines tells a missing path and an unopenable
 * one apart from success; it splits pure ASCII content straight from the bytes, and decodes
 * anything else through Text::decode first. writeLines joins the lines, each followed by the line
 * end, and commits them as UTF-8 through QSaveFile.
 */
#include "TextFile.h"

#include "core/Text.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstring>

namespace TextFile {

QString decode(const QByteArray &bytes)
{
    return Text::decode(bytes);
}

ReadStatus readLines(const QString &path, QStringList &lines)
{
    lines.clear();
    QFile file(path);
    if (!file.exists())
        return ReadStatus::Missing;
    // A directory exists but is not a file, so it gives CannotOpen rather than an empty list.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return ReadStatus::CannotOpen;
    const QByteArray bytes = file.readAll();
    if (Text::isAscii(bytes)) {
        // Every decoding reads plain ASCII alike: each line straight from
        // the bytes, with no decoded copy of the whole text between. A known
        // list holds tens of thousands of lines.
        const char *const begin = bytes.constData();
        const char *const end = begin + bytes.size();
        for (const char *start = begin; start < end;) {
            const char *lf = static_cast<const char *>(std::memchr(start, '\n', size_t(end - start)));
            const char *stop = lf ? lf : end;
            // For example, "ab\r\ncd" yields "ab" and "cd". A text ending in LF adds no empty last
            // line, because start then equals end and the loop stops.
            const char *lineEnd = (stop > start && stop[-1] == '\r') ? stop - 1 : stop;
            lines << QString::fromLatin1(start, lineEnd - start);
            start = lf ? lf + 1 : end;
        }
        return ReadStatus::Ok;
    }
    QString text = decode(bytes);
    // A leading byte order mark is removed so that it does not become part of the first line.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    lines = text.split(QLatin1Char('\n'));
    // Splitting "a\nb\n" gives "a", "b" and "", so the trailing empty piece is dropped, which
    // matches the ASCII path.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return ReadStatus::Ok;
}

bool writeLines(const QString &path, const QStringList &lines, QStringView lineEnd)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QString text;
    for (const QString &line : lines)
        text += line % lineEnd;
    const QByteArray bytes = text.toUtf8();
    // On a short write the function returns without commit, so QSaveFile discards its temporary
    // file and the old file stays as it was.
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

} // namespace TextFile
