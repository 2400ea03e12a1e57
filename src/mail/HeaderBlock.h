#pragma once

#include <QByteArray>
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
// shared between copies: a listing of thousands of messages keeps each header
// once, at about two bytes per byte received.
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
    QStringView line(qsizetype i) const
    {
        const quint32 start = i == 0 ? 0 : d->ends[size_t(i) - 1];
        return QStringView(d->text).mid(start, d->ends[size_t(i)] - start);
    }
    // The lines as a list of their own, for views and tests; the marking
    // reads them with line().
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
    // other block while this one lives: work done for a header can be kept
    // for it as long as a copy of the block is held beside it.
    const void *identity() const { return d.get(); }

private:
    struct Data
    {
        QString text;              // the lines one after the other, without line ends
        std::vector<quint32> ends; // where each line ends in text (at most 1 MiB is kept)
    };
    explicit HeaderBlock(std::shared_ptr<const Data> data) : d(std::move(data)) {}
    // The index of the first line of that name, -1 when none.
    qsizetype find(QStringView name) const;

    std::shared_ptr<const Data> d;
};
