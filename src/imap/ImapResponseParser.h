#pragma once

#include "ImapResponse.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Reads one complete response as ImapResponseReader frames it: the bytes of
// its lines without the final line end, in which each "{n}" at the end of a
// line stands for the next of the literals. Anything malformed gives an error
// text and no response; lists and sections nest at most MaxDepth deep.
class ImapResponseParser
{
public:
    static constexpr int MaxDepth = 64;

    ImapResponseParser(QByteArrayView line, const QList<QByteArray> &literals);

    std::optional<ImapResponse> parse();
    // Why parse() gave nothing, for "Unexpected reply from the server: ...".
    const QString &error() const { return m_error; }

private:
    bool atEnd() const { return m_pos >= m_line.size(); }
    char peek() const { return m_line[m_pos]; }
    bool parseInto(ImapResponse &response);
    bool fail(const QString &why);
    bool expectSpace();
    QByteArray keyword();
    bool statusText(ImapResponse &response);
    bool values(QList<ImapValue> &out, char close, int depth);
    bool value(ImapValue &out, int depth);
    bool quoted(ImapValue &out);
    bool literal(ImapValue &out);
    bool atom(ImapValue &out, int depth);

    QByteArrayView m_line;
    const QList<QByteArray> &m_literals;
    qsizetype m_pos = 0;
    qsizetype m_nextLiteral = 0;
    QString m_error;
};
