#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The small keyed cipher the stored passwords use. It works on the UTF-8
// bytes of the text: a password of n bytes is stored as 2n + 2 upper-case
// hexadecimal digits, a random seed byte first.
class TTextCipher
{
public:
    enum TActionType { atEncryption, atDecryption };

    QString Key = QStringLiteral("rovt");
    QString Input;
    QString Output;
    TActionType Action = atEncryption;

    void Execute();

    // The same transforms as plain functions.
    static QString encipher(const QString &text, const QString &key);
    static QString encipher(const QString &text, const QString &key, quint8 seed);
    static QString decipher(const QString &hex, const QString &key);
    static QByteArray encipherBytes(const QByteArray &clear, const QByteArray &key, quint8 seed);
    static QByteArray decipherBytes(const QString &hex, const QByteArray &key);

    // Where fresh seeds come from; tests fix it.
    static void setSeedSource(std::function<quint8()> source);
};
