#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace Text {

// Blank: empty, or only spaces, carriage returns, line feeds and backspace
// characters. A blank server, user name, log path or pattern counts as none.
bool isBlank(QStringView text);

// Every byte below 128: text that every decoding reads alike.
bool isAscii(QByteArrayView bytes);

// Bytes from a file or a server as text: UTF-8 when they are valid UTF-8,
// else windows-1252, the code page of files written on older systems.
QString decode(const QByteArray &bytes);

} // namespace Text
