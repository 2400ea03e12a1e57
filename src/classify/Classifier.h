#pragma once

#include "ReasonLines.h"
#include "RuleIndex.h"

#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <memory>

class DomainCheck;
class KnownSpammerList;
class MessageList;
class SpamSettings;
class TRuleTable;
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
    // The mailbox being checked, 1..12, or 0 (`serverToIndex`).
    void setMailboxNumber(int number) { m_mailbox = number; }
    int mailboxNumber() const { return m_mailbox; }
    // Off: every rule is tested by a scan in row order, without the indexes.
    // The marks, hit counts and reasons are the same either way.
    void setUseIndex(bool on) { m_useIndex = on; }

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
    struct Outcome
    {
        bool matched = false;
        bool isDelete = false;
    };

Q_SIGNALS:
    void messageMarked(int index);
    // The queue ran empty.
    void idle();

private:
    struct Job;
    struct Run;
    struct Compiled;
    struct Event;

    void process();
    // Steps up to the domain check; false when it waits for an answer.
    bool runUntilDomain(Run &run);
    void finishRun(Run &run);
    void completeJob(Job &job, Run &run);

    bool qIsInException(Run &run, int &picture);
    Outcome tooBigSmall(Run &run);
    Outcome qMarkThisSubject(Run &run);
    Outcome qmarkThisSender(Run &run);
    Outcome qMarkThisHeader(Run &run);
    Outcome CheckNonAscii(Run &run);
    void apply(Run &run, const Outcome &outcome);
    // The note and mark for a sender domain the name system does not know.
    void applyUnknownDomain(Run &run, const QString &domain);
    bool furtherTestsRun(const Run &run) const;
    // Reports a match, counts its hit and folds it into outcome; true when the
    // scan ends here.
    bool onMatch(Run &run, TRuleTable &table, const Event &event, Outcome &outcome);
    void headerEvents(Run &run, int row, std::vector<Event> &events, bool operatorRows);

    void ensureCompiled();

    SpamSettings &m_settings;
    KnownSpammerList &m_known;
    MessageList &m_list;
    QPointer<DomainCheck> m_domains;
    int m_mailbox = 0;
    bool m_useIndex = true;
    std::deque<Job> m_queue;
    std::unique_ptr<Run> m_waitingRun;
    bool m_waiting = false;
    bool m_processing = false;
    bool m_worked = false; // since the last idle()
    unsigned m_generation = 0;
    std::unique_ptr<Compiled> m_compiled;
};
