// Raw mail bytes and RFC 2047 encoded words as text.
#include "MailText.h"

#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace MailText {

namespace {

// windows-1252 code points for the bytes 0x80..0x9F. The five bytes the code
// page leaves undefined keep their C1 control code, so every byte still gives
// exactly one character.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString fromWindows1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = (b >= 0x80 && b < 0xA0) ? QChar(kCp1252High[b - 0x80]) : QChar(char16_t(b));
    }
    return text;
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Mailers label GBK text as GB2312 and Korean text with names ICU may not
// know; the superset decodes both.
QByteArray canonicalCharset(QString charset)
{
    // RFC 2231 language suffix: "utf-8*en".
    const qsizetype star = charset.indexOf(u'*');
    if (star >= 0)
        charset.truncate(star);
    charset = charset.trimmed().toLower();
    if (charset == u"gb2312" || charset == u"gbk" || charset == u"x-gbk" || charset == u"cp936")
        return QByteArrayLiteral("GB18030");
    if (charset == u"ks_c_5601-1987" || charset == u"ks_c_5601" || charset == u"euc-kr")
        return QByteArrayLiteral("windows-949");
    if (charset == u"utf8")
        return QByteArrayLiteral("UTF-8");
    return charset.toLatin1();
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

std::optional<QByteArray> decodeQ(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'_') {
            out += ' ';
        } else if (c == u'=') {
            if (i + 2 >= text.size())
                return std::nullopt;
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            out += char(hi * 16 + lo);
            i += 2;
        } else if (c.unicode() < 0x80) {
            out += char(c.unicode());
        } else {
            return std::nullopt;
        }
    }
    return out;
}

std::optional<QByteArray> decodeB(QStringView text)
{
    QByteArray data = text.toLatin1();
    // Some mailers drop the padding; base64 needs it.
    while (data.size() % 4 != 0)
        data += '=';
    auto result = QByteArray::fromBase64Encoding(data, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

// One "=?charset?B|Q?text?=" at a position of the text.
struct EncodedWord
{
    qsizetype begin = 0;
    qsizetype end = 0; // one past "?="
    QString charset;
    QByteArray bytes;
};

std::optional<EncodedWord> readWord(const QString &text, qsizetype begin)
{
    // begin points at "=?"
    const qsizetype q1 = text.indexOf(u'?', begin + 2);
    if (q1 < 0 || q1 == begin + 2)
        return std::nullopt;
    if (q1 + 3 >= text.size() || text[q1 + 2] != u'?')
        return std::nullopt;
    const QChar encoding = text[q1 + 1].toUpper();
    if (encoding != u'B' && encoding != u'Q')
        return std::nullopt;
    const qsizetype textBegin = q1 + 3;
    const qsizetype close = text.indexOf(QLatin1String("?="), textBegin);
    if (close < 0)
        return std::nullopt;
    const QStringView charset = QStringView(text).mid(begin + 2, q1 - begin - 2);
    const QStringView encoded = QStringView(text).mid(textBegin, close - textBegin);
    for (const QChar c : charset) {
        if (isBlank(c) || c.unicode() >= 0x80)
            return std::nullopt;
    }
    for (const QChar c : encoded) {
        if (isBlank(c))
            return std::nullopt;
    }
    const auto bytes = encoding == u'B' ? decodeB(encoded) : decodeQ(encoded);
    if (!bytes)
        return std::nullopt;
    return EncodedWord{begin, close + 2, charset.toString(), *bytes};
}

} // namespace

std::optional<QString> decodeCharset(const QString &charset, const QByteArray &bytes)
{
    const QByteArray name = canonicalCharset(charset);
    if (name.isEmpty())
        return std::nullopt;
    QStringDecoder decoder(name.constData(), QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString fromBytes(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return fromWindows1252(bytes);
}

QString decodeWords(const QString &text)
{
    if (!text.contains(QLatin1String("=?")))
        return text;

    QString out;
    out.reserve(text.size());
    // A run of adjacent words in one charset is decoded as one byte string, so
    // a character split across two words (and the shift state of ISO-2022-JP)
    // survives.
    QList<EncodedWord> run;
    auto flushRun = [&out, &text, &run]() {
        if (run.isEmpty())
            return;
        QByteArray bytes;
        for (const EncodedWord &w : std::as_const(run))
            bytes += w.bytes;
        if (const auto decoded = decodeCharset(run.first().charset, bytes)) {
            out += *decoded;
        } else {
            // Decode what can be decoded word by word; the rest stays as sent.
            for (const EncodedWord &w : std::as_const(run)) {
                const auto one = decodeCharset(w.charset, w.bytes);
                out += one ? *one : text.mid(w.begin, w.end - w.begin);
            }
        }
        run.clear();
    };

    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype start = text.indexOf(QLatin1String("=?"), pos);
        if (start < 0)
            break;
        const auto word = readWord(text, start);
        if (!word) {
            flushRun();
            out += QStringView(text).mid(pos, start + 2 - pos);
            pos = start + 2;
            continue;
        }
        const QStringView between = QStringView(text).mid(pos, start - pos);
        const bool onlyBlanks = std::all_of(between.begin(), between.end(), isBlank);
        if (!run.isEmpty() && onlyBlanks) {
            // Blanks between two encoded words are dropped.
            if (run.first().charset.compare(word->charset, Qt::CaseInsensitive) != 0)
                flushRun();
        } else {
            flushRun();
            out += between;
        }
        run.append(*word);
        pos = word->end;
    }
    flushRun();
    out += QStringView(text).mid(pos);
    return out;
}

} // namespace MailText
