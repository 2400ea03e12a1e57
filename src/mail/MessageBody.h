#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The readable text of one whole message as the server sent it, for the
// message view. The first text/plain part that is not an attachment wins;
// without one, the first text/html part is turned into plain text. Transfer
// encodings (quoted-printable, base64) and charsets are decoded. The result
// is inert text: nothing a message names is fetched or run. Line ends are
// "\n".
class MessageBody
{
public:
    static QString text(const QByteArray &message);
    // The lines a reader looks for above the text: "From: ", "To: ",
    // "Date: " and "Subject: " with their values unfolded and decoded, in
    // that order, each one the message has.
    static QStringList summaryHeaders(const QByteArray &message);
    // Markup to plain text: scripts, styles and the head dropped, block tags
    // as line breaks, entities decoded, runs of blanks collapsed.
    static QString htmlToText(const QString &html);
};
