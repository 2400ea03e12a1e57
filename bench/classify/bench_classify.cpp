// Marking a full listing: 10,000 messages of about 25 header lines against
// 5,000 rules (2,000 subject, 2,000 sender, 1,000 header) and a 50,000-entry
// known list, both passes of a check, no DNS; and the same against 50 rules.
// "whole" 1: rules as people write them (whole words, addresses, domains);
// 0: the stress set of the comparison test, where most rules match.
// Run: bench_classify --benchmark_min_time=1

#include "RandomRules.h"

#include "classify/Classifier.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void markListing(benchmark::State &state)
{
    RandomRules::Sizes sizes;
    const int totalRules = int(state.range(0));
    sizes.subjectRules = totalRules * 2 / 5;
    sizes.senderRules = totalRules * 2 / 5;
    sizes.headerRules = totalRules / 5;
    sizes.messages = int(state.range(1));
    const bool indexed = state.range(2) != 0;
    sizes.deleteOneIn = int(state.range(3));
    sizes.wholePatterns = state.range(4) != 0;

    QTemporaryDir dir;
    SpamSettings settings(dir.path());
    KnownSpammerList known;
    MessageList list;
    RandomRules::Generator gen(7, sizes);
    gen.fillTables(settings);
    known.setEntries(gen.knownEntries());
    for (int i = 0; i < sizes.messages; ++i)
        list.append(gen.message());
    Classifier classifier(settings, known, list);
    classifier.setUseIndex(indexed);
    classifier.setMailboxNumber(1);

    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < list.count(); ++i)
            list.setMark(i, -1);
        state.ResumeTiming();
        for (int i = 0; i < list.count(); ++i)
            classifier.MarkForDeletion(i);
        classifier.MarkForDeletion(-1);
        benchmark::DoNotOptimize(list.markedCount());
    }
    state.counters["marked"] = list.markedCount();
}

} // namespace

BENCHMARK(markListing)
    ->ArgNames({"rules", "messages", "indexed", "deleteOneIn", "whole"})
    ->Args({5000, 10000, 1, 5, 1})
    ->Args({50, 10000, 1, 5, 1})
    ->Args({5000, 10000, 1, 100000, 1})
    ->Args({50, 10000, 1, 100000, 1})
    ->Args({5000, 10000, 1, 5, 0})
    ->Args({50, 10000, 1, 5, 0})
    ->Args({5000, 10000, 1, 100000, 0})
    ->Args({50, 10000, 1, 100000, 0})
    ->Args({5000, 1000, 0, 100000, 0})
    ->Args({50, 1000, 0, 100000, 0})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
