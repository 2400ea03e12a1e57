/*
 * Tests the IMAP response reader, the modified UTF-7 folder-name codec and the command builder
 * against byte-exact wire samples. The helpers in the anonymous namespace turn each parsed
 * response into one comparable line of text. read feeds bytes into a fresh reader and yields those
 * lines, a single "failed: ..." entry or "partial", so each data row states its expectation as
 * plain strings. Reader tests cover value kinds, response shapes, streaming across any chunk
 * boundary, size bounds and malformed input. Codec and command tests check exact output and, where
 * possible, that the output reads back through the same reader.
 */
#include "imap/ImapCommand.h"
#include "imap/ImapResponseReader.h"
#include "imap/ImapUtf7.h"

#include <QTest>

// The IMAP engine pieces the client builds on: the response reader (framing,
// values, bounds), modified UTF-7 for folder names, and command arguments.
namespace {

// Control and 8-bit bytes as \xNN; in strings also quote and backslash escaped.
QByteArray shownBytes(const QByteArray &bytes, bool inString = true)
{
    // Bytes are checked in order: CR and LF get letter escapes first, so they never reach the
    // generic branch. With inString off, a quote or backslash passes through, which keeps flags
    // like \Seen readable in atom dumps. Hex digits are lowercase and padded to two, so 0x01
    // becomes \x01; 0x7f itself is escaped too.
    QByteArray out;
    for (char c : bytes) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (inString && (c == '"' || c == '\\'))
            out += QByteArray("\\") + c;
        else if (uchar(c) < 0x20 || uchar(c) >= 0x7f)
            out += "\\x" + QByteArray::number(uchar(c), 16).rightJustified(2, '0');
        else
            out += c;
    }
    return out;
}

// One line per value tree: a:atom n:number s:"quoted" l:"literal" NIL (list),
// and an atom's section as [items] after its spelling.
QByteArray dump(const QList<ImapValue> &values);

// Atoms fall out of the switch to the final return so their optional section can be appended,
// while every other kind returns directly.
QByteArray dump(const ImapValue &v)
{
    switch (v.kind) {
    case ImapValue::Kind::Nil:
        return "NIL";
    case ImapValue::Kind::Number:
        return "n:" + QByteArray::number(v.number);
    case ImapValue::Kind::String:
        // The l/s prefix records whether a string came from a literal or a quoted form, so tests
        // can tell the two apart even when the bytes are equal.
        return (v.literal ? "l:\"" : "s:\"") + shownBytes(v.bytes) + '"';
    case ImapValue::Kind::List:
        // Lists recurse through the list overload declared above, so an empty list prints as ().
        return '(' + dump(v.items) + ')';
    case ImapValue::Kind::Atom:
        break;
    }
    // A section atom keeps its full spelling in bytes and repeats the parsed section in items,
    // giving a:BODY[HEADER][a:HEADER]; hasSection decides, so an empty section still prints [].
    return "a:" + shownBytes(v.bytes, false) + (v.hasSection ? '[' + dump(v.items) + ']' : QByteArray());
}

QByteArray dump(const QList<ImapValue> &values)
{
    QByteArrayList parts;
    for (const ImapValue &v : values)
        parts << dump(v);
    // Values are joined by single spaces, so an empty list yields an empty string.
    return parts.join(' ');
}

// "*", "+" or the tag; #number; the status or name; [CODE args]; 'text'; values.
QByteArray dump(const ImapResponse &r)
{
    QByteArrayList parts;
    // Anything neither untagged nor a continuation is treated as tagged and shows its tag bytes as
    // received.
    parts << (r.isUntagged() ? QByteArray("*") : r.isContinuation() ? QByteArray("+") : r.tag);
    // Only the presence of a number is tested, so it shows for responses like "* 23 EXISTS" and is
    // absent for tagged or status lines.
    if (r.number)
        parts << '#' + QByteArray::number(*r.number);
    // Continuations print neither status nor name; other responses print status when it is set and
    // otherwise their name, as for SEARCH or EXISTS.
    if (!r.isContinuation())
        parts << (r.status.isEmpty() ? r.name : r.status);
    if (!r.code.isEmpty())
        parts << '[' + r.code + (r.codeArgs.isEmpty() ? QByteArray() : ' ' + dump(r.codeArgs)) + ']';
    if (!r.text.isEmpty())
        parts << '\'' + shownBytes(r.text) + '\'';
    if (!r.values.isEmpty())
        parts << dump(r.values);
    return parts.join(' ');
}

// Drains complete responses in arrival order, calling takeResponse only while hasResponse is true.
QByteArrayList dumpAll(ImapResponseReader &reader)
{
    QByteArrayList out;
    while (reader.hasResponse())
        out << dump(reader.takeResponse());
    return out;
}

// A fresh reader per call keeps rows independent. Failure is checked first, so a fault reports
// only its error even if earlier responses completed, and an unfinished response yields "partial"
// instead of any completed ones.
QByteArrayList read(const QByteArray &bytes)
{
    ImapResponseReader reader;
    reader.feed(bytes);
    if (reader.failed())
        return {"failed: " + reader.error().toUtf8()};
    if (reader.hasPartial())
        return {"partial"};
    return dumpAll(reader);
}

QByteArray literal(const QByteArray &bytes)
{
    // Builds the synchronising literal form: the byte count in braces, CRLF, then the raw bytes,
    // so literal("y") is "{1}\r\n" followed by "y".
    return '{' + QByteArray::number(bytes.size()) + "}\r\n" + bytes;
}

// A header block with traps for a reader that looks into literals: a line
// that looks like a literal's start and one like a tagged completion.
const QByteArray TrapHeader = "Subject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?= {3}\r\nFrom: Ann <ann@example.com>\r\n"
                              "X-Note: a5 OK done\r\n* 9 EXPUNGE\r\n\r\n";

} // namespace

// Each private slot is a QtTest function; a slot named X_data supplies rows that X reads with
// QFETCH, running X once per row.
class TestImapReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each kind of value, alone after an untagged keyword.
    void values_data()
    {
        // values() wraps each wire value in an untagged "* X" line, so expected is the dump of the
        // single value after X.
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("atom") << QByteArray("abc") << QByteArray("a:abc");
        QTest::newRow("flag") << QByteArray("\\Seen") << QByteArray("a:\\Seen");
        QTest::newRow("any-flag") << QByteArray("\\*") << QByteArray("a:\\*");
        // A sequence set has no number form, so it stays one atom including ':', ',' and '*'.
        QTest::newRow("sequence set") << QByteArray("1:3,5:*") << QByteArray("a:1:3,5:*");
        QTest::newRow("8-bit atom") << QByteArray("Entw\xc3\xbcrfe") << QByteArray("a:Entw\\xc3\\xbcrfe");
        // 4294967296 is 2^32, so numbers are not limited to 32 bits; 2^64-1 is the largest that
        // parses as a number, and one more falls back to an atom instead of failing.
        QTest::newRow("number") << QByteArray("4294967296") << QByteArray("n:4294967296");
        QTest::newRow("largest number")
            << QByteArray("18446744073709551615") << QByteArray("n:18446744073709551615");
        QTest::newRow("number too large stays an atom")
            << QByteArray("18446744073709551616") << QByteArray("a:18446744073709551616");
        QTest::newRow("NIL") << QByteArray("NIL") << QByteArray("NIL");
        // NIL is matched without regard to case, while the quoted "NIL" below stays a string.
        QTest::newRow("nil") << QByteArray("nil") << QByteArray("NIL");
        QTest::newRow("quoted") << QByteArray("\"a b\"") << QByteArray("s:\"a b\"");
        QTest::newRow("empty quoted") << QByteArray("\"\"") << QByteArray("s:\"\"");
        // The dump re-escapes quote and backslash, so the expected text mirrors the wire spelling
        // here.
        QTest::newRow("escapes") << QByteArray("\"say \\\"hi\\\" \\\\o/\"")
                                 << QByteArray("s:\"say \\\"hi\\\" \\\\o/\"");
        QTest::newRow("quoted NIL is a string") << QByteArray("\"NIL\"") << QByteArray("s:\"NIL\"");
        QTest::newRow("8-bit quoted")
            << QByteArray("\"\xe6\x97\xa5\"") << QByteArray("s:\"\\xe6\\x97\\xa5\"");
        // The literal carries CRLF, a quote and a ')' that must end neither the line, a string nor
        // the list; its 7 bytes give the header {7}.
        QTest::newRow("literal") << literal("ab\r\n\"c)") << QByteArray("l:\"ab\\r\\n\\\"c)\"");
        QTest::newRow("empty literal") << QByteArray("{0}\r\n") << QByteArray("l:\"\"");
        // A NUL byte is allowed inside a literal and dumps as \x00.
        QTest::newRow("literal of a NUL") << literal(QByteArray(1, '\0')) << QByteArray("l:\"\\x00\"");
        QTest::newRow("nested lists")
            << QByteArray("(a (b (\"c\" 1)) () NIL)") << QByteArray("(a:a (a:b (s:\"c\" n:1)) () NIL)");
        QTest::newRow("literal in a list") << "(x " + literal("y") + " z)" << QByteArray("(a:x l:\"y\" a:z)");
        QTest::newRow("section") << QByteArray("BODY[HEADER]") << QByteArray("a:BODY[HEADER][a:HEADER]");
        QTest::newRow("empty section") << QByteArray("BODY.PEEK[]") << QByteArray("a:BODY.PEEK[][]");
        // The section's contents are parsed like a list body, so HEADER.FIELDS (From To) yields an
        // atom and a nested list.
        QTest::newRow("section with fields")
            << QByteArray("BODY[HEADER.FIELDS (From To)]")
            << QByteArray("a:BODY[HEADER.FIELDS (From To)][a:HEADER.FIELDS (a:From a:To)]");
        // The partial suffix <0> stays in the atom spelling and does not enter the section items.
        QTest::newRow("section with partial")
            << QByteArray("BODY[1.2]<0>") << QByteArray("a:BODY[1.2]<0>[a:1.2]");
    }
    void values()
    {
        QFETCH(QByteArray, wire);
        QFETCH(QByteArray, expected);
        // Each row must yield exactly one response; a "failed: ..." or "partial" result makes the
        // comparison fail visibly.
        QCOMPARE(read("* X " + wire + "\r\n"), QByteArrayList{"* X " + expected});
    }

    void valueAccessors()
    {
        ImapResponseReader reader;
        // One FETCH carrying a number, a section atom and a literal; the parsed data is a single
        // list whose entries alternate keys and values.
        reader.feed(QByteArray("* 3 FETCH (UID 7 BODY[HEADER] " +
                               literal("Subject: Gr\xc3\xbc\xc3\x9f"
                                       "e\r\n") +
                               " FLAGS (\\Seen))\r\n"));
        QVERIFY(reader.hasResponse());
        const ImapResponse r = reader.takeResponse();
        QCOMPARE(r.values.size(), 1);
        const ImapValue &data = r.values.first();
        // field finds keys without regard to case, so "uid" and "UID" reach the same entry, and
        // its result tests false for an absent key such as RFC822.SIZE.
        QVERIFY(data.field("uid"));
        QCOMPARE(data.field("UID")->number, 7u);
        // The key matches the section atom's whole spelling case-insensitively, and text() decodes
        // the literal bytes as UTF-8.
        QCOMPARE(data.field("body[header]")->text(), QStringLiteral(u"Subject: Grüße\r\n"));
        // isAtom also ignores case, so \seen matches the \Seen flag.
        QVERIFY(data.field("FLAGS")->items.first().isAtom("\\seen"));
        QVERIFY(!data.field("RFC822.SIZE"));
        // A number value's stringBytes gives its decimal spelling, while a default-constructed
        // value gives a result that tests false.
        QCOMPARE(ImapValue::numberValue(12).stringBytes(), QByteArray("12"));
        QVERIFY(!ImapValue().stringBytes());
    }

    // Every response shape, as one server line each.
    void responses_data()
    {
        // responses() appends CRLF only to rows lacking a line end, so the last row, ending in a
        // bare LF, checks that LF alone also ends a line.
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("tagged OK") << QByteArray("a1 OK LOGIN completed")
                                   << QByteArray("a1 OK 'LOGIN completed'");
        // The lower-case status prints as NO, so statuses are matched without regard to case and
        // kept in upper case.
        QTest::newRow("tagged no, lower case") << QByteArray("a2 no [AUTHENTICATIONFAILED] Bad password")
                                               << QByteArray("a2 NO [AUTHENTICATIONFAILED] 'Bad password'");
        QTest::newRow("tagged BAD without text") << QByteArray("a3 BAD") << QByteArray("a3 BAD");
        QTest::newRow("code with a list")
            << QByteArray("* OK [PERMANENTFLAGS (\\Deleted \\Seen \\*)] Limited")
            << QByteArray("* OK [PERMANENTFLAGS (a:\\Deleted a:\\Seen a:\\*)] 'Limited'");
        QTest::newRow("code with sets")
            << QByteArray("a4 OK [COPYUID 38505 304,319:320 3956:3958] Done")
            << QByteArray("a4 OK [COPYUID n:38505 a:304,319:320 a:3956:3958] 'Done'");
        // A code whose arguments do not parse keeps only its name, drops the rest up to ']', and
        // the text after it is still read.
        QTest::newRow("code of free text")
            << QByteArray("* NO [X-WEIRD ) text] Note") << QByteArray("* NO [X-WEIRD] 'Note'");
        QTest::newRow("8-bit status text") << QByteArray("a5 NO Passwort falsch \xe2\x80\x93 bitte")
                                           << QByteArray("a5 NO 'Passwort falsch \\xe2\\x80\\x93 bitte'");
        QTest::newRow("BYE") << QByteArray("* BYE Autologout; idle for too long")
                             << QByteArray("* BYE 'Autologout; idle for too long'");
        QTest::newRow("PREAUTH") << QByteArray("* PREAUTH ready") << QByteArray("* PREAUTH 'ready'");
        QTest::newRow("EXISTS") << QByteArray("* 23 EXISTS") << QByteArray("* #23 EXISTS");
        // SEARCH with no results still parses, with an empty value list.
        QTest::newRow("empty SEARCH") << QByteArray("* SEARCH") << QByteArray("* SEARCH");
        QTest::newRow("NAMESPACE") << QByteArray("* NAMESPACE ((\"\" \"/\")) NIL NIL")
                                   << QByteArray("* NAMESPACE ((s:\"\" s:\"/\")) NIL NIL");
        QTest::newRow("continuation") << QByteArray("+ idling") << QByteArray("+ 'idling'");
        // A bare '+' with no text is a valid continuation.
        QTest::newRow("bare continuation") << QByteArray("+") << QByteArray("+");
        QTest::newRow("challenge") << QByteArray("+ dGVzdA==") << QByteArray("+ 'dGVzdA=='");
        QTest::newRow("bare line feed") << QByteArray("a6 OK done\n") << QByteArray("a6 OK 'done'");
    }
    void responses()
    {
        QFETCH(QByteArray, wire);
        QFETCH(QByteArray, expected);
        if (!wire.endsWith('\n'))
            wire += "\r\n";
        QCOMPARE(read(wire), QByteArrayList{expected});
    }

    void responseKinds()
    {
        ImapResponseReader reader;
        // Three responses in one feed come out in order, one per takeResponse.
        reader.feed("* OK [UIDVALIDITY 3857529045] UIDs valid\r\n+ go\r\nA7 OK [READ-ONLY] Done\r\n");
        const ImapResponse status = reader.takeResponse();
        QVERIFY(status.isUntagged() && status.isOk() && !status.isBye());
        QCOMPARE(status.code, QByteArray("UIDVALIDITY"));
        // 3857529045 exceeds the signed 32-bit range, so code arguments keep the full unsigned
        // value.
        QCOMPARE(status.codeArgs.first().number, 3857529045u);
        QVERIFY(reader.takeResponse().isContinuation());
        const ImapResponse done = reader.takeResponse();
        // completes matches the tag case-sensitively: A7 completes, a7 does not.
        QVERIFY(done.completes("A7"));
        QVERIFY(!done.completes("a7"));
        QCOMPARE(done.message(), QStringLiteral("Done"));
        QVERIFY(!reader.hasResponse());
    }

    // Real sessions, fed whole, split in two at every byte and fed byte by
    // byte: the responses do not depend on how the bytes arrived.
    void transcriptsSplitAnywhere_data()
    {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<QByteArrayList>("expected");
        QTest::newRow("greeting and CAPABILITY")
            << QByteArray(
                   "* OK [CAPABILITY IMAP4rev1 SASL-IR LITERAL+ STARTTLS AUTH=PLAIN] Dovecot ready.\r\n"
                   "* CAPABILITY IMAP4rev1 IDLE MOVE UIDPLUS SPECIAL-USE\r\n"
                   "a1 OK Pre-login capabilities listed.\r\n")
            << QByteArrayList{"* OK [CAPABILITY a:IMAP4rev1 a:SASL-IR a:LITERAL+ a:STARTTLS a:AUTH=PLAIN] "
                              "'Dovecot ready.'",
                              "* CAPABILITY a:IMAP4rev1 a:IDLE a:MOVE a:UIDPLUS a:SPECIAL-USE",
                              "a1 OK 'Pre-login capabilities listed.'"};
        // Covers folder names as an atom, as quoted strings with escapes, in their encoded form
        // kept as raw bytes, and as a literal containing CRLF after a NIL delimiter.
        QTest::newRow("LIST") << "* LIST (\\HasNoChildren) \"/\" INBOX\r\n"
                                 "* LIST (\\HasNoChildren \\Junk) \"/\" Junk\r\n"
                                 "* LIST (\\Drafts) \"/\" \"Entw&APw-rfe\"\r\n"
                                 "* LIST (\\Noselect \\HasChildren) \".\" \"Archiv \\\"alt\\\"\"\r\n"
                                 "* LIST () NIL " +
                                     literal("Two\r\nlines") +
                                     "\r\n"
                                     "a2 OK List completed (0.001 + 0.000 secs).\r\n"
                              << QByteArrayList{
                                     "* LIST (a:\\HasNoChildren) s:\"/\" a:INBOX",
                                     "* LIST (a:\\HasNoChildren a:\\Junk) s:\"/\" a:Junk",
                                     "* LIST (a:\\Drafts) s:\"/\" s:\"Entw&APw-rfe\"",
                                     "* LIST (a:\\Noselect a:\\HasChildren) s:\".\" s:\"Archiv \\\"alt\\\"\"",
                                     "* LIST () NIL l:\"Two\\r\\nlines\"",
                                     "a2 OK 'List completed (0.001 + 0.000 secs).'"};
        QTest::newRow("EXAMINE") << QByteArray("* FLAGS (\\Answered \\Flagged \\Deleted \\Seen \\Draft)\r\n"
                                               "* OK [PERMANENTFLAGS ()] Read-only mailbox.\r\n"
                                               "* 172 EXISTS\r\n"
                                               "* 1 RECENT\r\n"
                                               "* OK [UIDVALIDITY 3857529045] UIDs valid\r\n"
                                               "* OK [UIDNEXT 4392] Predicted next UID\r\n"
                                               "a3 OK [READ-ONLY] Examine completed.\r\n")
                                 << QByteArrayList{
                                        "* FLAGS (a:\\Answered a:\\Flagged a:\\Deleted a:\\Seen a:\\Draft)",
                                        "* OK [PERMANENTFLAGS ()] 'Read-only mailbox.'",
                                        "* #172 EXISTS",
                                        "* #1 RECENT",
                                        "* OK [UIDVALIDITY n:3857529045] 'UIDs valid'",
                                        "* OK [UIDNEXT n:4392] 'Predicted next UID'",
                                        "a3 OK [READ-ONLY] 'Examine completed.'"};
        // 4294967295 is 2^32-1, still read as a number.
        QTest::newRow("UID SEARCH") << QByteArray(
                                           "* SEARCH 4 9 1200 4294967295\r\na4 OK Search completed.\r\n")
                                    << QByteArrayList{"* SEARCH n:4 n:9 n:1200 n:4294967295",
                                                      "a4 OK 'Search completed.'"};
        // The header literal hides a "{3}" line, a line that looks like the completion of tag a5
        // and an untagged EXPUNGE; because the real completion also uses a5, reading inside the
        // literal would add responses or end early. An empty {0} literal followed by a line break
        // before ')' shows that a response continues on the next line after a literal.
        QTest::newRow("UID FETCH with arrivals between")
            << "* 1 FETCH (UID 4 FLAGS (\\Seen) RFC822.SIZE 2410 INTERNALDATE \"13-Dec-2026 09:15:02 +0100\" "
               "BODY[HEADER] " +
                   literal(TrapHeader) +
                   ")\r\n"
                   "* 173 EXISTS\r\n"
                   "* 2 EXPUNGE\r\n"
                   "* 2 FETCH (UID 9 FLAGS () RFC822.SIZE 99 BODY[HEADER] {0}\r\n)\r\n"
                   "a5 OK Fetch completed.\r\n"
            << QByteArrayList{
                   "* #1 FETCH (a:UID n:4 a:FLAGS (a:\\Seen) a:RFC822.SIZE n:2410 a:INTERNALDATE "
                   "s:\"13-Dec-2026 09:15:02 +0100\" a:BODY[HEADER][a:HEADER] l:\"" +
                       shownBytes(TrapHeader) + "\")",
                   "* #173 EXISTS", "* #2 EXPUNGE",
                   "* #2 FETCH (a:UID n:9 a:FLAGS () a:RFC822.SIZE n:99 a:BODY[HEADER][a:HEADER] l:\"\")",
                   "a5 OK 'Fetch completed.'"};
        // A BYE with no tagged completion after it is still a complete response.
        QTest::newRow("BYE mid-command")
            << QByteArray("* 3 FETCH (UID 12 FLAGS (\\Seen))\r\n* BYE Server shutting down\r\n")
            << QByteArrayList{"* #3 FETCH (a:UID n:12 a:FLAGS (a:\\Seen))", "* BYE 'Server shutting down'"};
    }
    void transcriptsSplitAnywhere()
    {
        QFETCH(QByteArray, wire);
        QFETCH(QByteArrayList, expected);
        // After the whole feed, every two-piece split from 1 to size-1 is tried, so each boundary,
        // including inside CRLF, the digits of "{n}" and literal bodies, is cut once.
        QCOMPARE(read(wire), expected);
        for (qsizetype at = 1; at < wire.size(); ++at) {
            ImapResponseReader reader;
            // feed returns true while the reader has not failed, and after both halves nothing may
            // remain partial.
            QVERIFY(reader.feed(wire.first(at)));
            QVERIFY(reader.feed(wire.sliced(at)));
            QVERIFY(!reader.hasPartial());
            QCOMPARE(dumpAll(reader), expected);
        }
        ImapResponseReader reader;
        QByteArrayList byByte;
        // Draining after every byte collects each response as soon as it completes, and the
        // concatenation must still equal the whole-feed result.
        for (char c : wire) {
            QVERIFY(reader.feed(QByteArrayView(&c, 1)));
            byByte += dumpAll(reader);
        }
        QCOMPARE(byByte, expected);
    }

    // A literal claiming more than the bound is refused when its "{n}" line
    // ends, with nothing of it read; literals count together per response.
    void hugeLiteralRefusedAtOnce_data()
    {
        // limit is the literal bound and refused says whether the feed fails; every wire stops
        // right after a "{n}\r\n" line, so refusal can only come from the announced size.
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<bool>("refused");
        QTest::newRow("gigabytes") << ImapResponseReader::DefaultMaxLiteral
                                   << QByteArray("* 1 FETCH (BODY[] {4294967296}\r\n") << true;
        // A count with more digits than any integer is refused as too long, not reported as a
        // malformed literal.
        QTest::newRow("more digits than any size")
            << ImapResponseReader::DefaultMaxLiteral
            << QByteArray("* 1 FETCH (BODY[] {9" + QByteArray(40, '9') + "}\r\n") << true;
        QTest::newRow("one past the limit")
            << qint64(100) << QByteArray("* 1 FETCH (BODY[] {101}\r\n") << true;
        // A literal equal to the limit is accepted, and the reader then waits for its 100 bytes,
        // hence partial.
        QTest::newRow("at the limit") << qint64(100) << QByteArray("* 1 FETCH (BODY[] {100}\r\n") << false;
        // 60 bytes already read plus 41 announced make 101 in one response, one past 100.
        QTest::newRow("two that add up past it")
            << qint64(100) << "* 1 FETCH (BODY[HEADER] " + literal(QByteArray(60, 'h')) + " BODY[] {41}\r\n"
            << true;
        // The first response's 60 bytes are not carried into the second, so the second's 60 alone
        // are held against 100.
        QTest::newRow("the limit is per response")
            << qint64(100)
            << "* 1 FETCH (BODY[] " + literal(QByteArray(60, 'h')) + ")\r\n* 2 FETCH (BODY[] {60}\r\n"
            << false;
    }
    void hugeLiteralRefusedAtOnce()
    {
        QFETCH(qint64, limit);
        QFETCH(QByteArray, wire);
        QFETCH(bool, refused);
        // The constructor's first argument is the literal bound.
        ImapResponseReader reader(limit);
        QCOMPARE(reader.feed(wire), !refused);
        QCOMPARE(reader.failed(), refused);
        if (refused) {
            QVERIFY2(reader.error().startsWith(QStringLiteral("The server's reply is too long")),
                     qPrintable(reader.error()));
            // Failure is sticky: further bytes are refused and no response appears, even one whose
            // line would now end.
            QVERIFY(!reader.feed("x)\r\n"));
            QVERIFY(!reader.hasResponse());
        } else {
            QVERIFY(reader.hasPartial());
        }
    }

    // A line is refused the moment it passes the bound, not when it ends;
    // the bound covers all lines of one response and nothing of a literal.
    void endlessLineRefusedAtBound()
    {
        // Arguments 1000 and 100 are the literal and line bounds. "* SEARCH " is 9 bytes, so 9 +
        // 91 = 100 fit exactly, and the next byte makes 101 and fails before any line end arrives.
        ImapResponseReader reader(1000, 100);
        QVERIFY(reader.feed(QByteArray("* SEARCH " + QByteArray(91, '1'))));
        QVERIFY(!reader.failed());
        QVERIFY(!reader.feed("2"));
        QCOMPARE(reader.error(), QStringLiteral("The server's reply is too long"));
        // A later CRLF does not revive the failed reader.
        QVERIFY(!reader.feed("\r\n"));
        QVERIFY(!reader.hasResponse());

        // With default bounds, one line without CR or LF is fed in 64 KiB chunks; fed sums only
        // accepted chunks, so it equals DefaultMaxLine only if the chunk reaching the bound
        // exactly is accepted and the next one fails.
        ImapResponseReader big;
        const QByteArray chunk(64 * 1024, 'x');
        qint64 fed = 0;
        while (big.feed(chunk))
            fed += chunk.size();
        QCOMPARE(fed, ImapResponseReader::DefaultMaxLine);

        // Counted line text: "* 1 FETCH (A " is 13 bytes, "{500}\r\n" 7, " B " 3 and "{1}\r\n" 5,
        // making 28, while the 501 literal bytes do not count, or this feed would already fail.
        // The 81 bytes fed next bring it to 109, past 100.
        ImapResponseReader pieces(1000, 100);
        QVERIFY(
            pieces.feed(QByteArray("* 1 FETCH (A " + literal(QByteArray(500, 'x')) + " B " + literal("y"))));
        QVERIFY(!pieces.failed());
        QVERIFY(!pieces.feed(QByteArray(' ' + QByteArray(80, 'z'))));

        ImapResponseReader fits(1000, 100);
        // 9 + 89 + CRLF is exactly 100, so the line end counts toward the bound and a line that
        // reaches it exactly is accepted.
        QVERIFY(fits.feed(QByteArray("* SEARCH " + QByteArray(89, '1') + "\r\n")));
        QVERIFY(fits.hasResponse());
    }

    void malformed_data()
    {
        // Byte positions in why count from 1 at the start of the faulty line, not of the stream:
        // in "a1\r\n", byte 3 is the CR where a space was required.
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<QString>("why");
        QTest::newRow("empty line") << QByteArray("\r\n") << QStringLiteral("a response without a tag");
        QTest::newRow("tag alone") << QByteArray("a1\r\n") << QStringLiteral("a space is missing at byte 3");
        QTest::newRow("tagged without status")
            << QByteArray("a1 MAYBE so\r\n") << QStringLiteral("a tagged response without OK, NO or BAD");
        // BYE is accepted only untagged; with a tag it is rejected like any unknown status.
        QTest::newRow("tagged BYE") << QByteArray("a1 BYE\r\n")
                                    << QStringLiteral("a tagged response without OK, NO or BAD");
        QTest::newRow("untagged without name")
            << QByteArray("* \r\n") << QStringLiteral("an untagged response has no name");
        QTest::newRow("message number too large") << QByteArray("* 18446744073709551616 EXISTS\r\n")
                                                  << QStringLiteral("a message number is too large");
        QTest::newRow("list not closed")
            << QByteArray("* X (a (b)\r\n") << QStringLiteral("a ')' is missing");
        // The second ')' is byte 8 of "* X (a))" and is reported in hex as 0x29.
        QTest::newRow("list closed twice")
            << QByteArray("* X (a))\r\n") << QStringLiteral("an unexpected byte 0x29 at byte 8");
        QTest::newRow("stray bracket")
            << QByteArray("* X a]\r\n") << QStringLiteral("an unexpected byte 0x5d at byte 6");
        QTest::newRow("control byte")
            << QByteArray("* X \x01\r\n") << QStringLiteral("an unexpected byte 0x01 at byte 5");
        QTest::newRow("quote not closed")
            << QByteArray("* X \"abc\r\n") << QStringLiteral("a quoted string without its end");
        QTest::newRow("wrong escape")
            << QByteArray("* X \"a\\nb\"\r\n") << QStringLiteral("a quoted string with a wrong escape");
        // Quotes cannot contain a literal, so the quoted string meets the line end before its
        // closing quote.
        QTest::newRow("quote cut by a literal") << "* X \"a " + literal("b") + "\"\r\n"
                                                << QStringLiteral("a quoted string without its end");
        QTest::newRow("malformed literal")
            << QByteArray("* X {3x}\r\n") << QStringLiteral("a malformed literal at byte 5");
        // A "{n}" must be followed directly by the line end; byte 5 is its opening brace.
        QTest::newRow("literal not at a line end")
            << QByteArray("* X {3} abc\r\n") << QStringLiteral("a malformed literal at byte 5");
        QTest::newRow("literal in status text") << "a1 OK " + literal("abc") + "\r\n"
                                                << QStringLiteral("a line break inside a status text");
        QTest::newRow("code not closed")
            << QByteArray("* OK [ALERT\r\n") << QStringLiteral("a response code without its ']'");
        // 65 nested lists exceed the depth bound, while deepestNestingAccepted shows 64 pass.
        QTest::newRow("nested too deep") << "* X " + QByteArray(65, '(') + QByteArray(65, ')') + "\r\n"
                                         << QStringLiteral("lists nested too deeply");
        // One outer list plus 63 make 64 lists, and the section B[] adds one more level, so
        // sections count toward the same depth.
        QTest::newRow("sections nested too deep")
            << "* X (" + QByteArray(63, '(') + "B[]" + QByteArray(64, ')') + "\r\n"
            << QStringLiteral("lists nested too deeply");
    }
    void malformed()
    {
        QFETCH(QByteArray, wire);
        QFETCH(QString, why);
        ImapResponseReader reader;
        // The faulty line sits between two valid responses so both sides can be checked; feed
        // reports failure for the whole chunk.
        QVERIFY(!reader.feed(QByteArray("* 1 EXISTS\r\n" + wire + "* 2 EXISTS\r\n")));
        QCOMPARE(reader.error(), QStringLiteral("Unexpected reply from the server: ") + why);
        // What came before the fault is kept; nothing after it is read.
        QCOMPARE(dumpAll(reader), QByteArrayList{"* #1 EXISTS"});
        // Nothing of the following "* 2 EXISTS" is kept as a partial response after the fault.
        QVERIFY(!reader.hasPartial());
    }

    void deepestNestingAccepted()
    {
        // 64 opening and 64 closing parentheses, one level below the refused 65.
        const QByteArrayList read64 = read("* X " + QByteArray(64, '(') + QByteArray(64, ')') + "\r\n");
        QCOMPARE(read64.size(), 1);
        QVERIFY(read64.first().startsWith("* X ((((")); // not "failed: ..."
    }

    void utf7RoundTrip_data()
    {
        // Each row is checked in both directions, so the encoding must be the one form decode
        // accepts.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("wire");
        QTest::newRow("ascii") << QStringLiteral("INBOX.Sent Items") << QByteArray("INBOX.Sent Items");
        QTest::newRow("umlaut") << QStringLiteral(u"Entwürfe") << QByteArray("Entw&APw-rfe");
        // An ampersand is written as "&-", so a name starting with & never opens an encoded run by
        // mistake; two in a row give "&-&-".
        QTest::newRow("ampersand") << QStringLiteral("&Junk") << QByteArray("&-Junk");
        QTest::newRow("ampersands") << QStringLiteral("A&&B") << QByteArray("A&-&-B");
        QTest::newRow("cjk") << QStringLiteral(u"日本語") << QByteArray("&ZeVnLIqe-");
        QTest::newRow("path") << QStringLiteral(u"~peter/mail/台北/日本語")
                              << QByteArray("~peter/mail/&U,BTFw-/&ZeVnLIqe-");
        // A character outside the BMP is encoded as its UTF-16 surrogate pair inside one run.
        QTest::newRow("surrogate pair") << QStringLiteral(u"Mail 📧") << QByteArray("Mail &2D3c5w-");
        // Control characters must be encoded, which is why a raw tab is rejected in utf7Malformed.
        QTest::newRow("control character") << QStringLiteral(u"a\tb") << QByteArray("a&AAk-b");
        QTest::newRow("empty") << QString() << QByteArray();
    }
    void utf7RoundTrip()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, wire);
        QCOMPARE(ImapUtf7::encode(name), wire);
        // decode returns an optional, so success and failure compare without a separate flag.
        QCOMPARE(ImapUtf7::decode(wire), std::optional<QString>(name));
    }

    void utf7Malformed_data()
    {
        // Each row must decode to nullopt: unterminated or bare runs, bytes outside the modified
        // base64 alphabet including '/', leftover or missing bits, printable ASCII that should
        // appear directly, a lone surrogate, and raw 8-bit or control bytes.
        QTest::addColumn<QByteArray>("wire");
        QTest::newRow("unended") << QByteArray("Entw&APw");
        QTest::newRow("lone ampersand") << QByteArray("a&");
        QTest::newRow("not base64") << QByteArray("&AP!-");
        QTest::newRow("standard base64 slash") << QByteArray("&U/BTFw-");
        QTest::newRow("stray bits") << QByteArray("&APx-");
        QTest::newRow("too few bits") << QByteArray("&A-");
        QTest::newRow("half a unit") << QByteArray("&APwA-");
        QTest::newRow("printable ascii encoded") << QByteArray("&AGE-");
        QTest::newRow("lone surrogate") << QByteArray("&2D0-");
        QTest::newRow("raw 8-bit") << QByteArray("Entw\xc3\xbcrfe");
        QTest::newRow("raw control byte") << QByteArray("a\tb");
    }
    void utf7Malformed()
    {
        QFETCH(QByteArray, wire);
        QCOMPARE(ImapUtf7::decode(wire), std::nullopt);
    }

    void commandArguments_data()
    {
        // parts holds each chunk the client sends; a new chunk starts wherever the client must
        // wait for the server's continuation before sending a synchronising literal.
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<qint64>("nonSyncLimit");
        QTest::addColumn<QByteArrayList>("parts");
        QTest::newRow("plain") << QByteArray("bob") << QByteArray("secret") << qint64(0)
                               << QByteArrayList{"a1 LOGIN \"bob\" \"secret\"\r\n"};
        QTest::newRow("quote and backslash") << QByteArray("bob") << QByteArray("se\"cr\\et") << qint64(0)
                                             << QByteArrayList{"a1 LOGIN \"bob\" \"se\\\"cr\\\\et\"\r\n"};
        QTest::newRow("empty") << QByteArray() << QByteArray() << qint64(0)
                               << QByteArrayList{"a1 LOGIN \"\" \"\"\r\n"};
        // 8-bit bytes cannot be quoted, so the password goes as a 9-byte literal, and its chunk
        // ends with the command's CRLF.
        QTest::newRow("8-bit waits for the server")
            << QByteArray("bob") << QByteArray("p\xc3\xa4sswort") << qint64(0)
            << QByteArrayList{"a1 LOGIN \"bob\" {9}\r\n", "p\xc3\xa4sswort\r\n"};
        // CR and LF cannot be quoted, so the user name becomes a 20-byte literal whose bytes
        // travel as data and cannot end the command early; the password follows in the same chunk,
        // quoted.
        QTest::newRow("line break cannot end the command")
            << QByteArray("bob\r\na2 DELETE INBOX") << QByteArray("x") << qint64(0)
            << QByteArrayList{"a1 LOGIN {20}\r\n", "bob\r\na2 DELETE INBOX \"x\"\r\n"};
        // Each synchronising literal ends the current chunk, so two literals make three chunks,
        // and one literal's bytes share a chunk with the next argument.
        QTest::newRow("two literals")
            << QByteArray("b\xc3\xb6") << QByteArray("\xc3\xa4") << qint64(0)
            << QByteArrayList{"a1 LOGIN {3}\r\n", "b\xc3\xb6 {2}\r\n", "\xc3\xa4\r\n"};
        // Within the 4096 limit literals take the {n+} form and nothing waits, so the whole
        // command is one chunk.
        QTest::newRow("non-synchronising")
            << QByteArray("b\xc3\xb6") << QByteArray("\xc3\xa4") << qint64(4096)
            << QByteArrayList{"a1 LOGIN {3+}\r\nb\xc3\xb6 {2+}\r\n\xc3\xa4\r\n"};
        // 2 + 4095 = 4097 bytes exceeds the 4096 limit, so this literal falls back to the
        // synchronising {4097} form and a second chunk.
        QTest::newRow("past the non-synchronising limit")
            << QByteArray("bob") << "\xc3\xa4" + QByteArray(4095, 'x') << qint64(4096)
            << QByteArrayList{"a1 LOGIN \"bob\" {4097}\r\n", "\xc3\xa4" + QByteArray(4095, 'x') + "\r\n"};
    }
    void commandArguments()
    {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, password);
        QFETCH(qint64, nonSyncLimit);
        QFETCH(QByteArrayList, parts);
        ImapCommand command("a1", "LOGIN");
        command.setNonSynchronizingLimit(nonSyncLimit);
        // string() chooses quoted or literal form per value and returns the command for chaining.
        command.string(user).string(password);
        QCOMPARE(command.parts(), parts);
        QCOMPARE(command.tag(), QByteArray("a1"));
        // What the client quotes, a server reading the same grammar reads back.
        for (const QByteArray &value : {user, password}) {
            if (ImapCommand::fitsQuoted(value))
                QCOMPARE(read("* X " + ImapCommand::quoted(value) + "\r\n"),
                         QByteArrayList{"* X s:\"" + shownBytes(value) + '"'});
        }
    }

    void commandMailbox()
    {
        ImapCommand select("a2", "EXAMINE");
        // mailbox() encodes the name with modified UTF-7 before quoting, so '&' becomes "&-" and
        // the name's own quotes are escaped.
        select.mailbox(QStringLiteral(u"Entwürfe & \"Alt\""));
        QCOMPARE(select.parts(), QByteArrayList{"a2 EXAMINE \"Entw&APw-rfe &- \\\"Alt\\\"\"\r\n"});
        ImapCommand fetch("a3", "UID FETCH");
        // atom() appends bytes verbatim after a single space, so brackets and parentheses reach
        // the wire unchanged.
        fetch.atom("1:4,9").atom("(UID FLAGS BODY.PEEK[HEADER])");
        QCOMPARE(fetch.parts(), QByteArrayList{"a3 UID FETCH 1:4,9 (UID FLAGS BODY.PEEK[HEADER])\r\n"});
    }
};

// Creates a QCoreApplication rather than a GUI one and runs every test slot; the .moc include is
// needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestImapReader)
#include "tst_imap_reader.moc"
