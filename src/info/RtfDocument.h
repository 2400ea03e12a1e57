#pragma once

#include <QList>
#include <QString>

// Rich text as paragraphs of formatted runs: what the RTF reader makes of a
// document and what the release-notes browser shows, as HTML.
struct RtfFormat
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int halfPoints = 0; // font size in half points; 0 for the default size
    QString color;      // "#rrggbb"; empty for the default colour

    bool operator==(const RtfFormat &) const = default;
};

struct RtfRun
{
    QString text; // '\n' for a line break inside the paragraph
    RtfFormat format;
    QString link; // where the run links to; empty when it is no link

    bool operator==(const RtfRun &) const = default;
};

struct RtfParagraph
{
    enum class Align { Left, Center, Right, Justify };
    Align align = Align::Left;
    QList<RtfRun> runs;

    QString text() const;
};

class RtfDocument
{
public:
    QList<RtfParagraph> paragraphs;

    // The text alone, paragraphs separated by '\n'.
    QString plainText() const;

    // An HTML body for a rich-text browser. Hyperlinks of the document and
    // web addresses written in its text become links.
    QString toHtml() const;

    // Only these leave the program when clicked: a link to anything else
    // (a local file, a script) in a downloaded document stays plain text.
    static bool isOpenableLink(const QString &target);

    // The web addresses written in a text, as (start, length, target):
    // "http://", "https://", "mailto:" and "www." addresses, without the
    // punctuation that ends the sentence around them.
    struct Address
    {
        qsizetype start;
        qsizetype length;
        QString target;
    };
    static QList<Address> findWebAddresses(const QString &text);
};
