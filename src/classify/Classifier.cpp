/*
 * Runs the spam tests for messages of the MessageList through a queue of jobs: Mark jobs set a
 * message's mark and score, Explain jobs collect reason lines, Notify jobs run a callback in their
 * place in the queue. process() takes one job at a time; runUntilDomain runs the white list, size,
 * subject, sender, header and non-ASCII tests, and when a domain's verdict is not cached the run
 * is parked in m_waitingRun and the whole queue stops until DomainCheck answers. finishRun then
 * adds the known-spammer and learned-score tests, and completeJob writes the mark back or hands
 * over the reasons.
 */
#include "Classifier.h"

#include "CharacterCheck.h"
#include "DomainCheck.h"
#include "HeaderRules.h"
#include "KnownSpammerList.h"
#include "MatchMemo.h"
#include "MatchText.h"
#include "SenderRules.h"
#include "SpamSettings.h"
#include "SubjectRules.h"
#include "TRuleTable.h"
#include "WhiteList.h"
#include "learn/Learner.h"
#include "mail/MailText.h"
#include "mail/MessageList.h"

// Keyed by the header's identity and the ASCII range; holds a copy of the header with the garbled
// part found for it.
struct Classifier::GarbledMemo : MatchMemo<std::pair<const void *, int>, std::pair<HeaderBlock, int>>
{
};

struct Classifier::Job
{
    // Mark writes the result to the list, Explain hands reason lines to explained, Notify only
    // runs notify.
    enum Type { Mark, Explain, Notify } type = Mark;
    int index = -1;
    std::function<void(const QStringList &)> explained;
    std::function<void()> notify;
};

Classifier::Classifier(SpamSettings &settings, KnownSpammerList &known, MessageList &list, QObject *parent)
    : QObject(parent), m_settings(settings), m_known(known), m_list(list),
      m_subjectRules(std::make_unique<SubjectRules>(settings.gridSubject())),
      m_senderRules(std::make_unique<SenderRules>(settings.gridFrom())),
      m_headerRules(std::make_unique<HeaderRules>(settings.gridHeader())),
      m_whiteList(std::make_unique<WhiteList>(settings.gridExcept())),
      m_garbled(std::make_unique<GarbledMemo>())
{
    // Queued jobs hold row indices, so they are dropped before a reset or removal would make them
    // point at other messages.
    connect(&list, &QAbstractItemModel::modelAboutToBeReset, this, &Classifier::cancel);
    connect(&list, &QAbstractItemModel::rowsAboutToBeRemoved, this, &Classifier::cancel);
    // The matches kept for the listed messages go with them.
    const auto forget = [this] {
        m_subjectRules->forget();
        m_senderRules->forget();
        m_headerRules->forget();
        m_whiteList->forget();
        m_garbled->clear();
    };
    connect(&list, &QAbstractItemModel::modelReset, this, forget);
    connect(&list, &QAbstractItemModel::rowsRemoved, this, forget);
}

Classifier::~Classifier() = default;

void Classifier::setDomainCheck(DomainCheck *check)
{
    m_domains = check;
}

void Classifier::MarkForDeletion(int index)
{
    // A negative index queues every listed message.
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
    // Clears every mark first, then re-marks each message, then reports the marked count; as
    // Notify jobs these run in queue order after any earlier jobs.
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
    // Queued Notify jobs are dropped too, so their callbacks do not run.
    m_queue.clear();
    if (m_waiting) {
        m_waiting = false;
        m_waitingRun.reset();
        // The new generation makes the waiting query's callback return without touching the run.
        ++m_generation;
        if (m_domains)
            m_domains->cancelAll();
    }
}

void Classifier::process()
{
    // Guards re-entry: a call made from inside a job or callback returns and the running loop
    // takes the new jobs; while waiting for a domain, nothing moves.
    if (m_processing || m_waiting)
        return;
    m_processing = true;
    while (!m_queue.empty() && !m_waiting) {
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        // Records that work was done, so idle() is emitted once after a stretch of work and not on
        // every call.
        m_worked = true;
        if (job.type == Job::Notify) {
            job.notify();
            continue;
        }
        // Skips indices that no longer exist, e.g. jobs queued before the list shrank.
        if (job.index < 0 || job.index >= m_list.count())
            continue;
        auto run = std::make_unique<MarkRun>();
        run->index = job.index;
        run->explain = job.type == Job::Explain;
        // An Explain run keeps the list's current mark in remembered for completeJob; a Mark run
        // starts from the current mark.
        run->why = ReasonLines(run->explain);
        if (run->explain) {
            const MessageRow &row = m_list.row(job.index);
            run->remembered = row.mark;
            run->why.append(QStringLiteral("Message from ") + row.sender);
            run->why.append(QStringLiteral("Subject of   ") + row.subject);
            // These three lines are the header completeJob counts to see that no test added a
            // reason.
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
                             // Answers after cancel(), or for a run already finished, are ignored.
                             if (generation != m_generation || !m_waiting)
                                 return;
                             MarkRun &waiting = *m_waitingRun;
                             if (verdict == DomainCheck::Verdict::Unknown) {
                                 if (newlyUnknown)
                                     m_settings.bumpUnknown();
                                 applyUnknownDomain(waiting, waiting.pendingDomain);
                             }
                             std::unique_ptr<MarkRun> done = std::move(m_waitingRun);
                             m_waiting = false;
                             // The index is checked again because the list may have changed while
                             // the query ran.
                             if (done->index < m_list.count()) {
                                 finishRun(*done);
                                 completeJob(*pending, *done);
                             }
                             // Resumes the queue with the jobs that waited behind this message.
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

void Classifier::applyUnknownDomain(MarkRun &run, const QString &domain)
{
    // unknownCheck decides whether an unknown domain deletes or only questions the message.
    const bool isDelete = m_settings.options().unknownCheck;
    run.why.whyAdd(isDelete, QStringLiteral("Reply to or From (") + domain + u") ", QStringLiteral("is an"),
                   QStringLiteral("Unknown domain"), false);
    MarkSteps::apply(run, {true, isDelete});
}

bool Classifier::runUntilDomain(MarkRun &run)
{
    const TSpamOptions &options = m_settings.options();
    const MessageRow &message = m_list.row(run.index);
    int picture = -1;
    // A white-list hit gives the mark it reports and ends every other test.
    if (m_whiteList->qIsInException(message, run, picture)) {
        run.mark = picture;
        run.finished = true; // nothing else is tested
        return true;
    }
    // With whiteOnly, every message not on the white list gets mark 0, the delete mark.
    if (options.whiteOnly) {
        run.mark = 0;
        run.why.whyAdd(true, QStringLiteral("Sender"), QStringLiteral("not on"),
                       QStringLiteral("white list (exceptions)"), false);
        run.finished = true;
        return true;
    }
    const MarkOutcome size = tooBigSmall(run);
    // A size match gives 0 for delete and 1 for question; later tests may still change it.
    if (size.matched)
        run.mark = size.isDelete ? 0 : 1;
    if (run.furtherTestsRun())
        MarkSteps::apply(run, m_subjectRules->qMarkThisSubject(run, message.subject, m_useIndex));
    if (run.furtherTestsRun())
        MarkSteps::apply(run, m_senderRules->qmarkThisSender(run, message, m_useIndex));
    if (run.furtherTestsRun())
        MarkSteps::apply(run, m_headerRules->qMarkThisHeader(run, message.header, m_mailbox, m_useIndex));
    if (run.furtherTestsRun() && options.asciiMonitor)
        MarkSteps::apply(run, CheckNonAscii(run));
    // The domain check comes last among these because it may have to wait for a network answer.
    if (run.furtherTestsRun() && options.validDomains && m_domains) {
        // CheckDomain: the reply domain when there is one and it differs, else the sender's.
        const HeaderBlock &header = m_list.row(run.index).header;
        const QString reply =
            MatchText::shortDomain(MailText::splitAddress(header.value(u"Reply-to")).address);
        const QString from = MatchText::shortDomain(MailText::splitAddress(header.value(u"From")).address);
        // With no Reply-to domain the From domain is tested; with neither, the check is skipped.
        const QString tested = reply.isEmpty() ? from : reply;
        if (!tested.isEmpty()) {
            const auto cached = m_domains->cached(tested);
            // No cached verdict: the domain is kept and false tells process() to query it and wait
            // before finishRun.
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

void Classifier::finishRun(MarkRun &run)
{
    // Runs ended by the white list skip the known-spammer and learned tests.
    if (run.finished)
        return;
    if (run.furtherTestsRun() && m_settings.options().knownMonitor) {
        const KnownSpammerList::Match match = m_known.isInKnownList(m_list.row(run.index).sender);
        if (match.found) {
            // A known spammer gets mark 2 unless the message is already marked 0, which stays.
            if (run.mark != 0)
                run.mark = 2;
            run.why.whyAdd(
                true, match.kind,
                u'"' + match.value +
                    QStringLiteral("\" is on the KNOWN SPAMMER BLACKLIST (you may edit if this is in error)"),
                QString(), false);
        }
    }
    learnedScore(run);
}

void Classifier::learnedScore(MarkRun &run)
{
    const TSpamOptions &o = m_settings.options();
    // Scored whatever the mark, for the list's Score column; it marks only
    // what nothing else marked.
    if (!m_learner || !o.learnOn)
        return;
    const auto score = m_learner->score(m_list.row(run.index).header);
    const QString error = m_learner->store().error();
    // learnerFailed is emitted only when the error text changes, so one store failure is not
    // reported for every message; an empty text resets it.
    if (error != m_learnerError) {
        m_learnerError = error;
        if (!error.isEmpty())
            Q_EMIT learnerFailed(error);
    }
    if (!score)
        return;
    run.learned = score->value;
    // The score is always recorded, but it marks only messages no other test marked (-1).
    if (run.mark != -1)
        return;
    // With learnDelete 0.9 and learnQuestion 0.6: 0.95 gives 0 when learnDeleteOn is set, 0.7
    // gives 1, and 0.5 leaves the message unmarked.
    const bool isDelete = o.learnDeleteOn && score->value >= o.learnDelete;
    if (!isDelete && score->value < o.learnQuestion)
        return;
    run.mark = isDelete ? 0 : 1;
    run.why.whyAdd(isDelete, QStringLiteral("Learned score"),
                   Learner::formatScore(score->value, 2) + QStringLiteral(" (tokens: ") +
                       score->strongest.join(QStringLiteral(", ")) + u')',
                   QString(), false);
}

void Classifier::completeJob(Job &job, MarkRun &run)
{
    if (job.type == Job::Mark) {
        // A negative learned value means no score, so the list's score is left as it is.
        if (run.learned >= 0)
            m_list.setScore(run.index, run.learned);
        m_list.setMark(run.index, run.mark);
        Q_EMIT messageMarked(run.index);
        return;
    }
    ReasonLines &why = run.why;
    if (why.lines().size() == 3)
        why.append(
            QStringLiteral("Message was neither on the White List nor on the list of matching criteria"));
    // remembered is the list's mark when the explanation began; when it differs from what the
    // tests give, the user changed the mark by hand.
    if (run.remembered == 0 && run.mark != 0)
        why.append(QStringLiteral("** You marked this message **"));
    if (run.remembered == -1 && run.mark != -1)
        why.append(QStringLiteral("** You un-marked this message **"));
    if (job.explained)
        job.explained(why.lines());
}

MarkOutcome Classifier::tooBigSmall(MarkRun &run)
{
    const TSpamOptions &o = m_settings.options();
    const qint64 size = m_list.row(run.index).size;
    // The smaller test runs first, so one message never matches both.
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

int Classifier::garbledPart(const MarkRun &run, QString *subjectOut, QString *fromOut) const
{
    const int range = m_settings.options().asciiRange;
    const HeaderBlock &header = m_list.row(run.index).header;
    // The subject is tested first; the sender's name only when the subject passes.
    const QString subject = header.value(u"Subject");
    if (CharacterCheck::isNonEnglish(subject, range)) {
        if (subjectOut)
            *subjectOut = subject;
        return 1;
    }
    const QString from = header.value(u"From");
    QString name = MailText::splitAddress(from).realName;
    // Only the name before a parenthesised comment is tested: "Bob (note)" tests "Bob ".
    const qsizetype paren = name.indexOf(QLatin1Char('('));
    if (paren >= 0)
        name.truncate(paren);
    if (CharacterCheck::isNonEnglish(name, range)) {
        if (fromOut)
            *fromOut = from;
        return 2;
    }
    return 0;
}

MarkOutcome Classifier::CheckNonAscii(MarkRun &run)
{
    const TSpamOptions &o = m_settings.options();
    const bool isDelete = !o.asciiQuestion;
    const HeaderBlock &header = m_list.row(run.index).header;
    int part = 0;
    // Explain runs need the texts for their reasons, and headers without identity cannot be
    // memoised, so both compute directly; others share the memo, and a changed ASCII range gives a
    // new key.
    if (run.explain || !header.identity()) {
        QString subject, from;
        part = garbledPart(run, &subject, &from);
        const QString condition = CharacterCheck::sensitivityText(o.asciiRange);
        const QString pattern = QStringLiteral("Non-English (garbled) characters");
        if (part == 1)
            run.why.whyAdd(isDelete, QStringLiteral("Subject (") + subject + u") ", condition, pattern,
                           false);
        else if (part == 2)
            run.why.whyAdd(isDelete, QStringLiteral("Sender (") + from + u") ", condition, pattern, false);
    } else {
        // A check marks each message twice: the header is read once.
        part = m_garbled
                   ->get({header.identity(), o.asciiRange},
                         [&](std::pair<HeaderBlock, int> &made) {
                             made = {header, garbledPart(run, nullptr, nullptr)};
                         })
                   .second;
    }
    if (part == 0)
        return {};
    // Counted on every positive check, including those answered from the memo.
    m_settings.bumpNonAscii();
    return {true, isDelete};
}
