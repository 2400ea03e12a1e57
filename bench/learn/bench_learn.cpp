// The learned score's own costs on the public corpus, without the program's
// start or the reading of files: training all messages in one batch into an
// empty store, and scoring one message (tokens, look-up, combining). The
// header-only corpus is the one bench/learn/cross-validate prepares
// (~/.cache/vexilo-bench/headers, or $VEXILO_BENCH_HEADERS).
#include "learn/Learner.h"
#include "mail/HeaderBlock.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Messages reduced to header blocks, split by whether their group folder's name starts with
// "spam".
struct Corpus
{
    QList<HeaderBlock> spam, ham;
};

const Corpus &corpus()
{
    // A function-local static, built on the first call only. Both benchmarks share one reading of
    // the corpus, and that reading stays outside their timed loops.
    static const Corpus c = [] {
        Corpus out;
        QString root = qEnvironmentVariable("VEXILO_BENCH_HEADERS");
        if (root.isEmpty())
            root = QDir::homePath() + QStringLiteral("/.cache/vexilo-bench/headers");
        for (const char *group : {"easy-ham-1", "easy-ham-2", "hard-ham-1", "spam-1", "spam-2"}) {
            const bool spam = QByteArray(group).startsWith("spam");
            // Files are read in name order; a file that cannot be opened is skipped without
            // notice.
            QStringList names = QDir(root + u'/' + QLatin1String(group)).entryList(QDir::Files, QDir::Name);
            for (const QString &name : names) {
                QFile f(root + u'/' + QLatin1String(group) + u'/' + name);
                if (f.open(QIODevice::ReadOnly))
                    (spam ? out.spam : out.ham) << HeaderBlock::fromMessage(f.readAll());
            }
        }
        // An empty corpus only warns here; the benchmarks still run.
        if (out.spam.isEmpty() || out.ham.isEmpty())
            std::fprintf(stderr, "No corpus under %s: run bench/learn/cross-validate first\n",
                         qPrintable(root));
        return out;
    }();
    return c;
}

void trainAll(benchmark::State &state)
{
    const Corpus &c = corpus();
    for (auto _ : state) {
        // A new temporary folder per iteration, so each training starts from an empty store. Its
        // removal at the end of the iteration falls inside the timed loop.
        QTemporaryDir dir;
        Learner learner(dir.path());
        learner.train(c.spam, true);
        learner.train(c.ham, false);
    }
    state.counters["messages"] = double(c.spam.size() + c.ham.size());
}
// Pinned to three iterations because each one trains the whole corpus.
BENCHMARK(trainAll)->Unit(benchmark::kMillisecond)->Iterations(3);

void scoreOne(benchmark::State &state)
{
    const Corpus &c = corpus();
    QTemporaryDir dir;
    Learner learner(dir.path());
    // Training happens once, before the loop, so only score() is timed.
    learner.train(c.spam, true);
    learner.train(c.ham, false);
    QList<HeaderBlock> all = c.spam + c.ham;
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(learner.score(all.at(i)));
        // Steps through every message and wraps, so successive iterations score different
        // messages. With 3 messages, i runs 0, 1, 2, 0.
        i = (i + 1) % all.size();
    }
}
BENCHMARK(scoreOne)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
