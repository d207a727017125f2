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

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <functional>
#include <optional>

namespace
{

using namespace kestrane;
using namespace std::chrono_literals;

constexpr int kClips = 50'000;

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

// The longest gap between the ticks of a 1 ms timer on the event loop.
class LoopWatch
{
public:
    LoopWatch()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, clock_.restart());
        });
        clock_.start();
        timer_.start(1);
    }
    qint64 longestMs() const { return longest_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};

// The reader's first clips value, from the first poll (read, translate on a worker thread).
void BM_ReaderFirstClips(benchmark::State &state)
{
    Project &project = Project::get();
    async::FakeClock clock;
    qint64 blocked = 0;
    for (auto _ : state) {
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
        state.SetIterationTime(double(elapsed.nsecsElapsed()) / 1e9);
        blocked = std::max(blocked, watch.longestMs());
        if (!clips || clips->size() != kClips)
            state.SkipWithError("the clips did not come");
        project.statement = reader.clipStatement();
    }
    // The same watch over an event loop with nothing to do: what the machine's load alone gives.
    qint64 idle = 0;
    {
        const LoopWatch watch;
        waitFor([] { return false; }, 3s);
        idle = watch.longestMs();
    }
    state.counters["clips"] = kClips;
    state.counters["loop_blocked_max_ms"] = double(blocked);
    state.counters["loop_idle_gap_max_ms"] = double(idle);
}

// The same statement, parameter 0, in the sqlite3 program, its rows written to /dev/null.
void BM_Sqlite3CommandLine(benchmark::State &state)
{
    Project &project = Project::get();
    if (project.statement.isEmpty()) {
        state.SkipWithError("run BM_ReaderFirstClips first");
        return;
    }
    const QByteArray script = ".parameter set ?1 0\n" + project.statement.toUtf8() + ";\n";
    for (auto _ : state) {
        QProcess sqlite;
        sqlite.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer elapsed;
        elapsed.start();
        sqlite.start(QStringLiteral("/usr/bin/sqlite3"), { QStringLiteral("-readonly"), project.path });
        sqlite.write(script);
        sqlite.closeWriteChannel();
        sqlite.waitForFinished(300'000);
        state.SetIterationTime(double(elapsed.nsecsElapsed()) / 1e9);
        if (sqlite.exitCode() != 0)
            state.SkipWithError(sqlite.readAllStandardError().constData());
    }
}

// The two halves of the reader's work, on this thread: the statement through the SQLite layer
// (rows of values), then the translation.
void BM_ReaderPieces(benchmark::State &state)
{
    Project &project = Project::get();
    if (project.statement.isEmpty()) {
        state.SkipWithError("run BM_ReaderFirstClips first");
        return;
    }
    double query = 0;
    double translate = 0;
    for (auto _ : state) {
        const auto connection = sqlite::Connection::openReadOnly(project.path);
        QElapsedTimer elapsed;
        elapsed.start();
        const sqlite::Rows rows = connection->query(project.statement, { 0.0 });
        query += double(elapsed.nsecsElapsed()) / 1e6;
        elapsed.restart();
        const silverstack::ClipDocuments clips
            = silverstack::processRawClips(rows, { QStringLiteral("k_collision") });
        translate += double(elapsed.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(clips);
    }
    state.counters["query_ms"] = query / double(state.iterations());
    state.counters["translate_ms"] = translate / double(state.iterations());
}

// An unchanged database: polls for a minute of fake time run no query; then ten seconds of real
// polling, with the processor time they cost.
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

BENCHMARK(BM_ReaderFirstClips)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_Sqlite3CommandLine)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_ReaderPieces)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UnchangedDatabase)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
