/*
 * Turns a message header into a set of prefixed tokens for the learned score, and derives a key
 * that names the message. The header lines are first joined into name-value fields. tokens() then
 * looks at the subject, the sender, reply and return addresses, the recipients, the Received
 * chain, the Message-ID, the mailer, the content type, the date and the set of header names. Every
 * token passes through one Sink, which lower-cases values, folds long ones into length classes and
 * keeps each token once.
 */
#include "HeaderTokens.h"

#include "mail/HeaderBlock.h"
#include "mail/MailText.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace HeaderTokens {

namespace {

struct Field
{
    QString name;  // lower case
    QString value; // continuation lines joined by a space, not decoded
};

// The header lines as fields, in order; repeated names stay repeated (every
// Received line is wanted).
QList<Field> fields(const HeaderBlock &header)
{
    QList<Field> out;
    QString buffer;
    for (qsizetype i = 0; i < header.lineCount(); ++i) {
        const QStringView line = header.line(i, buffer);
        // A line starting with a space or tab continues the previous field; such a line before any
        // field has nothing to join and is dropped.
        if (!line.isEmpty() && (line.at(0) == u' ' || line.at(0) == u'\t')) {
            if (!out.isEmpty()) {
                out.last().value += u' ';
                out.last().value += line.trimmed();
            }
            continue;
        }
        const qsizetype colon = line.indexOf(u':');
        if (colon <= 0)
            continue; // an mbox "From " line or junk
        // The name is cut at the first colon, so the value keeps any later colons ("Date: 10:15"
        // keeps "10:15").
        out.append(
            {line.left(colon).trimmed().toString().toLower(), line.mid(colon + 1).trimmed().toString()});
    }
    return out;
}

// Collects prefix:value strings in a set, so a token found twice in one header counts once.
class Sink
{
public:
    void add(const QString &prefix, QStringView value)
    {
        if (value.isEmpty())
            return;
        // Long runs (hashes, encoded blobs) say nothing as themselves; their
        // length class does.
        if (value.size() > 40) {
            // The length class is size / 20, capped at 5: a 50-character value gives prefix:long2,
            // and a 130-character one gives prefix:long5.
            m_set.insert(prefix + QStringLiteral(":long") +
                         QString::number(std::min<qsizetype>(value.size() / 20, 5)));
            return;
        }
        // Values are lower-cased here, so callers need not lower-case them; prefixes are used as
        // given.
        m_set.insert(prefix + u':' + value.toString().toLower());
    }
    QStringList list() const { return QStringList(m_set.begin(), m_set.end()); }

private:
    QSet<QString> m_set;
};

bool isWordChar(QChar c)
{
    // Apostrophes and hyphens stay inside words ("don't", "e-mail") and are trimmed from word ends
    // in words().
    return c.isLetterOrNumber() || c == u'$' || c == u'\'' || c == u'-' || c == u'_';
}

// The words of a text, cut at anything but letters, digits, $ ' - _; runs of
// punctuation count as a token of their own ("!!!").
void words(Sink &sink, const QString &prefix, QStringView text, int limit = 40)
{
    // count counts every piece looked at, kept or not, so limit bounds the work as well as the
    // tokens.
    int count = 0;
    qsizetype i = 0;
    while (i < text.size() && count < limit) {
        if (text.at(i).isSpace()) {
            ++i;
            continue;
        }
        qsizetype j = i;
        const bool word = isWordChar(text.at(i));
        // A piece is a maximal run of word characters or of other non-space characters: "FREE!!!
        // money" gives "FREE", "!!!" and "money".
        while (j < text.size() && !text.at(j).isSpace() && isWordChar(text.at(j)) == word)
            ++j;
        QStringView piece = text.mid(i, j - i);
        if (word) {
            while (!piece.isEmpty() && (piece.front() == u'\'' || piece.front() == u'-'))
                piece = piece.mid(1);
            while (!piece.isEmpty() && (piece.back() == u'\'' || piece.back() == u'-'))
                piece.chop(1);
            // A word made only of apostrophes and hyphens trims to nothing and adds no token.
            if (piece.size() >= 1)
                sink.add(prefix, piece);
        } else if (piece.size() >= 2 || piece == u"!" || piece == u"$" || piece == u"?") {
            // Punctuation runs keep at most three characters, so "!!!!!!" and "!!!" give the same
            // token. A lone "!" or "?" is kept, and other single marks are dropped.
            sink.add(prefix, piece.left(3));
        }
        ++count;
        i = j;
    }
}

// "a.b.example.com": "example.com", "b.example.com", "a.b.example.com" (the
// last three levels at most), so a spammer's fresh host names still share
// their domain. The top level alone is left out: it repeats what the domain
// says and measured worse.
void domainTokens(Sink &sink, const QString &prefix, QString domain)
{
    // "Mail.Example.COM." and "mail.example.com" give the same tokens.
    domain = domain.trimmed().toLower();
    while (domain.endsWith(u'.'))
        domain.chop(1);
    if (domain.isEmpty())
        return;
    const QStringList labels = domain.split(u'.', Qt::SkipEmptyParts);
    // A name with one label, such as a bare host name, is added whole.
    if (labels.size() <= 1) {
        sink.add(prefix, domain);
        return;
    }
    // n runs from 2 up to 3 at most: "mail.example.com" gives "example.com" and
    // "mail.example.com", and a two-label name gives only itself.
    for (qsizetype n = 2; n <= std::min<qsizetype>(labels.size(), 3); ++n)
        sink.add(prefix, labels.mid(labels.size() - n).join(u'.'));
}

QString domainOf(const QString &address)
{
    const qsizetype at = address.lastIndexOf(u'@');
    // Everything after the last @, lower-cased; an address without @ has no domain.
    return at < 0 ? QString() : address.mid(at + 1).toLower();
}

// The shape of a text: letters become a, digits 9, runs collapsed.
QString shape(QStringView text)
{
    QString out;
    QChar last;
    // Only the first 40 characters are shaped. "john.smith42" gives "a.a9": the letter runs
    // collapse to a, the dot stays, and the digits become 9.
    for (QChar c : text.left(40)) {
        const QChar s = c.isLetter() ? u'a' : (c.isDigit() ? u'9' : c);
        if (s != last)
            out += s;
        last = s;
    }
    return out;
}

QString countClass(int n)
{
    // Buckets keep counts from splitting into many rare tokens: 2 stays "2", 7 becomes "6-10", and
    // 40 becomes "26+".
    if (n <= 3)
        return QString::number(n);
    if (n <= 5)
        return QStringLiteral("4-5");
    if (n <= 10)
        return QStringLiteral("6-10");
    if (n <= 25)
        return QStringLiteral("11-25");
    return QStringLiteral("26+");
}

void addressTokens(Sink &sink, const QString &prefix, const QString &raw)
{
    const MailText::Address a = MailText::splitAddress(raw);
    const QString address = a.address.toLower();
    // An empty address gives only prefix:none, and none of the finer tokens.
    if (address.isEmpty()) {
        sink.add(prefix, u"none");
        return;
    }
    sink.add(prefix + u"-address", address);
    const QString domain = domainOf(address);
    // Without @ the address gets prefix:no-at and no domain tokens, because domainTokens ignores
    // an empty domain.
    if (domain.isEmpty())
        sink.add(prefix, u"no-at");
    domainTokens(sink, prefix + u"-domain", domain);
    // indexOf gives -1 without @, and left(-1) returns the whole string, so then the whole address
    // is shaped.
    const QString local = address.left(address.indexOf(u'@'));
    sink.add(prefix + u"-local-shape", shape(local));
    if (a.realName.isEmpty()) {
        sink.add(prefix, u"no-name");
    } else {
        words(sink, prefix + u"-name", a.realName, 8);
        if (a.realName.contains(u'@'))
            sink.add(prefix, u"name-has-at");
        // A name counts as capitals only if upper-casing leaves it unchanged and it has some
        // letter with case, so a name of digits is not flagged.
        if (a.realName == a.realName.toUpper() && a.realName != a.realName.toLower())
            sink.add(prefix, u"name-caps");
    }
    // "<a@b>" is angle, "Name <a@b>" is named, and a value without < is bare.
    sink.add(prefix + u"-form", raw.contains(u'<') ? (a.realName.isEmpty() ? u"angle" : u"named") : u"bare");
}

void receivedTokens(Sink &sink, const QString &value, int position)
{
    static const QRegularExpression hostRe(QStringLiteral(R"(\b(from|by)\s+([A-Za-z0-9.\-_\[\]]+))"));
    static const QRegularExpression ipRe(
        QStringLiteral(R"(\[?(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})\]?)"));
    static const QRegularExpression parenHostRe(
        QStringLiteral(R"(\(([A-Za-z0-9.\-]+\.[A-Za-z]{2,})[\s\[)])"));
    static const QRegularExpression withRe(QStringLiteral(R"(\bwith\s+([A-Za-z0-9\-]+))"));
    // The first hops are the user's own servers and say little; the far end
    // of the chain is where the message came from.
    const QString where = position == 0 ? QStringLiteral("received-first") : QStringLiteral("received");
    auto it = hostRe.globalMatch(value);
    while (it.hasNext()) {
        const auto m = it.next();
        QString host = m.captured(2).toLower();
        if (host.startsWith(u'['))
            continue; // an address, taken below
        // A host name without a dot, such as a bare machine name, is kept whole under -bare
        // instead of being split into domains.
        if (!host.contains(u'.')) {
            sink.add(where + u"-bare", host);
            continue;
        }
        domainTokens(sink, where + u"-host", host);
    }
    // Host names inside parentheses, followed by a space, [ or ), are taken separately under
    // -rdns.
    auto ph = parenHostRe.globalMatch(value);
    while (ph.hasNext())
        domainTokens(sink, where + u"-rdns", ph.next().captured(1));
    auto ip = ipRe.globalMatch(value);
    while (ip.hasNext()) {
        const auto m = ip.next();
        const QString a = m.captured(1), b = m.captured(2), c = m.captured(3);
        const int first = a.toInt();
        if (first == 127 || first == 10 || (first == 192 && b == u"168"))
            sink.add(where + u"-net", u"private");
        else {
            sink.add(where + u"-net", QString(a + u'.' + b + u'.' + c));
            sink.add(where + u"-net16", QString(a + u'.' + b));
        }
    }
    auto w = withRe.globalMatch(value);
    while (w.hasNext())
        sink.add(QStringLiteral("received-with"), w.next().captured(1));
    // The word unknown anywhere in the field, in any case, counts.
    if (value.contains(u"unknown", Qt::CaseInsensitive))
        sink.add(QStringLiteral("received"), u"unknown-host");
}

void dateTokens(Sink &sink, const QString &value)
{
    if (value.isEmpty()) {
        sink.add(QStringLiteral("date"), u"none");
        return;
    }
    const QDateTime date = MailText::parseDate(value);
    // A value MailText cannot parse gets date:unreadable and no finer tokens.
    if (!date.isValid()) {
        sink.add(QStringLiteral("date"), u"unreadable");
        return;
    }
    // The zone is a trailing numeric offset or 2 to 4 capital letters, optionally followed by a
    // parenthesised comment: "... +0200 (CEST)" gives +0200.
    static const QRegularExpression zoneRe(QStringLiteral(R"(([+-]\d{4}|\b[A-Z]{2,4})\s*(\(.*\))?\s*$)"));
    const auto zone = zoneRe.match(value);
    sink.add(QStringLiteral("date-zone"), zone.hasMatch() ? zone.captured(1) : QStringLiteral("none"));
    // A date that starts with a digit lacks the optional weekday.
    if (!value.at(0).isLetter())
        sink.add(QStringLiteral("date"), u"no-weekday");
    if (value.contains(u'('))
        sink.add(QStringLiteral("date"), u"comment");
    sink.add(QStringLiteral("date-shape"), shape(value));
    const int offset = date.offsetFromUtc();
    // Zones off the half hour, or outside -12 to +14 hours, are odd. +0545 is 20700 seconds, and
    // 20700 % 1800 = 900, so it is flagged.
    if (offset % 1800 != 0 || offset > 14 * 3600 || offset < -12 * 3600)
        sink.add(QStringLiteral("date"), u"odd-zone");
}

} // namespace

QStringList tokens(const HeaderBlock &header)
{
    Sink sink;
    const QList<Field> all = fields(header);
    // first gives the value of the first field with that name, or an empty string. has tells a
    // missing header apart from one whose value is empty.
    const auto first = [&](QStringView name) -> QString {
        for (const Field &f : all)
            if (f.name == name)
                return f.value;
        return QString();
    };
    const auto has = [&](QStringView name) {
        return std::any_of(all.begin(), all.end(), [&](const Field &f) { return f.name == name; });
    };

    // Subject
    const QString rawSubject = first(u"subject");
    if (!has(u"subject"))
        sink.add(QStringLiteral("subject"), u"missing");
    else if (rawSubject.isEmpty())
        sink.add(QStringLiteral("subject"), u"empty");
    else {
        const QString subject = MailText::decodeWords(rawSubject);
        words(sink, QStringLiteral("subject"), subject);
        // Judged on the raw value, since decoding removes the =? marks.
        if (rawSubject.contains(u"=?"))
            sink.add(QStringLiteral("subject"), u"encoded");
        int letters = 0, upper = 0;
        for (QChar c : subject) {
            if (c.isLetter()) {
                ++letters;
                upper += c.isUpper();
            }
        }
        // Needs at least 6 letters with 80% of them capitals. 8 letters with 7 capitals gives 70
        // >= 64 and is flagged; 6 letters with 4 capitals gives 40 < 48 and is not.
        if (letters >= 6 && upper * 10 >= letters * 8)
            sink.add(QStringLiteral("subject"), u"mostly-caps");
        if (subject.size() > 60)
            sink.add(QStringLiteral("subject"), u"very-long");
        static const QRegularExpression spaced(QStringLiteral(R"(\s{3,})"));
        if (subject.contains(spaced))
            sink.add(QStringLiteral("subject"), u"wide-gap");
        static const QRegularExpression tag(QStringLiteral(R"(^\s*(re|fwd?|aw)\s*:)"),
                                            QRegularExpression::CaseInsensitiveOption);
        if (subject.contains(tag))
            sink.add(QStringLiteral("subject"), u"reply");
        static const QRegularExpression listTag(QStringLiteral(R"(\[[^\]]{1,30}\])"));
        // Only the first bracketed run of 1 to 30 characters is taken, brackets included.
        const auto t = listTag.match(subject);
        if (t.hasMatch())
            sink.add(QStringLiteral("subject-tag"), t.captured(0));
    }

    // Sender, reply-to
    const QString from = first(u"from");
    addressTokens(sink, QStringLiteral("from"), from);
    // The sender's address and domain are kept for the Reply-To, Return-Path, To and Message-ID
    // comparisons below.
    const QString fromAddress = MailText::splitAddress(from).address.toLower();
    const QString fromDomain = domainOf(fromAddress);
    if (has(u"reply-to")) {
        const QString reply = first(u"reply-to");
        const QString replyAddress = MailText::splitAddress(reply).address.toLower();
        domainTokens(sink, QStringLiteral("reply-to-domain"), domainOf(replyAddress));
        // The comparison says whether Reply-To matches the sender's address, only its domain, or
        // neither.
        if (replyAddress == fromAddress)
            sink.add(QStringLiteral("reply-to"), u"same-address");
        else if (domainOf(replyAddress) == fromDomain)
            sink.add(QStringLiteral("reply-to"), u"same-domain");
        else
            sink.add(QStringLiteral("reply-to"), u"other-domain");
    }
    const QString returnPath = first(u"return-path");
    if (has(u"return-path")) {
        const QString rp = MailText::splitAddress(returnPath).address.toLower();
        if (rp.isEmpty())
            sink.add(QStringLiteral("return-path"), u"empty");
        else if (domainOf(rp) == fromDomain)
            sink.add(QStringLiteral("return-path"), u"same-domain");
        else
            domainTokens(sink, QStringLiteral("return-path-domain"), domainOf(rp));
    }

    // Recipients: how many and in what form
    int recipients = 0;
    for (const Field &f : all) {
        if (f.name != u"to" && f.name != u"cc")
            continue;
        const QList<MailText::Address> list = MailText::splitAddresses(f.value);
        // recipients rises by a whole field's count before that field's addresses are looked at.
        // So addresses are recorded only while the running total is at most 3: a To with two and a
        // Cc with one records all three, but a To with four records none.
        recipients += int(list.size());
        for (const MailText::Address &a : list) {
            domainTokens(sink, f.name + u"-domain", domainOf(a.address));
            if (recipients <= 3)
                sink.add(f.name + u"-address", a.address);
        }
        // Hidden lists show as the word undisclosed or as group syntax ending in ":;".
        if (f.value.contains(u"undisclosed", Qt::CaseInsensitive) || f.value.endsWith(u":;"))
            sink.add(f.name, u"undisclosed");
        if (f.value.isEmpty())
            sink.add(f.name, u"empty");
    }
    sink.add(QStringLiteral("recipients"), countClass(recipients));
    const QString to = first(u"to");
    if (!has(u"to"))
        sink.add(QStringLiteral("to"), u"missing");
    else {
        const MailText::Address toAddress = MailText::splitAddress(to);
        sink.add(QStringLiteral("to-form"),
                 to.contains(u'<') ? (toAddress.realName.isEmpty() ? u"angle" : u"named") : u"bare");
        // Compared with the From address without regard to case; an empty To address never
        // matches.
        if (!toAddress.address.isEmpty() && toAddress.address.compare(fromAddress, Qt::CaseInsensitive) == 0)
            sink.add(QStringLiteral("to"), u"same-as-from");
    }

    // The Received chain, nearest hop first
    int hops = 0;
    for (const Field &f : all) {
        if (f.name == u"received")
            receivedTokens(sink, f.value, hops++);
    }
    sink.add(QStringLiteral("received-count"), countClass(hops));

    // Message-ID
    const QString messageId = first(u"message-id");
    if (messageId.isEmpty())
        sink.add(QStringLiteral("message-id"), u"missing");
    else {
        const qsizetype at = messageId.lastIndexOf(u'@');
        if (at < 0)
            sink.add(QStringLiteral("message-id"), u"no-at");
        else {
            // The domain is what follows the last @, with any > removed. The part before the @,
            // opening bracket included, gives the shape token.
            QString domain = messageId.mid(at + 1);
            domain.remove(u'>');
            domainTokens(sink, QStringLiteral("message-id-domain"), domain);
            // endsWith also lets a subdomain match: mail.example.com ends with example.com.
            if (!fromDomain.isEmpty() && domain.toLower().endsWith(fromDomain))
                sink.add(QStringLiteral("message-id"), u"from-domain");
            sink.add(QStringLiteral("message-id-shape"), shape(messageId.left(at)));
        }
        if (!messageId.startsWith(u'<'))
            sink.add(QStringLiteral("message-id"), u"no-angle");
    }

    // Mailer
    for (const QStringView name : {u"x-mailer", u"user-agent"}) {
        // Both X-Mailer and User-Agent are read, at most 4 words from each.
        const QString mailer = first(name);
        if (!mailer.isEmpty()) {
            words(sink, QStringLiteral("mailer"), mailer, 4);
            sink.add(QStringLiteral("mailer-shape"), shape(mailer));
        }
    }

    // Content type
    const QString type = first(u"content-type");
    if (type.isEmpty())
        sink.add(QStringLiteral("content-type"), u"none");
    else {
        // The media type before the first ';' is taken, so "Text/HTML; charset=..." gives
        // content-type:text/html once the Sink lower-cases it.
        sink.add(QStringLiteral("content-type"), type.section(u';', 0, 0).trimmed());
        static const QRegularExpression charsetRe(QStringLiteral(R"(charset\s*=\s*"?([A-Za-z0-9_\-.:]+))"),
                                                  QRegularExpression::CaseInsensitiveOption);
        const auto c = charsetRe.match(type);
        sink.add(QStringLiteral("charset"), c.hasMatch() ? c.captured(1) : QStringLiteral("none"));
        static const QRegularExpression boundaryRe(QStringLiteral(R"(boundary\s*=\s*"?([^";]+))"),
                                                   QRegularExpression::CaseInsensitiveOption);
        const auto b = boundaryRe.match(type);
        // Only the boundary's shape is kept, because its exact text differs from message to
        // message.
        if (b.hasMatch())
            sink.add(QStringLiteral("boundary-shape"), shape(b.captured(1)));
    }
    const QString encoding = first(u"content-transfer-encoding");
    if (!encoding.isEmpty())
        sink.add(QStringLiteral("encoding"), encoding);

    // Date
    dateTokens(sink, first(u"date"));

    // Which headers are there. Only the standard names: the X- and List-
    // headers of one mailing list or one mail program come together, and
    // counting each of them would weigh the same evidence a dozen times.
    int count = 0;
    for (const Field &f : all) {
        ++count;
        if (!f.name.startsWith(u"x-") && !f.name.startsWith(u"list-"))
            sink.add(QStringLiteral("header"), f.name);
    }
    // Every field counts here, X- and List- ones included. The count is divided by 3 before
    // bucketing, so 30 fields give 10, which is class 6-10.
    sink.add(QStringLiteral("header-count"), countClass(count / 3));
    return sink.list();
}

QString messageKey(const HeaderBlock &header)
{
    // A Message-ID of at least 5 characters that contains an @ is used as it stands: trimmed, not
    // lower-cased.
    QString id = header.rawValue(u"Message-ID").trimmed();
    if (id.size() >= 5 && id.contains(u'@'))
        return QStringLiteral("id:") + id;
    // Otherwise the key is a SHA-1 over every header line, each followed by a newline, so
    // identical header lines give the same key.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (qsizetype i = 0; i < header.lineCount(); ++i) {
        hash.addData(header.line(i).toUtf8());
        hash.addData("\n");
    }
    return QStringLiteral("hash:") + QString::fromLatin1(hash.result().toHex());
}

} // namespace HeaderTokens
