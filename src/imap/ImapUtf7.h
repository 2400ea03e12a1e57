#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Mailbox names on the wire: modified UTF-7. Printable ASCII stands for
// itself except '&', which is "&-"; every other character is its UTF-16 in
// base64 (with ',' for '/', no padding) between '&' and '-'.
namespace ImapUtf7 {

QByteArray encode(const QString &name);
// Nothing for bytes that no encoder makes: a byte outside printable ASCII,
// an unended or empty-bodied "&...", a base64 run that does not make whole
// UTF-16 units or leaves stray bits, printable ASCII or a lone surrogate
// encoded.
std::optional<QString> decode(QByteArrayView wire);

} // namespace ImapUtf7
