// The clips repository from the document store's snapshot of 20,000 "clips_basic" documents to
// the parsed list of ClipBasic, and the memory the list holds per clip.
// Run against the local stack: scripts/local-cloud --exec build/bench/clips_repository_bench

#include "repositories/clips_repository.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <optional>

namespace
{

using namespace kestrane;

constexpr int kClips = 20000;

template <typename T> T wait(QCoro::Task<T> task)
{
    std::optional<T> result;
    std::exception_ptr error;
    auto runner
        = [](QCoro::Task<T> t, std::optional<T> &r, std::exception_ptr &e) -> QCoro::Task<void> {
        try {
            r.emplace(co_await std::move(t));
        } catch (...) {
            e = std::current_exception();
        }
    };
    auto running = runner(std::move(task), result, error);
    QDeadlineTimer deadline(std::chrono::minutes(5));
    while (!result && !error && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

QCoro::Task<bool> commit(firebase::WriteBatch batch)
{
    co_await batch.commit();
    co_return true;
}

struct Store {
    std::optional<firebase::Firestore> db;
    firebase::QuerySnapshot snapshot;

    static Store &get()
    {
        static Store store = [] {
            Store s;
            firebase::FirestoreOptions options;
            options.projectId = QStringLiteral("bench-clips");
            options.emulatorHost = qEnvironmentVariable("FIRESTORE_EMULATOR_HOST");
            if (!options.emulatorHost.startsWith(QLatin1String("127.0.0.1:")))
                throw std::runtime_error("FIRESTORE_EMULATOR_HOST must name the local emulator");
            options.callTimeout = std::chrono::minutes(2);
            s.db.emplace(options, firebase::fixedToken(QStringLiteral("owner")));
            const QString collection = QStringLiteral("projects/p/clips_basic");
            if (wait(s.db->collection(collection).limit(1).get()).isEmpty()) {
                for (int start = 0; start < kClips; start += 500) {
                    firebase::WriteBatch batch = s.db->batch();
                    for (int i = start; i < start + 500; ++i) {
                        const QString name = QStringLiteral("A%1C%2")
                                                 .arg(i / 100, 3, 10, QLatin1Char('0'))
                                                 .arg(i % 100, 3, 10, QLatin1Char('0'));
                        batch.set(s.db->document(collection + QLatin1Char('/') + name),
                            { { QStringLiteral("name"), name },
                                { QStringLiteral("scene"), QStringLiteral("12") },
                                { QStringLiteral("shot"), QStringLiteral("B") },
                                { QStringLiteral("take"), QString::number(i % 9) },
                                { QStringLiteral("thumb"),
                                    QStringLiteral("https://example.com/thumbs/") + name
                                        + QStringLiteral(".jpg") },
                                { QStringLiteral("still"),
                                    QStringLiteral("https://example.com/stills/") + name
                                        + QStringLiteral(".jpg") },
                                { QStringLiteral("date"), QStringLiteral("20240501") },
                                { QStringLiteral("circled"), i % 3 == 0 },
                                { QStringLiteral("hidden"), false },
                                { QStringLiteral("timecode"), QStringLiteral("10:00:00:00") },
                                { QStringLiteral("librarypath"), QStringLiteral("/Day 1/Cam A") },
                                { QStringLiteral("reelname"), QStringLiteral("A001") },
                                { QStringLiteral("hasVideo"), true } });
                    }
                    wait(commit(std::move(batch)));
                }
            }
            s.snapshot = wait(s.db->collection(collection).get());
            return s;
        }();
        return store;
    }
};

// The snapshot's documents to the list the stream delivers (reader, ids, cameras).
void BM_ParseClipsBasic(benchmark::State &state)
{
    const firebase::QuerySnapshot &snapshot = Store::get().snapshot;
    for (auto _ : state) {
        auto list = repositories::ClipsRepository::parseClips(snapshot);
        benchmark::DoNotOptimize(list);
    }
    state.counters["clips"] = static_cast<double>(snapshot.size());
    state.counters["per_clip_ns"] = benchmark::Counter(static_cast<double>(snapshot.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParseClipsBasic)->Unit(benchmark::kMillisecond);

// Through the live stream: from subscribing to the first parsed list (query, transfer, decoding,
// parsing).
void BM_ClipsStreamFirstList(benchmark::State &state)
{
    Store &store = Store::get();
    projects::Project project = projects::Project::empty();
    project.id = QStringLiteral("p");
    project.name = QStringLiteral("P");
    project.permissions = { users::Permission::metadata };
    for (auto _ : state) {
        repositories::ClipsRepository repo(*store.db);
        qsizetype size = 0;
        auto sub = repo.clips(project).listen(
            [&](const QList<browser::ClipBasic> &list) { size = list.size(); });
        QDeadlineTimer deadline(std::chrono::minutes(2));
        while (size == 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (size != kClips)
            state.SkipWithError("the list did not arrive");
    }
}
BENCHMARK(BM_ClipsStreamFirstList)->Unit(benchmark::kMillisecond)->Iterations(3);

// Heap held by the parsed list, per clip.
void BM_MemoryPerClip(benchmark::State &state)
{
    const firebase::QuerySnapshot &snapshot = Store::get().snapshot;
    double perClip = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        auto list = repositories::ClipsRepository::parseClips(snapshot);
        const size_t after = mallinfo2().uordblks;
        perClip = static_cast<double>(after - before) / static_cast<double>(list.size());
        benchmark::DoNotOptimize(list);
    }
    state.counters["bytes_per_clip"] = perClip;
}
BENCHMARK(BM_MemoryPerClip)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
