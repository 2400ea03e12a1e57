/*
 * Converts between rule-table rows and the editor structs for subject, sender, header and
 * white-list rules. Each kind has a read that fills a struct from a row's cells, a write that puts
 * it back, and a validate that returns a blank-field message or an empty string. Rows store
 * operator labels that MatchText understands, while structs hold indexes into operator lists that
 * all begin with the same five pattern operators, which is what takesText's 0 to 4 range relies
 * on. Writes finish through writeMark, which sets the check cell, the mark picture and a starting
 * hit count.
 */
#include "RuleForms.h"

#include "MatchText.h"

namespace RuleForms {

namespace {

// Reads compare cells against "Yes" exactly, so any other text, including "yes", reads as false.
const QString Yes = QStringLiteral("Yes");
const QString No = QStringLiteral("No");

QString yesNo(bool on)
{
    return on ? Yes : No;
}

QList<Operator> commonOperators()
{
    // Stored labels are MatchText's labels; only Equals is shown differently from how it is
    // stored.
    return {{QStringLiteral("Contains"), QStringLiteral("Contains")},
            {QStringLiteral("Contains (whole word)"), QStringLiteral("Contains (whole word)")},
            {QStringLiteral("Equals (exact match)"), QStringLiteral("Equals")},
            {QStringLiteral("Starts with"), QStringLiteral("Starts with")},
            {QStringLiteral("Ends with"), QStringLiteral("Ends with")}};
}

QString storedOp(const QList<Operator> &ops, int op)
{
    // An out-of-range index writes an empty operator cell.
    return (op >= 0 && op < ops.size()) ? ops.at(op).stored : QString();
}

// Column 0's mark picture, column 4's "Del?", and a new rule's hit count.
void writeMark(TRuleTable &table, int row, bool check)
{
    table.setCell(row, 4, yesNo(check));
    table.CheckGridAdv(row, check);
    // Column 5 is set only when empty, so rewriting a rule keeps its hit count.
    if (table.cell(row, 5).isEmpty())
        table.setCell(row, 5, QStringLiteral("0"));
}

int leadingNumber(const QString &text)
{
    bool ok = false;
    // Surrounding spaces are ignored and anything that does not parse gives 0: " 7" gives 7, "7x"
    // gives 0.
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

} // namespace

const QList<Operator> &subjectOperators()
{
    // Built once; the three structural operators sit at indexes 5 to 7.
    static const QList<Operator> ops = [] {
        QList<Operator> l = commonOperators();
        l << Operator{QStringLiteral("Is blank or empty"), QStringLiteral("Is blank")}
          << Operator{QStringLiteral("Is all UPPERCASE"), QStringLiteral("Is UPPERCASE")}
          << Operator{QStringLiteral("Contains 3 or more consecutive spaces"),
                      QStringLiteral("Contains >= 3 spaces")};
        return l;
    }();
    return ops;
}

const QList<Operator> &senderOperators()
{
    // Built once; the five structural operators sit at indexes 5 to 9.
    static const QList<Operator> ops = [] {
        QList<Operator> l = commonOperators();
        l << Operator{QStringLiteral("Is blank or empty"), QStringLiteral("Is blank")}
          << Operator{QStringLiteral("Is all UPPERCASE"), QStringLiteral("Is UPPERCASE")}
          << Operator{QStringLiteral("Is ALL numeric"), QStringLiteral("All numeric")}
          << Operator{QStringLiteral("Is at least 1/2 numeric"), QStringLiteral("50% numeric")}
          << Operator{QStringLiteral("Starts with a number"), QStringLiteral("First char numeric")};
        return l;
    }();
    return ops;
}

const QList<Operator> &headerOperators()
{
    static const QList<Operator> ops = commonOperators();
    return ops;
}

// Finds the first exact match of the stored label; an unknown label returns current, so the
// struct's operator stays as it was.
int operatorIndex(const QList<Operator> &ops, const QString &stored, int current)
{
    for (int i = 0; i < ops.size(); ++i) {
        if (ops.at(i).stored == stored)
            return i;
    }
    return current;
}

const QStringList &subjectSuggestions()
{
    static const QStringList list =
        QStringList{QStringLiteral("!!"),           QStringLiteral("$$"),
                    QStringLiteral("=="),           QStringLiteral("adult site"),
                    QStringLiteral("adults only"),  QStringLiteral("advertise"),
                    QStringLiteral("advertising"),  QStringLiteral("bulk"),
                    QStringLiteral("buy"),          QStringLiteral("call 800"),
                    QStringLiteral("dollar"),       QStringLiteral("exciting"),
                    QStringLiteral("extra income"), QStringLiteral("for only"),
                    QStringLiteral("free"),         QStringLiteral("guaranteed"),
                    QStringLiteral("help wanted"),  QStringLiteral("huge"),
                    QStringLiteral("income"),       QStringLiteral("incredible deal"),
                    QStringLiteral("lottery"),      QStringLiteral("make money"),
                    QStringLiteral("market"),       QStringLiteral("million"),
                    QStringLiteral("MLM"),          QStringLiteral("mlm"),
                    QStringLiteral("naked"),        QStringLiteral("nude"),
                    QStringLiteral("offer"),        QStringLiteral("opportunity"),
                    QStringLiteral("please read"),  QStringLiteral("profit"),
                    QStringLiteral("read this"),    QStringLiteral("rich"),
                    QStringLiteral("save $"),       QStringLiteral("secret"),
                    QStringLiteral("sex"),          QStringLiteral("spam"),
                    QStringLiteral("specials"),     QStringLiteral("weight"),
                    QStringLiteral("win $"),        QStringLiteral("women"),
                    QStringLiteral("work at home"), QStringLiteral("XXX")};
    return list;
}

const QStringList &senderSuggestions()
{
    // The adjacent literals join with single spaces ("credaid credaide credit"), so splitting on '
    // ' yields no empty entries.
    static const QStringList list =
        QStringLiteral(
            "bigbucks bulkemail business cableguys canceranswer careers cash casino clubmail credaid "
            "credaide "
            "credit directmail dontreply energy erotic floodgate fortune freedom freesoftware friend friends "
            "global golf gorgeousgirls health help helpcrdt homebiz hotbabe69 important info internet market "
            "nobody opportunity platinum politics profit promotion psychic remove sales scoop "
            "selective.marketing sender sexy stop stopnow success video virtual wealth xxx")
            .split(QLatin1Char(' '));
    return list;
}

const QStringList &headerSuggestions()
{
    static const QStringList list = {QStringLiteral("X-1"),
                                     QStringLiteral("X-Advertisement"),
                                     QStringLiteral("X-Apparently-From"),
                                     QStringLiteral("X-Authentication-Warning"),
                                     QStringLiteral("X-BulkEmail"),
                                     QStringLiteral("X-Distribution: Bulk"),
                                     QStringLiteral("X-Distribution: Mass"),
                                     QStringLiteral("X-Distribution: Moderate"),
                                     QStringLiteral("X-Mailer: Emailer Platinum"),
                                     QStringLiteral("X-Mailer: Extractor"),
                                     QStringLiteral("X-Mailer: eMarksman"),
                                     QStringLiteral("X-Mailer: Floodgate"),
                                     QStringLiteral("X-Mailer: Group Mail"),
                                     QStringLiteral("X-Mailer: Millennium Mailer"),
                                     QStringLiteral("X-Removal"),
                                     QStringLiteral("X-Sender: News Breaker")};
    return list;
}

const QStringList &senderWhats()
{
    static const QStringList list = {QStringLiteral("E-mail address"), QStringLiteral("Domain name"),
                                     QStringLiteral("Real name")};
    return list;
}

const QStringList &exceptLines()
{
    static const QStringList list = {QStringLiteral("Subject:"), QStringLiteral("CC:"),
                                     QStringLiteral("Reply-To:"), QStringLiteral("To:"),
                                     QStringLiteral("Any Header")};
    return list;
}

// Subject rules.

void readSubject(const TRuleTable &table, int row, SubjectRule &rule)
{
    // Subject rows keep the operator in column 1, the text in 2, case in 3 and the check mark in
    // 4.
    rule.op = operatorIndex(subjectOperators(), table.cell(row, 1), rule.op);
    rule.text = table.cell(row, 2);
    rule.caseSensitive = table.cell(row, 3) == Yes;
    rule.check = table.cell(row, 4) == Yes;
}

void writeSubject(TRuleTable &table, int row, const SubjectRule &rule)
{
    table.setCell(row, 1, storedOp(subjectOperators(), rule.op));
    // Operators without a text blank both the text and case cells; a stored text is trimmed.
    if (takesText(rule.op)) {
        table.setCell(row, 2, rule.text.trimmed());
        table.setCell(row, 3, yesNo(rule.caseSensitive));
    } else {
        table.setCell(row, 2, QString());
        table.setCell(row, 3, QString());
    }
    writeMark(table, row, rule.check);
}

QString validateSubject(const SubjectRule &rule)
{
    // isBlank, so a text of only spaces is refused as well as an empty one.
    if (takesText(rule.op) && MatchText::isBlank(rule.text))
        return BlankText::Subject;
    return {};
}

// Sender rules.

void readSender(const TRuleTable &table, int row, SenderRule &rule)
{
    // An exact match against senderWhats; an unknown cell keeps rule.what.
    const int what = senderWhats().indexOf(table.cell(row, 1));
    if (what >= 0)
        rule.what = what;
    rule.op = operatorIndex(senderOperators(), table.cell(row, 2), rule.op);
    rule.check = table.cell(row, 4) == Yes;
    // Sender rows have no case cell; the text is read only for pattern operators, so a structural
    // row leaves rule.text as it was.
    if (takesText(rule.op))
        rule.text = table.cell(row, 3);
}

void writeSender(TRuleTable &table, int row, const SenderRule &rule)
{
    // value() gives an empty cell for a what index outside the three entries.
    table.setCell(row, 1, senderWhats().value(rule.what));
    table.setCell(row, 2, storedOp(senderOperators(), rule.op));
    table.setCell(row, 3, takesText(rule.op) ? rule.text.trimmed() : QString());
    writeMark(table, row, rule.check);
}

QString validateSender(const SenderRule &rule)
{
    if (takesText(rule.op) && MatchText::isBlank(rule.text))
        return BlankText::Sender;
    return {};
}

// Header rules.

void readHeader(const TRuleTable &table, int row, HeaderRule &rule)
{
    // The special kinds store "Sender" or "To does not contain" as their operator, which
    // headerOperators lacks, so for them rule.op keeps its previous value.
    rule.op = operatorIndex(headerOperators(), table.cell(row, 1), rule.op);
    rule.header = table.cell(row, 2);
    rule.caseSensitive = table.cell(row, 3) == Yes;
    rule.check = table.cell(row, 4) == Yes;
    // Reset first so a struct reused for another row does not keep an earlier special kind.
    rule.kind = HeaderRule::Header;
    // The Reply-to and To-field rows are recognised by fixed text in the Matches cell, the "To
    // does not contain" row by its operator cell.
    if (rule.header == u"does not match Reply-to") {
        rule.header.clear();
        rule.kind = HeaderRule::ReplyTo;
    } else if (rule.header == u"equals To field") {
        rule.header.clear();
        rule.kind = HeaderRule::FromEqualsTo;
    } else if (table.cell(row, 1).contains(u"To does not contain")) {
        const QString text = rule.header;
        rule.header.clear();
        rule.kind = HeaderRule::To;
        const qsizetype at = text.indexOf(MailboxMarker);
        rule.to = at < 0 ? text : text.left(at);
        rule.mailbox = at < 0 ? 0 : leadingNumber(text.mid(at + MailboxMarker.size()));
    }
}

void writeHeader(TRuleTable &table, int row, HeaderRule &rule)
{
    QString what = storedOp(headerOperators(), rule.op);
    QString matches = rule.header;
    QString caseCell = yesNo(rule.caseSensitive);
    // The special kinds replace the operator and Matches cells with fixed text and always store
    // case as "No".
    switch (rule.kind) {
    case HeaderRule::ReplyTo:
        what = QStringLiteral("Sender");
        matches = QStringLiteral("does not match Reply-to");
        caseCell = No;
        break;
    case HeaderRule::FromEqualsTo:
        what = QStringLiteral("Sender");
        matches = QStringLiteral("equals To field");
        caseCell = No;
        break;
    case HeaderRule::To: {
        // Cuts a typed marker so "x - MailBox #2" with mailbox 5 is written as "x - MailBox #5"
        // rather than carrying both.
        const qsizetype at = rule.to.indexOf(MailboxMarker);
        if (at >= 0)
            rule.to = rule.to.left(at);
        what = QStringLiteral("To does not contain");
        matches = rule.to + MailboxMarker + QString::number(rule.mailbox);
        caseCell = No;
        break;
    }
    case HeaderRule::Header:
        break;
    }
    table.setCell(row, 1, what);
    table.setCell(row, 2, matches);
    table.setCell(row, 3, caseCell);
    writeMark(table, row, rule.check);
}

QString validateHeader(const HeaderRule &rule)
{
    // Header and To texts are checked with isEmpty, so a text of only spaces passes here.
    if (rule.kind == HeaderRule::Header && rule.header.isEmpty())
        return BlankText::Header;
    if (rule.kind == HeaderRule::To && rule.to.isEmpty())
        return BlankText::To;
    return {};
}

// White-list rules.

void readExcept(const TRuleTable &table, int row, ExceptRule &rule)
{
    // White-list rows keep the kind or header name in column 0, the operator in 1, the text in 2,
    // case in 3, hits in 4 and the picture index in ExceptIndexColumn.
    const QString what = table.cell(row, 0);
    const QString text = table.cell(row, 2);
    if (what == u"Domain name") {
        rule.kind = ExceptRule::Domain;
        rule.domain = text;
    } else if (what == u"E-mail address") {
        rule.kind = ExceptRule::Email;
        rule.email = text;
    } else {
        rule.kind = ExceptRule::Line;
        rule.text = text;
        rule.line = what;
        // Any case of an offered name, or "Subject" without its colon, is rewritten to the offered
        // spelling; other names stay as read.
        for (const QString &offered : exceptLines()) {
            if (offered.compare(what, Qt::CaseInsensitive) == 0 ||
                (offered == u"Subject:" && what.compare(u"Subject", Qt::CaseInsensitive) == 0))
                rule.line = offered;
        }
    }
    // Email and Domain rows store "Equals", so their op reads as index 2.
    rule.op = operatorIndex(headerOperators(), table.cell(row, 1), rule.op);
    rule.caseSensitive = table.cell(row, 3) == Yes;
    rule.picture = table.exceptPictureIndex(row);
}

void writeExcept(TRuleTable &table, int row, const ExceptRule &rule)
{
    switch (rule.kind) {
    case ExceptRule::Email:
        table.setCell(row, 0, QStringLiteral("E-mail address"));
        // Email and Domain rows are always written with "Equals", whatever rule.op holds.
        table.setCell(row, 1, QStringLiteral("Equals"));
        table.setCell(row, 2, rule.email);
        break;
    case ExceptRule::Domain:
        table.setCell(row, 0, QStringLiteral("Domain name"));
        table.setCell(row, 1, QStringLiteral("Equals"));
        table.setCell(row, 2, rule.domain);
        break;
    case ExceptRule::Line:
        table.setCell(row, 0, rule.line);
        table.setCell(row, 1, storedOp(headerOperators(), rule.op));
        table.setCell(row, 2, rule.text);
        break;
    }
    table.setCell(row, 3, yesNo(rule.caseSensitive));
    // Column 4 holds the hit count here; an existing count is kept.
    if (table.cell(row, 4).isEmpty())
        table.setCell(row, 4, QStringLiteral("0"));
    // The picture is clamped to 3 to 14, so 0 is written as 3 and 20 as 14, and the cell and the
    // picture get the same value.
    const int picture = qBound(3, rule.picture, 14);
    table.setCell(row, TRuleTable::ExceptIndexColumn, QString::number(picture));
    table.setPicture(row, picture);
}

QString validateExcept(const ExceptRule &rule)
{
    switch (rule.kind) {
    case ExceptRule::Email:
        return rule.email.isEmpty() ? BlankText::Email : QString();
    case ExceptRule::Domain:
        return rule.domain.isEmpty() ? BlankText::Domain : QString();
    case ExceptRule::Line:
        break;
    }
    // Only the Line kind reaches this check.
    return rule.text.isEmpty() ? BlankText::Line : QString();
}

} // namespace RuleForms
