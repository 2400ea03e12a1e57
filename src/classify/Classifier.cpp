#include "Classifier.h"

#include "CharacterCheck.h"
#include "DomainCheck.h"
#include "KnownSpammerList.h"
#include "MatchText.h"
#include "SpamSettings.h"
#include "TRuleTable.h"
#include "mail/MailText.h"
#include "mail/MessageList.h"

#include <algorithm>
#include <optional>

using MatchText::Op;

namespace {

const QString Yes = QStringLiteral("Yes");

Op subjectOp(QStringView label)
{
    const Op op = MatchText::opFromLabel(label);
    return (MatchText::needsPattern(op) || op == Op::IsBlank || op == Op::IsUppercase ||
            op == Op::ThreeSpaces)
               ? op
               : Op::None;
}

Op senderOp(QStringView label)
{
    const Op op = MatchText::opFromLabel(label);
    return op == Op::ThreeSpaces ? Op::None : op;
}

Op headerOp(QStringView label)
{
    const Op op = MatchText::opFromLabel(label);
    return MatchText::needsPattern(op) ? op : Op::None;
}

bool matches(Op op, QStringView text, QStringView structText, QStringView pattern, bool caseSensitive)
{
    if (MatchText::needsPattern(op))
        return MatchText::matchOp(op, text, pattern, caseSensitive);
    return MatchText::matchStructural(op, op == Op::IsBlank ? text : structText);
}

// needle occurs in hay, ignoring case; an empty needle occurs nowhere.
bool holds(const QString &hay, const QString &needle)
{
    return !needle.isEmpty() && MatchText::fold(hay).contains(MatchText::fold(needle));
}

int senderKind(QStringView what)
{
    if (what == u"Domain name")
        return 1;
    if (what == u"Real name")
        return 2;
    return 0;
}

QStringView kindWhat(int kind)
{
    return kind == 1 ? QStringView(u"Domain name")
                     : (kind == 2 ? QStringView(u"Real name") : QStringView(u"E-mail address"));
}

bool isHeaderSpecial(QStringView what)
{
    return what == u"To does not contain" || what == u"Sender";
}

} // namespace

struct Classifier::Job
{
    enum Type { Mark, Explain, Notify } type = Mark;
    int index = -1;
    std::function<void(const QStringList &)> explained;
    std::function<void()> notify;
};

struct Classifier::Run
{
    int index = -1;
    bool explain = false;
    int mark = -1;
    int remembered = -1;
    ReasonLines why;
    QString pendingDomain;
    bool finished = false; // the white list decided

    // The header values the special header rows compare, read once per
    // message however many such rows there are.
    struct Values
    {
        QString to, rcpt, replyTo, fromAddress, toAddress;
    };
    std::optional<Values> values;
};

struct Classifier::Event
{
    int row = 0;
    int seq = 0;
    bool isDelete = false;
    QString name, condition, pattern;
    bool caseSensitive = false;
};

struct Classifier::Compiled
{
    struct Rule
    {
        Op op = Op::None;
        QString what, condition, pattern;
        bool caseSensitive = false;
        bool isDelete = false;
    };
    quint64 subjectVersion = ~quint64(0), fromVersion = ~quint64(0), headerVersion = ~quint64(0);
    const TRuleTable *subjectTable = nullptr, *fromTable = nullptr, *headerTable = nullptr;
    std::vector<Rule> subject, from, header; // by row; rows from the first empty "What" on are left out
    RuleIndex subjectIndex, headerIndex;
    RuleIndex fromIndex[3]; // e-mail address, domain name, real name rows
    std::vector<int> headerSpecial;
};

Classifier::Classifier(SpamSettings &settings, KnownSpammerList &known, MessageList &list, QObject *parent)
    : QObject(parent), m_settings(settings), m_known(known), m_list(list)
{
    connect(&list, &QAbstractItemModel::modelAboutToBeReset, this, &Classifier::cancel);
    connect(&list, &QAbstractItemModel::rowsAboutToBeRemoved, this, &Classifier::cancel);
}

Classifier::~Classifier() = default;

void Classifier::setDomainCheck(DomainCheck *check)
{
    m_domains = check;
}

void Classifier::MarkForDeletion(int index)
{
    if (index >= 0) {
        m_queue.push_back({Job::Mark, index, {}, {}});
    } else {
        for (int i = 0; i < m_list.count(); ++i)
            m_queue.push_back({Job::Mark, i, {}, {}});
    }
    process();
}

void Classifier::remarkAll(std::function<void(int)> done)
{
    m_queue.push_back({Job::Notify, -1, {}, [this] {
                           for (int i = 0; i < m_list.count(); ++i)
                               m_list.setMark(i, -1);
                       }});
    for (int i = 0; i < m_list.count(); ++i)
        m_queue.push_back({Job::Mark, i, {}, {}});
    m_queue.push_back({Job::Notify, -1, {}, [this, done] {
                           if (done)
                               done(m_list.markedCount());
                       }});
    process();
}

void Classifier::Why1Click(int index, std::function<void(const QStringList &)> done)
{
    m_queue.push_back({Job::Explain, index, std::move(done), {}});
    process();
}

void Classifier::cancel()
{
    m_queue.clear();
    if (m_waiting) {
        m_waiting = false;
        m_waitingRun.reset();
        ++m_generation;
        if (m_domains)
            m_domains->cancelAll();
    }
}

void Classifier::process()
{
    if (m_processing || m_waiting)
        return;
    m_processing = true;
    while (!m_queue.empty() && !m_waiting) {
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        m_worked = true;
        if (job.type == Job::Notify) {
            job.notify();
            continue;
        }
        if (job.index < 0 || job.index >= m_list.count())
            continue;
        auto run = std::make_unique<Run>();
        run->index = job.index;
        run->explain = job.type == Job::Explain;
        run->why = ReasonLines(run->explain);
        if (run->explain) {
            const MessageRow &row = m_list.row(job.index);
            run->remembered = row.mark;
            run->why.append(QStringLiteral("Message from ") + row.sender);
            run->why.append(QStringLiteral("Subject of   ") + row.subject);
            run->why.append(QString());
        } else {
            run->mark = m_list.mark(job.index);
        }
        if (runUntilDomain(*run)) {
            finishRun(*run);
            completeJob(job, *run);
            continue;
        }
        // The rest of this message, and every message after it, waits for the answer.
        m_waiting = true;
        m_waitingRun = std::move(run);
        const unsigned generation = m_generation;
        auto pending = std::make_shared<Job>(std::move(job));
        m_domains->query(m_waitingRun->pendingDomain,
                         [this, generation, pending](DomainCheck::Verdict verdict, bool newlyUnknown) {
                             if (generation != m_generation || !m_waiting)
                                 return;
                             Run &waiting = *m_waitingRun;
                             if (verdict == DomainCheck::Verdict::Unknown) {
                                 if (newlyUnknown)
                                     m_settings.bumpUnknown();
                                 applyUnknownDomain(waiting, waiting.pendingDomain);
                             }
                             std::unique_ptr<Run> done = std::move(m_waitingRun);
                             m_waiting = false;
                             if (done->index < m_list.count()) {
                                 finishRun(*done);
                                 completeJob(*pending, *done);
                             }
                             process();
                         });
        break;
    }
    m_processing = false;
    if (m_worked && !isBusy()) {
        m_worked = false;
        Q_EMIT idle();
    }
}

bool Classifier::furtherTestsRun(const Run &run) const
{
    return run.explain || run.mark != 0;
}

void Classifier::apply(Run &run, const Outcome &outcome)
{
    if (!outcome.matched)
        return;
    if (outcome.isDelete)
        run.mark = 0;
    else if (run.mark != 0)
        run.mark = 1;
}

void Classifier::applyUnknownDomain(Run &run, const QString &domain)
{
    const bool isDelete = m_settings.options().unknownCheck;
    run.why.whyAdd(isDelete, QStringLiteral("Reply to or From (") + domain + u") ", QStringLiteral("is an"),
                   QStringLiteral("Unknown domain"), false);
    apply(run, {true, isDelete});
}

bool Classifier::runUntilDomain(Run &run)
{
    ensureCompiled();
    const TSpamOptions &options = m_settings.options();
    int picture = -1;
    if (qIsInException(run, picture)) {
        run.mark = picture;
        run.finished = true; // nothing else is tested
        return true;
    }
    if (options.whiteOnly) {
        run.mark = 0;
        run.why.whyAdd(true, QStringLiteral("Sender"), QStringLiteral("not on"),
                       QStringLiteral("white list (exceptions)"), false);
        run.finished = true;
        return true;
    }
    const Outcome size = tooBigSmall(run);
    if (size.matched)
        run.mark = size.isDelete ? 0 : 1;
    if (furtherTestsRun(run))
        apply(run, qMarkThisSubject(run));
    if (furtherTestsRun(run))
        apply(run, qmarkThisSender(run));
    if (furtherTestsRun(run))
        apply(run, qMarkThisHeader(run));
    if (furtherTestsRun(run) && options.asciiMonitor)
        apply(run, CheckNonAscii(run));
    if (furtherTestsRun(run) && options.validDomains && m_domains) {
        // CheckDomain: the reply domain when there is one and it differs, else the sender's.
        const HeaderBlock &header = m_list.row(run.index).header;
        const QString reply =
            MatchText::shortDomain(MailText::splitAddress(header.value(u"Reply-to")).address);
        const QString from = MatchText::shortDomain(MailText::splitAddress(header.value(u"From")).address);
        const QString tested = reply.isEmpty() ? from : reply;
        if (!tested.isEmpty()) {
            const auto cached = m_domains->cached(tested);
            if (!cached) {
                run.pendingDomain = tested;
                return false;
            }
            if (*cached == DomainCheck::Verdict::Unknown)
                applyUnknownDomain(run, tested);
        }
    }
    return true;
}

void Classifier::finishRun(Run &run)
{
    if (run.finished)
        return;
    if (furtherTestsRun(run) && m_settings.options().knownMonitor) {
        const KnownSpammerList::Match match = m_known.isInKnownList(m_list.row(run.index).sender);
        if (match.found) {
            if (run.mark != 0)
                run.mark = 2;
            run.why.whyAdd(
                true, match.kind,
                u'"' + match.value +
                    QStringLiteral("\" is on the KNOWN SPAMMER BLACKLIST (you may edit if this is in error)"),
                QString(), false);
        }
    }
}

void Classifier::completeJob(Job &job, Run &run)
{
    if (job.type == Job::Mark) {
        m_list.setMark(run.index, run.mark);
        Q_EMIT messageMarked(run.index);
        return;
    }
    ReasonLines &why = run.why;
    if (why.lines().size() == 3)
        why.append(
            QStringLiteral("Message was neither on the White List nor on the list of matching criteria"));
    if (run.remembered == 0 && run.mark != 0)
        why.append(QStringLiteral("** You marked this message **"));
    if (run.remembered == -1 && run.mark != -1)
        why.append(QStringLiteral("** You un-marked this message **"));
    if (job.explained)
        job.explained(why.lines());
}

bool Classifier::onMatch(Run &run, TRuleTable &table, const Event &event, Outcome &outcome)
{
    outcome.matched = true;
    outcome.isDelete = outcome.isDelete || event.isDelete;
    if (!run.explain)
        table.BumpUpGrid(event.row);
    run.why.whyAdd(event.isDelete, event.name, event.condition, event.pattern, event.caseSensitive);
    return event.isDelete && !run.explain;
}

bool Classifier::qIsInException(Run &run, int &picture)
{
    TRuleTable &table = m_settings.gridExcept();
    const MessageRow &message = m_list.row(run.index);
    const QString address = MatchText::fold(message.sender);
    for (int row = 1; row < table.rows(); ++row) {
        const QString what = table.cell(row, 0);
        if (what.isEmpty())
            continue;
        const QString condition = table.cell(row, 1);
        const QString pattern = table.cell(row, 2);
        const bool caseSensitive = table.cell(row, 3) == Yes;
        bool matched = false;
        if (what == u"Domain name" || what == u"E-mail address" || what == u"Real name") {
            const QString folded = MatchText::fold(pattern);
            if (what == u"Domain name")
                matched = address.endsWith(folded);
            else if (what == u"E-mail address")
                matched = address.startsWith(folded);
            else
                matched = MatchText::fold(message.realName).startsWith(folded);
            if (matched)
                run.why.whyExcept(what, QStringLiteral("Equals"), pattern, false);
        } else if (what == u"Subject") {
            matched = MatchText::matchText(condition, message.subject, pattern, caseSensitive);
            if (matched)
                run.why.whyExcept(what, condition, pattern, caseSensitive);
        } else if (what == u"Any Header") {
            for (const QString &line : message.header.lines()) {
                if (!MatchText::matchText(condition, line, pattern, caseSensitive))
                    continue;
                matched = true;
                run.why.whyExcept(QStringLiteral("Any Header ") + line, condition, pattern, caseSensitive);
                if (!run.explain)
                    break;
            }
        } else {
            QStringView name = QStringView(what).trimmed();
            if (name.endsWith(u':'))
                name.chop(1);
            const QString value = message.header.value(name.trimmed());
            matched = MatchText::matchText(condition, value, pattern, caseSensitive);
            if (matched)
                run.why.whyExcept(what + u' ' + value, condition, pattern, caseSensitive);
        }
        if (matched) {
            if (!run.explain)
                table.BumpUpGrid(row);
            // Only a white-list picture: an index of 0 to 2 here would delete
            // the very mail the row protects.
            const int index = table.exceptPictureIndex(row);
            picture = (index >= 3 && index <= 14) ? index : 3;
            return true;
        }
    }
    return false;
}

Classifier::Outcome Classifier::tooBigSmall(Run &run)
{
    const TSpamOptions &o = m_settings.options();
    const qint64 size = m_list.row(run.index).size;
    if (o.smallerOn && size < o.smallerNum) {
        run.why.whyAdd(o.smallerCheck, QStringLiteral("Size"), QStringLiteral("smaller than"),
                       QString::number(o.smallerNum), false);
        return {true, o.smallerCheck};
    }
    if (o.largerOn && size > o.largerNum) {
        run.why.whyAdd(o.largerCheck, QStringLiteral("Size"), QStringLiteral("larger than"),
                       QString::number(o.largerNum), false);
        return {true, o.largerCheck};
    }
    return {};
}

Classifier::Outcome Classifier::qMarkThisSubject(Run &run)
{
    TRuleTable &table = m_settings.gridSubject();
    const QString &subject = m_list.row(run.index).subject;
    Outcome outcome;
    if (m_useIndex) {
        std::vector<int> rows;
        m_compiled->subjectIndex.query(subject, subject, rows);
        std::sort(rows.begin(), rows.end());
        for (int row : rows) {
            const Compiled::Rule &r = m_compiled->subject[size_t(row)];
            if (onMatch(run, table,
                        {row, 0, r.isDelete, QStringLiteral("Subject"), r.what, r.pattern, r.caseSensitive},
                        outcome))
                break;
        }
        return outcome;
    }
    for (int row = 1; row < table.rows(); ++row) {
        const QString what = table.cell(row, 1);
        if (what.isEmpty())
            break;
        const Op op = subjectOp(what);
        const QString pattern = table.cell(row, 2);
        const bool caseSensitive = table.cell(row, 3) == Yes;
        if (op == Op::None || !matches(op, subject, subject, pattern, caseSensitive))
            continue;
        const Event event{row,
                          0,
                          table.cell(row, 4) == Yes,
                          QStringLiteral("Subject"),
                          what,
                          MatchText::needsPattern(op) ? pattern : QString(),
                          caseSensitive};
        if (onMatch(run, table, event, outcome))
            break;
    }
    return outcome;
}

Classifier::Outcome Classifier::qmarkThisSender(Run &run)
{
    TRuleTable &table = m_settings.gridFrom();
    const MessageRow &message = m_list.row(run.index);
    Outcome outcome;
    if (m_useIndex) {
        std::vector<int> rows;
        for (int kind = 0; kind < 3; ++kind) {
            if (m_compiled->fromIndex[kind].isEmpty())
                continue;
            const MatchText::SenderText st =
                MatchText::senderText(kindWhat(kind), message.sender, message.realName);
            m_compiled->fromIndex[kind].query(st.text, st.structText, rows);
        }
        std::sort(rows.begin(), rows.end());
        for (int row : rows) {
            const Compiled::Rule &r = m_compiled->from[size_t(row)];
            const QString label = kindWhat(senderKind(r.what)).toString();
            if (onMatch(run, table, {row, 0, r.isDelete, label, r.condition, r.pattern, false}, outcome))
                break;
        }
        return outcome;
    }
    for (int row = 1; row < table.rows(); ++row) {
        const QString what = table.cell(row, 1);
        if (what.isEmpty())
            break;
        const QString condition = table.cell(row, 2);
        const Op op = senderOp(condition);
        const QString pattern = table.cell(row, 3);
        const MatchText::SenderText st = MatchText::senderText(what, message.sender, message.realName);
        if (op == Op::None || !matches(op, st.text, st.structText, pattern, false))
            continue;
        const Event event{row,      0,         table.cell(row, 4) == Yes,
                          st.label, condition, MatchText::needsPattern(op) ? pattern : QString(),
                          false};
        if (onMatch(run, table, event, outcome))
            break;
    }
    return outcome;
}

void Classifier::headerEvents(Run &run, int row, std::vector<Event> &events, bool operatorRows)
{
    const TRuleTable &table = m_settings.gridHeader();
    const HeaderBlock &header = m_list.row(run.index).header;
    const auto values = [&]() -> const Run::Values & {
        if (!run.values) {
            const QString to = header.value(u"To");
            run.values = Run::Values{to, header.value(u"X-Rcpt-To"), header.value(u"Reply-to"),
                                     MailText::splitAddress(header.value(u"From")).address,
                                     MailText::splitAddress(to).address};
        }
        return *run.values;
    };
    const QString what = table.cell(row, 1);
    const QString second = table.cell(row, 2);
    const bool caseSensitive = table.cell(row, 3) == Yes;
    const bool isDelete = table.cell(row, 4) == Yes;
    if (what == u"To does not contain") {
        // "address - MailBox #N"; a row without a mailbox number applies nowhere.
        static const QString marker = QStringLiteral(" - MailBox #");
        const qsizetype at = second.lastIndexOf(marker);
        bool ok = false;
        const int mailbox = at < 0 ? 0 : QStringView(second).mid(at + marker.size()).trimmed().toInt(&ok);
        if (!ok || mailbox < 1 || mailbox != m_mailbox)
            return;
        const QString address = second.left(at);
        const QString &to = values().to;
        if (!to.isEmpty() && !MatchText::fold(to).contains(MatchText::fold(address)))
            events.push_back({row, 0, isDelete, QStringLiteral("Header \"") + to + u'"',
                              QStringLiteral("To does not contain"), address, caseSensitive});
        const QString &rcpt = values().rcpt;
        if (!rcpt.isEmpty() && !MatchText::fold(rcpt).contains(MatchText::fold(address)))
            events.push_back({row, 1, isDelete, QStringLiteral("Header \"") + rcpt + u'"',
                              QStringLiteral("X-Rctp-To does not contain"), address, caseSensitive});
        return;
    }
    if (what == u"Sender") {
        const QString &from = values().fromAddress;
        if (second == u"does not match Reply-to") {
            const QString &reply = values().replyTo;
            if (!reply.isEmpty() && !holds(reply, from) && !holds(from, reply))
                events.push_back({row, 0, isDelete, QStringLiteral("Header"), QStringLiteral("Sender"),
                                  reply + QStringLiteral(" does not match Reply-to ") + from, caseSensitive});
        } else {
            const QString &to = values().toAddress;
            if (!to.isEmpty() && (holds(to, from) || holds(from, to)))
                events.push_back({row, 0, isDelete, QStringLiteral("Header"), QStringLiteral("Sender"),
                                  to + QStringLiteral(" equals To field ") + from, caseSensitive});
        }
        return;
    }
    if (!operatorRows)
        return;
    const Op op = headerOp(what);
    if (op == Op::None)
        return;
    const QStringList &lines = header.lines();
    for (int i = 0; i < lines.size(); ++i) {
        if (MatchText::matchOp(op, lines.at(i), second, caseSensitive))
            events.push_back({row, i, isDelete, QStringLiteral("Header"), what, second, caseSensitive});
    }
}

Classifier::Outcome Classifier::qMarkThisHeader(Run &run)
{
    TRuleTable &table = m_settings.gridHeader();
    Outcome outcome;
    std::vector<Event> events;
    if (m_useIndex) {
        const QStringList &lines = m_list.row(run.index).header.lines();
        if (!m_compiled->headerIndex.isEmpty()) {
            std::vector<int> rows;
            for (int i = 0; i < lines.size(); ++i) {
                rows.clear();
                m_compiled->headerIndex.query(lines.at(i), lines.at(i), rows);
                for (int row : rows) {
                    const Compiled::Rule &r = m_compiled->header[size_t(row)];
                    events.push_back(
                        {row, i, r.isDelete, QStringLiteral("Header"), r.what, r.pattern, r.caseSensitive});
                }
            }
        }
        for (int row : m_compiled->headerSpecial)
            headerEvents(run, row, events, false);
        std::sort(events.begin(), events.end(), [](const Event &a, const Event &b) {
            return a.row != b.row ? a.row < b.row : a.seq < b.seq;
        });
        for (const Event &event : events) {
            if (onMatch(run, table, event, outcome))
                break;
        }
        return outcome;
    }
    for (int row = 1; row < table.rows(); ++row) {
        if (table.cell(row, 1).isEmpty())
            break;
        events.clear();
        headerEvents(run, row, events, true);
        for (const Event &event : events) {
            if (onMatch(run, table, event, outcome))
                return outcome;
        }
    }
    return outcome;
}

Classifier::Outcome Classifier::CheckNonAscii(Run &run)
{
    const TSpamOptions &o = m_settings.options();
    const bool isDelete = !o.asciiQuestion;
    const HeaderBlock &header = m_list.row(run.index).header;
    const QString subject = header.value(u"Subject");
    const QString from = header.value(u"From");
    QString name = MailText::splitAddress(from).realName;
    const qsizetype paren = name.indexOf(QLatin1Char('('));
    if (paren >= 0)
        name.truncate(paren);
    const QString condition = CharacterCheck::sensitivityText(o.asciiRange);
    const QString pattern = QStringLiteral("Non-English (garbled) characters");
    if (CharacterCheck::isNonEnglish(subject, o.asciiRange)) {
        m_settings.bumpNonAscii();
        run.why.whyAdd(isDelete, QStringLiteral("Subject (") + subject + u") ", condition, pattern, false);
        return {true, isDelete};
    }
    if (CharacterCheck::isNonEnglish(name, o.asciiRange)) {
        m_settings.bumpNonAscii();
        run.why.whyAdd(isDelete, QStringLiteral("Sender (") + from + u") ", condition, pattern, false);
        return {true, isDelete};
    }
    return {};
}

void Classifier::ensureCompiled()
{
    if (!m_compiled)
        m_compiled = std::make_unique<Compiled>();
    Compiled &c = *m_compiled;
    const TRuleTable &subject = m_settings.gridSubject();
    const TRuleTable &from = m_settings.gridFrom();
    const TRuleTable &header = m_settings.gridHeader();

    if (c.subjectTable != &subject || c.subjectVersion != subject.ruleVersion()) {
        c.subjectTable = &subject;
        c.subjectVersion = subject.ruleVersion();
        c.subject.assign(1, {});
        c.subjectIndex = RuleIndex();
        for (int row = 1; row < subject.rows() && !subject.cell(row, 1).isEmpty(); ++row) {
            const Op op = subjectOp(subject.cell(row, 1));
            const bool cs = subject.cell(row, 3) == Yes;
            const QString pattern = subject.cell(row, 2);
            c.subject.push_back({op,
                                 subject.cell(row, 1),
                                 {},
                                 MatchText::needsPattern(op) ? pattern : QString(),
                                 cs,
                                 subject.cell(row, 4) == Yes});
            c.subjectIndex.add(row, op, pattern, cs);
        }
        c.subjectIndex.build();
    }
    if (c.fromTable != &from || c.fromVersion != from.ruleVersion()) {
        c.fromTable = &from;
        c.fromVersion = from.ruleVersion();
        c.from.assign(1, {});
        for (RuleIndex &index : c.fromIndex)
            index = RuleIndex();
        for (int row = 1; row < from.rows() && !from.cell(row, 1).isEmpty(); ++row) {
            const QString condition = from.cell(row, 2);
            const Op op = senderOp(condition);
            const QString pattern = from.cell(row, 3);
            c.from.push_back({op, from.cell(row, 1), condition,
                              MatchText::needsPattern(op) ? pattern : QString(), false,
                              from.cell(row, 4) == Yes});
            c.fromIndex[senderKind(from.cell(row, 1))].add(row, op, pattern, false);
        }
        for (RuleIndex &index : c.fromIndex)
            index.build();
    }
    if (c.headerTable != &header || c.headerVersion != header.ruleVersion()) {
        c.headerTable = &header;
        c.headerVersion = header.ruleVersion();
        c.header.assign(1, {});
        c.headerSpecial.clear();
        c.headerIndex = RuleIndex();
        for (int row = 1; row < header.rows() && !header.cell(row, 1).isEmpty(); ++row) {
            const QString what = header.cell(row, 1);
            const bool cs = header.cell(row, 3) == Yes;
            const Op op = isHeaderSpecial(what) ? Op::None : headerOp(what);
            c.header.push_back({op, what, {}, header.cell(row, 2), cs, header.cell(row, 4) == Yes});
            if (isHeaderSpecial(what))
                c.headerSpecial.push_back(row);
            else
                c.headerIndex.add(row, op, header.cell(row, 2), cs);
        }
        c.headerIndex.build();
    }
}
