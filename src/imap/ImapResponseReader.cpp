#include "ImapResponseReader.h"

#include "ImapResponseParser.h"

#include <QtGlobal>

namespace {

// Memory set aside for a literal before its bytes arrive: a claim alone
// never costs more than this.
constexpr qint64 LiteralReserve = 64 * 1024;

} // namespace

ImapResponseReader::ImapResponseReader(qint64 maxLiteral, qint64 maxLine)
    : m_maxLiteral(maxLiteral), m_maxLine(maxLine)
{}

bool ImapResponseReader::feed(QByteArrayView bytes)
{
    while (!failed() && !bytes.isEmpty()) {
        if (m_literalLeft > 0) {
            const qsizetype n = qsizetype(qMin<qint64>(m_literalLeft, bytes.size()));
            m_literals.back().append(bytes.first(n));
            m_literalLeft -= n;
            bytes = bytes.sliced(n);
            continue;
        }
        const qsizetype lf = bytes.indexOf('\n');
        const qsizetype take = lf < 0 ? bytes.size() : lf + 1;
        if (m_text.size() + take > m_maxLine) {
            fail(QStringLiteral("The server's reply is too long"));
            break;
        }
        m_text.append(bytes.first(take));
        bytes = bytes.sliced(take);
        if (lf >= 0)
            endOfLine();
    }
    return !failed();
}

ImapResponse ImapResponseReader::takeResponse()
{
    ImapResponse response = std::move(m_ready.front());
    m_ready.pop_front();
    return response;
}

void ImapResponseReader::fail(QString text)
{
    m_error = std::move(text);
    m_text.clear();
    m_literals.clear();
    m_literalLeft = 0;
}

// A line has ended: either it announces a literal ("{n}" before the line
// end) and the response goes on after the literal's bytes, or the response
// is complete.
void ImapResponseReader::endOfLine()
{
    qsizetype end = m_text.size() - 1; // the line feed
    if (end > m_lineStart && m_text[end - 1] == '\r')
        --end;
    const QByteArrayView line = QByteArrayView(m_text).sliced(m_lineStart, end - m_lineStart);
    if (line.endsWith('}')) {
        const qsizetype open = line.lastIndexOf('{');
        const QByteArrayView digits =
            open < 0 ? QByteArrayView() : line.sliced(open + 1, line.size() - open - 2);
        bool allDigits = !digits.isEmpty();
        for (char c : digits)
            allDigits = allDigits && c >= '0' && c <= '9';
        if (allDigits) {
            // More digits than any allowed size could have is too long as well.
            const qint64 claim = digits.size() > 18 ? -1 : digits.toLongLong();
            if (claim < 0 || claim > m_maxLiteral - m_literalTotal)
                return fail(QStringLiteral("The server's reply is too long: it announced %1 bytes at once")
                                .arg(QString::fromLatin1(digits.first(qMin<qsizetype>(digits.size(), 20)))));
            m_literals.append(QByteArray());
            m_literals.back().reserve(qsizetype(qMin(claim, LiteralReserve)));
            m_literalLeft = claim;
            m_literalTotal += claim;
            m_lineStart = m_text.size();
            return;
        }
    }
    m_text.truncate(end);
    ImapResponseParser parser(m_text, m_literals);
    std::optional<ImapResponse> response = parser.parse();
    if (!response)
        return fail(QStringLiteral("Unexpected reply from the server: ") + parser.error());
    m_ready.push_back(std::move(*response));
    m_text.clear();
    m_literals.clear();
    m_lineStart = 0;
    m_literalLeft = 0;
    m_literalTotal = 0;
}
