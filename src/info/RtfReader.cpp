/*
 * Reads RTF bytes into an RtfDocument, or reads input without an {\rtf header as plain text.
 * Reader walks the bytes once. Braces push and pop a copy of the current State; control words
 * change that state, the font and colour tables or the current paragraph; other bytes become text.
 * Bytes above ASCII are gathered and decoded together in the current font's code page, so
 * double-byte characters stay whole. Fields record their instruction, and a HYPERLINK instruction
 * with an openable target links the field's shown result. Starred, unlisted-destination and
 * too-deep groups are skipped to their closing brace.
 */
#include "RtfReader.h"

#include "core/Text.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// Groups nested deeper than this are skipped whole: no editor writes them,
// and they must not make a downloaded document cost unbounded memory.
constexpr int MaxDepth = 200;

// Where the current group's content goes; a group inherits its parent's, and a destination word
// changes it for that group and its children only.
enum class Destination {
    Text,       // the document body or a field's shown result
    FontTable,  // font numbers and their character sets
    ColorTable, // the colours \cfN refers to
    FieldInstruction,
};

// Copied on each '{' and dropped on '}', so a change made inside a group ends with that group.
struct State
{
    Destination destination = Destination::Text;
    RtfFormat format;
    RtfParagraph::Align align = RtfParagraph::Align::Left;
    int font = -1; // -1 until \f or \plain picks one
    int unicodeSkip = 1;
    int field = -1; // index of the field whose parts this group is in
    // Given to every run of a field result whose instruction is a usable HYPERLINK; empty outside
    // one.
    QString link;
};

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Code pages whose characters may take two bytes; isLeadByte() decides which bytes start a pair.
bool isDoubleByteCodePage(int codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

bool isLeadByte(int codePage, uchar byte)
{
    // Page 932 has two lead-byte ranges, the other double-byte pages take any byte from 0x81 to
    // 0xFE, and single-byte pages have none.
    if (codePage == 932)
        return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    return isDoubleByteCodePage(codePage) && byte >= 0x81 && byte <= 0xFE;
}

// The code page a font's \fcharset stands for; 0 when it is the document's.
int codePageOfCharset(int charset)
{
    // Charsets not in the table give 0.
    static const QHash<int, int> pages{{77, 10000}, {128, 932},  {129, 949},  {134, 936},  {136, 950},
                                       {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256},
                                       {186, 1257}, {204, 1251}, {222, 874},  {238, 1250}, {255, 437}};
    return pages.value(charset, 0);
}

QString decodeBytes(const QByteArray &bytes, int codePage)
{
    // Page 10000 is named macintosh and the others cpN, so 1251 asks for cp1251. A name the
    // decoder does not know falls back to windows-1252, then to Latin-1.
    const QByteArray name = codePage == 10000 ? QByteArray("macintosh") : "cp" + QByteArray::number(codePage);
    QStringDecoder decoder(name.constData());
    if (!decoder.isValid())
        decoder = QStringDecoder("windows-1252");
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

bool isUnderlineWord(QByteArrayView word)
{
    static const QByteArrayView words[] = {"ul",       "uld",       "uldash",     "uldashd",   "uldashdd",
                                           "uldb",     "ulhwave",   "ulldash",    "ulth",      "ulthd",
                                           "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave",
                                           "ulw",      "ulwave"};
    for (QByteArrayView w : words)
        if (w == word)
            return true;
    return false;
}

bool isSkippedDestination(QByteArrayView word)
{
    // Destinations whose content is not shown: the group from this word to its closing brace is
    // passed over.
    static const QByteArrayView words[] = {"stylesheet", "info",
                                           "pict",       "object",
                                           "header",     "headerl",
                                           "headerr",    "headerf",
                                           "footer",     "footerl",
                                           "footerr",    "footerf",
                                           "footnote",   "annotation",
                                           "nonshppict", "shp",
                                           "listtable",  "listoverridetable",
                                           "revtbl",     "rsidtbl",
                                           "filetbl",    "xe",
                                           "tc",         "txe",
                                           "template",   "pgdsctbl",
                                           "themedata",  "colorschememapping",
                                           "datastore",  "latentstyles",
                                           "generator",  "xmlnstbl",
                                           "mmathPr",    "fldtype",
                                           "bkmkstart",  "bkmkend"};
    for (QByteArrayView w : words)
        if (w == word)
            return true;
    return false;
}

// The target of a HYPERLINK field instruction: HYPERLINK "target" \o "tip".
QString hyperlinkTarget(const QString &instruction)
{
    // The target is either quoted, and may then hold spaces, or the first run of non-space
    // characters; the \o tip and any switches after it are ignored.
    static const QRegularExpression hyperlink(QStringLiteral(R"re(^\s*HYPERLINK\s+(?:"([^"]*)"|(\S+)))re"));
    const QRegularExpressionMatch m = hyperlink.match(instruction);
    if (!m.hasMatch())
        return {};
    // captured(1) is null, not just empty, when the unquoted form matched, so an empty quoted
    // target stays empty and fails the check below.
    const QString target = m.captured(1).isNull() ? m.captured(2) : m.captured(1);
    // A target that isOpenableLink() refuses gives an empty string, and the field result then
    // stays unlinked.
    return RtfDocument::isOpenableLink(target.trimmed()) ? target.trimmed() : QString();
}

class Reader
{
public:
    // Only a reference to data is kept, so data must outlive run().
    Reader(const QByteArray &data, qsizetype start) : m_data(data), m_pos(start) {}

    RtfDocument run();

private:
    // m_states never empties: pops keep the bottom State when braces do not balance, so state()
    // always has an element.
    State &state() { return m_states.back(); }
    void openGroup();
    void closeGroup();
    void controlWord(QByteArrayView word, bool hasParameter, int parameter);
    void controlSymbol(char symbol);
    void byte(uchar b);
    void character(QChar c);
    void text(const QString &s);
    void flushBytes();
    void endParagraph();
    bool skipFallback();

    void skipGroup();
    void skipRaw(char c);
    int codePage();

    const QByteArray &m_data;
    qsizetype m_pos;
    std::vector<State> m_states{State{}};
    int m_skippedDepth = 0; // groups below MaxDepth being passed over
    bool m_starred = false; // the group began with \*
    int m_fallbackLeft = 0; // characters after \uN still to skip

    int m_codePage = 1252;
    int m_defaultFont = -1;
    // The font number whose table entry is being read; its \fcharset or \cpg is stored under it.
    int m_definingFont = -1;
    QHash<int, int> m_fontCodePages;
    QList<QString> m_colors;
    // The components of the colour-table entry being read; -1 while not yet given.
    int m_red = -1, m_green = -1, m_blue = -1;
    // One instruction per \field, indexed by State::field.
    QList<QString> m_fieldInstructions;

    QByteArray m_bytes; // code-page bytes waiting to be decoded together
    int m_bytesCodePage = 0;
    // Set after a lead byte so the next byte, even an ASCII one or an escaped brace, is taken as
    // its trail.
    bool m_trailExpected = false;

    RtfDocument m_document;
    RtfParagraph m_paragraph;
};

RtfDocument Reader::run()
{
    const qsizetype size = m_data.size();
    while (m_pos < size) {
        const char c = m_data.at(m_pos++);
        // While skipping, only braces and \bin are followed; no state or text changes.
        if (m_skippedDepth > 0) {
            skipRaw(c);
            continue;
        }
        if (c == '{') {
            openGroup();
        } else if (c == '}') {
            closeGroup();
        } else if (c == '\\') {
            // A backslash as the very last byte is dropped.
            if (m_pos >= size)
                break;
            const char next = m_data.at(m_pos);
            // A non-letter after the backslash is a one-character control symbol such as \' or \{.
            if (!isAsciiLetter(next)) {
                ++m_pos;
                controlSymbol(next);
                continue;
            }
            const qsizetype start = m_pos;
            // A word is at most 32 letters; any letters after those are read as text.
            while (m_pos < size && m_pos - start < 32 && isAsciiLetter(m_data.at(m_pos)))
                ++m_pos;
            const QByteArrayView word(m_data.constData() + start, m_pos - start);
            bool negative = false;
            if (m_pos < size && m_data.at(m_pos) == '-') {
                negative = true;
                ++m_pos;
            }
            const qsizetype digits = m_pos;
            qint64 value = 0;
            while (m_pos < size && m_data.at(m_pos) >= '0' && m_data.at(m_pos) <= '9')
                value = qMin<qint64>(value * 10 + (m_data.at(m_pos++) - '0'), INT_MAX);
            const bool hasParameter = m_pos > digits;
            if (negative && !hasParameter)
                --m_pos; // a lone '-' is text
            // So "\b Hi" gives a bold "Hi" with no leading space.
            if (m_pos < size && m_data.at(m_pos) == ' ')
                ++m_pos; // the delimiting space belongs to the word
            const int parameter = int(std::clamp<qint64>(negative ? -value : value, INT_MIN, INT_MAX));
            controlWord(word, hasParameter, parameter);
        } else if (c == '\r' || c == '\n') {
            // Line ends in RTF source are not text.
        } else {
            const uchar u = uchar(c);
            // Bytes above 0x7F go to byte(). After a lead byte, a byte from 0x40 up goes there
            // too, so a pair whose second byte is ASCII decodes as one character.
            if (u >= 0x80 || (m_trailExpected && u >= 0x40))
                byte(u);
            else
                character(QChar(char16_t(u)));
        }
    }
    // Bytes still pending at the end are decoded, and a last paragraph that has runs but no \par
    // is kept.
    flushBytes();
    if (!m_paragraph.runs.isEmpty())
        m_document.paragraphs.append(m_paragraph);
    return m_document;
}

void Reader::openGroup()
{
    flushBytes();
    m_fallbackLeft = 0;
    m_starred = false;
    // At MaxDepth nothing is pushed and the group is skipped raw, so the stack never grows past
    // MaxDepth.
    if (int(m_states.size()) >= MaxDepth) {
        m_skippedDepth = 1;
        return;
    }
    m_states.push_back(m_states.back());
}

// The group just opened is not shown: it is passed over to its closing
// brace without being read.
void Reader::skipGroup()
{
    // The State pushed for this group is dropped now, because skipRaw() consumes the closing brace
    // and closeGroup() never runs for it.
    if (m_states.size() > 1)
        m_states.pop_back();
    m_skippedDepth = 1;
}

void Reader::skipRaw(char c)
{
    if (c == '{') {
        ++m_skippedDepth;
    } else if (c == '}') {
        --m_skippedDepth;
    } else if (c == '\\' && m_pos < m_data.size()) {
        // An escaped brace does not count, and binary data may hold any byte.
        if (QByteArrayView(m_data).sliced(m_pos).startsWith("bin")) {
            // \binN: up to 10 digits give N, and N raw bytes are jumped over unread, so braces
            // inside binary data are not counted.
            qsizetype at = m_pos + 3;
            qint64 length = 0;
            while (at < m_data.size() && at - m_pos < 13 && m_data.at(at) >= '0' && m_data.at(at) <= '9')
                length = length * 10 + (m_data.at(at++) - '0');
            if (at < m_data.size() && m_data.at(at) == ' ')
                ++at;
            m_pos = qMin<qint64>(m_data.size(), at + length);
        } else {
            // Otherwise the byte after the backslash is passed over, so \{ and \} leave the depth
            // unchanged.
            ++m_pos;
        }
    }
}

int Reader::codePage()
{
    // The group's font, else the \deff font. When neither gives a code page from the font table,
    // the document's \ansicpg or charset word decides.
    const int font = state().font >= 0 ? state().font : m_defaultFont;
    const int fontPage = font >= 0 ? m_fontCodePages.value(font) : 0;
    return fontPage ? fontPage : m_codePage;
}

void Reader::closeGroup()
{
    flushBytes();
    m_fallbackLeft = 0;
    m_starred = false;
    // A colour still pending when the table group closes is added, with a missing green or blue
    // taken as 0.
    if (state().destination == Destination::ColorTable && m_red >= 0) {
        // A table whose last entry lacks its ';'.
        m_colors.append(QStringLiteral("#%1%2%3")
                            .arg(m_red, 2, 16, QLatin1Char('0'))
                            .arg(qMax(m_green, 0), 2, 16, QLatin1Char('0'))
                            .arg(qMax(m_blue, 0), 2, 16, QLatin1Char('0')));
        m_red = m_green = m_blue = -1;
    }
    if (m_states.size() > 1)
        m_states.pop_back();
}

bool Reader::skipFallback()
{
    if (m_fallbackLeft <= 0)
        return false;
    --m_fallbackLeft;
    return true;
}

void Reader::byte(uchar b)
{
    if (skipFallback())
        return;
    State &s = state();
    // Bytes in the font or colour table are not text and are dropped.
    if (s.destination != Destination::Text && s.destination != Destination::FieldInstruction)
        return;
    const int page = codePage();
    // When the code page changes mid-run, the bytes before the change are decoded in their own
    // page.
    if (!m_bytes.isEmpty() && page != m_bytesCodePage)
        flushBytes();
    m_bytesCodePage = page;
    m_bytes.append(char(b));
    // A lead byte sets the flag and the next byte clears it, so in page 932 the bytes 0x82 0x82
    // are a lead and its trail, not two leads.
    m_trailExpected = !m_trailExpected && isLeadByte(page, b);
}

void Reader::flushBytes()
{
    // Cleared even when nothing is pending, so a brace or control word ends any half pair.
    m_trailExpected = false;
    if (m_bytes.isEmpty())
        return;
    const QString decoded = decodeBytes(m_bytes, m_bytesCodePage);
    m_bytes.clear();
    text(decoded);
}

void Reader::character(QChar c)
{
    // Pending bytes come out before this character, to keep the text in order.
    flushBytes();
    if (skipFallback())
        return;
    State &s = state();
    switch (s.destination) {
    case Destination::Text:
    case Destination::FieldInstruction:
        text(QString(c));
        break;
    case Destination::ColorTable:
        if (c == u';') {
            // In {\colortbl;\red255\green0\blue0;} the first ';' adds an empty entry at index 0,
            // and the second adds "#ff0000" at index 1.
            if (m_red < 0 && m_green < 0 && m_blue < 0)
                m_colors.append(QString()); // the automatic colour
            else
                m_colors.append(QStringLiteral("#%1%2%3")
                                    .arg(qMax(m_red, 0), 2, 16, QLatin1Char('0'))
                                    .arg(qMax(m_green, 0), 2, 16, QLatin1Char('0'))
                                    .arg(qMax(m_blue, 0), 2, 16, QLatin1Char('0')));
            m_red = m_green = m_blue = -1;
        }
        break;
    case Destination::FontTable:
        break;
    }
}

void Reader::text(const QString &s)
{
    State &st = state();
    if (st.destination == Destination::FieldInstruction) {
        // Instruction text goes to the field's string and never into the document.
        if (st.field >= 0)
            m_fieldInstructions[st.field] += s;
        return;
    }
    if (st.destination != Destination::Text || s.isEmpty())
        return;
    // A last paragraph without \par keeps the alignment its text had.
    m_paragraph.align = st.align;
    // Text with the same format and link as the last run extends that run, so a new run starts
    // only where formatting or link changes.
    if (!m_paragraph.runs.isEmpty()) {
        RtfRun &last = m_paragraph.runs.last();
        if (last.format == st.format && last.link == st.link) {
            last.text += s;
            return;
        }
    }
    m_paragraph.runs.append({s, st.format, st.link});
}

void Reader::endParagraph()
{
    flushBytes();
    // A \par inside a table or an instruction ends no paragraph.
    if (state().destination != Destination::Text)
        return;
    m_paragraph.align = state().align;
    // A paragraph is appended even with no runs, and toHtml() then shows it as an empty line.
    m_document.paragraphs.append(m_paragraph);
    m_paragraph = RtfParagraph();
}

void Reader::controlSymbol(char symbol)
{
    switch (symbol) {
    case '\'': {
        // Two hexadecimal digits: a byte of the current code page.
        bool ok = false;
        // Needs two hex digits; otherwise the \' is ignored and what follows is read as text.
        const int value = m_pos + 2 <= m_data.size() ? m_data.mid(m_pos, 2).toInt(&ok, 16) : 0;
        if (!ok)
            return;
        m_pos += 2;
        byte(uchar(value));
        return;
    }
    case '*':
        m_starred = true;
        return;
    case '\\':
    case '{':
    case '}':
        // Inside a double-byte pair, an escaped backslash or brace is the trail byte, not a
        // character.
        if (m_trailExpected) {
            byte(uchar(symbol));
            return;
        }
        character(QChar(char16_t(uchar(symbol))));
        return;
    case '~':
        character(QChar(0x00A0));
        return;
    case '_':
        character(QChar(0x2011));
        return;
    case '\r':
    case '\n':
        if (!skipFallback())
            endParagraph();
        return;
    default: // \- optional hyphen, \: index subentry, \| formula: nothing shown
        flushBytes();
        skipFallback();
        return;
    }
}

void Reader::controlWord(QByteArrayView word, bool hasParameter, int parameter)
{
    flushBytes();
    State &s = state();
    // \* applies only to the word right after it.
    const bool starred = m_starred;
    m_starred = false;
    // A word with no parameter or a non-zero one switches on; \b0 switches off.
    const bool on = !hasParameter || parameter != 0;

    // Destinations: only the first word of a group opens one.
    if (word == "fonttbl") {
        s.destination = Destination::FontTable;
        return;
    }
    if (word == "colortbl") {
        s.destination = Destination::ColorTable;
        return;
    }
    if (word == "field") {
        // Each \field gets its own instruction slot, and the group's children inherit its index.
        m_fieldInstructions.append(QString());
        s.field = int(m_fieldInstructions.size()) - 1;
        return;
    }
    if (word == "fldinst") {
        if (s.field >= 0)
            s.destination = Destination::FieldInstruction;
        else
            skipGroup();
        return;
    }
    if (word == "fldrslt") {
        s.destination = Destination::Text;
        if (s.field >= 0) {
            // Uses the instruction gathered so far, so only an \fldinst that comes before \fldrslt
            // counts.
            const QString target = hyperlinkTarget(m_fieldInstructions.at(s.field));
            if (!target.isEmpty())
                s.link = target;
        }
        return;
    }
    // Any starred destination is skipped, known or not, such as {\*\xyz ...}.
    if (starred || isSkippedDestination(word)) {
        skipGroup();
        return;
    }
    if (word == "bin") {
        // Binary data follows: never text, and may hold any byte.
        if (hasParameter && parameter > 0)
            m_pos = qMin(m_data.size(), m_pos + parameter);
        return;
    }

    // In the font table only font numbers and their code pages are read; character() and byte()
    // drop font names.
    if (s.destination == Destination::FontTable) {
        if (word == "f" && hasParameter)
            m_definingFont = parameter;
        else if (word == "fcharset" && hasParameter && m_definingFont >= 0)
            m_fontCodePages.insert(m_definingFont, codePageOfCharset(parameter));
        else if (word == "cpg" && hasParameter && m_definingFont >= 0)
            m_fontCodePages.insert(m_definingFont, parameter);
        return;
    }
    if (s.destination == Destination::ColorTable) {
        // Components are clamped to 0..255, and a word without a number gives 0.
        const int component = hasParameter ? qBound(0, parameter, 255) : 0;
        if (word == "red")
            m_red = component;
        else if (word == "green")
            m_green = component;
        else if (word == "blue")
            m_blue = component;
        return;
    }

    if (word == "u" && hasParameter) {
        if (skipFallback())
            return;
        // A signed 16-bit value: negative numbers stand for 32768..65535.
        if (parameter >= -32768 && parameter <= 65535)
            text(QString(QChar(char16_t(parameter < 0 ? parameter + 65536 : parameter))));
        // The next unicodeSkip characters, bytes or symbols are the fallback and are dropped; a
        // brace ends that early.
        m_fallbackLeft = s.unicodeSkip;
        return;
    }
    // Any other control word counts as one fallback character.
    if (skipFallback())
        return;

    static const QHash<QByteArray, char16_t> characters{
        {"tab", u'\t'},           {"cell", u'\t'},         {"nestcell", u'\t'},    {"line", u'\n'},
        {"emdash", u'\u2014'},    {"endash", u'\u2013'},   {"emspace", u'\u2003'}, {"enspace", u'\u2002'},
        {"qmspace", u'\u2005'},   {"bullet", u'\u2022'},   {"lquote", u'\u2018'},  {"rquote", u'\u2019'},
        {"ldblquote", u'\u201C'}, {"rdblquote", u'\u201D'}};
    const auto ch = characters.constFind(word.toByteArray());
    if (ch != characters.cend()) {
        text(QString(QChar(*ch)));
        return;
    }

    // Section, page and row ends close a paragraph too, so a table comes out one row per line with
    // cells split by tabs.
    if (word == "par" || word == "sect" || word == "page" || word == "row" || word == "nestrow") {
        endParagraph();
    } else if (word == "pard") {
        s.align = RtfParagraph::Align::Left;
    } else if (word == "ql") {
        s.align = RtfParagraph::Align::Left;
    } else if (word == "qc") {
        s.align = RtfParagraph::Align::Center;
    } else if (word == "qr") {
        s.align = RtfParagraph::Align::Right;
    } else if (word == "qj") {
        s.align = RtfParagraph::Align::Justify;
    } else if (word == "plain") {
        s.format = RtfFormat();
        s.font = -1;
    } else if (word == "b") {
        s.format.bold = on;
    } else if (word == "i") {
        s.format.italic = on;
    } else if (word == "strike" || word == "striked") {
        s.format.strike = on;
    } else if (word == "ulnone") {
        s.format.underline = false;
    } else if (isUnderlineWord(word)) {
        s.format.underline = on;
    } else if (word == "fs") {
        // \fs24 is 12pt; zero, negative and above 3276 give the default size.
        s.format.halfPoints = hasParameter && parameter > 0 && parameter <= 3276 ? parameter : 0;
    } else if (word == "cf") {
        // \cfN indexes the colour table read so far; an index past its end gives the default
        // colour.
        s.format.color = hasParameter && parameter >= 0 && parameter < m_colors.size()
                             ? m_colors.at(parameter)
                             : QString();
    } else if (word == "f" && hasParameter) {
        s.font = parameter;
    } else if (word == "deff" && hasParameter) {
        m_defaultFont = parameter;
    } else if (word == "ansicpg" && hasParameter && parameter > 0) {
        m_codePage = parameter;
    } else if (word == "ansi") {
        m_codePage = 1252;
    } else if (word == "mac") {
        m_codePage = 10000;
    } else if (word == "pc") {
        m_codePage = 437;
    } else if (word == "pca") {
        m_codePage = 850;
    } else if (word == "uc" && hasParameter) {
        s.unicodeSkip = qBound(0, parameter, 16);
    }
}

RtfDocument readPlainText(const QByteArray &data)
{
    // Non-RTF input is decoded with Text::decode and split into one paragraph per line, with CR
    // LF, LF and CR all ending a line.
    QString text = Text::decode(data);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(lineEnd);
    // A final line end adds no empty paragraph; empty lines in between are kept as empty
    // paragraphs.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    RtfDocument document;
    for (const QString &line : std::as_const(lines)) {
        RtfParagraph p;
        if (!line.isEmpty())
            p.runs.append({line, {}, {}});
        document.paragraphs.append(p);
    }
    return document;
}

} // namespace

namespace RtfReader {

RtfDocument read(const QByteArray &data)
{
    // Skip white space and a byte order mark before the header.
    qsizetype start = 0;
    if (data.startsWith("\xEF\xBB\xBF"))
        start = 3;
    while (start < data.size() && QChar::isSpace(uchar(data.at(start))))
        ++start;
    // Without {\rtf after the mark and spaces, the whole data, leading bytes included, is read as
    // plain text.
    if (!QByteArrayView(data).sliced(start).startsWith("{\\rtf"))
        return readPlainText(data);
    // Reading starts at the '{', so the header group is the first one opened.
    return Reader(data, start).run();
}

} // namespace RtfReader
