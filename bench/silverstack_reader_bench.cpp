// The first clips value of a generated 50,000-clip Silverstack project (read and translate), next
// to the sqlite3 command-line program running the same clip statement on the same file; the
// longest time the event loop was held up meanwhile; and what an unchanged database costs.
// Run: build/bench/silverstack_reader_bench

#include "features/silverstack/silverstack_project_db.h"
#include "features/silverstack/testing/silverstack_generator.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "bench_main.h"
#include "median.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace kestrane;
using namespace std::chrono_literals;

// (A small project in the short run.)
const int kClips = kestrane::bench::sized(50'000, 500);

struct Project {
    QTemporaryDir dir;
    QString path;
    QString statement; // the reader's clip statement, with its one parameter

    static Project &get()
    {
        static Project project = [] {
            Project p;
            p.path = p.dir.filePath(QStringLiteral("Project.psdb"));
            test_support::SilverstackDb db = test_support::SilverstackDb::create(p.path);
            db.addClips(kClips);
            db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            return p;
        }();
        return project;
    }
    // The project once BM_ReaderFirstClips has learnt the reader's statement; else nullptr, and
    // the benchmark is skipped.
    static Project *withStatement(benchmark::State &state)
    {
        Project &project = get();
        if (!project.statement.isEmpty())
            return &project;
        state.SkipWithError("run BM_ReaderFirstClips first");
        return nullptr;
    }
};

// Runs the event loop (without spinning) until done() holds or the limit passed.
void waitFor(const std::function<bool()> &done, std::chrono::milliseconds limit = 5min)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(1);
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
}

// The processor time of the calling thread, in milliseconds.
double threadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The longest gap between the ticks of a 1 ms timer on the event loop, and the most processor
// time the loop's thread spent between two ticks: on a loaded machine the gap also holds the
// time the thread waited for a core, the processor time only the work that held the loop up.
class LoopWatch
{
public:
    LoopWatch()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, clock_.restart());
            const double cpu = threadCpuMs();
            longestCpu_ = std::max(longestCpu_, cpu - lastCpu_);
            lastCpu_ = cpu;
        });
        clock_.start();
        lastCpu_ = threadCpuMs();
        timer_.start(1);
    }
    qint64 longestMs() const { return longest_; }
    double longestCpuMs() const { return longestCpu_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
    double lastCpu_ = 0;
    double longestCpu_ = 0;
};

// One first clips value of a fresh reader, from its first poll (read, translate on worker
// threads): the time in milliseconds; the longest event-loop gap meanwhile goes to *blocked, the
// most processor time between two ticks to *blockedCpu.
double readFirstClips(Project &project, qint64 *blocked, std::string *error, double *blockedCpu = nullptr)
{
    async::FakeClock clock;
    silverstack::SilverstackProjectDb::Options options;
    options.clock = &clock;
    silverstack::SilverstackProjectDb reader(silverstack::SilverstackProject(project.path), options);
    waitFor([&reader] { return reader.isOpen(); });
    std::optional<silverstack::ClipDocuments> clips;
    const async::Subscription subscription = reader.clips().listen(
        [&clips](const silverstack::ClipDocuments &value) { clips = value; });
    const LoopWatch watch;
    QElapsedTimer elapsed;
    elapsed.start();
    clock.advance(1s);
    waitFor([&clips] { return clips.has_value(); });
    const double ms = double(elapsed.nsecsElapsed()) / 1e6;
    *blocked = std::max(*blocked, watch.longestMs());
    if (blockedCpu)
        *blockedCpu = std::max(*blockedCpu, watch.longestCpuMs());
    if (!clips || clips->size() != kClips)
        *error = "the clips did not come";
    project.statement = reader.clipStatement();
    return ms;
}

// The reader's clip statement, parameter 0, in the sqlite3 program, its rows written to
// /dev/null: the time in milliseconds.
double runSqlite3(const Project &project, std::string *error)
{
    const QByteArray script = ".parameter set ?1 0\n" + project.statement.toUtf8() + ";\n";
    QProcess sqlite;
    sqlite.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer elapsed;
    elapsed.start();
    sqlite.start(QStringLiteral("/usr/bin/sqlite3"), { QStringLiteral("-readonly"), project.path });
    sqlite.write(script);
    sqlite.closeWriteChannel();
    sqlite.waitForFinished(300'000);
    const double ms = double(elapsed.nsecsElapsed()) / 1e6;
    if (sqlite.exitStatus() != QProcess::NormalExit || sqlite.exitCode() != 0)
        *error = sqlite.readAllStandardError().toStdString();
    return ms;
}

// The processor time of this process, or of its ended children, in milliseconds.
double cpuMs(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The longest gap of the event loop with nothing to do: what the machine's load alone gives.
qint64 idleLoopGap()
{
    const LoopWatch watch;
    waitFor([] { return false; }, 3s);
    return watch.longestMs();
}

void BM_ReaderFirstClips(benchmark::State &state)
{
    Project &project = Project::get();
    qint64 blocked = 0;
    for (auto _ : state) {
        std::string error;
        state.SetIterationTime(readFirstClips(project, &blocked, &error) / 1e3);
        if (!error.empty())
            state.SkipWithError(error.c_str());
    }
    state.counters["clips"] = kClips;
    state.counters["loop_blocked_max_ms"] = double(blocked);
    state.counters["loop_idle_gap_max_ms"] = double(idleLoopGap());
}

void BM_Sqlite3CommandLine(benchmark::State &state)
{
    Project *project = Project::withStatement(state);
    if (!project)
        return;
    for (auto _ : state) {
        std::string error;
        state.SetIterationTime(runSqlite3(*project, &error) / 1e3);
        if (!error.empty())
            state.SkipWithError(error.c_str());
    }
}

// The two side by side, in turns, so that both meet the same load: each iteration is one reader
// value then one sqlite3 run; the counters give the medians, the ratio of each pair and its
// spread, and the processor time of each (the reader's on all its threads, so more than its
// share of the wall time). The iteration time is the reader's.
void BM_ReaderBesideSqlite3(benchmark::State &state)
{
    Project &project = Project::get();
    std::vector<double> reader;
    std::vector<double> sqlite3;
    std::vector<double> ratios;
    std::vector<double> readerCpu;
    std::vector<double> sqlite3Cpu;
    qint64 blocked = 0;
    double blockedCpu = 0;
    for (auto _ : state) {
        std::string error;
        const double selfBefore = cpuMs(RUSAGE_SELF);
        const double ours = readFirstClips(project, &blocked, &error, &blockedCpu);
        const double childrenBefore = cpuMs(RUSAGE_CHILDREN);
        readerCpu.push_back(cpuMs(RUSAGE_SELF) - selfBefore);
        const double theirs = runSqlite3(project, &error);
        sqlite3Cpu.push_back(cpuMs(RUSAGE_CHILDREN) - childrenBefore);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.SetIterationTime(ours / 1e3);
        reader.push_back(ours);
        sqlite3.push_back(theirs);
        ratios.push_back(ours / theirs);
    }
    if (ratios.empty())
        return;
    state.counters["reader_median_ms"] = median(reader);
    state.counters["sqlite3_median_ms"] = median(sqlite3);
    state.counters["ratio_median"] = median(ratios);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["reader_cpu_median_ms"] = median(readerCpu);
    state.counters["sqlite3_cpu_median_ms"] = median(sqlite3Cpu);
    state.counters["loop_blocked_max_ms"] = double(blocked);
    state.counters["loop_blocked_cpu_max_ms"] = blockedCpu;
    state.counters["loop_idle_gap_max_ms"] = double(idleLoopGap());
}

// The two halves of the reader's work, on this thread: the statement through the SQLite layer
// (rows of values), then the translation (on worker threads). query_cpu_ms is the processor time
// of the thread that steps the statement, the reader's longest path, to set beside the sqlite3
// program's processor time.
void BM_ReaderPieces(benchmark::State &state)
{
    Project *project = Project::withStatement(state);
    if (!project)
        return;
    std::vector<double> query;
    std::vector<double> queryCpu;
    std::vector<double> translate;
    for (auto _ : state) {
        const auto connection = sqlite::Connection::openReadOnly(project->path);
        QElapsedTimer elapsed;
        elapsed.start();
        const double cpuBefore = threadCpuMs();
        const sqlite::Rows rows = connection->query(project->statement, { 0.0 });
        queryCpu.push_back(threadCpuMs() - cpuBefore);
        query.push_back(double(elapsed.nsecsElapsed()) / 1e6);
        elapsed.restart();
        const silverstack::ClipDocuments clips
            = silverstack::processRawClips(rows, { QStringLiteral("k_collision") });
        translate.push_back(double(elapsed.nsecsElapsed()) / 1e6);
        benchmark::DoNotOptimize(clips);
    }
    state.counters["query_ms"] = median(query);
    state.counters["query_cpu_ms"] = median(queryCpu);
    state.counters["translate_ms"] = median(translate);
}

// An unchanged database: polls for a minute of fake time after the first value run one query (the
// poll after the first reads once more) and no more; then ten seconds of real polling (again that
// one query), with the processor time they cost.
void BM_UnchangedDatabase(benchmark::State &state)
{
    Project &project = Project::get();
    for (auto _ : state) {
        async::FakeClock fake;
        silverstack::SilverstackProjectDb::Options options;
        options.clock = &fake;
        silverstack::SilverstackProjectDb reader(silverstack::SilverstackProject(project.path), options);
        waitFor([&reader] { return reader.isOpen(); });
        bool first = false;
        const async::Subscription subscription = reader.clipNames().listen(
            [&first](const QStringList &) { first = true; });
        fake.advance(1s);
        waitFor([&first] { return first; });
        const int queries = reader.queryCount();
        fake.advance(60s);
        state.counters["queries_in_60_polls"] = reader.queryCount() - queries;

        silverstack::SilverstackProjectDb idle(silverstack::SilverstackProject(project.path));
        bool idleFirst = false;
        const async::Subscription idleSubscription = idle.clipNames().listen(
            [&idleFirst](const QStringList &) { idleFirst = true; });
        waitFor([&idleFirst] { return idleFirst; });
        const int idleStart = idle.queryCount();
        rusage before {};
        getrusage(RUSAGE_SELF, &before);
        QElapsedTimer elapsed;
        elapsed.start();
        {
            QEventLoop loop; // nothing but the reader's own timer wakes this loop
            QTimer::singleShot(10s, &loop, &QEventLoop::quit);
            loop.exec();
        }
        rusage after {};
        getrusage(RUSAGE_SELF, &after);
        const auto micros = [](const timeval &t) { return double(t.tv_sec) * 1e6 + double(t.tv_usec); };
        const double cpu = micros(after.ru_utime) + micros(after.ru_stime) - micros(before.ru_utime)
            - micros(before.ru_stime);
        state.counters["idle_core_percent"] = 100.0 * cpu / (double(elapsed.elapsed()) * 1000.0);
        state.counters["idle_queries_in_10s"] = idle.queryCount() - idleStart;
    }
}

} // namespace

BENCHMARK(BM_ReaderFirstClips)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kestrane::bench::iterations(5));
BENCHMARK(BM_Sqlite3CommandLine)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kestrane::bench::iterations(5));
BENCHMARK(BM_ReaderBesideSqlite3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kestrane::bench::iterations(9));
BENCHMARK(BM_ReaderPieces)->Unit(benchmark::kMillisecond)->Iterations(kestrane::bench::iterations(5));
BENCHMARK(BM_UnchangedDatabase)->Unit(benchmark::kMillisecond)->Iterations(kestrane::bench::iterations(1));

int main(int argc, char **argv)
{
    return kestrane::bench::run<QCoreApplication>(argc, argv);
}
