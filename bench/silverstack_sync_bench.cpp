// The comparison and the first write of the Silverstack sync: 50,000 clips of 45 fields.
//
//   scripts/local-cloud --exec build/bench/silverstack_sync_bench
//
// Without a stack only the comparisons run. The first write of every clip through the cloud side
// of a synced project runs beside the same number of raw batch commits through the document
// client (500 documents each, as many travelling at a time as the cloud side lets), in turns,
// in the same run.

#include "bench_main.h"
#include "emulator_project.h"
#include "features/silverstack/testing/silverstack_generator.h"
#include "features/transfer/kestrane_db.h"
#include "features/transfer/silverstack_project_syncer.h"
#include "firebase/firestore/firestore.h"
#include "firebase/firestore/testing/firestore_emulator.h"
#include "repositories/batch_writer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include "median.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <vector>

namespace kestrane::transfer
{
namespace
{

// (A small project in the short run.)
const int kClips = kestrane::bench::sized(50'000, 500);
constexpr int kFields = 45;
// A loaded emulator takes minutes for 50,000 documents.
constexpr std::chrono::minutes kWriteLimit { 20 };

QString clipName(int i)
{
    return QStringLiteral("A%1C%2_220514").arg(i / 1000 + 1, 3, 10, QLatin1Char('0')).arg(i % 1000, 3, 10, QLatin1Char('0'));
}

// 45 fields of the kinds a clip document holds: texts, integers, reals, flags, nulls, a list.
QVariantMap clipFields(int i, bool asCloud)
{
    QVariantMap fields;
    for (int f = 0; f < kFields; ++f) {
        const QString key = QStringLiteral("field%1").arg(f, 2, 10, QLatin1Char('0'));
        switch (f % 6) {
        case 0:
            fields.insert(key, QStringLiteral("value %1 of %2").arg(f).arg(i));
            break;
        case 1: // an integer locally, the same value as a real in the cloud
            fields.insert(key, asCloud ? QVariant(double(i + f)) : QVariant(qint64(i + f)));
            break;
        case 2:
            fields.insert(key, 0.5 * f + i);
            break;
        case 3:
            fields.insert(key, i % 2 == 0);
            break;
        case 4:
            fields.insert(key, QVariant::fromValue(nullptr));
            break;
        default:
            fields.insert(key, QVariantList { QStringLiteral("hidden"), QString::number(f) });
        }
    }
    fields.insert(QStringLiteral("name"), clipName(i));
    return fields;
}

CloudDocuments clips(bool asCloud, int count = kClips)
{
    CloudDocuments documents;
    for (int i = 0; i < count; ++i)
        documents.insert(clipName(i), clipFields(i, asCloud));
    return documents;
}

// The processor time of this process on all its threads, in milliseconds.
double processCpuMs()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Every clip compared, none changed: the cost of a full pass. The CPU column is the calling
// thread's; all_threads_cpu_ms adds the threads that compare the other parts.
void BM_GetChangedValuesFull(benchmark::State &state)
{
    const std::pair<CloudDocuments, CloudDocuments> pair { clips(false), clips(true) };
    double cpu = 0;
    for (auto _ : state) {
        const double before = processCpuMs();
        const CloudDocuments changes = SilverstackProjectSyncer::getChangedValues(pair);
        cpu += processCpuMs() - before;
        if (!changes.isEmpty())
            state.SkipWithError("unexpected changes");
        benchmark::DoNotOptimize(changes);
    }
    state.SetItemsProcessed(state.iterations() * kClips);
    state.counters["all_threads_cpu_ms"] = cpu / double(state.iterations());
}
BENCHMARK(BM_GetChangedValuesFull)->Unit(benchmark::kMillisecond);

// The reader's incremental pass: 10 changed clips against the cloud's 50,000.
void BM_GetChangedValuesIncremental(benchmark::State &state)
{
    CloudDocuments local;
    for (int i = 0; i < 10; ++i) {
        QVariantMap fields = clipFields(i * 4999, false);
        fields.insert(QStringLiteral("field00"), QStringLiteral("changed"));
        local.insert(clipName(i * 4999), fields);
    }
    const std::pair<CloudDocuments, CloudDocuments> pair { local, clips(true) };
    for (auto _ : state) {
        const CloudDocuments changes = SilverstackProjectSyncer::getChangedValues(pair);
        if (changes.size() != 10)
            state.SkipWithError("expected 10 changes");
        benchmark::DoNotOptimize(changes);
    }
}
BENCHMARK(BM_GetChangedValuesIncremental)->Unit(benchmark::kMillisecond);

// ---- against the emulator --------------------------------------------------------------------

struct Stack : bench::EmulatorProject {
    QTemporaryDir dir;
    std::optional<test_support::SilverstackDb> generated;
    std::shared_ptr<silverstack::SilverstackProjectDb> reader;
    int runs = 0;
};
std::optional<Stack> g_stack;

Stack *stack(benchmark::State &state)
{
    return bench::emulatorFixture(state, g_stack, QStringLiteral("syncbench"), [](Stack &s) {
        s.generated.emplace(test_support::SilverstackDb::create(
            s.dir.filePath(QStringLiteral("Project.psdb"))));
        s.reader = std::make_shared<silverstack::SilverstackProjectDb>(
            silverstack::SilverstackProject(s.generated->path()));
    });
}

// The reference: the same documents in the same batches as the cloud side writes them, with as
// many commits travelling at a time (BatchWriter::kCommitsInFlight), straight through the
// document client; a failed commit fails the run.
QCoro::Task<void> rawCommits(firebase::Firestore db, QString collection, CloudDocuments documents)
{
    std::vector<firebase::WriteBatch> batches;
    batches.push_back(db.batch());
    for (auto it = documents.cbegin(); it != documents.cend(); ++it) {
        if (batches.back().size() == firebase::WriteBatch::kMaxWrites)
            batches.push_back(db.batch());
        batches.back().set(db.collection(collection).document(it.key()), it.value(),
            firebase::SetOption::Merge);
    }
    std::deque<QCoro::Task<void>> travelling;
    for (firebase::WriteBatch &batch : batches) {
        if (travelling.size() == size_t(repositories::BatchWriter::kCommitsInFlight)) {
            co_await std::move(travelling.front());
            travelling.pop_front();
        }
        travelling.push_back(batch.commit());
    }
    for (QCoro::Task<void> &commit : travelling)
        co_await std::move(commit);
}

// Each iteration: the raw commits into a fresh collection, then the cloud side's first write of
// the same clips into a fresh project, so that both meet the same load and the same emulator.
// The iteration time is the cloud side's; the counters give both medians and the ratio of each
// pair with its spread.
void BM_FirstWriteBesideRawBatches(benchmark::State &state)
{
    Stack *s = stack(state);
    if (!s)
        return;
    const CloudDocuments documents = clips(false);
    std::vector<double> raw;
    std::vector<double> saved;
    std::vector<double> ratios;
    for (auto _ : state) {
        QElapsedTimer elapsed;
        elapsed.start();
        test_support::wait(rawCommits(*s->db,
                               QStringLiteral("projects/raw%1/clips").arg(++s->runs), documents),
            kWriteLimit);
        raw.push_back(double(elapsed.nsecsElapsed()) / 1e6);

        KestraneDbOptions options;
        options.db = &*s->db;
        KestraneDb cloud(http::HttpClient(), QStringLiteral("synced%1").arg(++s->runs), s->reader,
            s->dir.filePath(QStringLiteral("Thumbnails")), ThumbnailUploader {}, options);
        elapsed.restart();
        test_support::wait(cloud.saveClipsInfo(documents), kWriteLimit);
        saved.push_back(double(elapsed.nsecsElapsed()) / 1e6);
        state.SetIterationTime(saved.back() / 1e3);
        ratios.push_back(saved.back() / raw.back());
    }
    state.SetItemsProcessed(state.iterations() * kClips);
    state.counters["raw_median_ms"] = median(raw);
    state.counters["save_median_ms"] = median(saved);
    state.counters["ratio_median"] = median(ratios);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
}
BENCHMARK(BM_FirstWriteBesideRawBatches)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kestrane::bench::iterations(2))
    ->UseManualTime();

} // namespace
} // namespace kestrane::transfer

int main(int argc, char **argv)
{
    return kestrane::bench::run<QCoreApplication>(
        argc, argv, [] { kestrane::bench::dropEmulatorFixture(kestrane::transfer::g_stack); });
}
