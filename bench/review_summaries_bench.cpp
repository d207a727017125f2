// The review summaries: grouping the daily reports of 20,000 clips, folding 100,000 viewing
// records into the statistics, and (with the local stack) a refresh of the statistics that reads
// 999 new records from the Firestore emulator, folds them and writes the summary back.
//
//   build/bench/review_summaries_bench
//   scripts/local-cloud --exec build/bench/review_summaries_bench   (also the refresh)

#include "bench_main.h"
#include "features/reports/reports_cubit.h"
#include "features/statistics/statistics_repository.h"
#include "firebase/firestore/testing/firestore_emulator.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace kestrane;

namespace
{

// The clips are the same in each run. Clip 1234 is "A234C1234" in "Library/Day 35/" (1234 % 40 =
// 34), dated 20240507 (34 % 28 + 1 = 7). Folders 29 to 40 reuse the dates of folders 1 to 12.
// 20,000 clips form 1,000 pairs of reel and folder, 20 clips in each.
QList<browser::ClipWithDetails> reportClips(int count)
{
    QList<browser::ClipWithDetails> clips;
    clips.reserve(count);
    for (int i = 0; i < count; ++i) {
        browser::ClipWithDetails c;
        const int day = i % 40;
        const int reel = i % 500;
        c.name = QStringLiteral("A%1C%2").arg(reel, 3, 10, QLatin1Char('0')).arg(i);
        c.reelName = QStringLiteral("A%1").arg(reel, 3, 10, QLatin1Char('0'));
        c.libraryPath = QStringLiteral("Library/Day %1/").arg(day + 1);
        c.date = QStringLiteral("202405%1").arg(day % 28 + 1, 2, 10, QLatin1Char('0'));
        c.duration = 12.5;
        c.fileSize = 1200000000;
        // Clips 0, 7, 14 and so on have no proxy address, so that the input mixes clips with and
        // without one.
        c.h264 = i % 7 ? QStringLiteral("https://h/") + c.name : QString();
        clips.append(c);
    }
    return clips;
}

void BM_GroupReports(benchmark::State &state)
{
    const QList<browser::ClipWithDetails> clips = reportClips(int(state.range(0)));
    for (auto _ : state) {
        QList<reports::Report> reports = reports::groupReports(clips);
        benchmark::DoNotOptimize(reports);
    }
}
BENCHMARK(BM_GroupReports)->Arg(20000)->Unit(benchmark::kMillisecond);

QList<statistics::ClipView> views(int count)
{
    QList<statistics::ClipView> list;
    list.reserve(count);
    const qint64 start = 1714564800; // 2024-05-01T12:00:00Z
    for (int i = 0; i < count; ++i) {
        // Views of 12 records (a minute each), of 30 users over 60 days.
        const int view = i / 12;
        statistics::ClipView v;
        v.userId = QStringLiteral("user-%1").arg(view % 30);
        // The 7 s per view keep apart the views of one user on one day: views 0 and 60 are both of
        // user-0 on the first day, and start 420 s apart. Record 725 is the sixth of view 60 (725
        // / 12 = 60, remainder 5), logged 25 s after its start.
        v.startedAt = firebase::Timestamp { start + (view % 60) * 86400 + view * 7, 0 };
        v.playedSeconds = 5;
        v.loggedAt = firebase::Timestamp { v.startedAt.seconds + (i % 12) * 5, 0 };
        list.append(v);
    }
    return list;
}

void BM_FoldViews(benchmark::State &state)
{
    const QList<statistics::ClipView> records = views(int(state.range(0)));
    for (auto _ : state) {
        // A new cache in each pass: otherwise the later passes would fold the same records into an
        // already filled one and measure something else.
        statistics::ViewsCache cache;
        statistics::DayKeys days;
        cache.fold(records, days);
        benchmark::DoNotOptimize(cache);
    }
}
BENCHMARK(BM_FoldViews)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RefreshAgainstLocalStack(benchmark::State &state)
{
    if (qEnvironmentVariable("FIRESTORE_EMULATOR_HOST").isEmpty()) {
        state.SkipWithError("no local stack (run it under scripts/local-cloud --exec)");
        return;
    }
    // The process id gives each run a project of its own, so that runs at the same time on one
    // emulator do not count each other's records.
    const QString projectId
        = QStringLiteral("bench-statistics-%1").arg(QCoreApplication::applicationPid());
    firebase::Firestore db(test_support::emulatorOptions(projectId),
        firebase::fixedToken(QStringLiteral("owner")));
    statistics::StatisticsRepository repository(db);
    // One untimed refresh while the project has no records, so that work done only at the first
    // refresh stays out of the measurement.
    test_support::wait(statistics::updateCache(repository, projectId));
    const int fresh = int(state.range(0));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // All records of a round share this start time. Spread over 30 users, the 999 records give
        // each user 33 or 34 of them.
        const QDateTime started = QDateTime::currentDateTimeUtc().addSecs(-round);
        // A batch holds at most 500 writes.
        for (int first = 0; first < fresh; first += 500) {
        // 999 records take two batches, of 500 and 499.
        firebase::WriteBatch batch = db.batch();
        for (int i = first; i < std::min(fresh, first + 500); ++i)
            batch.set(db.collection(QStringLiteral("projects/%1/clipViews").arg(projectId)).document(),
                { { QStringLiteral("userId"), QStringLiteral("user-%1").arg(i % 30) },
                    { QStringLiteral("clipId"), QStringLiteral("A001C001") },
                    { QStringLiteral("startedAt"), started },
                    { QStringLiteral("playedSeconds"), qint64(5) },
                    { QStringLiteral("loggedAt"),
                        QVariant::fromValue(firebase::FieldValue::serverTimestamp()) } });
        // Each commit is waited for before the timing resumes, so that the refresh finds the whole
        // round stored and no write runs into the measured time.
        test_support::wait(batch.commit());
        }
        ++round;
        state.ResumeTiming();
        // The only timed step. The records of earlier rounds stay in the project, so the
        // collection grows by 999 with each iteration.
        statistics::ViewsCache cache
            = test_support::wait(statistics::updateCache(repository, projectId));
        benchmark::DoNotOptimize(cache);
    }
    // The emulator would otherwise keep this run's documents; clearing them comes after the loop
    // and is not timed.
    test_support::wait(test_support::clearProjectDocuments(projectId));
}
BENCHMARK(BM_RefreshAgainstLocalStack)->Arg(999)->Iterations(kestrane::bench::iterations(5))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return kestrane::bench::run<QCoreApplication>(argc, argv);
}
