// The clips repository from the document store's snapshot of 20,000 "clips_basic" documents to
// the parsed list of ClipBasic, and the memory the list holds per clip. Beside the repository's
// first list through its live stream, the floor it is measured against: a bare Listen of the same
// query on a gRPC stub of its own, read until the target is current, the answers left as the
// protocol's messages.
// Run against the local stack: scripts/local-cloud --exec build/bench/clips_repository_bench

#include "bench_main.h"
#include "median.h"
#include "firebase/firestore/internal/channel.h"
#include "firebase/firestore/internal/codec.h"
#include "google/firestore/v1/firestore.grpc.pb.h"
#include "repositories/clips_repository.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <grpcpp/grpcpp.h>
#include <malloc.h>

#include <optional>
#include <vector>

namespace
{

using namespace kestrane;

// (A small list in the short run.)
const int kClips = kestrane::bench::sized(20000, 500);
const QString kProjectId = QStringLiteral("bench-clips");
const QString kCollection = QStringLiteral("projects/p/clips_basic");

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

// Runs the loop until it is told to quit (or two minutes have passed). The loop sleeps while
// nothing comes, as the application's does: a loop that polls would take a core from the threads
// that receive and decode.
void waitIn(QEventLoop &loop)
{
    QTimer::singleShot(std::chrono::minutes(2), &loop, &QEventLoop::quit);
    loop.exec();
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
            options.projectId = kProjectId;
            options.emulatorHost = qEnvironmentVariable("FIRESTORE_EMULATOR_HOST");
            if (!options.emulatorHost.startsWith(QLatin1String("127.0.0.1:")))
                throw std::runtime_error("FIRESTORE_EMULATOR_HOST must name the local emulator");
            options.callTimeout = std::chrono::minutes(2);
            s.db.emplace(options, firebase::fixedToken(QStringLiteral("owner")));
            const QString collection = kCollection;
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

// The floor: the same query as a bare Listen on a stub of its own (its channel connected before
// the first iteration), from sending the target to the target's CURRENT; the documents stay
// protocol messages, parsed by gRPC and counted, nothing more.
class BareListen
{
public:
    BareListen()
    {
        namespace v1 = google::firestore::v1;
        Store &store = Store::get();
        const firebase::Query query = store.db->collection(kCollection);
        firebase::FirestoreOptions options;
        options.emulatorHost = qEnvironmentVariable("FIRESTORE_EMULATOR_HOST");
        m_channel = firebase::detail::makeChannel(options);
        m_channel->WaitForConnected(std::chrono::system_clock::now() + std::chrono::seconds(10));
        m_stub = v1::Firestore::NewStub(m_channel);
        m_request.set_database(m_db.database());
        v1::Target *target = m_request.mutable_add_target();
        target->set_target_id(1);
        target->mutable_query()->set_parent(firebase::detail::queryParent(query, m_db));
        *target->mutable_query()->mutable_structured_query()
            = firebase::detail::encodeQuery(query, m_db);
    }

    // The documents of the result.
    int run()
    {
        namespace v1 = google::firestore::v1;
        grpc::ClientContext context;
        context.AddMetadata("authorization", "Bearer owner");
        context.AddMetadata("google-cloud-resource-prefix", m_db.database());
        const auto stream = m_stub->Listen(&context);
        stream->Write(m_request);
        v1::ListenResponse response;
        int documents = 0;
        bool current = false;
        while (!current && stream->Read(&response)) {
            if (response.has_document_change())
                ++documents;
            else if (response.has_target_change())
                current
                    = response.target_change().target_change_type() == v1::TargetChange::CURRENT;
        }
        context.TryCancel();
        static_cast<void>(stream->Finish());
        return documents;
    }

private:
    const firebase::detail::DatabasePath m_db { kProjectId, QStringLiteral("(default)") };
    std::shared_ptr<grpc::Channel> m_channel;
    std::unique_ptr<google::firestore::v1::Firestore::Stub> m_stub;
    google::firestore::v1::ListenRequest m_request;
};

// The document client's part alone: the same query's first snapshot through a live listener
// (transfer, decoding beside the stream, the consistent state and the query order); its size.
qsizetype documentClientFirstSnapshot()
{
    const firebase::Query query = Store::get().db->collection(kCollection);
    qsizetype size = 0;
    QEventLoop loop;
    auto registration = query.addSnapshotListener([&](const firebase::QuerySnapshot &snapshot) {
        size = snapshot.size();
        loop.quit();
    });
    waitIn(loop);
    return size;
}

// Through the repository's live stream: from subscribing to the first parsed list (query,
// transfer, decoding, parsing); its size.
qsizetype clipsStreamFirstList()
{
    projects::Project project = projects::Project::empty();
    project.id = QStringLiteral("p");
    project.name = QStringLiteral("P");
    project.permissions = { users::Permission::metadata };
    repositories::ClipsRepository repo(*Store::get().db);
    qsizetype size = 0;
    QEventLoop loop;
    auto sub = repo.clips(project).listen([&](const QList<browser::ClipBasic> &list) {
        size = list.size();
        loop.quit();
    });
    waitIn(loop);
    return size;
}

void BM_BareListenUntilCurrent(benchmark::State &state)
{
    BareListen bare;
    for (auto _ : state) {
        if (bare.run() != kClips)
            state.SkipWithError("the documents did not arrive");
    }
}
BENCHMARK(BM_BareListenUntilCurrent)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kestrane::bench::iterations(5));

void BM_DocumentClientFirstSnapshot(benchmark::State &state)
{
    Store::get();
    for (auto _ : state) {
        if (documentClientFirstSnapshot() != kClips)
            state.SkipWithError("the snapshot did not arrive");
    }
}
BENCHMARK(BM_DocumentClientFirstSnapshot)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kestrane::bench::iterations(5));

void BM_ClipsStreamFirstList(benchmark::State &state)
{
    Store::get();
    for (auto _ : state) {
        if (clipsStreamFirstList() != kClips)
            state.SkipWithError("the list did not arrive");
    }
}
BENCHMARK(BM_ClipsStreamFirstList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kestrane::bench::iterations(5));

// The three in turns, each round the floor first, so that the emulator's warming up and the
// machine's load fall on all three alike: the medians of each and the ratios of the document
// client's snapshot and of the repository's list to the floor. One round before the timing warms
// the emulator up.
void BM_FirstSnapshotInTurns(benchmark::State &state)
{
    BareListen bare;
    bare.run();
    documentClientFirstSnapshot();
    clipsStreamFirstList();
    std::vector<double> floor, snapshot, list;
    const auto timed = [](std::vector<double> &into, auto &&run) {
        QElapsedTimer took;
        took.start();
        const qsizetype size = run();
        into.push_back(double(took.nsecsElapsed()) / 1e6);
        return size == kClips;
    };
    for (auto _ : state) {
        const bool complete = timed(floor, [&] { return qsizetype(bare.run()); })
            && timed(snapshot, documentClientFirstSnapshot) && timed(list, clipsStreamFirstList);
        if (!complete)
            state.SkipWithError("a result did not arrive complete");
    }
    const double floorMs = median(floor);
    state.counters["bare_listen_ms"] = floorMs;
    state.counters["snapshot_ms"] = median(snapshot);
    state.counters["list_ms"] = median(list);
    state.counters["snapshot_ratio"] = median(snapshot) / floorMs;
    state.counters["list_ratio"] = median(list) / floorMs;
}
BENCHMARK(BM_FirstSnapshotInTurns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kestrane::bench::iterations(9));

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
BENCHMARK(BM_MemoryPerClip)->Iterations(kestrane::bench::iterations(3));

} // namespace

int main(int argc, char **argv)
{
    return kestrane::bench::run<QCoreApplication>(argc, argv);
}
