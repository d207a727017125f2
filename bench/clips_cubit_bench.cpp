// The clips state holder's steps over a large project: 20,000 clips of 40 shooting days and 500
// scenes (five shots each, up to eight takes, three cameras), in the document store's order.
//   build/bench/clips_cubit_bench
//
// ClipListStep: what the first list costs (names and thumbnails, rights, days, scenes, counter,
// the filter and the ordering, the published list). NextClipListStep: each later list, read anew
// by the repository, with one clip changed since the last. Filter and Sort:
// what a change of the browser's filter or ordering costs. NaturalCompare: the comparator alone.
// The references, in the same run: Reference_CopyList, a plain copy of the 20,000 records (what
// publishing the list costs at the least); Reference_SortByName, that copy sorted by name.
#include "bench_main.h"
#include "features/browser/clips_cubit.h"
#include "utils/natural_order.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace
{

using namespace kestrane;
using browser::ClipBasic;
using browser::SortClipsBy;
namespace lists = browser::clip_lists;

constexpr int kClips = 20'000;
constexpr int kDays = 40;
constexpr int kScenes = 500;

QList<ClipBasic> makeProject()
{
    QList<ClipBasic> list;
    list.reserve(kClips);
    for (int i = 0; i < kClips; ++i) {
        const int day = i % kDays;
        const int scene = (i / 7) % kScenes;
        ClipBasic c;
        const QChar camera = QChar(u'A' + i % 3);
        c.name = QStringLiteral("%1%2C%3_2205%4")
                     .arg(camera)
                     .arg(i / 1000 + 1, 3, 10, QLatin1Char('0'))
                     .arg(i % 1000, 3, 10, QLatin1Char('0'))
                     .arg(day + 1, 2, 10, QLatin1Char('0'));
        c.scene = QString::number(scene / 3 + 1)
            + (scene % 3 == 0 ? QString() : QString(QChar(u'A' + scene % 3 - 1)));
        c.shot = QString::number(i % 5 + 1);
        c.take = QString::number(i % 8 + 1);
        c.thumb = QStringLiteral("https://storage.example.com/v0/b/bucket/o/thumbs%2F") + c.name
            + QStringLiteral(".jpg");
        c.date = QStringLiteral("2022%1%2")
                     .arg(day / 28 + 5, 2, 10, QLatin1Char('0'))
                     .arg(day % 28 + 1, 2, 10, QLatin1Char('0'));
        c.camera = QString(camera);
        c.circled = i % 3 != 0;
        c.hidden = i % 50 == 0;
        c.timecode = QStringLiteral("14:%1:%2:00")
                         .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                         .arg(i % 60, 2, 10, QLatin1Char('0'));
        list.append(std::move(c));
    }
    // The store delivers by document id, not by day or scene.
    std::mt19937 random(17);
    std::shuffle(list.begin(), list.end(), random);
    return list;
}

const QList<ClipBasic> &project()
{
    static const QList<ClipBasic> clips = makeProject();
    return clips;
}

const lists::Rights kAllRights { true, true, false };

// One run per ordering of the clips (its argument is the SortClipsBy value).
void eachOrder(benchmark::internal::Benchmark *b)
{
    for (const SortClipsBy order :
        { SortClipsBy::clipName, SortClipsBy::sceneInfo, SortClipsBy::timeCode })
        b->Arg(static_cast<int>(order));
}

// The whole step for one list.
void BM_ClipListStep(benchmark::State &state)
{
    const auto order = static_cast<SortClipsBy>(state.range(0));
    const QList<ClipBasic> &clips = project();
    std::size_t scenes = 0;
    for (auto _ : state) {
        const lists::ClipIndex visible = lists::visibleClips(clips, kAllRights);
        QList<browser::Date> dates = lists::extractDates(visible);
        QList<browser::Scene> sceneList = lists::extractScenes(visible);
        browser::Counter counter { static_cast<int>(sceneList.size()),
            static_cast<int>(dates.size()), static_cast<int>(visible.clips.size()) };
        browser::ClipList filtered = lists::filter(visible, browser::Filter {}, kAllRights, order);
        scenes = static_cast<std::size_t>(sceneList.size());
        benchmark::DoNotOptimize(filtered);
        benchmark::DoNotOptimize(counter);
    }
    state.counters["scenes"] = static_cast<double>(scenes);
    state.SetLabel(toString(order).toStdString());
}
BENCHMARK(BM_ClipListStep)->Apply(eachOrder)->Unit(benchmark::kMillisecond);

// The step for each list after the first: two lists read anew, one clip apart, in turns.
void BM_NextClipListStep(benchmark::State &state)
{
    const auto order = static_cast<SortClipsBy>(state.range(0));
    // Each later list as the repository reads it: the documents that did not change give records
    // of their own whose texts are those of the documents' field maps, shared with the records
    // of the list before.
    const QList<ClipBasic> &first = project();
    QList<ClipBasic> same = first;
    same.detach();
    QList<ClipBasic> changed = first;
    changed[kClips / 2].circled = !changed[kClips / 2].circled;
    lists::ClipIndex visible = lists::visibleClips(first, kAllRights);
    bool turn = false;
    for (auto _ : state) {
        visible = lists::nextVisibleClips((turn = !turn) ? changed : same, kAllRights, visible);
        QList<browser::Date> dates = lists::extractDates(visible);
        QList<browser::Scene> sceneList = lists::extractScenes(visible);
        browser::Counter counter { static_cast<int>(sceneList.size()),
            static_cast<int>(dates.size()), static_cast<int>(visible.clips.size()) };
        browser::ClipList filtered = lists::filter(visible, browser::Filter {}, kAllRights, order);
        benchmark::DoNotOptimize(filtered);
        benchmark::DoNotOptimize(counter);
    }
    state.SetLabel(toString(order).toStdString());
}
BENCHMARK(BM_NextClipListStep)->Apply(eachOrder)->Unit(benchmark::kMillisecond);

// The references: a plain copy of the same records, and that copy sorted by name.
QList<ClipBasic> copyOf(const QList<ClipBasic> &clips)
{
    QList<ClipBasic> copy;
    copy.reserve(clips.size());
    for (const ClipBasic &clip : clips)
        copy.append(clip);
    return copy;
}

void BM_Reference_CopyList(benchmark::State &state)
{
    const QList<ClipBasic> &clips = project();
    for (auto _ : state)
        benchmark::DoNotOptimize(copyOf(clips));
}
BENCHMARK(BM_Reference_CopyList)->Unit(benchmark::kMillisecond);

void BM_Reference_SortByName(benchmark::State &state)
{
    const QList<ClipBasic> &clips = project();
    for (auto _ : state) {
        QList<ClipBasic> copy = copyOf(clips);
        std::stable_sort(copy.begin(), copy.end(),
            [](const ClipBasic &a, const ClipBasic &b) { return a.name < b.name; });
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_Reference_SortByName)->Unit(benchmark::kMillisecond);

// The parts of the step.
void BM_Days(benchmark::State &state)
{
    const lists::ClipIndex visible = lists::visibleClips(project(), kAllRights);
    for (auto _ : state)
        benchmark::DoNotOptimize(lists::extractDates(visible));
}
BENCHMARK(BM_Days)->Unit(benchmark::kMillisecond);

void BM_Scenes(benchmark::State &state)
{
    const lists::ClipIndex visible = lists::visibleClips(project(), kAllRights);
    for (auto _ : state)
        benchmark::DoNotOptimize(lists::extractScenes(visible));
}
BENCHMARK(BM_Scenes)->Unit(benchmark::kMillisecond);

// A change of the filter: one scene, one day and one camera, circled only; then all clips again.
void BM_Filter(benchmark::State &state)
{
    const lists::ClipIndex visible = lists::visibleClips(project(), kAllRights);
    browser::Filter narrow;
    narrow.date = visible.clips.front()->date;
    narrow.cameras = QStringList { QStringLiteral("A"), QStringLiteral("B") };
    narrow.showUncircled = false;
    const browser::Filter all;
    const bool wide = state.range(0) != 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            lists::filter(visible, wide ? all : narrow, kAllRights, SortClipsBy::sceneInfo));
    }
    state.SetLabel(wide ? "no filter, sceneInfo" : "day and cameras, sceneInfo");
}
BENCHMARK(BM_Filter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A change of the ordering over all visible clips, from the name ordering: the clips in the new
// order, as the state holder publishes them.
void BM_Sort(benchmark::State &state)
{
    const auto order = static_cast<SortClipsBy>(state.range(0));
    const lists::ClipIndex visible = lists::visibleClips(project(), kAllRights);
    const std::vector<int> byName
        = lists::filteredRows(visible, {}, kAllRights, SortClipsBy::clipName);
    for (auto _ : state) {
        std::vector<int> rows = byName;
        lists::sortRows(visible, rows, order);
        benchmark::DoNotOptimize(lists::clipsAt(visible, rows));
    }
    state.SetLabel(toString(order).toStdString());
}
BENCHMARK(BM_Sort)->Apply(eachOrder)->Unit(benchmark::kMillisecond);

// The comparator over the scene names of the project, per comparison.
void BM_NaturalCompare(benchmark::State &state)
{
    const QList<ClipBasic> &clips = project();
    qsizetype i = 0;
    int sum = 0;
    for (auto _ : state) {
        const ClipBasic &a = clips[i];
        const ClipBasic &b = clips[(i + 1) % clips.size()];
        sum += utils::naturalCompare(a.scene, b.scene) + utils::naturalCompare(a.name, b.name);
        i = (i + 1) % clips.size();
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_NaturalCompare);

} // namespace

int main(int argc, char **argv)
{
    return kestrane::bench::run<QCoreApplication>(argc, argv);
}
