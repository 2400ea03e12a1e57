/*
 * Turns paragraphs of formatted runs into plain text or into an HTML body, and finds web addresses
 * in run text so they become links. toHtml() walks each paragraph and hands every run to
 * runHtml(). A run with its own link becomes one anchor; any other run is split around the
 * addresses findWebAddresses() finds. span() turns a run's format into inline CSS through style()
 * and escapes its text. isOpenableLink() is the one check for link targets, applied to addresses
 * found here.
 */
#include "RtfDocument.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

QString RtfParagraph::text() const
{
    QString out;
    for (const RtfRun &run : runs)
        out += run.text;
    return out;
}

QString RtfDocument::plainText() const
{
    QStringList lines;
    for (const RtfParagraph &p : paragraphs)
        lines << p.text();
    return lines.join(u'\n');
}

bool RtfDocument::isOpenableLink(const QString &target)
{
    // StrictMode makes parsing fail on text that tolerant mode would repair, and such text is then
    // never a link.
    const QUrl url(target, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"mailto")
        return !url.path().isEmpty();
    // A mailto target needs a non-empty address part and an http or https one needs a host; any
    // other scheme, file included, is refused.
    return (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

QList<RtfDocument::Address> RtfDocument::findWebAddresses(const QString &text)
{
    static const QRegularExpression address(QStringLiteral(R"((?:\b(?:https?://|mailto:)|\bwww\.)[^\s<>"]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    QList<Address> found;
    auto it = address.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QString shown = m.captured();
        // A sentence that ends in an address ends in punctuation, not the
        // address; a closing bracket stays when the address opened one.
        while (!shown.isEmpty()) {
            const QChar last = shown.back();
            const bool bracket = last == u')' && shown.count(u'(') < shown.count(u')');
            if (!bracket && !QStringView(u".,;:!?'*").contains(last))
                break;
            shown.chop(1);
        }
        QString target = shown;
        if (target.startsWith(u"www.", Qt::CaseInsensitive))
            target.prepend(QStringLiteral("https://"));
        if (!isOpenableLink(target))
            continue;
        // start is where the match began in text and length is that of the trimmed text, so
        // runHtml() can cut the run at these offsets.
        found.append({m.capturedStart(), shown.size(), target});
    }
    return found;
}

namespace {

QString style(const RtfFormat &f, bool linked)
{
    // Builds inline CSS from a format; an all-default format gives an empty string, and span()
    // then writes no span element.
    QStringList parts;
    if (f.bold)
        parts << QStringLiteral("font-weight:bold");
    if (f.italic)
        parts << QStringLiteral("font-style:italic");
    QStringList decoration;
    // A link shows the browser's own underline and colour, so it stands out
    // whatever the text around it looks like.
    if (f.underline && !linked)
        decoration << QStringLiteral("underline");
    if (f.strike)
        decoration << QStringLiteral("line-through");
    if (!decoration.isEmpty())
        parts << QStringLiteral("text-decoration:") + decoration.join(u' ');
    // halfPoints 24 gives font-size:12pt, and 0 leaves the browser's size.
    if (f.halfPoints > 0)
        parts << QStringLiteral("font-size:%1pt").arg(f.halfPoints / 2.0);
    if (!f.color.isEmpty() && !linked)
        parts << QStringLiteral("color:") + f.color;
    return parts.join(u';');
}

QString escaped(const QString &text)
{
    // Escaping comes first so the <br/> tags added for line breaks are not escaped themselves.
    return text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br/>"));
}

QString span(const QString &text, const RtfFormat &format, bool linked)
{
    const QString css = style(format, linked);
    if (css.isEmpty())
        return escaped(text);
    return QStringLiteral("<span style=\"") + css + QStringLiteral("\">") + escaped(text) +
           QStringLiteral("</span>");
}

QString anchor(const QString &target, const QString &inner)
{
    // Only the target is escaped here; inner is already HTML from span().
    return QStringLiteral("<a href=\"") + target.toHtmlEscaped() + QStringLiteral("\">") + inner +
           QStringLiteral("</a>");
}

QString runHtml(const RtfRun &run)
{
    // A run with a document hyperlink becomes one anchor and is not searched for addresses, so no
    // anchor nests inside another.
    if (!run.link.isEmpty())
        return anchor(run.link, span(run.text, run.format, true));
    QString out;
    qsizetype at = 0;
    // Matches come back in text order without overlap, so at only grows: text before, between and
    // after the addresses goes out as unlinked spans.
    for (const RtfDocument::Address &a : RtfDocument::findWebAddresses(run.text)) {
        out += span(run.text.mid(at, a.start - at), run.format, false);
        out += anchor(a.target, span(run.text.mid(a.start, a.length), run.format, true));
        at = a.start + a.length;
    }
    out += span(run.text.mid(at), run.format, false);
    return out;
}

QString alignment(RtfParagraph::Align align)
{
    // Left adds nothing, which is the browser's default; the other values start with ';' to follow
    // the style toHtml() has already opened.
    switch (align) {
    case RtfParagraph::Align::Left:
        break;
    case RtfParagraph::Align::Center:
        return QStringLiteral(";text-align:center");
    case RtfParagraph::Align::Right:
        return QStringLiteral(";text-align:right");
    case RtfParagraph::Align::Justify:
        return QStringLiteral(";text-align:justify");
    }
    return {};
}

} // namespace

QString RtfDocument::toHtml() const
{
    QString html = QStringLiteral("<html><body>");
    for (const RtfParagraph &p : paragraphs) {
        // A paragraph with no runs, or with only empty runs, takes this branch.
        if (p.text().isEmpty()) {
            // Qt's own mark for an empty line, which a rich-text browser keeps
            // one line high.
            html += QStringLiteral(
                "<p style=\"-qt-paragraph-type:empty;margin-top:0;margin-bottom:0\"><br/></p>");
            continue;
        }
        // pre-wrap keeps the spaces and tabs the text holds, and zero margins put paragraphs one
        // per line.
        html += QStringLiteral("<p style=\"margin-top:0;margin-bottom:0;white-space:pre-wrap") +
                alignment(p.align) + QStringLiteral("\">");
        for (const RtfRun &run : p.runs)
            html += runHtml(run);
        html += QStringLiteral("</p>");
    }
    html += QStringLiteral("</body></html>");
    return html;
}
