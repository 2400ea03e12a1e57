/*
 * Converts text to hexadecimal and back with a keyed chain: each output byte is built from the
 * previous output byte (the seed for the first one) and the next key byte, cycling through the
 * key. Execute applies encipher or decipher to the public Input, Key and Output fields, depending
 * on Action. The static functions work on UTF-8 bytes. A seed comes from the source set by
 * setSeedSource, or else from the global random generator.
 */
#include "TTextCipher.h"

#include <QRandomGenerator>

namespace {

std::function<quint8()> &seedSource()
{
    static std::function<quint8()> source;
    return source;
}

quint8 freshSeed()
{
    if (seedSource())
        return seedSource()();
    // bounded(256) gives 0 to 255, which covers every seed byte.
    return static_cast<quint8>(QRandomGenerator::global()->bounded(256));
}

// Upper-case digits, high nibble first: 0x3A gives "3A".
void appendHex(QByteArray &out, int byte)
{
    static const char digits[] = "0123456789ABCDEF";
    out.append(digits[(byte >> 4) & 0xF]);
    out.append(digits[byte & 0xF]);
}

// Accepts either case of letter and returns -1 for anything that is not a hexadecimal digit.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

} // namespace

QByteArray TTextCipher::encipherBytes(const QByteArray &clear, const QByteArray &key, quint8 seed)
{
    if (clear.isEmpty())
        return {};
    QByteArray out;
    out.reserve(2 + 2 * clear.size());
    appendHex(out, seed);
    int b = seed;
    qsizetype i = 0;
    for (const char ch : clear) {
        // i runs 1, 2, ..., key.size(), then back to 1, so the key bytes are used in order and
        // repeat; with an empty key, k is 0.
        i = (i < key.size()) ? i + 1 : 1;
        const int k = key.isEmpty() ? 0 : static_cast<quint8>(key.at(i - 1));
        // Example with seed 16, key byte 3 and 'A' (65): ((16 + 65) % 255) ^ 3 = 81 ^ 3 = 82,
        // written as "52"; 82 then chains into the next byte.
        b = ((b + static_cast<quint8>(ch)) % 255) ^ k;
        appendHex(out, b);
    }
    return out;
}

QByteArray TTextCipher::decipherBytes(const QString &hex, const QByteArray &key)
{
    // Anything but pairs of hexadecimal digits after a seed pair deciphers to
    // nothing: the enciphering never produces it.
    if (hex.size() < 4)
        return {};
    const int s1 = hexValue(hex.at(0)), s2 = hexValue(hex.at(1));
    if (s1 < 0 || s2 < 0)
        return {};
    // p holds the previous cipher byte, starting with the seed, to undo the chaining.
    int p = s1 * 16 + s2;
    QByteArray out;
    qsizetype i = 0;
    for (qsizetype pos = 2; pos + 1 < hex.size(); pos += 2) {
        const int h1 = hexValue(hex.at(pos)), h2 = hexValue(hex.at(pos + 1));
        if (h1 < 0 || h2 < 0)
            return {};
        const int v = h1 * 16 + h2;
        i = (i < key.size()) ? i + 1 : 1;
        const int k = key.isEmpty() ? 0 : static_cast<quint8>(key.at(i - 1));
        const int d = v ^ k;
        // This undoes the modulo-255 sum. Continuing the example: p = 16, v = 82, d = 82 ^ 3 = 81,
        // and since p < d, ch = 81 - 16 = 65.
        const int ch = (p < d) ? d - p : d + 255 - p;
        out.append(static_cast<char>(ch % 256));
        p = v;
    }
    return out;
}

QString TTextCipher::encipher(const QString &text, const QString &key, quint8 seed)
{
    // The hex output is plain ASCII, so Latin-1 conversion keeps it unchanged.
    return QString::fromLatin1(encipherBytes(text.toUtf8(), key.toUtf8(), seed));
}

QString TTextCipher::encipher(const QString &text, const QString &key)
{
    return encipher(text, key, freshSeed());
}

QString TTextCipher::decipher(const QString &hex, const QString &key)
{
    return QString::fromUtf8(decipherBytes(hex, key.toUtf8()));
}

void TTextCipher::Execute()
{
    // Empty input always gives empty output, whichever the Action.
    if (Input.isEmpty()) {
        Output.clear();
        return;
    }
    Output = (Action == atEncryption) ? encipher(Input, Key) : decipher(Input, Key);
}

void TTextCipher::setSeedSource(std::function<quint8()> source)
{
    seedSource() = std::move(source);
}
