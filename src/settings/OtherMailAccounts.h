#pragma once

#include "UserEnvironment.h"

#include <QString>

#include <optional>

// Mailbox 1 taken from the settings of a mail program the user already
// has. Each reader looks only for the first POP3 account's server and user
// name, and only reads: nothing of the other program is changed.
struct OtherMailAccount
{
    QString server; // host, or host:port when the port is not 110
    QString user;
};

// The default profile's first POP3 server in prefs.js, from the profile
// folders of a Debian, Snap or Flatpak install, in that order.
std::optional<OtherMailAccount> CheckThunderbird(const UserEnvironment &environment);
// The first POP3 account among the account sources, by file name.
std::optional<OtherMailAccount> CheckEvolution(const UserEnvironment &environment);
// The first POP3 account of accountrc.
std::optional<OtherMailAccount> CheckClawsMail(const UserEnvironment &environment);

// A host with a port other than POP3's own, as the server field holds it.
QString serverWithPort(const QString &host, int port);
