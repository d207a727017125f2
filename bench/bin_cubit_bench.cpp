// A bin's state holder over 1,000 clips in the document store's (unsorted) order.
//   build/bench/bin_cubit_bench
//
// SortByName: the ordering alone. CombinedValue: what a new list of the bin's clips costs the
// holder from the live query to its emitted state (combining with the bin, ordering, the pass over
// the signed addresses, which are all known by then, the pager's place). PagerModel: the bin page's
// list model applying a list with one clip more at the front (precise row changes).
#include "bench_main.h"
#include "features/bins/bin_clips_model.h"
#include "features/bins/bin_cubit.h"
#include "features/bins/testing/fake_bins_repository.h"
#include "features/player/testing/fake_video_controller.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace
{

using namespace kestrane;
using bins::MovieClip;

constexpr int kClips = 1'000;

QList<MovieClip> binClips()
{
    QList<MovieClip> list;
    list.reserve(kClips);
    for (int i = 0; i < kClips; ++i) {
        const QString name = QStringLiteral("%1%2C%3")
                                 .arg(QChar(u'A' + i % 3))
                                 .arg(i / 100 + 1, 3, 10, QLatin1Char('0'))
                                 .arg(i % 100, 3, 10, QLatin1Char('0'));
        list.append(test_support::sampleClip(QStringLiteral("clip-%1").arg(i), name));
    }
    std::mt19937 random(7);
    std::shuffle(list.begin(), list.end(), random);
    return list;
}

void SortByName(benchmark::State &state)
{
    const QList<MovieClip> clips = binClips();
    for (auto _ : state)
        benchmark::DoNotOptimize(bins::sortedByName(clips));
}
BENCHMARK(SortByName)->Unit(benchmark::kMicrosecond);

void CombinedValue(benchmark::State &state)
{
    test_support::FakeBinsRepository repository;
    player::FullScreenNotifier fullScreen;
    bins::BinCubit cubit(QStringLiteral("b1"), fullScreen, QStringLiteral("clip-500"),
        QStringLiteral("p1"), QStringLiteral("u1"), repository,
        [](const QUrl &) { return std::make_unique<test_support::FakeVideoController>(); });
    QList<MovieClip> clips = binClips();
    repository.clips.add(clips);
    repository.bin.add(test_support::sampleBin());
    if (!cubit.state().is<bins::BinState::Playing>())
        state.SkipWithError("the clip to play did not start");
    int round = 0;
    for (auto _ : state) {
        // A changed description each time, so that every list is a new state.
        clips[round % kClips].description = QString::number(++round);
        repository.clips.add(clips);
    }
    benchmark::DoNotOptimize(cubit.state());
}
BENCHMARK(CombinedValue)->Unit(benchmark::kMicrosecond);

void PagerModel(benchmark::State &state)
{
    const QList<MovieClip> sorted = bins::sortedByName(binClips());
    QList<MovieClip> longer = sorted;
    longer.prepend(test_support::sampleClip(QStringLiteral("first"), QStringLiteral("0000")));
    bins::BinClipsModel model;
    for (auto _ : state) {
        model.setClips(sorted);
        model.setClips(longer);
    }
}
BENCHMARK(PagerModel)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return kestrane::bench::run<QCoreApplication>(argc, argv);
}
