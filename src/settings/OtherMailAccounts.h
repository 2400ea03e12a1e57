#pragma once

#include "MailboxAccounts.h"
#include "UserEnvironment.h"

#include <QString>

#include <optional>

// Mailbox 1 taken from the settings of a mail program the user already
// has. Each reader looks only for the first POP3 or IMAP account's kind,
// server, user name and TLS, and only reads: nothing of the other program is
// changed.
struct OtherMailAccount
{
    QString server; // host, or host:port when the port is not the kind's default
    QString user;
    MailboxAccount::Protocol protocol = MailboxAccount::Protocol::Pop3;
    // Required when the other program speaks TLS to the server; otherwise
    // undecided, so the first session that finds TLS requires it.
    std::optional<bool> requireTls{};
};

// The default profile's first POP3 or IMAP server in prefs.js (by server
// number), from the profile folders of a Debian, Snap or Flatpak install, in
// that order.
std::optional<OtherMailAccount> CheckThunderbird(const UserEnvironment &environment);
// The first POP3 or IMAP account among the account sources, by file name.
std::optional<OtherMailAccount> CheckEvolution(const UserEnvironment &environment);
// The first POP3 or IMAP account of accountrc.
std::optional<OtherMailAccount> CheckClawsMail(const UserEnvironment &environment);

// The port a server field without one means: 110 for POP3, 993 (TLS from
// the first byte) for IMAP.
int defaultPort(MailboxAccount::Protocol protocol);
// A host with a port other than the kind's default, as the server field
// holds it.
QString serverWithPort(const QString &host, int port,
                       MailboxAccount::Protocol protocol = MailboxAccount::Protocol::Pop3);
