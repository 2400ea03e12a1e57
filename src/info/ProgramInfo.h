#pragma once

#include <QString>

// Who made the program and which version it is: the about box shows it, the
// version check compares against it, the recommendation mail links to it.
namespace ProgramInfo {

// Compared with the version file as an exact string.
QString version();      // "1.9.7"
QString versionLabel(); // "Version - 1.9.7"

QString maker();          // "Kestova Corporation"
QString makerWebSite();   // the maker's home page
QStringList makerLines(); // postal address (two lines), telephone, web address

// The "mailto:" text that opens a new message to a friend in the user's mail
// program. The address is put in exactly as typed: the mail program gets
// what the user entered, not an escaped form of it.
QString recommendationMail(const QString &friendAddress);

} // namespace ProgramInfo
