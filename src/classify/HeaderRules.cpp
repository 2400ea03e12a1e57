/*
 * Tests a message header against the header rows of a rule table. ensureCompiled rebuilds three
 * things whenever the table's rule version changes: the parsed rows, the list of rows tested from
 * derived values (To does not contain, Sender), and a pattern index over the rest. With the index,
 * a header's matches are counted once into a packed tally. The tally is kept in a memo by header
 * identity and mailbox, then replayed as hit counts. counter and counted let that counting run
 * before marking. When explaining, or without the index, each match goes separately through
 * MarkSteps::onMatch.
 */
#include "HeaderRules.h"

#include "MatchText.h"
#include "TRuleTable.h"
#include "mail/HeaderBlock.h"
#include "mail/MailText.h"

#include <algorithm>
#include <climits>

using MatchText::Op;

namespace {

// This separates the address from the mailbox number in the second cell of "To does not contain"
// rows.
const QString Marker = QStringLiteral(" - MailBox #");

// A label whose operator takes no pattern counts as None, so such a row never matches a header
// line.
Op headerOp(QStringView label)
{
    const Op op = MatchText::opFromLabel(label);
    return MatchText::needsPattern(op) ? op : Op::None;
}

// needle occurs in hay, ignoring case; an empty needle occurs nowhere.
bool holds(const QString &hay, const QString &needle)
{
    return !needle.isEmpty() && MatchText::fold(hay).contains(MatchText::fold(needle));
}

// "address - MailBox #N": the address and N, or -1 when the text names no
// mailbox (such a row applies nowhere).
int rowMailbox(const QString &second, QString &address)
{
    const qsizetype at = second.lastIndexOf(Marker);
    bool ok = false;
    const int number = at < 0 ? 0 : QStringView(second).mid(at + Marker.size()).trimmed().toInt(&ok);
    if (!ok || number < 1)
        return -1;
    address = second.left(at);
    return number;
}

// Writes n at out, which has room for five bytes; returns the end.
uint8_t *putNumber(uint8_t *out, unsigned n)
{
    // Writes seven bits per byte, low bits first, with the high bit set on every byte but the
    // last. For example, 300 becomes 0xAC 0x02, and a 32-bit value never takes more than five
    // bytes.
    for (; n >= 0x80; n >>= 7)
        *out++ = uint8_t(n | 0x80);
    *out++ = uint8_t(n);
    return out;
}

unsigned takeNumber(std::vector<uint8_t>::const_iterator &it)
{
    // Reads back what putNumber wrote and leaves it just past the number.
    unsigned n = 0;
    for (int shift = 0;; shift += 7) {
        const uint8_t b = *it++;
        n |= unsigned(b & 0x7f) << shift;
        if (!(b & 0x80))
            return n;
    }
}

} // namespace

// Reads the headers that the To and Sender rows use, folding To and X-Rcpt-To once so that each
// row only compares against its own pre-folded pattern.
HeaderRules::Values HeaderRules::readValues(const HeaderBlock &header)
{
    Values v;
    v.to = header.value(u"To");
    v.rcpt = header.value(u"X-Rcpt-To");
    v.replyTo = header.value(u"Reply-to");
    v.fromAddress = MailText::splitAddress(header.value(u"From")).address;
    v.toAddress = MailText::splitAddress(v.to).address;
    v.foldedTo = MatchText::fold(v.to);
    v.foldedRcpt = MatchText::fold(v.rcpt);
    // What the "Sender" rows test is the same for every such row.
    v.replyDiffers =
        !v.replyTo.isEmpty() && !holds(v.replyTo, v.fromAddress) && !holds(v.fromAddress, v.replyTo);
    v.senderIsTo =
        !v.toAddress.isEmpty() && (holds(v.toAddress, v.fromAddress) || holds(v.fromAddress, v.toAddress));
    return v;
}

void HeaderRules::ensureCompiled()
{
    // Comparing versions means the rebuild happens once per change of the table. The memo, the
    // cached line results, the parsed rows and the index are all dropped first, so no row number
    // from older rules survives.
    if (m_version == m_table.ruleVersion())
        return;
    m_version = m_table.ruleVersion();
    m_memo.clear();
    m_scratch.lines.clear();
    // Entry 0 is a placeholder, so m_rules is indexed by table row and rows start at 1.
    m_rules.assign(1, {});
    m_special.clear();
    m_index = RuleIndex();
    // Rows are read up to the first one with an empty first cell, the same place where the
    // unindexed scan stops.
    for (int row = 1; row < m_table.rows() && !m_table.cell(row, 1).isEmpty(); ++row) {
        Rule r;
        r.what = m_table.cell(row, 1);
        r.pattern = m_table.cell(row, 2);
        r.caseSensitive = m_table.cell(row, 3) == u"Yes";
        r.isDelete = m_table.cell(row, 4) == u"Yes";
        if (r.what == u"To does not contain") {
            r.kind = Kind::ToNotContain;
            QString address;
            r.mailbox = rowMailbox(r.pattern, address);
            r.pattern = address;
            r.foldedPattern = MatchText::fold(address);
        } else if (r.what == u"Sender") {
            // A Sender row with any second cell other than "does not match Reply-to" tests whether
            // the sender equals To.
            r.kind = r.pattern == u"does not match Reply-to" ? Kind::SenderReply : Kind::SenderTo;
        } else {
            m_index.add(row, headerOp(r.what), r.pattern, r.caseSensitive);
        }
        // m_special lists, in row order, the rows tested from Values rather than from the index.
        if (r.kind != Kind::Operator)
            m_special.push_back(row);
        m_rules.push_back(std::move(r));
    }
    // Every header line goes through this automaton: full rows for more states.
    m_index.build(size_t(1) << 15);
}

template <typename F>
void HeaderRules::findMatches(const HeaderBlock &header, int mailbox, Scratch &scratch, F &&found,
                              std::optional<Values> *values) const
{
    if (!m_index.isEmpty()) {
        QString buffer;
        for (int i = 0; i < int(header.lineCount()); ++i) {
            const auto report = [&found, i](int row) { found(row, i); };
            const QByteArrayView ascii = header.asciiLine(i);
            if (ascii.isNull()) {
                const QStringView line = header.line(i, buffer);
                m_index.scan(line, line, scratch.seen, report);
                continue;
            }
            if (const auto rows = scratch.lines.find(ascii)) {
                for (int row : *rows)
                    report(row);
                continue;
            }
            const QStringView line = header.line(i, buffer);
            if (!scratch.lines.seenBefore(qHash(ascii))) {
                m_index.scan(line, line, scratch.seen, report);
                continue;
            }
            std::vector<int> &rows = scratch.lineRows;
            rows.clear();
            m_index.scan(line, line, scratch.seen, [&rows](int row) { rows.push_back(row); });
            scratch.lines.keep(ascii, rows);
            for (int row : rows)
                report(row);
        }
    }
    if (m_special.empty())
        return;
    std::optional<Values> read;
    // When the caller passes values, the Values read here stay there for building match texts;
    // otherwise a local holds them.
    std::optional<Values> &v = values ? *values : read;
    v = readValues(header);
    specialMatches(*v, mailbox, found);
}

// Packs the result into a tally. The lowest matched delete row becomes stop, and only rows below
// it are written, as pairs of (gap from the previous row, line count). For example, rows 3 and 7
// matching 2 lines and 1 line become 3, 2, 4, 1.
HeaderRules::Tally HeaderRules::count(const HeaderBlock &header, int mailbox, Scratch &scratch) const
{
    // A row matches a line at most once; its count is the lines it matches.
    std::vector<int> &counts = scratch.counts;
    std::vector<int> &touched = scratch.touched;
    // counts is left all zero between calls because put clears every touched row, so only the
    // entries resize adds need the zero.
    counts.resize(m_rules.size(), 0);
    touched.clear();
    findMatches(header, mailbox, scratch, [&counts, &touched](int row, int) {
        if (counts[size_t(row)]++ == 0)
            touched.push_back(row);
    });
    Tally t;
    t.header = header;
    t.mailbox = mailbox;
    t.version = m_version;
    for (int row : touched) {
        if (m_rules[size_t(row)].isDelete)
            t.stop = std::min(t.stop, row);
    }
    std::vector<uint8_t> &packed = scratch.packed; // then copied at its size
    // Each pair takes at most ten bytes, five per number.
    packed.resize(touched.size() * 10);
    uint8_t *out = packed.data();
    int previous = 0;
    const auto put = [&](int row) {
        if (row < t.stop) {
            out = putNumber(out, unsigned(row - previous));
            out = putNumber(out, unsigned(counts[size_t(row)]));
            previous = row;
        }
        counts[size_t(row)] = 0;
    };
    // In row order: a header that matches many rows is cheaper to take
    // through every row than to sort.
    if (touched.size() * 16 < counts.size()) {
        std::sort(touched.begin(), touched.end());
        for (int row : touched)
            put(row);
    } else {
        // Starting at 1 skips the placeholder entry.
        for (size_t row = 1; row < counts.size(); ++row) {
            if (counts[row])
                put(int(row));
        }
    }
    t.hits.assign(packed.data(), out);
    return t;
}

HeaderRules::Counter HeaderRules::counter()
{
    // Compiles on this thread before handing out a Counter, so the counting elsewhere reads rows
    // that are already compiled.
    ensureCompiled();
    return Counter(*this);
}

void HeaderRules::counted(Tally tally)
{
    // A tally counted against other rules, or made before the table changed again, is dropped so
    // that its row numbers never reach the memo.
    if (tally.version != m_version || m_version != m_table.ruleVersion())
        return;
    // The mailbox is part of the key because To-does-not-contain rows apply only to their own
    // mailbox.
    const std::pair<const void *, int> key{tally.header.identity(), tally.mailbox};
    m_memo.put(key, std::move(tally));
}

void HeaderRules::specialMatches(const Values &v, int mailbox,
                                 const std::function<void(int row, int seq)> &found) const
{
    for (int row : m_special) {
        const Rule &r = m_rules[size_t(row)];
        switch (r.kind) {
        case Kind::ToNotContain: {
            if (r.mailbox != mailbox)
                break;
            // This comparison ignores case whatever the row's case setting is, and an empty To or
            // X-Rcpt-To never matches.
            if (!v.to.isEmpty() && !v.foldedTo.contains(r.foldedPattern))
                found(row, 0);
            if (!v.rcpt.isEmpty() && !v.foldedRcpt.contains(r.foldedPattern))
                found(row, 1);
            break;
        }
        case Kind::SenderReply:
            if (v.replyDiffers)
                found(row, 0);
            break;
        case Kind::SenderTo:
            if (v.senderIsTo)
                found(row, 0);
            break;
        case Kind::Operator:
            break;
        }
    }
}

// Rebuilds the match texts for one (row, seq) pair from the parsed row and Values. These are the
// same texts rowMatches builds from the table cells, so indexed and unindexed explanations agree.
RuleMatch HeaderRules::reported(int row, int seq, const Values &v) const
{
    const Rule &r = m_rules[size_t(row)];
    const QString header = QStringLiteral("Header");
    switch (r.kind) {
    case Kind::ToNotContain: {
        // seq 0: the To header, 1: X-Rcpt-To.
        const bool to = seq == 0;
        return {row,
                seq,
                r.isDelete,
                QStringLiteral("Header \"") + (to ? v.to : v.rcpt) + u'"',
                to ? QStringLiteral("To does not contain") : QStringLiteral("X-Rctp-To does not contain"),
                r.pattern,
                r.caseSensitive};
    }
    case Kind::SenderReply:
        return {row,
                seq,
                r.isDelete,
                header,
                QStringLiteral("Sender"),
                v.replyTo + QStringLiteral(" does not match Reply-to ") + v.fromAddress,
                r.caseSensitive};
    case Kind::SenderTo:
        return {row,
                seq,
                r.isDelete,
                header,
                QStringLiteral("Sender"),
                v.toAddress + QStringLiteral(" equals To field ") + v.fromAddress,
                r.caseSensitive};
    case Kind::Operator:
        break;
    }
    return {row, seq, r.isDelete, header, r.what, r.pattern, r.caseSensitive};
}

void HeaderRules::rowMatches(int row, const HeaderBlock &header, int mailbox, std::optional<Values> &values,
                             std::vector<RuleMatch> &matches) const
{
    // Values are read only when a To or Sender row first needs them, and are then shared across
    // rows through values.
    const auto value = [&]() -> const Values & {
        if (!values)
            values = readValues(header);
        return *values;
    };
    const QString what = m_table.cell(row, 1);
    const QString second = m_table.cell(row, 2);
    const bool caseSensitive = m_table.cell(row, 3) == u"Yes";
    const bool isDelete = m_table.cell(row, 4) == u"Yes";
    if (what == u"To does not contain") {
        QString address;
        if (rowMailbox(second, address) != mailbox)
            return;
        const QString &to = value().to;
        if (!to.isEmpty() && !MatchText::fold(to).contains(MatchText::fold(address)))
            matches.push_back({row, 0, isDelete, QStringLiteral("Header \"") + to + u'"',
                               QStringLiteral("To does not contain"), address, caseSensitive});
        const QString &rcpt = value().rcpt;
        if (!rcpt.isEmpty() && !MatchText::fold(rcpt).contains(MatchText::fold(address)))
            matches.push_back({row, 1, isDelete, QStringLiteral("Header \"") + rcpt + u'"',
                               QStringLiteral("X-Rctp-To does not contain"), address, caseSensitive});
        return;
    }
    if (what == u"Sender") {
        const QString &from = value().fromAddress;
        if (second == u"does not match Reply-to") {
            const QString &reply = value().replyTo;
            if (!reply.isEmpty() && !holds(reply, from) && !holds(from, reply))
                matches.push_back({row, 0, isDelete, QStringLiteral("Header"), QStringLiteral("Sender"),
                                   reply + QStringLiteral(" does not match Reply-to ") + from,
                                   caseSensitive});
        } else {
            const QString &to = value().toAddress;
            if (!to.isEmpty() && (holds(to, from) || holds(from, to)))
                matches.push_back({row, 0, isDelete, QStringLiteral("Header"), QStringLiteral("Sender"),
                                   to + QStringLiteral(" equals To field ") + from, caseSensitive});
        }
        return;
    }
    const Op op = headerOp(what);
    if (op == Op::None)
        return;
    QString buffer;
    for (int i = 0; i < int(header.lineCount()); ++i) {
        // Each matching line is a separate match, with the line index as its seq.
        if (MatchText::matchOp(op, header.line(i, buffer), second, caseSensitive))
            matches.push_back({row, i, isDelete, QStringLiteral("Header"), what, second, caseSensitive});
    }
}

MarkOutcome HeaderRules::qMarkThisHeader(MarkRun &run, const HeaderBlock &header, int mailbox, bool useIndex)
{
    MarkOutcome outcome;
    // Without the index, rows are tested in order straight from the table, stopping as soon as
    // onMatch returns true.
    if (!useIndex) {
        std::vector<RuleMatch> matches;
        std::optional<Values> values;
        for (int row = 1; row < m_table.rows(); ++row) {
            if (m_table.cell(row, 1).isEmpty())
                break;
            matches.clear();
            rowMatches(row, header, mailbox, values, matches);
            for (const RuleMatch &match : matches) {
                if (MarkSteps::onMatch(run, m_table, match, outcome))
                    return outcome;
            }
        }
        return outcome;
    }

    ensureCompiled();
    if (run.explain) {
        // Every match is reported, in row order and within a row in header order.
        std::vector<std::pair<int, int>> found;
        std::optional<Values> values;
        findMatches(
            header, mailbox, m_scratch, [&found](int row, int seq) { found.emplace_back(row, seq); },
            &values);
        std::sort(found.begin(), found.end());
        for (const auto &[row, seq] : found)
            MarkSteps::onMatch(run, m_table, reported(row, seq, values ? *values : Values()), outcome);
        return outcome;
    }
    // The scan in row order would end at the first match of the first delete
    // row: the matches of earlier rows count, and that one.
    const Tally &t = m_memo.get({header.identity(), mailbox},
                                [&](Tally &made) { made = count(header, mailbox, m_scratch); });
    // No hits and no delete row means nothing matched.
    if (t.hits.empty() && t.stop == INT_MAX)
        return outcome;
    int row = 0;
    for (auto it = t.hits.cbegin(); it != t.hits.cend();) {
        // The first number of each pair is a gap added to the previous row, and the second is that
        // row's hit count.
        row += int(takeNumber(it));
        m_table.addHits(row, takeNumber(it));
    }
    // The delete row is not among the packed hits; instead it goes to BumpUpGrid, and it makes the
    // outcome a delete.
    if (t.stop != INT_MAX)
        m_table.BumpUpGrid(t.stop);
    outcome.matched = true;
    outcome.isDelete = t.stop != INT_MAX;
    return outcome;
}
