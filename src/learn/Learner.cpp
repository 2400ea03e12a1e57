#include "Learner.h"

#include "HeaderTokens.h"
#include "mail/HeaderBlock.h"

#include <algorithm>
#include <cmath>

namespace {

// The strength of the prior for a token seen in few messages, and its value.
// These three were chosen by cross-validation on a public corpus
// (bench/learn): header tokens come in correlated groups, so fewer and
// stronger clues rank better than the usual 150.
constexpr double PriorStrength = 0.2;
constexpr double PriorProbability = 0.5;
// Tokens closer to 0.5 than this say little and are left out.
constexpr double MinimumDistance = 0.2;
constexpr int MaximumClues = 40;

// The probability that a chi-square variable with an even number of degrees
// of freedom v is at least x2 (the series for even v is exact).
double chi2Q(double x2, int v)
{
    const double m = x2 / 2.0;
    double term = std::exp(-m);
    double sum = term;
    for (int i = 1; i < v / 2; ++i) {
        term *= m / i;
        sum += term;
    }
    return std::min(sum, 1.0);
}

} // namespace

Learner::Learner(const QString &folder) : m_store(folder) {}

std::optional<Learner::Score> Learner::score(const HeaderBlock &header)
{
    // The store is read once; the header is cut into tokens only when
    // enough of both kinds was trained for a score.
    QList<LearnStore::TokenCounts> none;
    LearnStore::Counts totals;
    if (!m_store.lookup({}, none, totals) || !enough(totals))
        return std::nullopt;
    const QStringList tokens = HeaderTokens::tokens(header);
    return combine(tokens, m_store.cachedCounts(tokens), totals);
}

std::optional<Learner::Score> Learner::scoreTokens(const QStringList &tokens)
{
    QList<LearnStore::TokenCounts> counts;
    LearnStore::Counts totals;
    if (!m_store.lookup(tokens, counts, totals) || !enough(totals))
        return std::nullopt;
    return combine(tokens, counts, totals);
}

Learner::Score Learner::combine(const QStringList &tokens, const QList<LearnStore::TokenCounts> &counts,
                                const LearnStore::Counts &totals)
{

    struct Clue
    {
        double p;
        qsizetype token;
    };
    std::vector<Clue> clues;
    clues.reserve(size_t(tokens.size()));
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const LearnStore::TokenCounts &c = counts.at(i);
        if (c.spam == 0 && c.ham == 0)
            continue;
        const double spamRatio = double(c.spam) / totals.spam;
        const double hamRatio = double(c.ham) / totals.ham;
        const double p = spamRatio / (spamRatio + hamRatio);
        const int n = c.spam + c.ham;
        const double f = (PriorStrength * PriorProbability + n * p) / (PriorStrength + n);
        if (std::abs(f - 0.5) >= MinimumDistance)
            clues.push_back({f, i});
    }
    if (clues.size() > size_t(MaximumClues)) {
        std::nth_element(
            clues.begin(), clues.begin() + MaximumClues, clues.end(),
            [](const Clue &a, const Clue &b) { return std::abs(a.p - 0.5) > std::abs(b.p - 0.5); });
        clues.resize(size_t(MaximumClues));
    }
    Score result;
    if (!clues.empty()) {
        double logSpam = 0, logHam = 0;
        for (const Clue &c : clues) {
            logHam += std::log(c.p);
            logSpam += std::log(1.0 - c.p);
        }
        const int v = 2 * int(clues.size());
        const double s = 1.0 - chi2Q(-2.0 * logSpam, v);
        const double h = 1.0 - chi2Q(-2.0 * logHam, v);
        result.value = std::clamp((s - h + 1.0) / 2.0, 0.0, 1.0);
        std::sort(clues.begin(), clues.end(), [&](const Clue &a, const Clue &b) {
            return a.p != b.p ? a.p > b.p : tokens.at(a.token) < tokens.at(b.token);
        });
        for (size_t i = 0; i < clues.size() && result.strongest.size() < 5; ++i)
            if (clues[i].p > 0.5)
                result.strongest << tokens.at(clues[i].token);
    }
    return result;
}

QString Learner::train(const QList<HeaderBlock> &headers, bool spam)
{
    QList<LearnStore::Message> batch;
    batch.reserve(headers.size());
    for (const HeaderBlock &h : headers)
        batch.append({HeaderTokens::messageKey(h), HeaderTokens::tokens(h)});
    return m_store.train(batch, spam) ? QString() : m_store.error();
}

QString Learner::formatScore(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return QString::number(std::floor(value * scale + 1e-9) / scale, 'f', decimals);
}
