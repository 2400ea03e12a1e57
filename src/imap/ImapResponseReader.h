#pragma once

#include "ImapResponse.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <deque>

// Turns the bytes a server sends, in whatever pieces they arrive, into
// complete responses: feed() what the socket had, then takeResponse() while
// hasResponse(). Tagged responses come out in order with the untagged ones
// (EXISTS, EXPUNGE, FETCH, BYE) that arrived between them; the client matches
// a completion to its command by ImapResponse::completes(tag).
//
// Memory stays bounded whatever the server sends: one response's text (its
// lines without their literals) may hold at most maxLine bytes, and its
// literals together at most maxLiteral bytes. A literal that claims more is
// refused as soon as its "{n}" line ends, before anything is kept for it; a
// line is refused as soon as it passes the bound. A refused or malformed
// response puts the reader in a failed state (failed(), error()) that ignores
// any further bytes; responses completed before it can still be taken.
class ImapResponseReader
{
public:
    static constexpr qint64 DefaultMaxLiteral = 64 * 1024 * 1024;
    static constexpr qint64 DefaultMaxLine = 1024 * 1024;

    explicit ImapResponseReader(qint64 maxLiteral = DefaultMaxLiteral, qint64 maxLine = DefaultMaxLine);

    // False once the reader has failed.
    bool feed(QByteArrayView bytes);

    bool hasResponse() const { return !m_ready.empty(); }
    // The oldest complete response; call only when hasResponse().
    ImapResponse takeResponse();

    bool failed() const { return !m_error.isEmpty(); }
    // For the user: "The server's reply is too long", or "Unexpected reply
    // from the server: " and what was wrong.
    const QString &error() const { return m_error; }
    // True while part of a response has arrived and the rest has not: after
    // the OK to STARTTLS nothing may follow in the clear.
    bool hasPartial() const { return !m_text.isEmpty() || !m_literals.isEmpty(); }

private:
    void endOfLine();
    void fail(QString text);

    const qint64 m_maxLiteral;
    const qint64 m_maxLine;
    // The current response: its lines so far, with the "{n}" of each literal
    // and the line end after it, and the literals' bytes apart.
    QByteArray m_text;
    qsizetype m_lineStart = 0;
    QList<QByteArray> m_literals;
    qint64 m_literalLeft = 0;
    qint64 m_literalTotal = 0;
    std::deque<ImapResponse> m_ready;
    QString m_error;
};
