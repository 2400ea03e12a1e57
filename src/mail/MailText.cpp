// Placeholder until the header parsing lands.
#include "MailText.h"

namespace MailText {

QString fromBytes(const QByteArray &bytes) { return QString::fromUtf8(bytes); }
QString decodeWords(const QString &text) { return text; }
QList<Address> splitAddresses(const QString &value) { return {Address{value.trimmed(), {}}}; }
Address splitAddress(const QString &value)
{
    const auto all = splitAddresses(value);
    return all.isEmpty() ? Address{} : all.first();
}
QDateTime parseDate(const QString &) { return {}; }

} // namespace MailText
