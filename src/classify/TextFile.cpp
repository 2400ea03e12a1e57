#include "TextFile.h"

#include "core/Text.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return ReadStatus::CannotOpen;
    QString text = decode(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    lines = text.split(QLatin1Char('\n'));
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
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

} // namespace TextFile
