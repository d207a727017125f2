// The comparison and the first write of the Silverstack sync: 50,000 clips of 45 fields.
//
//   scripts/local-cloud --exec build/bench/silverstack_sync_bench
//
// Without a stack only the comparisons run. The first write of every clip through the cloud side
// of a synced project runs beside the same number of raw batch commits (500 documents each, all
// committed before the first is awaited) through the document client, in the same run.
#include "features/silverstack/testing/silverstack_generator.h"
#include "features/transfer/kestrane_db.h"
#include "features/transfer/silverstack_project_syncer.h"
#include "firebase/firestore/firestore.h"
#include "firebase/firestore/testing/firestore_emulator.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

namespace kestrane::transfer
{
namespace
{

constexpr int kClips = 50'000;
constexpr int kFields = 45;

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

// Every clip compared, none changed: the cost of a full pass.
void BM_GetChangedValuesFull(benchmark::State &state)
{
    const std::pair<CloudDocuments, CloudDocuments> pair { clips(false), clips(true) };
    for (auto _ : state) {
        const CloudDocuments changes = SilverstackProjectSyncer::getChangedValues(pair);
        if (!changes.isEmpty())
            state.SkipWithError("unexpected changes");
        benchmark::DoNotOptimize(changes);
    }
    state.SetItemsProcessed(state.iterations() * kClips);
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

struct Stack {
    QString projectId;
    std::optional<firebase::Firestore> db;
    QTemporaryDir dir;
    std::optional<test_support::SilverstackDb> generated;
    std::shared_ptr<silverstack::SilverstackProjectDb> reader;
    int runs = 0;
};
std::optional<Stack> g_stack;

Stack *stack(benchmark::State &state)
{
    static QString error;
    if (!g_stack && error.isEmpty()) {
        if (!test_support::loadLocalStack(&error))
            return nullptr;
        g_stack.emplace();
        Stack &s = *g_stack;
        s.projectId = test_support::uniqueProjectId(QStringLiteral("syncbench"));
        test_support::wait(
            test_support::setProjectRules(s.projectId, test_support::openRules()));
        s.db.emplace(test_support::emulatorOptions(s.projectId));
        s.generated.emplace(test_support::SilverstackDb::create(
            s.dir.filePath(QStringLiteral("Project.psdb"))));
        s.reader = std::make_shared<silverstack::SilverstackProjectDb>(
            silverstack::SilverstackProject(s.generated->path()));
    }
    if (!g_stack)
        state.SkipWithError(error.toUtf8().constData());
    return g_stack ? &*g_stack : nullptr;
}

QCoro::Task<void> rawCommits(firebase::Firestore db, QString collection, CloudDocuments documents)
{
    std::vector<std::unique_ptr<firebase::WriteBatch>> batches;
    std::vector<QCoro::Task<void>> commits;
    auto batch = std::make_unique<firebase::WriteBatch>(db.batch());
    for (auto it = documents.cbegin(); it != documents.cend(); ++it) {
        batch->set(db.collection(collection).document(it.key()), it.value(),
            firebase::SetOption::Merge);
        if (batch->size() == firebase::WriteBatch::kMaxWrites) {
            commits.push_back(batch->commit());
            batches.push_back(std::move(batch));
            batch = std::make_unique<firebase::WriteBatch>(db.batch());
        }
    }
    commits.push_back(batch->commit());
    batches.push_back(std::move(batch));
    for (auto &commit : commits)
        co_await std::move(commit);
}

void BM_FirstWriteRawBatches(benchmark::State &state)
{
    Stack *s = stack(state);
    if (!s)
        return;
    const CloudDocuments documents = clips(false);
    for (auto _ : state) {
        const QString collection
            = QStringLiteral("projects/raw%1/clips").arg(++s->runs);
        test_support::wait(rawCommits(*s->db, collection, documents));
    }
    state.SetItemsProcessed(state.iterations() * kClips);
}
BENCHMARK(BM_FirstWriteRawBatches)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_FirstWriteSaveClipsInfo(benchmark::State &state)
{
    Stack *s = stack(state);
    if (!s)
        return;
    const CloudDocuments documents = clips(false);
    for (auto _ : state) {
        KestraneDbOptions options;
        options.db = &*s->db;
        KestraneDb cloud(http::HttpClient(), QStringLiteral("synced%1").arg(++s->runs), s->reader,
            s->dir.filePath(QStringLiteral("Thumbnails")), ThumbnailUploader {}, options);
        test_support::wait(cloud.saveClipsInfo(documents));
    }
    state.SetItemsProcessed(state.iterations() * kClips);
}
BENCHMARK(BM_FirstWriteSaveClipsInfo)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace
} // namespace kestrane::transfer

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (auto &s = kestrane::transfer::g_stack) {
        kestrane::test_support::wait(
            kestrane::test_support::clearProjectDocuments(s->projectId));
        s.reset();
    }
    return 0;
}
