// GMime's headers come first: they use names that Qt's keyword macros take.
#include <gmime/gmime.h>

#include "MessageBody.h"

#include "HeaderBlock.h"
#include "MailText.h"

#include <QHash>
#include <QRegularExpression>

#include <memory>
#include <mutex>

namespace {

// Deleter that drops one GObject reference, so each GPtr owns exactly the reference its creating
// call returned; the null check lets it be used on results that may be null.
struct GObjectUnref
{
    void operator()(gpointer p) const
    {
        if (p)
            g_object_unref(p);
    }
};
template <class T> using GPtr = std::unique_ptr<T, GObjectUnref>;

// g_mime_init runs once per process, even when several threads parse at once, and it has to run
// before any parser or stream is created in text().
void initGMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// The first text/plain and first text/html leaf that is not an attachment. The pointers are not
// reffed here, so they are used only while the message parsed in text() is alive.
struct TextParts
{
    GMimePart *plain = nullptr;
    GMimePart *html = nullptr;
};

// Depth-first, so the parts come in the order a reader meets them; a
// forwarded message inside is an attachment and is not searched.
void findTextParts(GMimeObject *object, TextParts &found, int depth = 0)
{
    // The depth cap stops recursion on absurdly nested multiparts.
    if (!object || depth > 64)
        return;
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart *multipart = GMIME_MULTIPART(object);
        const int count = g_mime_multipart_get_count(multipart);
        for (int i = 0; i < count; ++i)
            findTextParts(g_mime_multipart_get_part(multipart, i), found, depth + 1);
        return;
    }
    if (!GMIME_IS_PART(object))
        return;
    GMimeContentDisposition *disposition = g_mime_object_get_content_disposition(object);
    // An explicit attachment disposition excludes a part even when it is text/plain, so an
    // attached .txt file is never taken as the body.
    if (disposition && g_mime_content_disposition_is_attachment(disposition))
        return;
    GMimeContentType *type = g_mime_object_get_content_type(object);
    // Only the first part of each type is kept; in a multipart/alternative with plain then html,
    // both fields get set and later parts are ignored.
    if (!found.plain && g_mime_content_type_is_type(type, "text", "plain"))
        found.plain = GMIME_PART(object);
    else if (!found.html && g_mime_content_type_is_type(type, "text", "html"))
        found.html = GMIME_PART(object);
}

QByteArray decodedContent(GMimePart *part)
{
    GMimeDataWrapper *content = g_mime_part_get_content(part);
    if (!content)
        return {};
    // The data wrapper writes the content with its transfer encoding (base64, quoted-printable)
    // undone. The bytes belong to the memory stream, so they are copied into the QByteArray before
    // `out` is released.
    GPtr<GMimeStream> out(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(content, out.get());
    const GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    return QByteArray(reinterpret_cast<const char *>(bytes->data), qsizetype(bytes->len));
}

QString partText(GMimePart *part)
{
    const QByteArray bytes = decodedContent(part);
    // With no charset parameter, or one decodeCharset rejects (unknown name or bytes that do not
    // fit), the text falls back to fromBytes: UTF-8, else windows-1252.
    const char *charset = g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
    QString text;
    if (const auto decoded =
            charset ? MailText::decodeCharset(QString::fromLatin1(charset), bytes) : std::optional<QString>())
        text = *decoded;
    else
        text = MailText::fromBytes(bytes);
    // CRLF goes first, then lone CR; the other order would turn "a\r\nb" into two line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

QString decodeEntity(const QString &name)
{
    static const QHash<QString, char16_t> named = {
        {u"amp"_qs, u'&'},         {u"lt"_qs, u'<'},         {u"gt"_qs, u'>'},
        {u"quot"_qs, u'"'},        {u"apos"_qs, u'\''},      {u"nbsp"_qs, u' '},
        {u"copy"_qs, u'\u00a9'},   {u"reg"_qs, u'\u00ae'},   {u"trade"_qs, u'\u2122'},
        {u"hellip"_qs, u'\u2026'}, {u"mdash"_qs, u'\u2014'}, {u"ndash"_qs, u'\u2013'},
        {u"lsquo"_qs, u'\u2018'},  {u"rsquo"_qs, u'\u2019'}, {u"ldquo"_qs, u'\u201c'},
        {u"rdquo"_qs, u'\u201d'},  {u"bull"_qs, u'\u2022'},  {u"euro"_qs, u'\u20ac'},
        {u"pound"_qs, u'\u00a3'},  {u"yen"_qs, u'\u00a5'},   {u"cent"_qs, u'\u00a2'},
        {u"sect"_qs, u'\u00a7'},   {u"deg"_qs, u'\u00b0'},   {u"middot"_qs, u'\u00b7'},
        {u"laquo"_qs, u'\u00ab'},  {u"raquo"_qs, u'\u00bb'}, {u"times"_qs, u'\u00d7'},
        {u"shy"_qs, u'\u00ad'},
    };
    // "#x41" is read as hex and "#65" as decimal. Zero, surrogates and anything above 0x10FFFF
    // give an empty string.
    if (name.startsWith(u'#')) {
        bool ok = false;
        const uint code = (name.size() > 1 && (name[1] == u'x' || name[1] == u'X'))
                              ? name.mid(2).toUInt(&ok, 16)
                              : name.mid(1).toUInt(&ok, 10);
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return {};
        const char32_t c = code;
        return QString::fromUcs4(&c, 1);
    }
    const auto it = named.constFind(name);
    // An empty result tells decodeEntities to leave the reference as written.
    return it == named.cend() ? QString() : QString(QChar(*it));
}

QString decodeEntities(const QString &text)
{
    // The semicolon is optional, so "&amp" decodes like "&amp;".
    static const QRegularExpression entity(
        QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[a-zA-Z]{2,8});?"));
    QString out;
    qsizetype last = 0;
    auto it = entity.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString decoded = decodeEntity(m.captured(1));
        // `last` is not moved, so the unknown reference is copied verbatim with the next stretch
        // of text.
        if (decoded.isEmpty())
            continue;
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += decoded;
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

bool isBlockTag(QStringView tag)
{
    static const QStringList blocks = {u"br"_qs,    u"p"_qs,          u"div"_qs,  u"tr"_qs, u"li"_qs,
                                       u"table"_qs, u"blockquote"_qs, u"hr"_qs,   u"ul"_qs, u"ol"_qs,
                                       u"h1"_qs,    u"h2"_qs,         u"h3"_qs,   u"h4"_qs, u"h5"_qs,
                                       u"h6"_qs,    u"pre"_qs,        u"title"_qs};
    return blocks.contains(tag.toString());
}

} // namespace

QString MessageBody::htmlToText(const QString &html)
{
    // Comments and the contents of script, style and head go before scanning. The lazy match plus
    // the \1 backreference end each element at its own closing tag.
    static const QRegularExpression hidden(
        QStringLiteral("<!--.*?-->|<(script|style|head)\\b[^>]*>.*?</\\1\\s*>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tagName(QStringLiteral("^</?\\s*([a-zA-Z][a-zA-Z0-9]*)"));
    QString source = html;
    source.replace(hidden, QString());

    QString out;
    int preDepth = 0;
    bool pendingSpace = false;
    qsizetype i = 0;
    while (i < source.size()) {
        const QChar c = source.at(i);
        if (c == u'<') {
            const qsizetype end = source.indexOf(u'>', i);
            // Everything from the unclosed '<' to the end is dropped.
            if (end < 0)
                break; // an unfinished tag at the end is markup, not text
            const QString tag = source.mid(i, end - i + 1);
            const auto m = tagName.match(tag);
            if (m.hasMatch()) {
                const QString name = m.captured(1).toLower();
                // Both "</p>" and "< /p>" count as closing, matching the optional space that
                // tagName allows after "</".
                const bool closing = tag.at(1) == u'/' || tag.startsWith(QLatin1String("< /"));
                // Nested pre elements are counted. qMax keeps a stray closing tag from driving the
                // count negative, and inside pre whitespace is copied as is.
                if (name == u"pre")
                    preDepth = qMax(0, preDepth + (closing ? -1 : 1));
                // Opening and closing block tags both emit a newline: "<p>a</p><p>b</p>" gives
                // "\na\n\nb\n" before blank runs are collapsed below.
                if (isBlockTag(name)) {
                    out += u'\n';
                    pendingSpace = false;
                }
            }
            i = end + 1;
            continue;
        }
        // Outside pre, a whitespace run becomes one pending space. It is written only before the
        // next visible character and never at the start of a line.
        if (preDepth == 0 && c.isSpace()) {
            pendingSpace = true;
        } else {
            if (pendingSpace && !out.isEmpty() && !out.endsWith(u'\n'))
                out += u' ';
            pendingSpace = false;
            out += c;
        }
        ++i;
    }
    // Entities are decoded after tags are stripped, so "&lt;b&gt;" ends up as the literal text
    // "<b>", not a tag. Both entity and literal non-breaking spaces then become plain spaces.
    out = decodeEntities(out);
    out.replace(u'\u00a0', u' ');
    // At most one empty line in a row, none at either end.
    static const QRegularExpression blankRuns(QStringLiteral("[ \\t]*\\n(?:[ \\t]*\\n)+"));
    // A run needs at least two newlines to match; a single line break keeps any spaces before it.
    out.replace(blankRuns, QStringLiteral("\n\n"));
    return out.trimmed();
}

QString MessageBody::text(const QByteArray &message)
{
    initGMime();
    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(message.constData(), size_t(message.size())));
    GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    // A message GMime cannot construct gives an empty body.
    GPtr<GMimeMessage> parsed(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!parsed)
        return {};
    TextParts parts;
    findTextParts(g_mime_message_get_mime_part(parsed.get()), parts);
    // A plain part wins over HTML; HTML is used only as a fallback, converted by htmlToText.
    if (parts.plain)
        return partText(parts.plain);
    if (parts.html)
        return htmlToText(partText(parts.html));
    return {};
}

QStringList MessageBody::summaryHeaders(const QByteArray &message)
{
    const HeaderBlock header = HeaderBlock::fromMessage(message);
    QStringList lines;
    // Always in this order; headers the message lacks are skipped rather than written empty.
    for (const QString &name :
         {QStringLiteral("From"), QStringLiteral("To"), QStringLiteral("Date"), QStringLiteral("Subject")})
        if (header.has(name))
            lines << name + QStringLiteral(": ") + header.value(name);
    return lines;
}
