/*
 * Builds seeded pseudo-random rule tables for the subject, sender and header grids of
 * SpamSettings, plus known-list entries and synthetic message headers. Every draw goes through one
 * QRandomGenerator, so the same seed, Sizes and order of calls always reproduce the same data.
 * fillTables makes rules from the word vocabulary alone, while fillTablesFromMessages cuts its
 * patterns out of a given message list. message() assembles a header block and wraps it in a
 * MessageRow. Calling message() before or after filling the tables changes what both produce.
 */
#pragma once

// Random rule tables, header blocks and known lists for the test that compares
// the indexed marking with the plain scan, and for the benchmark.

#include "classify/KnownSpammerList.h"
#include "classify/MatchText.h"
#include "classify/SpamSettings.h"
#include "mail/MessageList.h"

#include <QRandomGenerator>

namespace RandomRules {

struct Sizes
{
    // Row counts for the three rule grids.
    int subjectRules = 2000, senderRules = 2000, headerRules = 1000;
    // messages is a count for the caller to use; knownEntries sets how many entries knownEntries()
    // returns.
    int messages = 10000, knownEntries = 50000;
    int vocabulary = 4000; // fewer words give more matches
    int deleteOneIn = 5;   // share of delete rows; rare delete rows make every scan run to its end
    // Off: a stress set for the comparison test, with one-letter patterns and
    // hundreds of identical ".test" domain rows, so most rules match. On:
    // rules as people write them, whole words, addresses and domains.
    bool wholePatterns = false;
};

class Generator
{
public:
    // The first 15 words are the bare stems and later ones add their index, so word 17 is
    // "offer17" (17 % 15 = 2), which keeps every word distinct.
    Generator(quint32 seed, const Sizes &sizes) : m_random(seed), m_sizes(sizes)
    {
        static const char *const stems[] = {"free",    "cash",   "offer", "win",    "deal",
                                            "meeting", "report", "loan",  "pills",  "invoice",
                                            "news",    "club",   "prize", "urgent", "hello"};
        for (int i = 0; i < sizes.vocabulary; ++i) {
            QString w = QLatin1String(stems[i % 15]);
            if (i >= 15)
                w += QString::number(i);
            m_words << w;
        }
    }

    // A word drawn uniformly from the vocabulary.
    QString word() { return m_words.at(int(m_random.bounded(quint32(m_words.size())))); }
    // Upper-cases the word one time in three.
    QString anyCase(const QString &w) { return pick(3) == 0 ? w.toUpper() : w; }
    // A uniform number in [0, n).
    int pick(int n) { return int(m_random.bounded(quint32(n))); }
    QString domain()
    {
        // One domain in four ends in ".test", the rest in ".example".
        return word() + (pick(4) == 0 ? QStringLiteral(".test") : QStringLiteral(".example"));
    }
    QString address()
    {
        return (pick(5) == 0 ? QString::number(pick(99999)) : word()) + u'@' +
               (pick(3) ? QString() : word() + u'.') + domain();
    }

    void fillTables(SpamSettings &settings)
    {
        static const char *const textOps[] = {"Contains", "Contains (whole word)", "Equals", "Starts with",
                                              "Ends with"};
        static const char *const subjectOps[] = {"Is blank", "Is UPPERCASE", "Contains >= 3 spaces"};
        static const char *const senderOps[] = {"Is blank",    "Is UPPERCASE",       "All numeric",
                                                "50% numeric", "First char numeric", "Contains >= 3 spaces"};
        static const char *const whats[] = {"E-mail address", "Domain name", "Real name"};
        // Decides the delete cell of the special header rows, Yes half the time.
        const auto yesNo = [this] { return pick(2) ? QStringLiteral("Yes") : QStringLiteral("No"); };
        TRuleTable &subject = settings.gridSubject();
        for (int i = 0; i < m_sizes.subjectRules; ++i) {
            // One subject rule in 20 uses a structural operator with an empty pattern, and one
            // text rule in 30 also gets an empty pattern.
            const bool structural = pick(20) == 0;
            const QString op = QLatin1String(structural ? subjectOps[pick(3)] : textOps[pick(5)]);
            const QString pattern = structural ? QString() : (pick(30) == 0 ? QString() : anyCase(phrase()));
            // Subject rows hold an empty first cell, the operator, the pattern, a case cell (Yes
            // one time in four), a delete cell (Yes one time in deleteOneIn) and "0".
            subject.appendRule({QString(), op, pattern,
                                pick(4) == 0 ? QStringLiteral("Yes") : QStringLiteral("No"),
                                pick(m_sizes.deleteOneIn) == 0 ? QStringLiteral("Yes") : QStringLiteral("No"),
                                QStringLiteral("0")});
        }
        TRuleTable &from = settings.gridFrom();
        for (int i = 0; i < m_sizes.senderRules; ++i) {
            const int what = pick(3);
            const bool structural = pick(15) == 0;
            QString pattern;
            if (!structural)
                pattern = what == 1 ? (pick(2) || m_sizes.wholePatterns ? domain() : QStringLiteral(".test"))
                                    : (what == 0 ? address() : word());
            if (what == 0 && !structural && pick(2) && !m_sizes.wholePatterns)
                pattern = pattern.left(pick(int(pattern.size())) + 1);
            // Sender rows carry the kind ("E-mail address", "Domain name" or "Real name") before
            // the operator and have no case cell; anyCase varies the pattern's own case instead.
            from.appendRule({QString(), QLatin1String(whats[what]),
                             QLatin1String(structural ? senderOps[pick(6)] : textOps[pick(5)]),
                             anyCase(pattern),
                             pick(m_sizes.deleteOneIn) == 0 ? QStringLiteral("Yes") : QStringLiteral("No"),
                             QStringLiteral("0")});
        }
        TRuleTable &header = settings.gridHeader();
        for (int i = 0; i < m_sizes.headerRules; ++i) {
            // Kinds 0 and 1 give the two Sender comparison rows and kind 2 a "To does not contain"
            // row. The other 37 kinds in 40 give a text rule on a headerPattern.
            const int kind = pick(40);
            QStringList row;
            if (kind == 0)
                row = {QString(), "Sender", "does not match Reply-to", "No", yesNo(), "0"};
            else if (kind == 1)
                row = {QString(), "Sender", "equals To field", "No", yesNo(), "0"};
            else if (kind == 2)
                row = {QString(),
                       "To does not contain",
                       word() + " - MailBox #" + QString::number(pick(3)),
                       "No",
                       yesNo(),
                       "0"};
            else
                row = {QString(),
                       QLatin1String(textOps[pick(5)]),
                       headerPattern(),
                       pick(3) == 0 ? "Yes" : "No",
                       pick(m_sizes.deleteOneIn) == 0 ? QStringLiteral("Yes") : QStringLiteral("No"),
                       "0"};
            header.appendRule(row);
        }
    }

    // Rules made from the messages' own subjects, senders and header lines,
    // as a user's rules grow from the mail they get: every operator and the
    // special header rows, most rules question rules, the delete rules on
    // patterns that are rare (a whole line, subject or address of one
    // message). Patterns overlap, share prefixes, end words, differ in case
    // and hold characters outside ASCII; a few are empty or too long for the
    // automaton.
    void fillTablesFromMessages(SpamSettings &settings, const QList<MessageRow> &messages)
    {
        static const char *const textOps[] = {"Contains", "Contains (whole word)", "Equals", "Starts with",
                                              "Ends with"};
        static const char *const subjectOps[] = {"Is blank", "Is UPPERCASE", "Contains >= 3 spaces"};
        static const char *const senderOps[] = {"Is blank", "Is UPPERCASE", "All numeric", "50% numeric",
                                                "First char numeric"};
        static const char *const whats[] = {"E-mail address", "Domain name", "Real name"};
        // Draws a message uniformly from the list.
        const auto message = [&]() -> const MessageRow & { return messages.at(pick(int(messages.size()))); };
        // A text without words, and one text in six anyway, is kept whole. Otherwise 1 to 3
        // consecutive words are taken from a random start, as in "cash offer" from "free cash
        // offer", and one time in five that piece is cut to a prefix.
        const auto piece = [this](const QString &text) {
            // A word, a run of words, a cut word or the whole text.
            const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
            if (words.isEmpty() || pick(6) == 0)
                return text;
            const int first = pick(int(words.size()));
            QString p = words.mid(first, 1 + pick(3)).join(u' ');
            if (pick(5) == 0)
                p = p.left(1 + pick(int(p.size())));
            return p;
        };
        // Only rare patterns, the whole-text Equals rules, can become delete rules, and then one
        // time in deleteOneIn.
        const auto delCell = [this](bool rare) {
            return rare && pick(m_sizes.deleteOneIn) == 0 ? QStringLiteral("Yes") : QStringLiteral("No");
        };
        // Sets the case cell to Yes one time in three. One pattern in four is then moved entirely
        // to upper or lower case.
        const auto caseOf = [this](QString p, QString &caseCell) {
            caseCell = pick(3) == 0 ? QStringLiteral("Yes") : QStringLiteral("No");
            if (pick(4) == 0)
                p = pick(2) ? p.toUpper() : p.toLower();
            return p;
        };
        TRuleTable &subject = settings.gridSubject();
        for (int i = 0; i < m_sizes.subjectRules; ++i) {
            // One subject rule in 25 is structural, with empty pattern and case cells.
            if (pick(25) == 0) {
                subject.appendRule({QString(), QLatin1String(subjectOps[pick(3)]), QString(), QString(),
                                    QStringLiteral("No"), QStringLiteral("0")});
                continue;
            }
            const int op = pick(5);
            const QString text = message().subject;
            QString caseCell;
            // Operator 2 is "Equals", which takes the whole subject, empty subjects included.
            const QString pattern = caseOf(op == 2 ? text : piece(text), caseCell);
            subject.appendRule({QString(), QLatin1String(textOps[op]), pattern, caseCell, delCell(op == 2),
                                QStringLiteral("0")});
        }
        TRuleTable &from = settings.gridFrom();
        for (int i = 0; i < m_sizes.senderRules; ++i) {
            const int what = pick(3);
            if (pick(15) == 0) {
                from.appendRule({QString(), QLatin1String(whats[what]), QLatin1String(senderOps[pick(5)]),
                                 QString(), QStringLiteral("No"), QStringLiteral("0")});
                continue;
            }
            const MessageRow &m = message();
            // Domain rules match against MatchText::shortDomain of the sender, real-name rules
            // against the display name.
            const QString text =
                what == 2 ? m.realName : (what == 1 ? MatchText::shortDomain(m.sender) : m.sender);
            const int op = pick(5);
            QString pattern = op == 2 ? text : piece(text);
            // Half the non-Equals address rules are cut to a prefix. qMax keeps pick's bound at 1
            // for an empty address, where pick(0) would be asked for a number below zero.
            if (what == 0 && op != 2 && pick(2))
                pattern = pattern.left(1 + pick(int(qMax<qsizetype>(pattern.size(), 1))));
            from.appendRule({QString(), QLatin1String(whats[what]), QLatin1String(textOps[op]),
                             pick(4) == 0 ? pattern.toUpper() : pattern, delCell(op == 2),
                             QStringLiteral("0")});
        }
        TRuleTable &header = settings.gridHeader();
        for (int i = 0; i < m_sizes.headerRules; ++i) {
            // Out of 50 kinds, 0 and 1 are the special Sender rows and 2 is a "To does not
            // contain" row built from a piece of a header line. The rest are text rules on one
            // line of a drawn message.
            const int kind = pick(50);
            if (kind == 0) {
                header.appendRule({QString(), "Sender", "does not match Reply-to", "No", "No", "0"});
                continue;
            }
            if (kind == 1) {
                header.appendRule({QString(), "Sender", "equals To field", "No", "No", "0"});
                continue;
            }
            const QStringList &lines = message().header.lines();
            const QString line = lines.at(pick(int(lines.size())));
            if (kind == 2) {
                header.appendRule({QString(), "To does not contain",
                                   piece(line) + " - MailBox #" + QString::number(pick(3)), "No", "No", "0"});
                continue;
            }
            const int op = pick(5);
            QString pattern;
            if (op == 2)
                pattern = line;
            else if (op == 3)
                pattern = line.left(pick(int(line.size()) + 1));
            else if (op == 4)
                pattern = line.right(pick(int(line.size()) + 1));
            else
                pattern = piece(line);
            QString caseCell;
            pattern = caseOf(pattern, caseCell);
            header.appendRule(
                {QString(), QLatin1String(textOps[op]), pattern, caseCell, delCell(op == 2), "0"});
        }
    }

    // Half addresses, half domains. The same value can be drawn more than once.
    QStringList knownEntries()
    {
        QStringList entries;
        for (int i = 0; i < m_sizes.knownEntries; ++i)
            entries << (pick(2) ? address() : domain());
        return entries;
    }

    MessageRow message()
    {
        QStringList lines;
        const QString from = address();
        lines << "Return-Path: <" + from + ">";
        // Six Received entries of three lines each; the second and third begin with a tab as
        // continuation lines.
        for (int i = 0; i < 6; ++i)
            lines << "Received: from " + domain() + " (" + domain() + " [192.0.2." +
                         QString::number(pick(255)) + "])"
                  << "\tby mx.example.net with ESMTP id " + QString::number(m_random.generate(), 16) + ";"
                  << "\tMon, 2 Jan 2023 10:" + QString::number(10 + pick(50)) + ":00 +0000";
        lines << "From: " + (pick(3) ? anyCase(word()) + " " + word() + " <" + from + ">" : from);
        // The recipient is the sender's own address one time in five, and Reply-To repeats the
        // sender half the times it appears, so the Sender comparison rules meet both outcomes.
        lines << "To: " + (pick(5) ? address() : from);
        if (pick(3) == 0)
            lines << "Reply-To: " + (pick(2) ? address() : from);
        if (pick(4) == 0)
            lines << "X-Rcpt-To: " + address();
        lines << "Subject: " + subjectText();
        lines << "Date: Mon, 2 Jan 2023 10:00:00 +0000";
        lines << "Message-ID: <" + QString::number(m_random.generate(), 16) + "@" + domain() + ">";
        lines << "X-Mailer: " + word() + " " + QString::number(pick(10));
        lines << "MIME-Version: 1.0"
              << "Content-Type: text/plain; charset=us-ascii";
        if (pick(30) == 0) // longer than a pattern the automaton takes
            lines << "X-Long: " + QString(1100, u'x') + word();
        // The size passed along lies between 200 and 40199.
        return MessageRow::fromHeader(HeaderBlock(lines), 200 + pick(40000));
    }

private:
    // One word, two words one time in six, and outside wholePatterns cut to a prefix of at least
    // one character one time in ten.
    QString phrase()
    {
        QString p = word();
        if (pick(6) == 0)
            p += u' ' + word();
        if (pick(10) == 0 && !m_sizes.wholePatterns)
            p = p.left(pick(int(p.size())) + 1);
        return p;
    }
    QString headerPattern()
    {
        // Five shapes with equal chance: an X-Mailer line, a bare word, a Received prefix, the
        // fixed Content-Type line or a domain.
        switch (pick(5)) {
        case 0:
            return "X-Mailer: " + word();
        case 1:
            return word();
        case 2:
            return "Received: from " + domain();
        case 3:
            return "Content-Type: text/plain; charset=us-ascii";
        default:
            return domain();
        }
    }
    QString subjectText()
    {
        // One subject in 25 is empty. One is "WIN   " plus an upper-case word, with three spaces
        // for the space and upper-case rules. One starts with a non-ASCII word. The rest join 1 to
        // 7 words with '-' one time in 8, otherwise with spaces.
        const int kind = pick(25);
        if (kind == 0)
            return QString();
        if (kind == 1)
            return "WIN   " + word().toUpper();
        if (kind == 2)
            return QStringLiteral("caf\u00e9 ") + word();
        QStringList words;
        for (int i = 0, n = 1 + pick(7); i < n; ++i)
            words << anyCase(word());
        return words.join(pick(8) == 0 ? QStringLiteral("-") : QStringLiteral(" "));
    }

    // Seeded once in the constructor; every method draws from it, so the output depends on the
    // seed and on the order of calls.
    QRandomGenerator m_random;
    Sizes m_sizes;
    QStringList m_words;
};

} // namespace RandomRules
