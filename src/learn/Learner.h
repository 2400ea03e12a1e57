#pragma once

#include "LearnStore.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class HeaderBlock;

// The learned header score: trains on the user's decisions and scores a
// header block from 0 (wanted) to 1 (spam) by Robinson's chi-square combining
// of the per-token spam probabilities. No score is given before enough of
// both kinds was trained, nor while the store cannot be read.
class Learner
{
public:
    explicit Learner(const QString &folder);

    // Both kinds need at least this many messages before a score is given.
    static constexpr int minimumTrained = 50;

    LearnStore &store() { return m_store; }

    struct Score
    {
        double value = 0.5;
        QStringList strongest; // up to five tokens that pushed most toward spam
    };
    std::optional<Score> score(const HeaderBlock &header);
    std::optional<Score> scoreTokens(const QStringList &tokens);

    // Trains the headers as spam or wanted in one batch; the error text, empty
    // on success.
    QString train(const QList<HeaderBlock> &headers, bool spam);

    // "Learned score 0.97": the value cut (not rounded) to the decimals, so a
    // score below a threshold never reads as the threshold.
    static QString formatScore(double value, int decimals);

private:
    // The score from the counts of the tokens, once enough was trained.
    static Score combine(const QStringList &tokens, const QList<LearnStore::TokenCounts> &counts,
                         const LearnStore::Counts &totals);
    static bool enough(const LearnStore::Counts &totals)
    {
        return totals.spam >= minimumTrained && totals.ham >= minimumTrained;
    }
    LearnStore m_store;
};
