#pragma once

#include <QIODevice>
#include <QStringList>
#include <QTextStream>

class DataFolder;

// `account N [--server HOST[:PORT]] [--user NAME] [--password-stdin] [--check | --no-check]
// [--imap | --pop3] [--folder F] [--junk F] [--screen-days D] [--delete-for-good | --move-to-junk]`
// and `accounts`: set up one mailbox account as the general settings dialog
// would, and list the accounts without their passwords.
namespace AccountCommand {

int run(const DataFolder &folder, const QStringList &arguments, QIODevice &input, QTextStream &out,
        QTextStream &err);
int list(const DataFolder &folder, const QStringList &arguments, QTextStream &out, QTextStream &err);

} // namespace AccountCommand
