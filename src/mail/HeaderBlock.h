#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

// The header block of one message as the server sent it: one item per text
// line, folded continuation lines as lines of their own, without the empty
// line that ends the header. Lines stay exactly as received; values looked up
// by name are unfolded and decoded.
//
// The text is held in one string with the end of each line beside it, and
// shared between copies. Most headers are plain ASCII, and those are kept at
// a byte per character: a listing of thousands of messages holds each header
// once, at about the size it had on the wire.
class HeaderBlock
{
public:
    HeaderBlock() = default;
    explicit HeaderBlock(const QStringList &lines);

    // The header of a whole message (or of a header-only reply): lines up to
    // the first empty line, CRLF or bare LF, bytes read by MailText::fromBytes
    // line by line. At most 10,000 lines and 1 MiB are kept, so a hostile
    // message cannot grow the block without end.
    static HeaderBlock fromMessage(const QByteArray &message);
    // Lines as received, without their line ends, each read by
    // MailText::fromBytes.
    static HeaderBlock fromRawLines(const QList<QByteArray> &lines);

    qsizetype lineCount() const { return d ? qsizetype(d->ends.size()) : 0; }
    // Line i, as a view of the block's own text or of buffer, which it then
    // fills: a loop over the lines reuses one buffer for them all. The view
    // lasts as long as the block and the buffer stay unchanged.
    QStringView line(qsizetype i, QString &buffer) const
    {
        const auto [start, size] = bounds(i);
        if (d->narrow.isEmpty())
            return QStringView(d->wide).mid(start, size);
        buffer.resize(size);
        QChar *out = buffer.data();
        const auto *in = reinterpret_cast<const uchar *>(d->narrow.constData()) + start;
        for (qsizetype k = 0; k < size; ++k)
            out[k] = QChar(in[k]);
        return buffer;
    }
    // Line i as its bytes, a byte per character, when the whole block is
    // plain ASCII; a null view for a block with other characters.
    QByteArrayView asciiLine(qsizetype i) const
    {
        if (d->narrow.isEmpty())
            return {};
        const auto [start, size] = bounds(i);
        return QByteArrayView(d->narrow.constData() + start, size);
    }
    QString line(qsizetype i) const
    {
        QString buffer;
        return line(i, buffer).toString();
    }
    // The lines as a list of their own, for views and tests; the marking
    // reads them one by one.
    QStringList lines() const;
    bool isEmpty() const { return lineCount() == 0; }

    // The first header of that name (whole name, any case, up to the colon),
    // continuation lines joined by a space, RFC 2047 words decoded, blanks
    // around it trimmed; empty when absent. Never cut to a length. The name
    // may be given with its colon ("To:", as rule tables write it).
    QString value(QStringView name) const;
    // The same without decoding the encoded words.
    QString rawValue(QStringView name) const;
    bool has(QStringView name) const;

    // The same object for copies of one block, and a different one for every
    // other block while this one lives (a block made empty has none, like
    // every other): work done for a header can be kept for it as long as a
    // copy of the block is held beside it.
    const void *identity() const { return d.get(); }

private:
    struct Data
    {
        // The lines one after the other, without line ends: in narrow, a
        // byte per character, when every character is below 128; else in wide.
        QByteArray narrow;
        QString wide;
        std::vector<quint32> ends; // where each line ends (at most 1 MiB is kept)
    };
    explicit HeaderBlock(std::shared_ptr<const Data> data) : d(std::move(data)) {}
    std::pair<qsizetype, qsizetype> bounds(qsizetype i) const
    {
        const qsizetype start = i == 0 ? 0 : d->ends[size_t(i) - 1];
        return {start, qsizetype(d->ends[size_t(i)]) - start};
    }
    // The index of the first line of that name, -1 when none.
    qsizetype find(QStringView name) const;

    std::shared_ptr<const Data> d;
};
