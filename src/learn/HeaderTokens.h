#pragma once

#include <QString>
#include <QStringList>

class HeaderBlock;

// The tokens of one message's header block, each once, in no particular order. A token is a
// short prefix naming where it came from and a lower-case value
// ("subject:free", "from-domain:example.com", "received-net:192.0.2",
// "header:x-mailer"), so the same word in two places counts apart.
namespace HeaderTokens {

QStringList tokens(const HeaderBlock &header);

// What identifies a message across checks and mailboxes: its Message-ID when
// it has a usable one, otherwise a hash of its header lines.
QString messageKey(const HeaderBlock &header);

} // namespace HeaderTokens
