#pragma once

#include "MarkRun.h"

#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <memory>

class DomainCheck;
class HeaderRules;
class Learner;
class KnownSpammerList;
class MessageList;
class SenderRules;
class SpamSettings;
class SubjectRules;
class TRuleTable;
class WhiteList;
struct MessageRow;

// The marking pipeline: gives each message of the list its mark from the
// settings' rules and options and the known-spammer list, counts the hits,
// and explains a mark on request. Work is queued and done strictly in list
// order; a message whose sender domain must first be asked of the name system
// completes when the answer arrives, and the messages after it wait for it.
// Everything else is done before the call returns.
class Classifier : public QObject
{
    Q_OBJECT
public:
    static QString noneMatchedText()
    {
        return QStringLiteral("None of the messages matched any of the spam criteria.");
    }

    Classifier(SpamSettings &settings, KnownSpammerList &known, MessageList &list, QObject *parent = nullptr);
    ~Classifier() override;

    // The run-long domain caches and the resolver behind them; without one the
    // domain check gives no verdict.
    void setDomainCheck(DomainCheck *check);
    // The learned header score, asked last about messages nothing else
    // marked; without one (or while too little is trained) that step is left out.
    void setLearner(Learner *learner) { m_learner = learner; }
    // The last failure of the learned score's store; marking goes on without
    // the score meanwhile.
    const QString &learnerError() const { return m_learnerError; }
    // The mailbox being checked, 1..12, or 0 (`serverToIndex`).
    void setMailboxNumber(int number) { m_mailbox = number; }
    int mailboxNumber() const { return m_mailbox; }
    // Off: every rule is tested by a scan in row order, without the indexes.
    // The marks, hit counts and reasons are the same either way.
    void setUseIndex(bool on) { m_useIndex = on; }
    // The header rules, for counting headers on another thread ahead of
    // their marking (HeaderRules::Counter).
    HeaderRules &headerRules() { return *m_headerRules; }

    // Marks one message, or every message in list order when index < 0. Marks
    // are not cleared first.
    void MarkForDeletion(int index);
    // "&Auto mark msgs": clears every mark, marks all, then calls done with the
    // number of marked messages (0 or 2); the caller shows noneMatchedText()
    // when it is 0.
    void remarkAll(std::function<void(int marked)> done = {});
    // The explanation of one message's mark: the heading lines, one line per
    // matching test, and the notes on hand marking. Hit counts and the mark
    // stay as they are.
    void Why1Click(int index, std::function<void(const QStringList &lines)> done);

    bool isBusy() const { return !m_queue.empty() || m_waiting; }
    // Drops the queued work; callbacks of dropped work never run. Called by
    // itself when the list is cleared.
    void cancel();

    // The checks, for one message text each.
    using Outcome = MarkOutcome;

Q_SIGNALS:
    void messageMarked(int index);
    // The learned score's store failed (damaged, locked); given once for each
    // new failure text.
    void learnerFailed(const QString &error);
    // The queue ran empty.
    void idle();

private:
    struct Job;

    void process();
    // Steps up to the domain check; false when it waits for an answer.
    bool runUntilDomain(MarkRun &run);
    void finishRun(MarkRun &run);
    // The last step: the learned score of a message no rule, list or check marked.
    void learnedScore(MarkRun &run);
    void completeJob(Job &job, MarkRun &run);

    MarkOutcome tooBigSmall(MarkRun &run);
    MarkOutcome CheckNonAscii(MarkRun &run);
    // Which part of the message has too many non-English characters: 1 the
    // subject, 2 the sender's name, 0 neither; with the text tested.
    int garbledPart(const MarkRun &run, QString *subject, QString *from) const;
    // The note and mark for a sender domain the name system does not know.
    void applyUnknownDomain(MarkRun &run, const QString &domain);

    SpamSettings &m_settings;
    KnownSpammerList &m_known;
    MessageList &m_list;
    QPointer<DomainCheck> m_domains;
    Learner *m_learner = nullptr;
    QString m_learnerError;
    int m_mailbox = 0;
    bool m_useIndex = true;
    std::deque<Job> m_queue;
    std::unique_ptr<MarkRun> m_waitingRun;
    bool m_waiting = false;
    bool m_processing = false;
    bool m_worked = false; // since the last idle()
    unsigned m_generation = 0;
    std::unique_ptr<SubjectRules> m_subjectRules;
    std::unique_ptr<SenderRules> m_senderRules;
    std::unique_ptr<HeaderRules> m_headerRules;
    std::unique_ptr<WhiteList> m_whiteList;
    // garbledPart by header and character range.
    struct GarbledMemo;
    std::unique_ptr<GarbledMemo> m_garbled;
};
