/*
 * Converts mailbox names to and from modified UTF-7. encode copies printable ASCII, writes '&' as
 * "&-", and passes each longest run of other characters to encodeRun. decode walks the bytes,
 * passing each "&...-" body to decodeRun, which refuses bodies with partial units, stray bits,
 * encoded printable ASCII or lone surrogates.
 */
#include "ImapUtf7.h"

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,";

bool isDirect(char16_t c)
{
    return c >= 0x20 && c <= 0x7e && c != u'&';
}

int sextet(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == ',')
        return 63;
    return -1;
}

void encodeRun(QStringView run, QByteArray &out)
{
    out += '&';
    quint32 bits = 0;
    int count = 0;
    for (const QChar ch : run) {
        // At most 5 leftover bits plus 16 new ones are held, so the 32-bit buffer loses nothing.
        // One unit gives two full sextets plus 4 bits, which are zero-padded into a third
        // character.
        bits = (bits << 16) | ch.unicode();
        count += 16;
        while (count >= 6) {
            count -= 6;
            out += Alphabet[(bits >> count) & 0x3f];
        }
    }
    if (count > 0)
        out += Alphabet[(bits << (6 - count)) & 0x3f];
    out += '-';
}

// The base64 between '&' and '-' as UTF-16 units; nothing when malformed.
std::optional<QString> decodeRun(QByteArrayView run)
{
    QString units;
    quint32 bits = 0;
    int count = 0;
    for (char c : run) {
        const int v = sextet(c);
        if (v < 0)
            return std::nullopt;
        bits = (bits << 6) | quint32(v);
        count += 6;
        // Only the 16 bits just above the remaining count are taken, so older high bits can pile
        // up in bits without harm.
        if (count >= 16) {
            count -= 16;
            units += QChar(char16_t((bits >> count) & 0xffff));
        }
    }
    // Fewer than six bits left over, all zero: anything else is not what an
    // encoder writes.
    if (count >= 6 || (bits & ((1u << count) - 1)) != 0 || units.isEmpty())
        return std::nullopt;
    for (qsizetype i = 0; i < units.size(); ++i) {
        const QChar u = units[i];
        // encode writes these characters plainly, so they never appear inside base64.
        if (isDirect(u.unicode()) || u == u'&')
            return std::nullopt;
        if (u.isHighSurrogate()) {
            if (i + 1 >= units.size() || !units[i + 1].isLowSurrogate())
                return std::nullopt;
            ++i;
        } else if (u.isLowSurrogate()) {
            return std::nullopt;
        }
    }
    return units;
}

} // namespace

namespace ImapUtf7 {

QByteArray encode(const QString &name)
{
    QByteArray out;
    qsizetype i = 0;
    while (i < name.size()) {
        const char16_t c = name[i].unicode();
        if (c == u'&') {
            out += "&-";
            ++i;
        } else if (isDirect(c)) {
            out += char(c);
            ++i;
        } else {
            qsizetype end = i;
            // '&' is not direct, so it has to be tested here to end the run; it is then written as
            // "&-".
            while (end < name.size() && !isDirect(name[end].unicode()) && name[end] != u'&')
                ++end;
            encodeRun(QStringView(name).sliced(i, end - i), out);
            i = end;
        }
    }
    return out;
}

std::optional<QString> decode(QByteArrayView wire)
{
    QString name;
    qsizetype i = 0;
    while (i < wire.size()) {
        const char c = wire[i];
        // Control bytes and bytes above 0x7e are refused before anything else.
        if (uchar(c) < 0x20 || uchar(c) > 0x7e)
            return std::nullopt;
        if (c != '&') {
            name += QLatin1Char(c);
            ++i;
            continue;
        }
        // '-' is not a base64 character, so the first one after '&' ends the body.
        const qsizetype end = wire.indexOf('-', i + 1);
        if (end < 0)
            return std::nullopt;
        if (end == i + 1) {
            name += u'&';
        } else {
            const std::optional<QString> run = decodeRun(wire.sliced(i + 1, end - i - 1));
            if (!run)
                return std::nullopt;
            name += *run;
        }
        i = end + 1;
    }
    return name;
}

} // namespace ImapUtf7
